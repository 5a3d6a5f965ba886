/*
 * Tests how speed buttons go down and up, alone and in groups, and how they paint and show hints.
 * Clicks are sent as mouse messages straight to the control, so no window has to be shown. Each
 * button made by the fixture records its clicks in one shared list, which lets a test check both
 * the order of clicks and that SetDown adds none.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

using namespace vcl;

namespace {

// A click needs both messages, press then release, at the same point. (2, 2) lies inside the
// button, so the release counts as a click.
void ClickOn(TControl& control) {
    LPARAM inside = MakeLParam(2, 2);
    control.Perform(WM_LBUTTONDOWN, MK_LBUTTON, inside);
    control.Perform(WM_LBUTTONUP, 0, inside);
}

class SpeedButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application();
        bar.SetParent(&form);
        bar.SetBounds(0, 0, 300, 35);
    }
    // Group 0 means no group; buttons with the same other index on the bar release each other.
    TSpeedButton* Add(int groupIndex, bool allowAllUp = false) {
        auto* button = new TSpeedButton(nullptr);
        button->SetParent(&bar);
        button->SetGroupIndex(groupIndex);
        button->SetAllowAllUp(allowAllUp);
        button->OnClick = [this, button](rtl::TObject*) { clicked.push_back(button); };
        return button;
    }
    TForm form{nullptr};
    TPanel bar{nullptr};
    std::vector<TSpeedButton*> clicked;
};

TEST_F(SpeedButtonTest, PuttingOneButtonOfAGroupDownReleasesTheOther) {
    TSpeedButton* go = Add(4);
    TSpeedButton* stop = Add(4);
    TSpeedButton* exit = Add(0);
    go->SetDown(true);
    EXPECT_TRUE(go->Down());
    ClickOn(*stop);
    EXPECT_TRUE(stop->Down());
    EXPECT_FALSE(go->Down());
    // Without AllowAllUp a click on the down button keeps it down.
    ClickOn(*stop);
    EXPECT_TRUE(stop->Down());
    // A button without a group never stays down.
    ClickOn(*exit);
    exit->SetDown(true);
    EXPECT_FALSE(exit->Down());
    // Both clicks on "stop" count, even the one that changed nothing, while the SetDown calls on
    // "go" and "exit" leave no entry.
    EXPECT_EQ(clicked, std::vector<TSpeedButton*>({stop, stop, exit}));
}

TEST_F(SpeedButtonTest, AllowAllUpLetsASecondClickReleaseTheButton) {
    TSpeedButton* debug = Add(3, true);
    ClickOn(*debug);
    EXPECT_TRUE(debug->Down());
    ClickOn(*debug);
    EXPECT_FALSE(debug->Down());
    debug->SetEnabled(false);
    ClickOn(*debug);
    EXPECT_FALSE(debug->Down());
    // The third click met a disabled button, so the count stays at two.
    EXPECT_EQ(clicked.size(), 2u);
}

TEST_F(SpeedButtonTest, ADownButtonShowsSunkenAndTheHintBecomesATooltipWhileHintsShow) {
    TSpeedButton* button = Add(1);
    button->SetBounds(0, 0, 25, 25);
    button->SetHint("Exit|Ends the program");
    TBitmap up;
    button->PaintTo(up);
    EXPECT_EQ(up.Canvas().Pixel(0, 0), clWhite);
    button->SetDown(true);
    TBitmap down;
    button->PaintTo(down);
    EXPECT_EQ(down.Canvas().Pixel(0, 0), ColorToRGB(clBtnShadow));

    QWidget* widget = button->Backend().Widget();
    EXPECT_TRUE(widget->toolTip().isEmpty());
    // The setting passes from the form through the panel to the button, until the button gets its
    // own below. Only the part of the hint before the bar becomes the tooltip.
    form.SetShowHint(true);
    EXPECT_EQ(widget->toolTip().toStdString(), "Exit");
    button->SetShowHint(false);
    EXPECT_TRUE(widget->toolTip().isEmpty());
}

}  // namespace
