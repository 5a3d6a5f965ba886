#include "components/Toggler.h"

#include <cctype>
#include <cstdlib>

#include "platform/vcl/ExtCtrls.h"
#include "platform/win/Display.h"

using namespace vcl;

namespace {

// The character after the caption's first "&", when that "&" is not the last character.
bool IsAccelerator(char character, const std::string& caption) {
    size_t amp = caption.find('&');
    if (amp == std::string::npos || amp + 1 >= caption.size()) return false;
    return std::toupper(static_cast<unsigned char>(caption[amp + 1])) == std::toupper(static_cast<unsigned char>(character));
}

bool InClient(const TControl& control, LPARAM lParam) {
    return control.ClientRect().Contains(MouseX(lParam), MouseY(lParam));
}

}  // namespace

int16_t BlendValue(int16_t a, int16_t b, int16_t percent) {
    int16_t product = static_cast<int16_t>((b - a) * percent);
    return static_cast<int16_t>(a + product / 100);
}

TColor ShadeRGB(TColor color, int16_t percent) {
    int16_t amount = static_cast<int16_t>(std::abs(percent));
    int16_t target = percent > 0 ? 255 : 0;
    auto channel = [&](int value) { return BlendValue(static_cast<int16_t>(value), target, amount) & 0xFF; };
    return RGB(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}

TColor BlendColor(TColor color, int16_t percent) { return ShadeRGB(ColorToRGB(color), percent); }

// ---------------------------------------------------------------- TTogglerBase

TTogglerBase::TTogglerBase(rtl::TComponent* owner) : TCustomControl(owner) {
    SetBounds(Left(), Top(), 113, 17);
    controlStyle_ |= csOpaque;
    SetTabStop(true);
}

void TTogglerBase::SetPressed(bool value) {
    if (value == pressed_) return;
    pressed_ = value;
    Invalidate();
}

void TTogglerBase::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_LBUTTONDOWN: WMLButtonDown(message); return;
        case WM_LBUTTONUP: WMLButtonUp(message); return;
        case WM_ERASEBKGND: message.Result = 1; return;  // the painting covers the whole area
        case WM_SETFOCUS: WMSetFocus(message); return;
        case WM_KILLFOCUS:
            Invalidate();
            return;
        case CM_DIALOGCHAR: CMDialogChar(message); return;
        case CM_TEXTCHANGED:
            DefaultHandler(message);
            Invalidate();
            return;
        default: TCustomControl::Dispatch(message);
    }
}

void TTogglerBase::WMLButtonDown(TMessage& message) {
    if (CanFocus()) {
        SetFocus();
        SetPressed(InClient(*this, message.LParam));
    }
    TCustomControl::Dispatch(message);
}

void TTogglerBase::WMLButtonUp(TMessage& message) {
    if (ControlStyle() & csCaptureMouse) SetMouseCapture(false);
    if (ControlState() & csClicked) {
        SetControlState(ControlState() & ~csClicked);
        if (InClient(*this, message.LParam)) Toggle();
    }
    SetPressed(false);
    MouseUp(mbLeft, KeysToShiftState(message.WParam), MouseX(message.LParam), MouseY(message.LParam));
}

void TTogglerBase::MouseMove(TShiftState shift, int x, int y) {
    if (MouseCapture() && Focused()) SetPressed(ClientRect().Contains(x, y));
    TCustomControl::MouseMove(shift, x, y);
}

void TTogglerBase::KeyDown(uint16_t& key, TShiftState shift) {
    if (key == VK_SPACE) SetPressed(true);
    else if (pressed_) SetPressed(false);
    TCustomControl::KeyDown(key, shift);
}

void TTogglerBase::KeyUp(uint16_t& key, TShiftState shift) {
    if (key == VK_SPACE && pressed_) {
        SetPressed(false);
        Toggle();
    }
    TCustomControl::KeyUp(key, shift);
}

void TTogglerBase::CMDialogChar(TMessage& message) {
    if (IsAccelerator(static_cast<char>(message.WParam), Caption()) && CanFocus()) {
        Toggle();
        SetFocus();
        message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(message);
}

void TTogglerBase::WMSetFocus(TMessage& message) {
    DefaultHandler(message);
    Invalidate();
}

// Descendants that do not paint themselves show an outline in the designer
// and nothing at run time.
void TTogglerBase::Paint() {
    if (!IsDesigning()) return;
    TCanvas& canvas = Canvas();
    canvas.Brush().Color = Color();
    canvas.FillRect(ClientRect());
    canvas.Brush().Style = bsClear;
    canvas.Pen().Style = psDash;
    canvas.Pen().Color = clBlack;
    canvas.Rectangle(0, 0, Width(), Height());
    TRect rect = ClientRect();
    canvas.DrawText(Caption(), rect, DT_WORDBREAK);
    canvas.Pen().Style = psSolid;
    canvas.Brush().Style = bsSolid;
}

// ---------------------------------------------------------------- TRadioButtonBase

TRadioButtonBase::TRadioButtonBase(rtl::TComponent* owner) : TRadioCheckBase(owner) {}

void TRadioButtonBase::Toggle() { SetChecked(true); }

void TRadioButtonBase::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    SetTabStop(value);
    Invalidate();
    if (value) {
        UncheckGroupSiblings();
        Click();
    }
}

void TRadioButtonBase::SetGroupIndex(int16_t value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    if (checked_) UncheckGroupSiblings();
}

