#include <cstdio>
#include <cstdlib>

#include "console/tests/ConsoleTest.h"
#include "platform/rtl/DateTime.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/Printers.h"

namespace consoletest {
namespace {

const std::string kBanner(49, '*');

// The text of a PDF file as pdftotext reads it; empty when the tool is missing.
std::string PdfText(const std::string& pdf) {
    if (std::system("command -v pdftotext > /dev/null 2>&1") != 0) return "";
    std::string command = "pdftotext -layout '" + pdf + "' -";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
    return text;
}

class DebugWindowTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        rtl::SetNow(rtl::EncodeDate(2027, 3, 4) + rtl::EncodeTime(14, 5, 6, 0));
    }
    void TearDown() override {
        vcl::SetDialogHandler(previousDialog_);
        vcl::Printer().SetOutputFileName("");
        ConsoleTest::TearDown();
        rtl::UseSystemClock();
    }
    // The unlocked commands of the debug window (the password comes later).
    console::TMgrForm& StartUnlocked() {
        console::TMgrForm& window = Start();
        for (vcl::TMenuItem* item : {window.View1, window.PrintDebugWindow1, window.SaveDebugWindow1, window.Print1,
                                     window.SavetoFile1, window.Close1})
            item->SetEnabled(true);
        window.DebugButton->SetEnabled(true);
        return window;
    }
    // Answers every dialog with `answer`, after `fill` has filled it in.
    void AnswerDialogs(bool answer, std::function<void(vcl::TCommonDialog&)> fill = {}) {
        vcl::DialogHandler handler = [answer, fill](vcl::TCommonDialog& dialog) {
            if (fill) fill(dialog);
            return answer;
        };
        vcl::DialogHandler previous = vcl::SetDialogHandler(handler);
        if (!replacedDialog_) previousDialog_ = previous;
        replacedDialog_ = true;
    }
    void SetLines(const std::vector<std::string>& lines) {
        form->Memo1->Clear();
        for (const std::string& line : lines) form->AddLogLine(line);
    }

private:
    vcl::DialogHandler previousDialog_;
    bool replacedDialog_ = false;
};

void ClickOn(vcl::TControl& control) {
    vcl::LPARAM inside = vcl::MakeLParam(2, 2);
    control.Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, inside);
    control.Perform(vcl::WM_LBUTTONUP, 0, inside);
}

TEST_F(DebugWindowTest, EachOfTheThreeEntriesSwitchesDebuggingOnAndOffAlike) {
    console::TMgrForm& window = StartUnlocked();
    struct Entry {
        const char* name;
        std::function<void()> click;
    } entries[] = {
        {"menu", [&] { window.DebugInformation1->Click(); }},
        {"button", [&] { ClickOn(*window.DebugButton); }},
        {"pop-up", [&] { window.Close1->Click(); }},
    };
    for (const Entry& on : entries) {
        for (const Entry& off : entries) {
            SCOPED_TRACE(std::string(on.name) + " on, " + off.name + " off");
            window.AddLogLine("a line before");
            on.click();
            EXPECT_TRUE(window.RadAuthenticate->Debugging);
            EXPECT_TRUE(window.DebugInformation1->Checked());
            EXPECT_TRUE(window.DebugButton->Down());
            EXPECT_EQ(window.Close1->Caption(), "&Stop Debugging");
            EXPECT_EQ(Lines(), std::vector<std::string>({kBanner, "Debug Window 3/4/27 2:05:06 PM",
                                                         "Packet Contents as Received", kBanner}));
            window.AddLogLine("a packet");
            off.click();
            EXPECT_FALSE(window.RadAuthenticate->Debugging);
            EXPECT_FALSE(window.DebugInformation1->Checked());
            EXPECT_FALSE(window.DebugButton->Down());
            EXPECT_EQ(window.Close1->Caption(), "&Start Debugging");
            EXPECT_EQ(Lines(), std::vector<std::string>({kBanner, "Debug Window 3/4/27 2:05:06 PM",
                                                         "Packet Contents as Received", kBanner, "a packet", kBanner,
                                                         "Debugging Stopped at: 3/4/27 2:05:06 PM", kBanner}));
        }
    }
}

TEST_F(DebugWindowTest, StartingDebuggingHidesTheTableInformationAndShowsTheLog) {
    console::TMgrForm& window = StartUnlocked();
    window.GroupBoxViewInfo->Show();
    window.Memo1->Hide();
    window.DebugInformation1->Click();
    EXPECT_FALSE(window.GroupBoxViewInfo->Visible());
    EXPECT_TRUE(window.Memo1->Visible());
}

