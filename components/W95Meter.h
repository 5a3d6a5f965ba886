// A segmented meter: a percentage shown as a row (or column) of filled
// blocks inside a sunken, raised or plain frame.
#pragma once

#include <cstdint>

#include "platform/vcl/Controls.h"

enum StyleType : uint8_t { st95None, st95Lowered, st95Raised };

class TW95Meter : public vcl::TGraphicControl {
public:
    explicit TW95Meter(rtl::TComponent* owner);

    int16_t Percent() const { return percent_; }
    void SetPercent(int16_t value);
    vcl::TColor BackGroundColor() const { return backGroundColor_; }
    void SetBackGroundColor(vcl::TColor value);
    vcl::TColor SegmentColor() const { return segmentColor_; }
    void SetSegmentColor(vcl::TColor value);
    int16_t SegmentWidth() const { return segmentWidth_; }
    void SetSegmentWidth(int16_t value);
    int16_t SegmentGap() const { return segmentGap_; }
    void SetSegmentGap(int16_t value);
    StyleType EdgeStyle() const { return edgeStyle_; }
    void SetEdgeStyle(StyleType value);

    // Paints the whole meter at once: frame, background and blocks.
    void Paint() override;

private:
    void PaintMeterSegments();
    void PaintHorizontalSegments(int blocks);
    void PaintVerticalSegments(int blocks);
    int BlockCount(int length);

    int16_t percent_ = 0;
    vcl::TColor backGroundColor_ = vcl::clBtnFace;
    vcl::TColor segmentColor_ = vcl::clNavy;
    int16_t segmentWidth_ = 8;
    int16_t segmentGap_ = 2;
    StyleType edgeStyle_ = st95Lowered;
};
