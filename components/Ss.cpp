#include "components/Ss.h"

#include "platform/rtl/DateTime.h"
#include "platform/vcl/Forms.h"

using namespace vcl;

namespace {
constexpr UINT WM_CLOSESPLASH = WM_USER + 1;
}

TSplashScreen::TSplashScreen(rtl::TComponent* owner)
    : TCustomControl(owner),
      screenCanvas_(std::make_unique<TCanvas>()),
      tileBitmap_(std::make_unique<TBitmap>()),
      splashBitmap_(std::make_unique<TBitmap>()) {
    if (IsDesigning()) {
        tileBitmap_->OnChange = [this](rtl::TObject*) { SplashBitmapChanged(); };
        splashBitmap_->OnChange = [this](rtl::TObject*) { SplashBitmapChanged(); };
    } else {
        screenDC_ = win::CreateDC("DISPLAY");
        screenCanvas_->SetHandle(screenDC_);
        splashBitmap_->OnChange = [this](rtl::TObject*) { ShowSplash(); };
    }
    SetBounds(Left(), Top(), 200, 120);
}

TSplashScreen::~TSplashScreen() {
    tileBitmap_.reset();
    splashBitmap_.reset();
    screenCanvas_.reset();
    if (!IsDesigning()) {
        if (RepaintWindows) win::InvalidateRect(nullptr, nullptr, true);
        win::DeleteDC(screenDC_);
    }
}

void TSplashScreen::SetAutoSize(bool value) {
    autoSize_ = value;
    if (!value) return;
    int frame = drawSplashFrame_ ? 2 * frameWidth_ : 0;
    SetBounds(Left(), Top(), splashBitmap_->Width() + frame, splashBitmap_->Height() + frame);
    Repaint();
}

void TSplashScreen::SetFrameWidth(int16_t value) {
    frameWidth_ = value > 1 ? value : 2;
    Repaint();
}

void TSplashScreen::SetDrawSplashFrame(bool value) {
    drawSplashFrame_ = value;
    Repaint();
}

void TSplashScreen::SetFrameBColor(TColor value) {
    frameBColor_ = value;
    Repaint();
}

void TSplashScreen::SetFrameLColor(TColor value) {
    frameLColor_ = value;
    Repaint();
}

void TSplashScreen::SetFrameTColor(TColor value) {
    frameTColor_ = value;
    Repaint();
}

void TSplashScreen::SetFrameRColor(TColor value) {
    frameRColor_ = value;
    Repaint();
}

void TSplashScreen::SetTileBitmap(const TBitmap* value) { tileBitmap_->Assign(value); }

void TSplashScreen::SetSplashBitmap(const TBitmap* value) { splashBitmap_->Assign(value); }

std::vector<TColor> TSplashScreen::GetPalette() const { return splashBitmap_->Palette(); }

// Shows the first picture only: the change notice is dropped afterwards.
void TSplashScreen::ShowSplash() {
    if (IsDesigning()) return;
    if (Tile) TileSplashBackground();
    if (Splash) DrawSplashCentered();
    if (delayEnabled_) SplashDelay(delayTime_);
    splashBitmap_->OnChange = nullptr;
}

void TSplashScreen::SplashBitmapChanged() {
    bool opaque = splashBitmap_->Width() == Width() && splashBitmap_->Height() == Height();
    if (opaque) controlStyle_ |= csOpaque;
    else controlStyle_ &= ~csOpaque;
    Repaint();
}

void TSplashScreen::Tiles(TCanvas& canvas, int width, int height) {
    int tileWidth = tileBitmap_->Width(), tileHeight = tileBitmap_->Height();
    if (tileWidth <= 0 || tileHeight <= 0) return;
    int x = 0, y = 0;
    do {
        if (x >= width) {
            y += tileHeight;
            x = 0;
        }
        canvas.Draw(x, y, *tileBitmap_);
        x += tileWidth;
    } while (y <= height);
}

void TSplashScreen::TileSplashBackground() {
    if (!screenCanvas_->HasTarget()) return;
    Tiles(*screenCanvas_, Screen().Width(), Screen().Height());
}

void TSplashScreen::DrawSplashCentered() {
    int w = splashBitmap_->Width(), h = splashBitmap_->Height();
    if (w == 0 || h == 0 || !screenCanvas_->HasTarget()) return;
    int x = Screen().Width() / 2 - w / 2;
    int y = Screen().Height() / 2 - h / 2;
    screenCanvas_->Draw(x, y, *splashBitmap_);
    if (drawSplashFrame_) PaintFrameLines(*screenCanvas_, x, y, x + w, y + h);
}

// Rings 1 to F - 1 from the inside out, all left sides first, then the tops,
// the rights and the bottoms; ring F is a closed black outline.
void TSplashScreen::PaintFrameLines(TCanvas& canvas, int l, int t, int r, int b) {
    TPen saved = canvas.Pen();
    canvas.Pen().Style = psSolid;
    canvas.Pen().Width = 1;
    int f = frameWidth_;
    auto line = [&canvas](TColor color, int x1, int y1, int x2, int y2) {
        canvas.Pen().Color = color;
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    for (int i = 1; i < f; ++i) line(frameLColor_, l - i, t - i + 1, l - i, b + i);
    for (int i = 1; i < f; ++i) line(frameTColor_, l - i, t - i, r + i - 1, t - i);
    for (int i = 1; i < f; ++i) line(frameRColor_, r + i - 1, t - i, r + i - 1, b + i - 1);
    for (int i = 1; i < f; ++i) line(frameBColor_, l - i + 1, b + i - 1, r + i, b + i - 1);
    canvas.Pen().Color = clBlack;
    canvas.MoveTo(l - f, t - f);
    canvas.LineTo(r + f - 1, t - f);
    canvas.LineTo(r + f - 1, b + f - 1);
    canvas.LineTo(l - f, b + f - 1);
    canvas.LineTo(l - f, t - f);
    canvas.Pen() = saved;
}

void TSplashScreen::SplashDelay(int ms) {
    if (ms <= 0) return;
    uint32_t start = rtl::GetTickCount();
    while (static_cast<uint32_t>(rtl::GetTickCount() - start) < static_cast<uint32_t>(ms)) {
    }
}

void TSplashScreen::PaintWindow() {
    if (IsDesigning()) {
        Paint();
        return;
    }
    SetVisible(false);
    win::PostMessage(Handle(), WM_CLOSESPLASH, 0, 0);
}

void TSplashScreen::Dispatch(TMessage& message) {
    if (message.Msg == WM_CLOSESPLASH) {
        delete this;
        return;
    }
    TCustomControl::Dispatch(message);
}

// The designer's preview.
void TSplashScreen::Paint() {
    TCanvas& canvas = Canvas();
    Tiles(canvas, Width(), Height());
    int w = splashBitmap_->Width(), h = splashBitmap_->Height();
    int x = w < Width() ? (Width() - w) / 2 : 0;
    int y = h < Height() ? (Height() - h) / 2 : 0;
    canvas.Draw(x, y, *splashBitmap_);
    if (drawSplashFrame_ && w > 0 && h > 0) PaintFrameLines(canvas, x, y, x + w, y + h);
    canvas.Brush().Style = bsClear;
    canvas.Pen().Style = psDash;
    canvas.Pen().Color = clBlack;
    canvas.Pen().Width = 1;
    canvas.Rectangle(0, 0, Width(), Height());
    canvas.Brush().Style = bsSolid;
    canvas.Pen().Style = psSolid;
}
