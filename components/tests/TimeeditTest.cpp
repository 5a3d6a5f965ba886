/*
 * Exercises an edit box for a time of day whose text falls into three sections: hours (0), minutes
 * (1) and AM/PM (2). The caret position chooses the active section, and the spin button and the
 * key filter then work on that section. Typed text becomes the value when the focus leaves, so
 * those tests show the form and move the focus to a second edit. The separator comes from the
 * [intl] settings, which WriteWinIni puts into a temporary file before a control is made.
 */
#include "components/Timeedit.h"

#include <fstream>

#include "components/tests/ComponentTestSupport.h"

using namespace vcl;

namespace {

class TimeEditTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        win::SetWinIniPath("");
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 120);
        other = new TEdit(form);
        other->SetParent(form);
        other->SetBounds(10, 60, 80, 20);
    }
    void TearDown() override {
        delete form;
        // WriteWinIni may have pointed the platform at a temporary file, and that path must not
        // carry over into the next test.
        win::SetWinIniPath("");
        ComponentTest::TearDown();
    }
    // SetBounds counts as the first size change, which gives an edit without a value the current
    // time. A test that needs the state before that has to construct the edit itself.
    TTimeEdit* Make() {
        auto* edit = new TTimeEdit(form);
        edit->SetParent(form);
        edit->SetBounds(176, 76 - 60, 71, 20);
        return edit;
    }
    static std::string Selected(TTimeEdit& edit) {
        // EM_GETSEL packs the selection into one result, the start in the low word and the end
        // just past the last character in the high word.
        LRESULT selection = edit.Perform(EM_GETSEL, 0, 0);
        int start = LoWord(static_cast<uint32_t>(selection)), end = HiWord(static_cast<uint32_t>(selection));
        return edit.Text().substr(start, end - start);
    }
    static void ClickAt(TTimeEdit& edit, int caret) {
        // The caret is placed by message, and the button release then makes the edit choose the
        // section around it. The mouse position (3, 3) has no influence on the outcome.
        edit.Perform(EM_SETSEL, 0, MakeLParam(caret, caret));
        edit.Perform(WM_LBUTTONUP, 0, MakeLParam(3, 3));
    }
    void WriteWinIni(const std::string& intl) {
        // The process id in the name keeps test processes running side by side from overwriting
        // each other's file.
        iniPath = (std::filesystem::temp_directory_path() / ("win_" + std::to_string(::getpid()) + ".ini")).string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the settings are loaded from it.
        std::ofstream(iniPath) << "[intl]\n" << intl;
        win::SetWinIniPath(iniPath);
        win::LoadIntlSettings();
    }

    TForm* form = nullptr;
    TEdit* other = nullptr;
    std::string iniPath;
};

TEST_F(TimeEditTest, TheCaretPicksTheSectionOfATwelveHourText) {
    TTimeEdit* edit = Make();
    edit->SetText("5:11 PM");
    // A caret just behind a separator still belongs to the section before it. Caret 2 stands in
    // front of the 11 but picks the hours, and caret 5 stands in front of PM but picks the
    // minutes.
    const char* expected[] = {"5", "5", "5", "11", "11", "11", "PM", "PM"};
    const int sections[] = {0, 0, 0, 1, 1, 1, 2, 2};
    for (int caret = 0; caret <= 7; ++caret) {
        ClickAt(*edit, caret);
        EXPECT_EQ(edit->ActiveSection(), sections[caret]) << caret;
        EXPECT_EQ(Selected(*edit), expected[caret]) << caret;
    }
    SavePicture(*edit, "TimeEdit");
}

TEST_F(TimeEditTest, TheCaretPicksTheSectionOfATwentyFourHourText) {
    TTimeEdit* edit = Make();
    edit->SetText("17:11");
    for (int caret = 0; caret <= 5; ++caret) {
        ClickAt(*edit, caret);
        EXPECT_EQ(Selected(*edit), caret <= 3 ? "17" : "11") << caret;
    }
    edit->Perform(WM_CHAR, ' ', 0);  // only a blank or a letter reaches the AM/PM section
    // A 24-hour text has no designator, so section 2 is active with an empty selection at the end
    // of the text, position 5.
    EXPECT_EQ(edit->ActiveSection(), 2);
    LRESULT selection = edit->Perform(EM_GETSEL, 0, 0);
    EXPECT_EQ(LoWord(static_cast<uint32_t>(selection)), 5);
    EXPECT_EQ(HiWord(static_cast<uint32_t>(selection)), 5);
}