void TRadioButtonBase::UncheckGroupSiblings() {
    TWinControl* parent = Parent();
    if (!parent) return;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* sibling = dynamic_cast<TRadioButtonBase*>(parent->Controls(i));
        if (sibling && sibling != this && sibling->groupIndex_ == groupIndex_) sibling->SetChecked(false);
    }
}

// Moving through a group with the arrow keys checks the button that gets the focus.
void TRadioButtonBase::WMSetFocus(TMessage& message) {
    uint8_t keys[256];
    win::GetKeyboardState(keys);
    for (uint16_t arrow : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) {
        if (keys[arrow] & 0x80) {
            Toggle();
            break;
        }
    }
    TRadioCheckBase::WMSetFocus(message);
}

// ---------------------------------------------------------------- TLEDRadioButton

TLEDRadioButton::TLEDRadioButton(rtl::TComponent* owner) : TRadioButtonBase(owner) {}

void TLEDRadioButton::SetIgnoreEnabled(bool value) {
    if (value == ignoreEnabled_) return;
    ignoreEnabled_ = value;
    if (!Enabled()) Invalidate();
}

void TLEDRadioButton::SetLitColor(TColor value) {
    if (value == litColor_) return;
    litColor_ = value;
    if (GetChecked()) Invalidate();
}

void TLEDRadioButton::SetShape(TLEDShape value) {
    if (value == shape_) return;
    shape_ = value;
    Invalidate();
}

void TLEDRadioButton::SetUnlitColor(TColor value) {
    if (value == unlitColor_) return;
    unlitColor_ = value;
    if (!GetChecked()) Invalidate();
}

void TLEDRadioButton::Paint() {
    TColor color = GetChecked() ? litColor_ : unlitColor_;
    TCanvas& canvas = Canvas();
    canvas.SetFont(Font());
    canvas.Brush().Color = Color();
    PaintLEDBuffered(canvas, color);
}

// Drawn off screen and copied in one piece, so that a blinking light does not
// flicker; without the resources for that, drawn straight on the control.
void TLEDRadioButton::PaintLEDBuffered(TCanvas& canvas, TColor color) {
    try {
        TBitmap buffer;
        buffer.SetSize(Width(), Height());
        TCanvas& offscreen = buffer.Canvas();
        offscreen.Brush().Color = canvas.Brush().Color;
        offscreen.SetFont(canvas.Font());
        DrawLEDButton(offscreen, color);
        canvas.Draw(0, 0, buffer);
    } catch (const rtl::EOutOfResources&) {
        DrawLEDButton(canvas, color);
    }
}

void TLEDRadioButton::DrawLEDButton(TCanvas& canvas, TColor color) {
    int width = Width(), height = Height();
    canvas.Brush().Style = bsSolid;
    canvas.FillRect(Rect(0, 0, width, height));

    TRect caption = Rect(18, 0, width, 0);
    canvas.DrawText(Caption(), caption, DT_CALCRECT | DT_WORDBREAK);
    OffsetRect(caption, 0, height / 2 - caption.Height() / 2);
    if (Focused()) canvas.DrawFocusRect(Rect(caption.Left - 1, caption.Top, caption.Right + 1, caption.Bottom + 1));
    canvas.Brush().Style = bsClear;
    if (!Enabled() && !ignoreEnabled_) canvas.Font().Color = BlendColor(canvas.Font().Color, 50);
    canvas.DrawText(Caption(), caption, DT_WORDBREAK);
    canvas.Brush().Style = bsSolid;

    TColor highlight = BlendColor(color, 50);
    TColor shadow = BlendColor(color, -50);
    TRect box = Rect(1, height / 2 - 6, 14, height / 2 - 6 + 13);
    canvas.Pen().Style = psSolid;
    if (shape_ == shCircle) {
        canvas.Pen().Width = 2;
        DrawLEDBevel(shape_, canvas, box, highlight, shadow);
        canvas.Pen().Width = 1;
        InflateRect(box, -1, -1);
    } else {
        DrawLEDBevel(shape_, canvas, box, highlight, shadow);
        InflateRect(box, -1, -1);
        DrawLEDBevel(shape_, canvas, box, highlight, shadow);
    }
    canvas.Brush().Color = color;
    canvas.Pen().Style = psClear;
    if (shape_ == shCircle) {
        canvas.Ellipse(box.Left, box.Top, box.Right, box.Bottom);
    } else {
        OffsetRect(box, 1, 1);
        canvas.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
    }
    canvas.Pen().Style = psSolid;
}

// Light edges at the top left, dark ones at the bottom right: a raised LED.
void TLEDRadioButton::DrawLEDBevel(TLEDShape shape, TCanvas& canvas, const TRect& box, TColor highlight, TColor shadow) {
    int l = box.Left, t = box.Top, r = box.Right, b = box.Bottom;
    if (shape == shCircle) {
        canvas.Pen().Color = shadow;
        canvas.Arc(l, t, r, b, l, b, r, t);
        canvas.Pen().Color = highlight;
        canvas.Arc(l, t, r, b, r, t, l, b);
    } else {
        canvas.Pen().Color = shadow;
        canvas.MoveTo(r, t);
        canvas.LineTo(r, b);
        canvas.LineTo(l - 1, b);
        canvas.Pen().Color = highlight;
        canvas.MoveTo(r, t);
        canvas.LineTo(l, t);
        canvas.LineTo(l, b + 1);
    }
}
