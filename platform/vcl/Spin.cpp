/*
 * Draws and runs a two-part arrow button, and an edit that uses it to step a whole number. The
 * button turns mouse messages into up and down events; the edit's handlers for these read the
 * number, add or subtract the increment and write it back. The edit's text is the only store of
 * the number, so it is parsed and bounded at each reading, and invalid text can stand there while
 * the user types.
 */
#include "platform/vcl/Spin.h"

#include <cctype>
#include <algorithm>

#include "platform/vcl/ExtCtrls.h"
#include "platform/win/Attention.h"

namespace vcl {

TSpinButton::TSpinButton(rtl::TComponent* owner) : TCustomControl(owner) {
    controlStyle_ = (controlStyle_ & ~csClickEvents) | csOpaque;
    SetBounds(0, 0, 20, 25);
    SetTabStop(false);
}

TSpinButton::Half TSpinButton::HalfAt(int x, int y) const {
    if (x < 0 || x >= Width() || y < 0 || y >= Height()) return None;
    // With a height of 25 the division gives 12, so rows 0 to 11 are the upper half and rows 12 to
    // 24 the lower. Paint splits the button at the same row.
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
            // The pressed half is copied and reset before the handlers run, so the button is
            // already released if one of them repaints it. A click needs press and release on the
            // same half: pressing the upper and letting go over the lower, or outside, raises
            // nothing.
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
        // The three rows are 1, 3 and 5 wide. For the up arrow they run downwards from the tip,
        // for the down arrow upwards from it.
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

// ---------------------------------------------------------------- TSpinEdit

namespace {

constexpr int kSpinButtonWidth = 15;
// The edit's frame, inside which the button stands.
constexpr int kEditFrame = 2;

// The whole number a text holds, or false.
bool ReadWholeNumber(const std::string& text, int& value) {
    // StrToInt reports bad text by raising, which is turned into a plain false here because
    // half-typed text is normal in an edit.
    try {
        value = rtl::StrToInt(text);
        return true;
    } catch (const rtl::Exception&) {
        return false;
    }
}

}  // namespace

TSpinEdit::TSpinEdit(rtl::TComponent* owner) : TEdit(owner), button_(new TSpinButton(nullptr)) {
    button_->SetParent(this);
    button_->OnUpClick = [this](rtl::TObject*) { SetValue(Value() + increment_); };
    button_->OnDownClick = [this](rtl::TObject*) { SetValue(Value() - increment_); };
    SetText("0");
    // The bounds set in TEdit's constructor did not reach the SetBounds override, since virtual
    // calls there stay in the base class, so the button is placed here.
    PlaceButton();
}

int TSpinEdit::TextMarginRight() const { return kSpinButtonWidth; }

void TSpinEdit::SetBounds(int left, int top, int width, int height) {
    TEdit::SetBounds(left, top, width, height);
    PlaceButton();
}

void TSpinEdit::PlaceButton() {
    if (!button_) return;
    // For an edit of 121 by 25 the button gets left 104, top 2, width 15 and height 21. The
    // maximum keeps the height from going negative in a very low edit.
    button_->SetBounds(Width() - kEditFrame - kSpinButtonWidth, kEditFrame, kSpinButtonWidth, std::max(0, Height() - 2 * kEditFrame));
}

int TSpinEdit::CheckValue(int value) const {
    if (maxValue_ == minValue_) return value;
    // The bounds are sorted first because std::clamp needs the lower one first; a minimum of 10
    // with a maximum of 1 still means 1 to 10.
    return std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
}

int TSpinEdit::Value() const {
    int value = 0;
    if (!ReadWholeNumber(Text(), value)) value = minValue_;
    return CheckValue(value);
}

void TSpinEdit::SetValue(int value) { SetText(rtl::IntToStr(CheckValue(value))); }

void TSpinEdit::Dispatch(TMessage& message) {
    // With bounds 1 to 10, a text of 250 becomes 10 on leaving. The comparison avoids setting a
    // text that is already in its final form, and the correction comes before the base class
    // handles the exit.
    if (message.Msg == CM_EXIT && Text() != rtl::IntToStr(Value())) SetValue(Value());
    TEdit::Dispatch(message);
}

void TSpinEdit::KeyDown(uint16_t& key, TShiftState shift) {
    if (key == VK_UP || key == VK_DOWN) {
        SetValue(Value() + (key == VK_UP ? increment_ : -increment_));
        // A zero key marks it as handled, so the arrow does not also move the caret.
        key = 0;
        return;
    }
    TEdit::KeyDown(key, shift);
}

void TSpinEdit::KeyPress(char& key) {
    // Control characters pass so that Backspace and the clipboard keys still work. The casts are
    // needed because isdigit is undefined for negative values, and a signed char above 0x7F would
    // otherwise count as below 0x20. Signs are accepted at any position, so the text may still be
    // no number; Value deals with that.
    bool valid = std::isdigit(static_cast<unsigned char>(key)) || key == '+' || key == '-' ||
                 static_cast<unsigned char>(key) < 0x20;
    if (!valid) {
        key = 0;
        win::MessageBeep(0);
        return;
    }
    TEdit::KeyPress(key);
}

}  // namespace vcl