// The caret is an index into the displayed 12-hour text: 23:59 shows as 11:59 PM, where caret 4
// lies in the minutes. A minute step carries into the hour, so 23:59 goes up to 0:00, and a step
// on AM/PM moves the time by twelve hours, 17:11 to 5:11.
TEST_F(TimeEditTest, StepsWrapAroundAndDropTheDate) {
    struct Case {
        int hour, minute, caret, step;
        const char* text;
    } cases[] = {
        {23, 30, 0, +1, "12:30 AM"},  // up on the hours of 11:30 PM
        {23, 59, 4, +1, "12:00 AM"},  // up on the minutes of 23:59
        {0, 0, 4, -1, "11:59 PM"},    // down on the minutes of 0:00
        {17, 11, 6, +1, "5:11 AM"},   // up on AM/PM
        {5, 11, 6, -1, "5:11 PM"},    // down on AM/PM
    };
    for (const Case& c : cases) {
        TTimeEdit* edit = Make();
        edit->SetTimeValue(rtl::Date() + rtl::EncodeTime(c.hour, c.minute, 42, 0));
        ClickAt(*edit, c.caret);
        if (c.step > 0) edit->UpClick(edit->SpinButton);
        else edit->DownClick(edit->SpinButton);
        EXPECT_EQ(edit->Text(), c.text);
        // The whole part of a time value is the date and the fraction the time of day. Staying
        // below 1 shows that the date passed to SetTimeValue is gone after the step.
        EXPECT_GE(edit->TimeValue, 0.0);
        EXPECT_LT(edit->TimeValue, 1.0);
        delete edit;
    }
}

TEST_F(TimeEditTest, TheSpinButtonSitsInsideTheRightEdgeAndClicksStep) {
    TTimeEdit* edit = Make();
    EXPECT_EQ(edit->SpinButton->Height(), 20);
    EXPECT_EQ(edit->SpinButton->Width(), 10);
    // The button is 10 wide at the right end of an edit 71 wide, so it starts at 61.
    EXPECT_EQ(edit->SpinButton->Left(), 61);
    EXPECT_FALSE(edit->SpinButton->TabStop());
    edit->SetTimeValue(rtl::EncodeTime(9, 5, 0, 0));
    ClickAt(*edit, 3);
    // A click at y = 2 hits the upper half of the 20-pixel button and steps up, while y = 17 below
    // hits the lower half and steps down. Caret 3 has selected the minutes.
    edit->SpinButton->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(4, 2));
    edit->SpinButton->Perform(WM_LBUTTONUP, 0, MakeLParam(4, 2));
    EXPECT_EQ(edit->Text(), "9:06 AM");
    edit->SpinButton->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(4, 17));
    edit->SpinButton->Perform(WM_LBUTTONUP, 0, MakeLParam(4, 17));
    EXPECT_EQ(edit->Text(), "9:05 AM");
}

TEST_F(TimeEditTest, TheKeyFilterLetsThroughOnlyDigitsDesignatorLettersAndBackspace) {
    TTimeEdit* edit = Make();
    edit->SetText("5:11 PM");
    ClickAt(*edit, 0);
    struct Case {
        char key;
        bool passes;
        // The cases build on each other, since the section reached by one key is where the next
        // starts. The separator moves from hours to minutes and the blank moves on to AM/PM, and
        // both are swallowed.
        int section;  // active section afterwards
    } cases[] = {
        {'7', true, 0}, {8, true, 0},    {':', false, 1}, {' ', false, 2}, {'x', false, 2},
        {'.', false, 2}, {'\t', false, 2}, {1, false, 2},  {'A', true, 2},
    };
    for (const Case& c : cases) {
        // A result of 0 means that the filter let the key through; a swallowed key gives a nonzero
        // result.
        EXPECT_EQ(edit->Perform(WM_CHAR, static_cast<unsigned char>(c.key), 0) == 0, c.passes) << int(c.key);
        EXPECT_EQ(edit->ActiveSection(), c.section) << int(c.key);
    }
    ClickAt(*edit, 0);
    EXPECT_EQ(edit->Perform(WM_CHAR, 'p', 0), 0);  // selects the designator, then passes
    EXPECT_EQ(edit->ActiveSection(), 2);
    EXPECT_EQ(Selected(*edit), "PM");
    int keyPresses = 0;
    edit->OnKeyPress = [&](rtl::TObject*, char&) { ++keyPresses; };
    edit->Perform(WM_CHAR, '5', 0);
    // The digit does not reach the OnKeyPress handler.
    EXPECT_EQ(keyPresses, 0);
}

