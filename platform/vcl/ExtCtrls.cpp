#include "platform/vcl/ExtCtrls.h"

namespace vcl {

namespace {

TColor BevelTopColor(TPanelBevel bevel) { return bevel == bvLowered ? clBtnShadow : clBtnHighlight; }
TColor BevelBottomColor(TPanelBevel bevel) { return bevel == bvLowered ? clBtnHighlight : clBtnShadow; }

}  // namespace

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
    TPen saved = canvas.Pen();
    canvas.Pen().Width = 1;
    canvas.Pen().Style = psSolid;
    rect.Bottom -= 1;
    rect.Right -= 1;
    for (int ring = 0; ring < width; ++ring) {
        canvas.Pen().Color = topColor;
        canvas.Polyline({{rect.Left, rect.Bottom}, {rect.Left, rect.Top}, {rect.Right, rect.Top}});
        canvas.Pen().Color = bottomColor;
        canvas.Polyline({{rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left - 1, rect.Bottom}});
        InflateRect(rect, -1, -1);
    }
    rect.Bottom += 1;
    rect.Right += 1;
    canvas.Pen() = saved;
}

// ---------------------------------------------------------------- TCustomPanel

TCustomPanel::TCustomPanel(rtl::TComponent* owner) : TCustomControl(owner) {
    controlStyle_ |= csAcceptsControls | csOpaque;
    SetBounds(0, 0, 185, 41);
}

void TCustomPanel::BevelsChanged() {
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel value) {
    bevelOuter_ = value;
    BevelsChanged();
}

void TCustomPanel::SetBevelInner(TPanelBevel value) {
    bevelInner_ = value;
    BevelsChanged();
}

void TCustomPanel::SetBevelWidth(int value) {
    bevelWidth_ = std::max(1, value);
    BevelsChanged();
}

void TCustomPanel::SetBorderWidth(int value) {
    borderWidth_ = std::max(0, value);
    BevelsChanged();
}

void TCustomPanel::SetAlignment(TAlignment value) {
    alignment_ = value;
    Invalidate();
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
    int inset = borderWidth_;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    InflateRect(rect, -inset, -inset);
}

void TCustomPanel::Dispatch(TMessage& message) {
    if (message.Msg == CM_TEXTCHANGED) Invalidate();
    TCustomControl::Dispatch(message);
}

void TCustomPanel::Paint() {
    TCanvas& canvas = Canvas();
    TRect rect = ClientRect();
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = Color();
    canvas.FillRect(rect);
    if (bevelOuter_ != bvNone) Frame3D(canvas, rect, BevelTopColor(bevelOuter_), BevelBottomColor(bevelOuter_), bevelWidth_);
    Frame3D(canvas, rect, Color(), Color(), borderWidth_);
    if (bevelInner_ != bvNone) Frame3D(canvas, rect, BevelTopColor(bevelInner_), BevelBottomColor(bevelInner_), bevelWidth_);
    if (Caption().empty()) return;
    unsigned format = DT_SINGLELINE | DT_VCENTER;
    if (alignment_ == taCenter) format |= DT_CENTER;
    else if (alignment_ == taRightJustify) format |= DT_RIGHT;
    canvas.SetFont(Font());
    canvas.Brush().Style = bsClear;
    canvas.DrawText(Caption(), rect, format);
    canvas.Brush().Style = bsSolid;
}

// ---------------------------------------------------------------- TTimer

TTimer::TTimer(rtl::TComponent* owner) : rtl::TComponent(owner) {
    window_ = win::AllocateHWnd([this](TMessage& message) {
        if (message.Msg == WM_TIMER && OnTimer) OnTimer(this);
    });
    UpdateTimer();
}

TTimer::~TTimer() { win::DeallocateHWnd(window_); }

void TTimer::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(int value) {
    if (value == interval_) return;
    interval_ = value;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    win::KillTimer(window_, 1);
    if (enabled_ && interval_ != 0) win::SetTimer(window_, 1, static_cast<UINT>(interval_));
}

}  // namespace vcl
