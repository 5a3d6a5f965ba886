// Component library: the speed button of tool bars and the bit button.
#pragma once

#include <memory>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

// A flat-faced button that takes no focus. With a GroupIndex other than 0 it
// stays down once clicked, and putting it down releases the other buttons of
// its parent with the same GroupIndex; a click on a down button releases it
// only when AllowAllUp is set. It shows its Glyph (its lower left pixel's
// colour is transparent; with NumGlyphs 2 or more the picture holds the
// up, disabled, clicked and down images side by side), else its Caption.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(rtl::TComponent* owner);
    ~TSpeedButton() override;

    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    bool Down() const { return down_; }
    void SetDown(bool value);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value);
    TBitmap& Glyph() { return *glyph_; }
    void SetGlyph(const TBitmap* value);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int value);
    void Click() override;

    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    // Releases the other down buttons of the group.
    void UpdateExclusive();
    void PaintFace(TCanvas& canvas, const TRect& rect, bool sunken);
    void PaintGlyph(TCanvas& canvas, int x, int y);

    int groupIndex_ = 0;
    bool down_ = false;
    bool allowAllUp_ = false;
    bool pressed_ = false;  // held down by the mouse
    std::unique_ptr<TBitmap> glyph_;
    int numGlyphs_ = 1;
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp };

// A push button with a picture before its caption. A kind other than
// bkCustom brings its caption ("OK", "Cancel", "&Help"), its modal result
// (mrOk, mrCancel, none), the default (OK) or cancel (Cancel) role and its
// picture (a check mark, a cross, a question mark); Glyph replaces the
// picture. A click on a Help button opens the help topic of the nearest
// control, the button included, that has a help context; only when none
// has, OnClick runs.
class TBitBtn : public TButton {
public:
    explicit TBitBtn(rtl::TComponent* owner);
    ~TBitBtn() override;

    TBitBtnKind Kind() const { return kind_; }
    void SetKind(TBitBtnKind value);
    TBitmap& Glyph() { return *glyph_; }
    void SetGlyph(const TBitmap* value) { glyph_->Assign(value); }
    void Click() override;
    const TBitmap* ShownGlyph() override;

private:
    void DrawKindGlyph();

    TBitBtnKind kind_ = bkCustom;
    std::unique_ptr<TBitmap> glyph_;
    std::unique_ptr<TBitmap> kindGlyph_;
};

}  // namespace vcl