TEST_F(TimeEditTest, LeavingWithUnreadableTextBringsThePreviousValueBackAndKeepsTheFocus) {
    TTimeEdit* edit = Make();
    edit->SetTimeValue(rtl::EncodeTime(17, 11, 0, 0));
    form->Show();
    edit->SetFocus();
    ASSERT_TRUE(edit->Focused());
    int exits = 0;
    edit->OnExit = [&](rtl::TObject*) { ++exits; };
    edit->SetText("25:11 PM");
    other->SetFocus();
    // OnExit still runs once for the failed attempt, although the old value returns and the focus
    // ends up back in the edit.
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(edit->Text(), "5:11 PM");
    EXPECT_DOUBLE_EQ(edit->TimeValue, rtl::EncodeTime(17, 11, 0, 0));
    EXPECT_TRUE(edit->Focused());

    edit->SetText("6:45 am");
    other->SetFocus();
    // A committed text gets today's date added. The restored value above has none, because
    // SetTimeValue was given a bare time.
    EXPECT_DOUBLE_EQ(edit->TimeValue, rtl::Date() + rtl::EncodeTime(6, 45, 0, 0));
    EXPECT_TRUE(other->Focused());
}

TEST_F(TimeEditTest, LeavingCommitsTodaysDateWhateverTheDateOrderOfTheSettings) {
    // The 4th of March: read month first in a day-first order it would be the 3rd of April.
    for (const char* intl : {"sShortDate=d/M/yy\n", "sShortDate=yy-MM-dd\nsDate=-\n"}) {
        WriteWinIni(intl);
        TTimeEdit* edit = Make();
        form->Show();
        edit->SetFocus();
        edit->SetText("6:45 AM");
        other->SetFocus();
        EXPECT_DOUBLE_EQ(edit->TimeValue, rtl::EncodeDate(2027, 3, 4) + rtl::EncodeTime(6, 45, 0, 0)) << intl;
        delete edit;
    }
    std::filesystem::remove(iniPath);
}

TEST_F(TimeEditTest, ZeroMeansNoValueUntilTheFirstSizeChange) {
    // Make is avoided here because its SetBounds would already replace the zero with the current
    // time.
    auto* edit = new TTimeEdit(form);
    edit->SetText("5:11 PM");
    edit->SetTimeValue(0);
    EXPECT_EQ(edit->Text(), "5:11 PM");
    EXPECT_EQ(edit->TimeValue, 0);
    edit->SetBounds(0, 0, 71, 20);
    // The value is now the clock's. The text stays the same only because the simulated clock also
    // stands at 5:11 PM, and the comparison needs that clock to stand still between the two
    // readings.
    EXPECT_DOUBLE_EQ(edit->TimeValue, rtl::Now());
    EXPECT_EQ(edit->Text(), "5:11 PM");
}

TEST_F(TimeEditTest, TheSeparatorComesFromWinIni) {
    WriteWinIni("sTime=.\n");
    EXPECT_EQ(Make()->TimeSeparator(), ".");
    // With no sTime entry the separator falls back to a colon. An entry that is present but blank,
    // as in the next case, gives an empty separator instead.
    WriteWinIni("iTime=0\n");
    EXPECT_EQ(Make()->TimeSeparator(), ":");
    WriteWinIni("sTime=\n");
    TTimeEdit* bare = Make();
    EXPECT_EQ(bare->TimeSeparator(), "");
    bare->SetText("5:11 PM");
    ClickAt(*bare, 0);
    // With an empty separator no key moves from the hours to the minutes this way, so the section
    // stays 0.
    EXPECT_NE(bare->Perform(WM_CHAR, ':', 0), 0);  // dropped as any other character
    EXPECT_EQ(bare->ActiveSection(), 0);
    std::filesystem::remove(iniPath);
}

}  // namespace
