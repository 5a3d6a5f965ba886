#include "platform/vcl/Spin.h"

#include "platform/vcl/ExtCtrls.h"

namespace vcl {

TSpinButton::TSpinButton(rtl::TComponent* owner) : TCustomControl(owner) {
    controlStyle_ = (controlStyle_ & ~csClickEvents) | csOpaque;
    SetBounds(0, 0, 20, 25);
    SetTabStop(false);
}

TSpinButton::Half TSpinButton::HalfAt(int x, int y) const {
    if (x < 0 || x >= Width() || y < 0 || y >= Height()) return None;
    return y < Height() / 2 ? Upper : Lower;
}

void TSpinButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_LBUTTONDOWN:
            pressed_ = HalfAt(MouseX(message.LParam), MouseY(message.LParam));
            Invalidate();
            break;
        case WM_LBUTTONUP: {
            Half released = HalfAt(MouseX(message.LParam), MouseY(message.LParam));
            Half pressed = pressed_;
            pressed_ = None;
            Invalidate();
            TCustomControl::Dispatch(message);
            if (released == pressed && released == Upper && OnUpClick) OnUpClick(this);
            if (released == pressed && released == Lower && OnDownClick) OnDownClick(this);
            return;
        }
        default: break;
    }
    TCustomControl::Dispatch(message);
}

void TSpinButton::PaintHalf(const TRect& area, bool up, bool pressed) {
    TCanvas& canvas = Canvas();
    TRect rect = area;
    canvas.Brush().Color = clBtnFace;
    canvas.FillRect(rect);
    Frame3D(canvas, rect, pressed ? clBtnShadow : clBtnHighlight, pressed ? clBtnHighlight : clBtnShadow, 1);
    // A small triangle in the middle of the half.
    int centreX = (area.Left + area.Right) / 2;
    int centreY = (area.Top + area.Bottom) / 2;
    canvas.Pen().Color = Enabled() ? clBtnText : clGrayText;
    canvas.Pen().Width = 1;
    for (int row = 0; row < 3; ++row) {
        int y = up ? centreY - 1 + row : centreY + 1 - row;
        canvas.MoveTo(centreX - row, y);
        canvas.LineTo(centreX + row + 1, y);
    }
}

void TSpinButton::Paint() {
    int middle = Height() / 2;
    PaintHalf(Rect(0, 0, Width(), middle), true, pressed_ == Upper);
    PaintHalf(Rect(0, middle, Width(), Height()), false, pressed_ == Lower);
}

}  // namespace vcl
