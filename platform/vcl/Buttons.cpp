#include "platform/vcl/Buttons.h"

#include <algorithm>

#include "platform/vcl/Backend.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace vcl {

namespace {

constexpr UINT CM_BUTTONPRESSED = CM_BASE + 40;

// Which image of a glyph strip a state shows.
enum GlyphImage { giUp, giDisabled, giClicked, giDown };

}  // namespace

TSpeedButton::TSpeedButton(rtl::TComponent* owner) : TGraphicControl(owner), glyph_(std::make_unique<TBitmap>()) {
    SetBounds(0, 0, 25, 25);
    controlStyle_ = (controlStyle_ | csCaptureMouse | csOpaque) & ~csClickEvents;
    glyph_->OnChange = [this](rtl::TObject*) { Invalidate(); };
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetGroupIndex(int value) {
    groupIndex_ = value;
    if (groupIndex_ == 0 && down_) SetDown(false);
}

void TSpeedButton::SetDown(bool value) {
    if (groupIndex_ == 0) value = false;
    if (value == down_) return;
    if (down_ && !allowAllUp_) return;
    down_ = value;
    Invalidate();
    if (value) UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool value) {
    allowAllUp_ = value;
    UpdateExclusive();
}

void TSpeedButton::SetGlyph(const TBitmap* value) { glyph_->Assign(value); }

void TSpeedButton::SetNumGlyphs(int value) {
    numGlyphs_ = std::clamp(value, 1, 4);
    Invalidate();
}

// The group's down button and AllowAllUp are told to its other members.
void TSpeedButton::UpdateExclusive() {
    if (groupIndex_ == 0 || !Parent()) return;
    TMessage message{CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this), 0};
    Parent()->Broadcast(message);
}

void TSpeedButton::Dispatch(TMessage& message) {
    if (message.Msg == CM_BUTTONPRESSED && static_cast<int>(message.WParam) == groupIndex_) {
        auto* sender = reinterpret_cast<TSpeedButton*>(message.LParam);
        if (sender != this) {
            if (sender->Down() && down_) {
                down_ = false;
                Invalidate();
            }
            allowAllUp_ = sender->AllowAllUp();
        }
        return;
    }
    if (message.Msg == CM_DIALOGCHAR && IsAccel(static_cast<char>(message.WParam), Caption()) && Enabled() && Showing()) {
        Click();
        message.Result = 1;
        return;
    }
    if (message.Msg == CM_ENABLEDCHANGED || message.Msg == CM_TEXTCHANGED) Invalidate();
    TGraphicControl::Dispatch(message);
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && Enabled()) {
        pressed_ = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && pressed_) {
        pressed_ = false;
        bool inside = ClientRect().Contains(x, y);
        if (inside && groupIndex_ != 0) SetDown(!down_);
        Invalidate();
        if (inside) Click();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

// A down button of a group shows a checkered face, as the platform's did.
void TSpeedButton::PaintFace(TCanvas& canvas, const TRect& rect, bool sunken) {
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = clBtnFace;
    canvas.FillRect(rect);
    if (down_ && !pressed_) {
        for (int y = rect.Top + 1; y < rect.Bottom - 1; ++y)
            for (int x = rect.Left + 1 + (y & 1); x < rect.Right - 1; x += 2) canvas.SetPixel(x, y, clBtnHighlight);
    }
    TRect frame = rect;
    Frame3D(canvas, frame, sunken ? clBtnShadow : clBtnHighlight, sunken ? clBtnShadow : clBlack, 1);
    if (!sunken) Frame3D(canvas, frame, clBtnFace, clBtnShadow, 1);
}

// The glyph's image for the state; a single image drawn disabled is
// embossed: its dark pixels in white, and over them, a pixel up and left,
// in the shadow colour.
void TSpeedButton::PaintGlyph(TCanvas& canvas, int x, int y) {
    int imageWidth = glyph_->Width() / numGlyphs_;
    GlyphImage image = !Enabled() ? giDisabled : pressed_ ? giClicked : down_ ? giDown : giUp;
    if (image >= numGlyphs_) image = image == giDown && numGlyphs_ >= 3 ? giClicked : giUp;
    TCanvas& source = glyph_->Canvas();
    TColor transparent = source.Pixel(0, glyph_->Height() - 1);
    bool emboss = !Enabled() && numGlyphs_ < 2;
    for (int pass = emboss ? 0 : 1; pass < 2; ++pass) {
        for (int row = 0; row < glyph_->Height(); ++row) {
            for (int column = 0; column < imageWidth; ++column) {
                TColor pixel = source.Pixel(image * imageWidth + column, row);
                if (pixel == transparent) continue;
                if (emboss) {
                    int brightness = GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel);
                    if (brightness > 3 * 0xC0) continue;
                    canvas.SetPixel(x + column + (pass == 0 ? 1 : 0), y + row + (pass == 0 ? 1 : 0),
                                    pass == 0 ? clBtnHighlight : clBtnShadow);
                } else {
                    canvas.SetPixel(x + column, y + row, pixel);
                }
            }
        }
    }
}

