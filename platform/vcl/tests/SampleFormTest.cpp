// A form of the console's shape (menu bar, tool bar of speed buttons, memo,
// status panel) rendered offscreen; the picture is written to the build tree
// so that a person can look at it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

using namespace vcl;

namespace {

TMenuItem* Item(TMenuItem& parent, const std::string& caption, TShortCut shortCut = scNone) {
    auto* item = new TMenuItem(nullptr);
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    parent.Add(item);
    return item;
}

TEST(SampleFormTest, MenuToolBarMemoAndStatusBarLayOutInTheClientArea) {
    Application();
    TForm form(nullptr);
    form.SetCaption("Sample console");
    form.SetClientWidth(591);
    form.SetClientHeight(377);
    form.SetShowHint(true);
    auto* menu = new TMainMenu(&form);
    Item(*Item(menu->Items(), "&File"), "E&xit", ShortCut('X', ssCtrl));
    Item(menu->Items(), "&View")->SetEnabled(false);
    Item(menu->Items(), "&Help");
    form.SetMenu(menu);

    auto* bar = new TPanel(&form);
    bar->SetParent(&form);
    bar->SetHeight(35);
    bar->SetAlign(alTop);
    std::vector<TSpeedButton*> buttons;
    for (int i = 0; i < 4; ++i) {
        auto* button = new TSpeedButton(&form);
        button->SetParent(bar);
        button->SetBounds(8 + i * 30, 4, 27, 27);
        button->SetCaption(std::string(1, static_cast<char>('A' + i)));
        buttons.push_back(button);
    }
    buttons[2]->SetGroupIndex(4);
    buttons[2]->SetDown(true);
    buttons[3]->SetEnabled(false);
    auto* status = new TPanel(&form);
    status->SetParent(&form);
    status->SetHeight(20);
    status->SetAlign(alBottom);
    status->SetBevelOuter(bvLowered);
    status->SetCaption("3/4/27");
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->SetAlign(alClient);
    memo->SetReadOnly(true);
    memo->Lines().Add("Setting Number of File Handles: 1124");
    memo->Lines().Add("It is recommended that database integrity checks be performed");

    EXPECT_EQ(form.ClientHeight(), 377);
    EXPECT_EQ(bar->Top(), 0);
    EXPECT_EQ(memo->Top(), 35);
    EXPECT_EQ(memo->Height(), 377 - 35 - 20);
    EXPECT_EQ(status->Top(), 377 - 20);

    TBitmap shot;
    form.PaintTo(shot);
    std::filesystem::create_directories("pictures");
    shot.SaveToFile("pictures/sample_form.png");
    int menuHeight = form.MenuBarHeight();
    ASSERT_GT(menuHeight, 0);
    EXPECT_EQ(shot.Height(), 377 + menuHeight);
    // The tool bar's raised bevel right under the menu bar, the down button's
    // sunken edge, the memo's white page, the status panel's sunken bevel.
    EXPECT_EQ(shot.Canvas().Pixel(100, menuHeight), clWhite);
    EXPECT_EQ(shot.Canvas().Pixel(68, menuHeight + 4), ColorToRGB(clBtnShadow));
    EXPECT_EQ(shot.Canvas().Pixel(300, menuHeight + 200), clWhite);
    EXPECT_EQ(shot.Canvas().Pixel(300, menuHeight + 377 - 20), ColorToRGB(clBtnShadow));
}

}  // namespace
