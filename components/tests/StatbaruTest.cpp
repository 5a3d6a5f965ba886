/*
 * Drives a status bar on a real form and checks its clock, its section bevels, its click
 * forwarding and its layout. The base fixture supplies a simulated clock that reads 5:11:05 PM on
 * 3/4/27 at the start, and Advance moves it by milliseconds and lets due timers fire. Captions can
 * therefore be compared as exact texts. Painting is checked by rendering into a bitmap and reading
 * single pixels.
 */
#include "components/Statbaru.h"

#include "components/tests/ComponentTestSupport.h"

using namespace vcl;

namespace {

class StatusBarTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        // The form owns the bar, so deleting the form frees both. The base class is set up first
        // and torn down last, so the controls live entirely within its environment.
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 591, 377);
        bar = new TEStatusBar(form);
        bar->SetParent(form);
    }
    void TearDown() override {
        delete form;
        ComponentTest::TearDown();
    }

    TForm* form = nullptr;
    TEStatusBar* bar = nullptr;
};

TEST_F(StatusBarTest, EachSectionBevelValueGivesItsOuterAndInnerBevel) {
    // Column 0 shows the outer bevel's left edge, column 1 the inner one's
    // (or the face when there is none).
    struct Case {
        TSectionBevels value;
        TColor outer, inner;
    } cases[] = {
        {sbLow, clGray, clSilver},     {sbLowest, clGray, clGray},   {sbHigh, clWhite, clSilver},
        {sbHighest, clWhite, clWhite}, {sbIsUpDown, clWhite, clGray}, {sbIsDownUp, clGray, clWhite},
        {sbNone, clSilver, clSilver},
    };
    for (const Case& c : cases) {
        bar->SetSectTimeBevel(c.value);
        TBitmap shot;
        // PaintTo also gives the bitmap its size, so the height is read only afterwards. The
        // middle row keeps clear of the top and bottom bevel edges.
        bar->TimeSection->PaintTo(shot);
        int middle = shot.Height() / 2;
        EXPECT_EQ(shot.Canvas().Pixel(0, middle), c.outer) << int(c.value);
        EXPECT_EQ(shot.Canvas().Pixel(1, middle), c.inner) << int(c.value);
    }
}

TEST_F(StatusBarTest, AValueOutsideTheEnumerationIsStoredButChangesNoBevel) {
    bar->SetSectTimeBevel(sbHighest);
    // The getter returns the stored 7, while both bevels stay raised as sbHighest left them.
    bar->SetSectTimeBevel(static_cast<TSectionBevels>(7));
    EXPECT_EQ(bar->SectTimeBevel(), 7);
    EXPECT_EQ(bar->TimeSection->BevelOuter(), bvRaised);
    EXPECT_EQ(bar->TimeSection->BevelInner(), bvRaised);
}

TEST_F(StatusBarTest, ABarMadeInCodeHasNoClockUntilEnabledIsWritten) {
    EXPECT_EQ(bar->UpdateInterval(), 1000);
    EXPECT_FALSE(bar->Enabled());
    EXPECT_EQ(bar->Height(), 25);
    EXPECT_EQ(bar->Align(), alBottom);
    // Three seconds pass without a caption: the default interval of 1000 does not by itself start
    // the clock.
    Advance(3000);
    EXPECT_EQ(bar->TimeSection->Caption(), "");

    bar->SetEnabled(true);
    // The interval counts from SetEnabled, so nothing shows after 999 ms and the tick comes one
    // millisecond later. In all 3000 + 999 + 1 ms have passed, which turns 5:11:05 into 5:11:09.
    Advance(999);
    EXPECT_EQ(bar->TimeSection->Caption(), "");
    Advance(1);
    EXPECT_EQ(bar->DateSection->Caption(), "3/4/27");
    EXPECT_EQ(bar->TimeSection->Caption(), "5:11:09 PM");
}

TEST_F(StatusBarTest, WritingTheIntervalStartsTheClockEvenWhenItWasOff) {
    // SetEnabled is not called here: writing the interval switches the bar on as a side effect.
    // The tick after 500 ms still falls within second 05.
    bar->SetUpdateInterval(500);
    EXPECT_TRUE(bar->Enabled());
    Advance(500);
    EXPECT_EQ(bar->TimeSection->Caption(), "5:11:05 PM");
}

