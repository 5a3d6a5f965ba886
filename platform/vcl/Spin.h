// Component library: the spin button, two arrow buttons stacked on each
// other, and the spin edit, an edit for a whole number with a spin button.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

// A click on the upper half raises OnUpClick, on the lower half OnDownClick.
// The button takes no focus, so clicking it leaves the focus where it was.
class TSpinButton : public TCustomControl {
public:
    explicit TSpinButton(rtl::TComponent* owner);

    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;

    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;

private:
    enum Half { None, Upper, Lower };
    Half HalfAt(int x, int y) const;
    void PaintHalf(const TRect& rect, bool up, bool pressed);

    Half pressed_ = None;
};

// An edit for a whole number between MinValue and MaxValue (with both 0, or
// equal, there are no bounds). Value reads the text: a number outside the
// bounds gives the nearest bound, a text that is no number the lower bound;
// on leaving the edit the text is set to that value. Only digits and signs
// can be typed. The spin button and the Up and Down keys step the value by
// Increment.
class TSpinEdit : public TEdit {
public:
    explicit TSpinEdit(rtl::TComponent* owner);

    int MinValue() const { return minValue_; }
    void SetMinValue(int value) { minValue_ = value; }
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value) { maxValue_ = value; }
    int Increment() const { return increment_; }
    void SetIncrement(int value) { increment_ = value; }
    int Value() const;
    void SetValue(int value);
    TSpinButton& Button() { return *button_; }

    int TextMarginRight() const override;
    void SetBounds(int left, int top, int width, int height) override;
    void Dispatch(TMessage& message) override;

protected:
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void KeyPress(char& key) override;

private:
    int CheckValue(int value) const;
    void PlaceButton();

    TSpinButton* button_;
    int minValue_ = 0;
    int maxValue_ = 0;
    int increment_ = 1;
};

}  // namespace vcl
