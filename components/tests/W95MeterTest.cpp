/*
 * Checks a progress meter that shows a percentage as separate blocks, from the left when it is
 * wide and from the bottom when it is tall. The tests read the pixels on the meter's own canvas,
 * where SetPercent draws directly, and count runs of the segment colour along the middle line. By
 * default a block is 8 pixels and a gap 2, with a margin of 4 pixels at each end.
 */
#include "components/W95Meter.h"

#include "components/tests/ComponentTestSupport.h"

using namespace vcl;

namespace {

class MeterTest : public componenttest::ComponentTest {
protected:
    // The blocks along the middle of the meter, counted from the start.
    static int HorizontalBlocks(TW95Meter& meter) {
        int blocks = 0;
        bool inBlock = false;
        for (int x = 0; x < meter.Width(); ++x) {
            bool segment = meter.Canvas().Pixel(x, meter.Height() / 2) == ColorToRGB(meter.SegmentColor());
            // A block is counted where the colour begins, so two blocks are told apart only if at
            // least one pixel of another colour lies between them.
            if (segment && !inBlock) ++blocks;
            inBlock = segment;
        }
        return blocks;
    }
    static int VerticalBlocks(TW95Meter& meter) {
        int blocks = 0;
        bool inBlock = false;
        for (int y = 0; y < meter.Height(); ++y) {
            bool segment = meter.Canvas().Pixel(meter.Width() / 2, y) == ColorToRGB(meter.SegmentColor());
            if (segment && !inBlock) ++blocks;
            inBlock = segment;
        }
        return blocks;
    }
};

TEST_F(MeterTest, BlocksAreRoundedWithHalvesToTheEvenNeighbour) {
    struct Case {
        int16_t percent;
        int blocks;
    } cases[] = {{50, 6}, {75, 10}, {100, 13}, {4, 1}, {0, 0}};
    // A width of 136 less two margins of 4 leaves 128 pixels, which hold 13 blocks of 8 with 12
    // gaps of 2. Half of 13 is 6.5 and goes to the even 6, 75 percent is 9.75 and gives 10, and 4
    // percent is 0.52 and gives 1.
    for (const Case& c : cases) {
        TW95Meter meter(nullptr);
        meter.SetBounds(0, 0, 136, 16);
        meter.Paint();
        meter.SetPercent(c.percent);
        EXPECT_EQ(HorizontalBlocks(meter), c.blocks) << c.percent;
    }
    TW95Meter full(nullptr);
    full.SetBounds(0, 0, 136, 16);
    full.Paint();
    full.SetPercent(100);
    EXPECT_EQ(full.Canvas().Pixel(131, 8), clNavy);  // the last block ends at x = 132 = W - 4
    EXPECT_EQ(full.Canvas().Pixel(132, 8), ColorToRGB(clBtnFace));
    SavePicture(full, "W95Meter");
}

TEST_F(MeterTest, ATallMeterFillsFromTheBottom) {
    TW95Meter meter(nullptr);
    meter.SetBounds(0, 0, 18, 100);
    meter.Paint();
    meter.SetPercent(30);
    EXPECT_EQ(VerticalBlocks(meter), 3);
    // The lowest block covers rows 88 to 95 and so ends 4 pixels above the bottom edge at 100.
    EXPECT_EQ(meter.Canvas().Pixel(9, 88), clNavy);
    EXPECT_EQ(meter.Canvas().Pixel(9, 95), clNavy);
    EXPECT_EQ(meter.Canvas().Pixel(9, 96), ColorToRGB(clBtnFace));

    TW95Meter square(nullptr);
    // Equal sides count as tall. The lowest block is 12 wide and 4 high, x = 4 to 15 and y = 12 to
    // 15, and the two pixels below are opposite corners of it.
    square.SetBounds(0, 0, 20, 20);
    square.SetSegmentWidth(4);
    square.SetPercent(100);
    // 3 places of 6; the third would start above the 4-pixel margin.
    EXPECT_EQ(VerticalBlocks(square), 2);
    EXPECT_EQ(square.Canvas().Pixel(4, 12), clNavy);
    EXPECT_EQ(square.Canvas().Pixel(15, 15), clNavy);
}

TEST_F(MeterTest, PercentIsKeptWithinZeroAndAHundred) {
    TW95Meter meter(nullptr);
    meter.SetBounds(0, 0, 136, 16);
    meter.SetPercent(250);
    EXPECT_EQ(meter.Percent(), 100);
    meter.SetPercent(-5);
    EXPECT_EQ(meter.Percent(), 0);
    // Going from 100 down to 0 also has to clear the 13 blocks drawn before.
    EXPECT_EQ(HorizontalBlocks(meter), 0);
}

TEST_F(MeterTest, TheSameValuePaintsNothingAndALowerValueLeavesNoStaleBlocks) {
    TW95Meter meter(nullptr);
    meter.SetBounds(0, 0, 136, 16);
    meter.SetPercent(50);
    // The red pixel lies in the sixth block, which covers x = 54 to 61, so any repainting at 50
    // percent would turn it navy again.
    meter.Canvas().SetPixel(60, 8, clRed);
    meter.SetPercent(50);
    EXPECT_EQ(meter.Canvas().Pixel(60, 8), clRed);
    meter.SetPercent(100);
    meter.SetPercent(30);
    EXPECT_EQ(HorizontalBlocks(meter), 4);  // 3.9 rounds to 4
}

TEST_F(MeterTest, FramesByEdgeStyle) {
    struct Case {
        StyleType style;
        // A value of -1 marks a style whose outer columns are not checked. The inset is the pixel
        // at x = 1, just inside the frame.
        TColor left, right, inset;
    } cases[] = {
        {st95Lowered, clGray, clWhite, ColorToRGB(clBtnFace)},
        {st95Raised, clWhite, clGray, ColorToRGB(clBtnFace)},
        {st95None, -1, -1, clBlack},
    };
    for (const Case& c : cases) {
        TW95Meter meter(nullptr);
        meter.SetBounds(0, 0, 136, 16);
        meter.SetEdgeStyle(c.style);
        meter.Paint();
        meter.SetPercent(50);
        if (c.left != -1) {
            EXPECT_EQ(meter.Canvas().Pixel(0, 8), c.left);
            EXPECT_EQ(meter.Canvas().Pixel(135, 8), c.right);
        }
        EXPECT_EQ(meter.Canvas().Pixel(1, 8), c.inset);
        // The frame style does not affect the room for blocks: 50 percent gives 6 in all three.
        EXPECT_EQ(HorizontalBlocks(meter), 6);
    }
}

TEST_F(MeterTest, OnlyPositiveSegmentSizesAreTaken) {
    TW95Meter meter(nullptr);
    meter.SetSegmentGap(0);
    meter.SetSegmentWidth(-3);
    // Zero and negative sizes are ignored without an exception, so the defaults of 2 and 8 remain.
    EXPECT_EQ(meter.SegmentGap(), 2);
    EXPECT_EQ(meter.SegmentWidth(), 8);
}

TEST_F(MeterTest, GeometryBeyondSixteenBitsRaisesOverflow) {
    TW95Meter meter(nullptr);
    meter.SetBounds(0, 0, 136, 16);
    meter.SetPercent(50);
    // 32767 is the largest signed 16-bit number, and with the gap of 2 one place would need 32769.
    // The setter itself raises the exception, without waiting for the next Paint.
    EXPECT_THROW(meter.SetSegmentWidth(32767), rtl::EIntOverflow);
}

}  // namespace