TEST_F(StatusBarTest, OnTimerRunsBeforeTheCaptionsChange) {
    std::vector<std::string> seen;
    bar->OnTimer = [&](rtl::TObject* sender) {
        EXPECT_EQ(sender, bar);
        // The handler records the caption as it stands before the tick updates it. The first call
        // sees no text, and the second sees the 5:11:06 written by the first tick.
        seen.push_back(bar->TimeSection->Caption());
    };
    bar->SetEnabled(true);
    Advance(1000);
    Advance(1000);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "");
    EXPECT_EQ(seen[1], "5:11:06 PM");
    EXPECT_EQ(bar->TimeSection->Caption(), "5:11:07 PM");
}

TEST_F(StatusBarTest, AnExceptionInOnTimerAbandonsTheTickAndTheNextTickRuns) {
    std::vector<std::string> handled;
    Application().OnException = [&](rtl::TObject*, const rtl::Exception& e) { handled.push_back(e.Message()); };
    int ticks = 0;
    bar->OnTimer = [&](rtl::TObject*) {
        // The throw leaves the first tick before its captions are written, and the exception ends
        // up in Application().OnException. The timer keeps running, so the second tick writes
        // 5:11:07 and the text for 5:11:06 never appears.
        if (++ticks == 1) throw rtl::Exception("tick failed");
    };
    bar->SetEnabled(true);
    Advance(1000);
    EXPECT_EQ(handled, std::vector<std::string>{"tick failed"});
    EXPECT_EQ(bar->TimeSection->Caption(), "");
    Advance(1000);
    EXPECT_EQ(bar->TimeSection->Caption(), "5:11:07 PM");
}

TEST_F(StatusBarTest, AClickOnTheTimeSectionReachesTheBarAndTheWindowWithTheSectionsCoordinates) {
    struct Press {
        rtl::TObject* who;
        int x, y;
    };
    std::vector<Press> presses;
    auto record = [&](rtl::TObject* sender, TMouseButton, TShiftState, int x, int y) { presses.push_back({sender, x, y}); };
    bar->TimeSection->OnMouseDown = record;
    bar->OnMouseDown = record;
    form->OnMouseDown = record;
    // Right alignment moves the section far from x = 0. Coordinates translated to the bar or the
    // form would then differ visibly from the 7 and 9 sent to the section.
    bar->SetAlignTime(alRight);
    bar->TimeSection->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(7, 9));
    // The order matters as well as the count: the section's own handler runs first, then the
    // bar's, then the form's.
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].who, bar->TimeSection);
    EXPECT_EQ(presses[1].who, bar);
    EXPECT_EQ(presses[2].who, form);
    for (const Press& press : presses) {
        EXPECT_EQ(press.x, 7);
        EXPECT_EQ(press.y, 9);
    }
}

TEST_F(StatusBarTest, DateAtTheLeftEndAndTimeAtTheRightEndWithAnEmptyMiddle) {
    bar->SetAlignTime(alRight);
    bar->SetAlignDate(alLeft);
    bar->SetHeight(20);
    bar->SetEnabled(true);
    Advance(1000);
    EXPECT_EQ(bar->Top(), 377 - 20);
    EXPECT_EQ(bar->Width(), 591);
    // Both sections sit just inside the bar's own bevel.
    EXPECT_EQ(bar->DateSection->Left(), 1);
    // With a one-pixel bevel on a bar 591 wide, the date covers x = 1 to 100 and the time x = 490
    // to 589. That leaves x = 300, sampled below, in neither section.
    EXPECT_EQ(bar->TimeSection->Left() + bar->TimeSection->Width(), 590);
    EXPECT_EQ(bar->DateSection->Width(), 100);
    EXPECT_EQ(bar->TimeSection->Width(), 100);

    bar->SetSectMainBevel(sbLow);
    TBitmap shot;
    bar->PaintTo(shot);
    EXPECT_EQ(shot.Canvas().Pixel(bar->TimeSection->Left(), 10), clGray);  // the time section's lowered edge
    EXPECT_EQ(shot.Canvas().Pixel(300, 10), clSilver);                      // the empty middle
    SavePicture(shot, "StatusBar");
}

}  // namespace
