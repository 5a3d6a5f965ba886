/*
 * Tests the colour blending used for light and shade, and then a round or square LED button that
 * behaves as a radio button with a caption. The buttons are owned by the form and sit side by side
 * on one panel, where those with the same group index exclude each other. Input is simulated by
 * sending window messages straight to a button. Drawing is checked by painting into a bitmap and
 * comparing pixels with BlendColor results.
 */
#include "components/Toggler.h"

#include "components/tests/ComponentTestSupport.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win/Display.h"

using namespace vcl;

namespace {

TEST(ColourFunctionsTest, BlendTowardWhiteAndBlackTruncatingTowardZero) {
    EXPECT_EQ(BlendValue(200, 0, 50), 100);
    // Half of 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(BlendValue(0, 255, 50), 127);
    // A positive percentage moves each channel toward 255 and a negative one toward 0. It is the
    // change that is truncated: red at -50 loses 127 of 127.5 and stays at 128, and the 128 of
    // maroon gains 63 of 63.5 and becomes 191.
    struct Case {
        TColor color;
        int16_t percent;
        TColor expected;
    } cases[] = {
        {clRed, 50, RGB(255, 127, 127)},
        {clRed, -50, RGB(128, 0, 0)},
        {clMaroon, 50, RGB(191, 127, 127)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BlendColor(c.color, c.percent), c.expected) << c.color << " " << c.percent;
    }
    EXPECT_EQ(BlendColor(clBtnShadow, 100), clWhite);  // a system colour is taken at its RGB value
}

class LEDTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 200);
        panel = new TPanel(form);
        panel->SetParent(form);
    }
    void TearDown() override {
        // The buttons made by Add are owned by the form too, so tests need not delete them.
        delete form;
        ComponentTest::TearDown();
    }
    TLEDRadioButton* Add(int16_t group, int top) {
        auto* led = new TLEDRadioButton(form);
        led->SetParent(panel);
        led->SetBounds(4, top, 113, 17);
        led->SetGroupIndex(group);
        return led;
    }

    TForm* form = nullptr;
    TPanel* panel = nullptr;
};

TEST_F(LEDTest, CheckingOneButtonUnchecksOnlyTheOthersOfItsGroup) {
    TLEDRadioButton* a = Add(1, 0);
    TLEDRadioButton* b = Add(1, 20);
    // This button is in group 0, so it stays checked while a and b in group 1 replace each other.
    TLEDRadioButton* c = Add(0, 40);
    int clicks = 0;
    b->OnClick = [&](rtl::TObject*) { ++clicks; };
    a->SetChecked(true);
    c->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_TRUE(c->Checked());
    // The tab stop follows the checked state, so Tab reaches the group at its checked button.
    EXPECT_TRUE(b->TabStop());
    EXPECT_FALSE(a->TabStop());
    b->SetChecked(true);
    // Checking from code raises OnClick once; setting the value it already has raises nothing.
    EXPECT_EQ(clicks, 1);
}

TEST_F(LEDTest, MovingACheckedButtonIntoAGroupUnchecksThatGroupsCheckedButton) {
    TLEDRadioButton* a = Add(1, 0);
    TLEDRadioButton* b = Add(2, 20);
    TLEDRadioButton* idle = Add(3, 40);
    a->SetChecked(true);
    b->SetChecked(true);
    // An unchecked newcomer leaves the group as it is. A checked one, as b below, wins over the
    // button checked there before, so that the group still has at most one.
    idle->SetGroupIndex(1);
    EXPECT_TRUE(a->Checked());
    b->SetGroupIndex(1);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
}

TEST_F(LEDTest, AClickTogglesOnlyWhenReleasedInside) {
    TLEDRadioButton* led = Add(0, 0);
    form->Show();
    led->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
    EXPECT_TRUE(led->Pressed());
    // The button is 113 wide, so x = 200 lies outside. The release ends the pressed state but does
    // not toggle.
    led->Perform(WM_LBUTTONUP, 0, MakeLParam(200, 5));
    EXPECT_FALSE(led->Checked());
    EXPECT_FALSE(led->Pressed());
    led->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
    led->Perform(WM_LBUTTONUP, 0, MakeLParam(6, 6));
    EXPECT_TRUE(led->Checked());
}

TEST_F(LEDTest, SpaceDownThenUpTogglesUnlessAnotherKeyCameBetween) {
    TLEDRadioButton* led = Add(0, 0);
    led->Perform(WM_KEYDOWN, VK_SPACE, 0);
    // The X between the two space messages cancels the press, so the following key-up finds
    // nothing to complete.
    led->Perform(WM_KEYDOWN, 'X', 0);
    led->Perform(WM_KEYUP, VK_SPACE, 0);
    EXPECT_FALSE(led->Checked());
    led->Perform(WM_KEYDOWN, VK_SPACE, 0);
    led->Perform(WM_KEYUP, VK_SPACE, 0);
    EXPECT_TRUE(led->Checked());
}

TEST_F(LEDTest, TheCaptionsAcceleratorTogglesAndFocuses) {
    TLEDRadioButton* led = Add(0, 0);
    led->SetCaption("&Attack");
    form->Show();
    // A result of 0 means the character was not taken, and 1 that it was. The match ignores case,
    // as a lower-case a finds &Attack.
    EXPECT_EQ(led->Perform(CM_DIALOGCHAR, 'b', 0), 0);
    EXPECT_FALSE(led->Checked());
    EXPECT_EQ(led->Perform(CM_DIALOGCHAR, 'a', 0), 1);
    EXPECT_TRUE(led->Checked());
    EXPECT_TRUE(led->Focused());

    TLEDRadioButton* plain = Add(0, 20);
    // An ampersand at the end has no letter after it and so defines no accelerator, not even for
    // the ampersand character itself.
    plain->SetCaption("Stop&");
    EXPECT_EQ(plain->Perform(CM_DIALOGCHAR, '&', 0), 0);
    EXPECT_FALSE(plain->Checked());
}

