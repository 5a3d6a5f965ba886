/*
 * Draws a segmented meter straight onto its canvas: a setter that changes a value paints at once.
 * Paint lays down the frame and background, then the blocks, while a rising percentage outside the
 * designer only draws blocks over what is already there. BlockCount turns the percentage into a
 * number of blocks, and the horizontal or vertical painter places them, leaving out those that
 * would cross the 4-pixel margin.
 */
#include "components/W95Meter.h"

#include <cfenv>
#include <cmath>

#include "platform/rtl/SysUtils.h"

using namespace vcl;

namespace {

// The meter's geometry is 16-bit: a sum that leaves that range is an error.
int Checked16(int value) {
    if (value < INT16_MIN || value > INT16_MAX) throw rtl::EIntOverflow();
    return value;
}

}  // namespace

TW95Meter::TW95Meter(rtl::TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 100, 18); }

void TW95Meter::SetPercent(int16_t value) {
    // The value is compared before clamping: 150 on a meter at 100 passes this test, is clamped to
    // 100 and draws the same blocks again.
    if (value == percent_) return;
    int16_t previous = percent_;
    percent_ = std::clamp<int16_t>(value, 0, 100);
    // Falling to a lower value paints the whole meter, so that no block above
    // the new value stays on screen.
    if (percent_ == 0 || IsDesigning() || percent_ < previous) Paint();
    PaintMeterSegments();
}

void TW95Meter::SetBackGroundColor(TColor value) {
    if (value == backGroundColor_) return;
    backGroundColor_ = value;
    Paint();
}

void TW95Meter::SetSegmentColor(TColor value) {
    if (value == segmentColor_) return;
    segmentColor_ = value;
    Paint();
}

void TW95Meter::SetEdgeStyle(StyleType value) {
    if (value == edgeStyle_) return;
    edgeStyle_ = value;
    Paint();
}

void TW95Meter::SetSegmentWidth(int16_t value) {
    // Refusing zero and negative values here and in SetSegmentGap keeps the step that BlockCount
    // divides by at 2 or more.
    if (value <= 0 || value == segmentWidth_) return;
    segmentWidth_ = value;
    Paint();
}

void TW95Meter::SetSegmentGap(int16_t value) {
    if (value <= 0 || value == segmentGap_) return;
    segmentGap_ = value;
    Paint();
}

void TW95Meter::Paint() {
    TCanvas& canvas = Canvas();
    int w = Width(), h = Height();
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = backGroundColor_;
    canvas.Pen().Style = psSolid;
    if (edgeStyle_ == st95None) {
        canvas.Pen().Width = 1;
        canvas.Pen().Color = clBlack;
        canvas.Rectangle(1, 1, w - 1, h - 1);
    } else {
        bool lowered = edgeStyle_ == st95Lowered;
        canvas.Pen().Width = 2;
        canvas.Pen().Color = lowered ? clGray : clWhite;
        canvas.MoveTo(0, h);
        canvas.LineTo(0, 0);
        canvas.LineTo(w - 1, 0);
        canvas.Pen().Color = lowered ? clWhite : clGray;
        canvas.LineTo(w - 1, h - 1);
        canvas.LineTo(0, h - 1);
        canvas.Pen().Width = 0;
        canvas.Brush().Color = backGroundColor_;
        canvas.Pen().Color = backGroundColor_;
        canvas.Rectangle(1, 1, w - 1, h - 1);
    }
    if (percent_ > 0) PaintMeterSegments();
}

// Places along the meter times the share, rounded to the nearest whole
// block, halves to the even neighbour.
int TW95Meter::BlockCount(int length) {
    int step = Checked16(segmentWidth_ + segmentGap_);
    // With the default step of 8 + 2, a length of 100 has 10 places: 25 per cent gives 2.5, so 2
    // blocks, and 75 per cent gives 7.5, so 8.
    int places = length / step;
    int saved = std::fegetround();
    // nearbyint follows the current rounding mode, so it is set for this call and the caller's
    // mode is put back.
    std::fesetround(FE_TONEAREST);
    int blocks = static_cast<int>(std::nearbyint(places * (percent_ / 100.0)));
    std::fesetround(saved);
    return blocks;
}

void TW95Meter::PaintMeterSegments() {
    TCanvas& canvas = Canvas();
    canvas.Pen().Color = segmentColor_;
    canvas.Brush().Color = segmentColor_;
    canvas.Brush().Style = bsSolid;
    canvas.Pen().Style = psSolid;
    if (Width() > Height()) PaintHorizontalSegments(BlockCount(Width()));
    else PaintVerticalSegments(BlockCount(Height()));
}

void TW95Meter::PaintHorizontalSegments(int blocks) {
    int step = Checked16(segmentWidth_ + segmentGap_);
    int left = 4;
    for (int i = 0; i < blocks; ++i) {
        int right = Checked16(left + segmentWidth_);
        // BlockCount leaves the margins out of account: at width 100 and 100 per cent the tenth
        // block would span 94 to 102, past the limit of 96, and is skipped.
        if (right <= Width() - 4) Canvas().Rectangle(left, 4, right, Height() - 4);
        left = Checked16(left + step);
    }
}

void TW95Meter::PaintVerticalSegments(int blocks) {
    int step = Checked16(segmentWidth_ + segmentGap_);
    // Blocks climb from the bottom margin: at height 100 with the default sizes the tops are 88,
    // 78, 68 and so on.
    int top = Checked16(Height() - Checked16(segmentWidth_ + 4));
    for (int i = 0; i < blocks; ++i) {
        if (top >= 4) Canvas().Rectangle(4, top, Width() - 4, Checked16(top + segmentWidth_));
        top = Checked16(top - step);
    }
}
