// Owner-drawn toggle controls: a base that turns a click, the space bar or the
// caption's accelerator into Toggle, radio-button behaviour within a group of
// siblings, and an LED that shows the checked state lit or unlit.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/Controls.h"

enum TLEDShape : uint8_t { shCircle, shSquare };

// A + (B - A) * Percent / 100, the product as a 16-bit signed value and the
// division truncating toward zero.
int16_t BlendValue(int16_t a, int16_t b, int16_t percent);
// Each channel of a 0x00BBGGRR colour moved |percent| per cent toward white
// (percent > 0) or black (percent <= 0).
vcl::TColor ShadeRGB(vcl::TColor color, int16_t percent);
// ShadeRGB of a colour, system colours taken at their current RGB value.
vcl::TColor BlendColor(vcl::TColor color, int16_t percent);

class TTogglerBase : public vcl::TCustomControl {
public:
    explicit TTogglerBase(rtl::TComponent* owner);

    bool Pressed() const { return pressed_; }
    virtual void Toggle() = 0;

    void Dispatch(vcl::TMessage& message) override;

protected:
    void SetPressed(bool value);
    void Paint() override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void KeyDown(uint16_t& key, vcl::TShiftState shift) override;
    void KeyUp(uint16_t& key, vcl::TShiftState shift) override;
    virtual void WMSetFocus(vcl::TMessage& message);

private:
    void WMLButtonDown(vcl::TMessage& message);
    void WMLButtonUp(vcl::TMessage& message);
    void CMDialogChar(vcl::TMessage& message);

    bool pressed_ = false;
};

class TRadioCheckBase : public TTogglerBase {
public:
    using TTogglerBase::TTogglerBase;
    virtual bool GetChecked() const = 0;
    virtual void SetChecked(bool value) = 0;
    bool Checked() const { return GetChecked(); }
};

class TRadioButtonBase : public TRadioCheckBase {
public:
    explicit TRadioButtonBase(rtl::TComponent* owner);

    void Toggle() override;
    bool GetChecked() const override { return checked_; }
    void SetChecked(bool value) override;
    int16_t GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int16_t value);

protected:
    void WMSetFocus(vcl::TMessage& message) override;

private:
    void UncheckGroupSiblings();

    bool checked_ = false;
    int16_t groupIndex_ = 0;
};

class TLEDRadioButton : public TRadioButtonBase {
public:
    explicit TLEDRadioButton(rtl::TComponent* owner);

    bool IgnoreEnabled() const { return ignoreEnabled_; }
    void SetIgnoreEnabled(bool value);
    vcl::TColor LitColor() const { return litColor_; }
    void SetLitColor(vcl::TColor value);
    TLEDShape Shape() const { return shape_; }
    void SetShape(TLEDShape value);
    vcl::TColor UnlitColor() const { return unlitColor_; }
    void SetUnlitColor(vcl::TColor value);

protected:
    void Paint() override;

private:
    void PaintLEDBuffered(vcl::TCanvas& canvas, vcl::TColor color);
    void DrawLEDButton(vcl::TCanvas& canvas, vcl::TColor color);
    static void DrawLEDBevel(TLEDShape shape, vcl::TCanvas& canvas, const vcl::TRect& box, vcl::TColor highlight,
                             vcl::TColor shadow);

    bool ignoreEnabled_ = false;
    vcl::TColor litColor_ = vcl::clRed;
    TLEDShape shape_ = shCircle;
    vcl::TColor unlitColor_ = vcl::clMaroon;
};