TEST_F(LEDTest, FocusArrivingByAnArrowKeyChecksTheButton) {
    TLEDRadioButton* led = Add(0, 0);
    // Focus arriving with no arrow key held, as by Tab or a click, leaves the state alone.
    led->Perform(WM_SETFOCUS, 0, 0);
    EXPECT_FALSE(led->Checked());
    win::SetKeyDown(VK_DOWN, true);
    led->Perform(WM_SETFOCUS, 0, 0);
    // The simulated key state is global, so the key is released again before anything else can
    // read it.
    win::SetKeyDown(VK_DOWN, false);
    EXPECT_TRUE(led->Checked());
}

TEST_F(LEDTest, TheLightIsLitWhenCheckedAndUnlitOtherwise) {
    // For 13 pixels of height the LED box is (1, 0)-(14, 13), for 16 (1, 2)-(14, 15).
    struct Case {
        // The bottom is exclusive: the shadow row is boxBottom - 1, which is 12 for height 13 and
        // 14 for height 16.
        int height, centreY, boxTop, boxBottom;
    } cases[] = {{13, 6, 0, 13}, {16, 8, 2, 15}};
    for (const Case& c : cases) {
        TLEDRadioButton* led = Add(0, 0);
        led->SetHeight(c.height);
        led->SetWidth(13);
        TBitmap unlit, lit;
        led->PaintTo(unlit);
        led->SetChecked(true);
        led->PaintTo(lit);
        EXPECT_EQ(unlit.Canvas().Pixel(7, c.centreY), clMaroon);
        EXPECT_EQ(lit.Canvas().Pixel(7, c.centreY), clRed);
        // Raised: the highlight on the top edge, the shadow on the bottom one.
        EXPECT_EQ(lit.Canvas().Pixel(7, c.boxTop), BlendColor(clRed, 50));
        EXPECT_EQ(lit.Canvas().Pixel(7, c.boxBottom - 1), BlendColor(clRed, -50));
        // In the 13-pixel button the light begins at row 0. Only in the taller one is there button
        // face above it to check.
        if (c.boxTop > 1) {
            EXPECT_EQ(lit.Canvas().Pixel(7, 0), ColorToRGB(clBtnFace));
        }
        SavePicture(lit, "LEDLit" + std::to_string(c.height));
        SavePicture(unlit, "LEDUnlit" + std::to_string(c.height));
        delete led;
    }
}

TEST_F(LEDTest, ASquareLightFillsInsideItsTwoBevels) {
    TLEDRadioButton* led = Add(0, 0);
    led->SetBounds(0, 0, 16, 16);
    led->SetShape(shSquare);
    led->SetChecked(true);
    TBitmap shot;
    led->PaintTo(shot);
    // The box is (1, 2)-(14, 15); the inner bevel (2, 3)-(13, 14) keeps all
    // four edges, as the fill leaves out its own right column and bottom row.
    struct Case {
        // These coordinates name the edge pixels themselves: the outer bevel's right edge is
        // column 14 and the inner one's column 13. Inside them the fill runs from (3, 4) to (12,
        // 13).
        int x, y;
        TColor color;
    } cases[] = {
        {14, 8, BlendColor(clRed, -50)}, {13, 8, BlendColor(clRed, -50)},  // right edges, outer and inner
        {8, 15, BlendColor(clRed, -50)}, {8, 14, BlendColor(clRed, -50)},  // bottom edges
        {8, 2, BlendColor(clRed, 50)},   {8, 3, BlendColor(clRed, 50)},    // top edges
        {1, 8, BlendColor(clRed, 50)},   {2, 8, BlendColor(clRed, 50)},    // left edges
        {3, 4, clRed},                   {12, 13, clRed},                  // the fill's corners
    };
    for (const Case& c : cases) EXPECT_EQ(shot.Canvas().Pixel(c.x, c.y), c.color) << c.x << "," << c.y;
    SavePicture(shot, "LEDSquare");
}

// The darkest channel among the caption's pixels (text is antialiased).
int DarkestCaptionChannel(TLEDRadioButton& led) {
    TBitmap shot;
    led.PaintTo(shot);
    int darkest = 255;
    // Columns below 18 are left out because the light is there. Its reds have channels of 0, which
    // would be taken for dark text.
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 18; x < shot.Width(); ++x) {
            TColor pixel = shot.Canvas().Pixel(x, y);
            darkest = std::min({darkest, GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)});
        }
    return darkest;
}

TEST_F(LEDTest, ADisabledCaptionIsDrawnHalfWayTowardWhiteUnlessEnabledIsIgnored) {
    TLEDRadioButton* led = Add(0, 0);
    led->SetCaption("Attack Active");
    TFont font = led->Font();
    // The limits below assume black text, so the colour is set explicitly. It is changed in a copy
    // of the font that SetFont hands back.
    font.Color = clBlack;
    led->SetFont(font);
    led->SetEnabled(false);
    // Black blended halfway to white is 127 in every channel, and antialiasing against the light
    // face can only make pixels brighter.
    EXPECT_GE(DarkestCaptionChannel(*led), 127);
    led->SetIgnoreEnabled(true);
    // With Enabled ignored the text is drawn in full black again. The limit is 100 rather than 0
    // because antialiased strokes need not contain a fully black pixel.
    EXPECT_LT(DarkestCaptionChannel(*led), 100);
}

}  // namespace