// A log line may carry a user name: what would break it shows as "?".
TEST_F(DebugWindowTest, ALogLineWithALineBreakInItStaysOneLine) {
    StartUnlocked();
    const std::string forged = "Integrity checks complete.  Data Verified!";
    SetLines({"User eve\r\n" + forged, "User eve\xE2\x80\xA9" + forged, "User eve\xC2\x85" + forged});
    EXPECT_EQ(Lines(), (std::vector<std::string>{"User eve??" + forged, "User eve?" + forged, "User eve?" + forged}));
}

TEST_F(DebugWindowTest, SavingWritesTheLinesOrSaysThereIsNothingToSave) {
    console::TMgrForm& window = StartUnlocked();
    const std::string file = folder + "debug.TXT";
    int dialogs = 0;
    AnswerDialogs(true, [&](vcl::TCommonDialog& dialog) {
        ++dialogs;
        auto& save = dynamic_cast<vcl::TSaveDialog&>(dialog);
        EXPECT_EQ(save.DefaultExt(), "TXT");
        EXPECT_EQ(save.Filter(), "Text files (*.TXT)|*.TXT");
        save.SetFileName(file);
    });
    SetLines({});
    window.SaveDebugWindow1->Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Nothing to Save. Select View|Debug from main menu.");
    EXPECT_EQ(boxes[0].caption, "RADIUS Server");
    EXPECT_EQ(boxes[0].type, win::MB_OK | win::MB_ICONINFORMATION);
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(std::filesystem::exists(file));

    WriteFile("debug.TXT", "an older and longer file\r\n\r\n\r\n\r\n");
    SetLines({"first", "second", "third"});
    window.SavetoFile1->Click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(ReadFile("debug.TXT"), "first\r\nsecond\r\nthird\r\n");
    EXPECT_EQ(boxes.size(), 1u);

    // A cancelled dialog saves nothing.
    std::filesystem::remove(file);
    AnswerDialogs(false);
    window.SaveDebugWindow1->Click();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(DebugWindowTest, PrintingPutsEachLineOfTheLogOnThePageInTheLogsFont) {
    console::TMgrForm& window = StartUnlocked();
    const std::string pdf = folder + "debug.pdf";
    AnswerDialogs(true, [&](vcl::TCommonDialog& dialog) {
        EXPECT_NE(dynamic_cast<vcl::TPrintDialog*>(&dialog), nullptr);
        vcl::Printer().SetOutputFileName(pdf);
    });
    SetLines({"Debug Window line one", "Packet Contents as Received", "the third line"});
    window.PrintDebugWindow1->Click();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(vcl::Printer().Font(), window.Memo1->Font());

    std::string text = PdfText(pdf);
    if (text.empty()) {
        if (std::getenv("CI")) FAIL() << "pdftotext is missing";
        GTEST_SKIP() << "pdftotext is missing";
    }
    size_t first = text.find("Debug Window line one");
    size_t second = text.find("Packet Contents as Received");
    size_t third = text.find("the third line");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(third, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // Three lines, each on a line of its own.
    int printedLines = 0;
    for (size_t at = text.find_first_not_of("\n\f "); at != std::string::npos;) {
        ++printedLines;
        size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        at = text.find_first_not_of("\n\f ", end);
    }
    EXPECT_EQ(printedLines, 3) << text;
}

TEST_F(DebugWindowTest, ACancelledPrintDialogPrintsNothing) {
    console::TMgrForm& window = StartUnlocked();
    const std::string pdf = folder + "never.pdf";
    vcl::Printer().SetOutputFileName(pdf);
    AnswerDialogs(false);
    window.Print1->Click();
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(DebugWindowTest, APrinterThatFailsRaisesAnInputOutputError) {
    console::TMgrForm& window = StartUnlocked();
    AnswerDialogs(true, [](vcl::TCommonDialog&) { vcl::Printer().SetOutputFileName("/nonexistent-folder/out.pdf"); });
    EXPECT_THROW(window.PrintDebugWindow1Click(&window), rtl::EInOutError);
}

TEST_F(DebugWindowTest, PrinterSetupRunsItsDialog) {
    console::TMgrForm& window = Start();
    vcl::TCommonDialog* shown = nullptr;
    AnswerDialogs(true, [&](vcl::TCommonDialog& dialog) { shown = &dialog; });
    window.PrinterSetup1->Click();
    EXPECT_EQ(shown, window.PrinterSetupDialog1);
}

}  // namespace
}  // namespace consoletest
