// Component library: panels with bevels, and the window timer component.
#pragma once

#include "platform/vcl/Controls.h"

namespace vcl {

enum TPanelBevel { bvNone, bvLowered, bvRaised };

// Draws a 3-D frame of `width` rings on the rectangle: left and top edges in
// topColor, right and bottom edges in bottomColor; shrinks rect by the frame.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

// A panel: an outer bevel, a border, an inner bevel and a caption centred
// in what is left.
class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(rtl::TComponent* owner);

    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel value);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);

    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;

private:
    void BevelsChanged();

    TPanelBevel bevelOuter_ = bvRaised;
    TPanelBevel bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    TAlignment alignment_ = taCenter;
};

class TPanel : public TCustomPanel {
public:
    using TCustomPanel::TCustomPanel;
};

// A component that raises OnTimer every Interval milliseconds while Enabled.
class TTimer : public rtl::TComponent {
public:
    explicit TTimer(rtl::TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    int Interval() const { return interval_; }
    void SetInterval(int value);

    TNotifyEvent OnTimer;

private:
    void UpdateTimer();

    bool enabled_ = true;
    int interval_ = 1000;
    HWND window_ = nullptr;
};

}  // namespace vcl
