// The splash screen: shows a start-up picture straight on the screen while
// the window that carries the control is still being built - centred,
// optionally over a tiled background and inside a 3-D frame - followed by
// an optional busy wait. The control itself is a placeholder: at run time it
// hides and frees itself the first time its window is painted, and when it
// is destroyed the whole screen repaints, so that the picture disappears. In
// a form designer it paints a preview in its own rectangle instead.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/win/Display.h"

class TSplashScreen : public vcl::TCustomControl {
public:
    explicit TSplashScreen(rtl::TComponent* owner);
    ~TSplashScreen() override;

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool DelayEnabled() const { return delayEnabled_; }
    void SetDelayEnabled(bool value) { delayEnabled_ = value; }
    int16_t DelayTime() const { return delayTime_; }
    void SetDelayTime(int16_t value) { delayTime_ = value; }
    bool DrawSplashFrame() const { return drawSplashFrame_; }
    void SetDrawSplashFrame(bool value);
    vcl::TColor FrameBColor() const { return frameBColor_; }
    void SetFrameBColor(vcl::TColor value);
    vcl::TColor FrameLColor() const { return frameLColor_; }
    void SetFrameLColor(vcl::TColor value);
    vcl::TColor FrameTColor() const { return frameTColor_; }
    void SetFrameTColor(vcl::TColor value);
    vcl::TColor FrameRColor() const { return frameRColor_; }
    void SetFrameRColor(vcl::TColor value);
    int16_t FrameWidth() const { return frameWidth_; }
    // Values below 2 become 2.
    void SetFrameWidth(int16_t value);
    vcl::TBitmap& TileBitmap() { return *tileBitmap_; }
    void SetTileBitmap(const vcl::TBitmap* value);
    vcl::TBitmap& SplashBitmap() { return *splashBitmap_; }
    // At run time the first picture is shown on the screen at once.
    void SetSplashBitmap(const vcl::TBitmap* value);
    std::vector<vcl::TColor> GetPalette() const;

    bool Splash = true;
    bool Tile = false;
    bool RepaintWindows = true;
    vcl::TCanvas& ScreenCanvas() { return *screenCanvas_; }
    win::HDC ScreenDC() const { return screenDC_; }

    void Dispatch(vcl::TMessage& message) override;

    // Waits `ms` milliseconds on the tick counter without handling messages.
    static void SplashDelay(int ms);

protected:
    void PaintWindow() override;
    void Paint() override;

private:
    void ShowSplash();
    void SplashBitmapChanged();
    void TileSplashBackground();
    void DrawSplashCentered();
    void PaintFrameLines(vcl::TCanvas& canvas, int left, int top, int right, int bottom);
    void Tiles(vcl::TCanvas& canvas, int width, int height);

    bool autoSize_ = false;
    std::unique_ptr<vcl::TCanvas> screenCanvas_;
    bool drawSplashFrame_ = false;
    bool delayEnabled_ = false;
    int16_t delayTime_ = 2000;
    vcl::TColor frameTColor_ = vcl::clWhite;
    vcl::TColor frameLColor_ = vcl::clWhite;
    vcl::TColor frameBColor_ = vcl::clGray;
    vcl::TColor frameRColor_ = vcl::clGray;
    int16_t frameWidth_ = 2;
    std::unique_ptr<vcl::TBitmap> tileBitmap_;
    std::unique_ptr<vcl::TBitmap> splashBitmap_;
    win::HDC screenDC_ = nullptr;
};