void TSpeedButton::Paint() {
    TCanvas& canvas = Canvas();
    TRect rect = ClientRect();
    bool sunken = pressed_ || down_;
    PaintFace(canvas, rect, sunken);
    int shift = sunken ? 1 : 0;
    if (!glyph_->Empty()) {
        int imageWidth = glyph_->Width() / numGlyphs_;
        PaintGlyph(canvas, (Width() - imageWidth) / 2 + shift, (Height() - glyph_->Height()) / 2 + shift);
        return;
    }
    if (Caption().empty()) return;
    canvas.SetFont(Font());
    canvas.Brush().Style = bsClear;
    TRect textRect = rect;
    OffsetRect(textRect, shift, shift);
    if (!Enabled()) {
        TRect embossRect = textRect;
        OffsetRect(embossRect, 1, 1);
        canvas.Font().Color = clBtnHighlight;
        canvas.DrawText(Caption(), embossRect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        canvas.Font().Color = clBtnShadow;
    }
    canvas.DrawText(Caption(), textRect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    canvas.Brush().Style = bsSolid;
}

// ---------------------------------------------------------------- TBitBtn

namespace {

constexpr int kGlyphSize = 18;
// The colour of a kind's picture that lets the button show through (its
// lower left pixel).
constexpr TColor kGlyphBackground = clOlive;

}  // namespace

TBitBtn::TBitBtn(rtl::TComponent* owner)
    : TButton(owner), glyph_(std::make_unique<TBitmap>()), kindGlyph_(std::make_unique<TBitmap>()) {
    glyph_->OnChange = [this](rtl::TObject*) {
        if (HasBackend()) Backend().ApplyText();
    };
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetKind(TBitBtnKind value) {
    kind_ = value;
    if (value != bkCustom) {
        static const char* const captions[] = {"", "OK", "Cancel", "&Help"};
        static const int results[] = {mrNone, mrOk, mrCancel, mrNone};
        SetDefault(value == bkOK);
        SetCancel(value == bkCancel);
        SetModalResult(results[value]);
        SetCaption(captions[value]);
    }
    DrawKindGlyph();
    if (HasBackend()) Backend().ApplyText();
}

const TBitmap* TBitBtn::ShownGlyph() {
    if (!glyph_->Empty()) return glyph_.get();
    return kindGlyph_->Empty() ? nullptr : kindGlyph_.get();
}

void TBitBtn::DrawKindGlyph() {
    if (kind_ == bkCustom) {
        kindGlyph_->SetSize(0, 0);
        return;
    }
    kindGlyph_->SetSize(kGlyphSize, kGlyphSize);
    TCanvas& canvas = kindGlyph_->Canvas();
    canvas.Brush().Color = kGlyphBackground;
    canvas.FillRect(Rect(0, 0, kGlyphSize, kGlyphSize));
    switch (kind_) {
        case bkOK:
            canvas.Pen().Color = clGreen;
            canvas.Pen().Width = 3;
            canvas.Polyline({{3, 9}, {7, 13}, {15, 4}});
            break;
        case bkCancel:
            canvas.Pen().Color = clRed;
            canvas.Pen().Width = 3;
            canvas.Polyline({{4, 4}, {14, 14}});
            canvas.Polyline({{14, 4}, {4, 14}});
            break;
        case bkHelp: {
            TFont font;
            font.Name = "Arial";
            font.Height = -17;
            font.Style = fsBold;
            font.Color = clNavy;
            canvas.SetFont(font);
            canvas.Brush().Style = bsClear;
            TRect rect = Rect(0, 0, kGlyphSize, kGlyphSize);
            canvas.DrawText("?", rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
            canvas.Brush().Style = bsSolid;
            break;
        }
        case bkCustom: break;
    }
    canvas.Pen().Width = 1;
}

void TBitBtn::Click() {
    if (kind_ != bkHelp) {
        TButton::Click();
        return;
    }
    if (!ShowHelpOf(this)) TButton::Click();
}

}  // namespace vcl
