// The help commands on the program's own help: the contents, the topics of
// the windows' help contexts, and the search.
#include <filesystem>

#include "console/Blkipu.h"
#include "console/Logonpas.h"
#include "console/Statunit.h"
#include "console/tests/ConsoleTest.h"
#include "console/tests/DialogDriver.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/qt/HelpViewer.h"
#include "platform/win/Windows.h"

namespace consoletest {
namespace {

// Gives each test its own copy of the help file and its pages in the program's folder, so a test
// may delete or read them without touching HELP_SOURCE. Names are appended straight to folder,
// which therefore has to end in a separator.
class HelpTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // A failed ASSERT here leaves SetUp at once and the test body is skipped, but TearDown
        // still runs, so TearDown must cope with a fixture that is only half set up.
        ASSERT_TRUE(InOwnNetwork());
        WriteSetting("UDP", "UDPPort", std::to_string(FreeUdpPort()));
        const std::filesystem::path source = HELP_SOURCE;
        std::filesystem::copy_file(source / "ostrad10.hlp", folder + "ostrad10.hlp");
        // copy_file creates no parent folder and throws without one, so help has to exist before
        // the loop. The loop does not descend into subfolders, so the pages must lie flat.
        std::filesystem::create_directories(folder + "help");
        for (const auto& page : std::filesystem::directory_iterator(source / "pages"))
            std::filesystem::copy_file(page.path(), folder + "help/" + page.path().filename().string());
    }
    void TearDown() override {
        // The help window is reached through free functions and not through the form, so it is
        // closed here before the next test looks at its state.
        vcl::WinHelp(nullptr, "", vcl::HELP_QUIT, 0);
        ConsoleTest::TearDown();
    }
};

TEST_F(HelpTest, ContentsOpensTheHelpWindowAtTheContentsTopic) {
    Start();
    form->HelpButton->Click();
    vcl::THelpWindowState state = vcl::HelpWindowState();
    EXPECT_TRUE(state.Visible);
    EXPECT_EQ(state.Title, "Contents");
    EXPECT_FALSE(state.SearchShown);
    // The path is relative, so the picture lands under the working directory and outlives the
    // test's folder. An existing folder is no error, which lets the test run again in the same
    // place.
    std::filesystem::create_directories("pictures");
    EXPECT_TRUE(vcl::SaveHelpWindowImage("pictures/help_window.png"));
}

TEST_F(HelpTest, EachHelpContextOfTheWindowsHasItsTopic) {
    Start();
    const std::vector<std::pair<int, std::string>> contexts = {
        {1, "Contents"},
        {10, "The log window"},
        {15, "Ports and packet length"},
        {16, "Database maintenance"},
        {17, "Blocked addresses and alarm mail"},
        {18, "Attack checking and the status page"},
        {24, "The server password and the console lock"},
        {999, "Contents"},
    };
    for (const auto& [context, title] : contexts) {
        // The window stays open between rounds, so each call has to replace the title before it:
        // 999 comes after 24 and must bring Contents back in place of the password topic.
        vcl::Application().HelpContext(context);
        EXPECT_EQ(vcl::HelpWindowState().Title, title) << context;
    }
    // Page goes to exists() as it stands, with no folder put before it, so ReadHelpTopics has to
    // return paths that resolve from the working directory.
    for (const vcl::THelpTopic& topic : vcl::ReadHelpTopics(folder + "ostrad10.hlp"))
        EXPECT_TRUE(std::filesystem::exists(topic.Page)) << topic.Page;
}

TEST_F(HelpTest, SearchOpensTheSearchPageAndFindsTopicsByTheirWords) {
    Start();
    form->HelpSearch->Click();
    const vcl::THelpWindowState state = vcl::HelpWindowState();
    EXPECT_TRUE(state.SearchShown);
    // With no words entered yet, the page must list as many entries as the help file has topics.
    // The number is read from the file, so adding a topic needs no change here.
    EXPECT_EQ(state.Found.size(), vcl::ReadHelpTopics(folder + "ostrad10.hlp").size());
    std::vector<std::string> found;
    for (const vcl::THelpTopic& topic : vcl::SearchHelpTopics(folder + "ostrad10.hlp", "CVTLOG default"))
        found.push_back(topic.Title);
    // The whole list is compared, so a second topic matching the two words would fail the test
    // just as a missing one would.
    EXPECT_EQ(found, (std::vector<std::string>{"Importing a UNIX users file"}));
    // The markup is not searched.
    EXPECT_TRUE(vcl::SearchHelpTopics(folder + "ostrad10.hlp", "href").empty());
}

// The status page stays on top and blocks every other window while it runs.
TEST_F(HelpTest, HelpAskedForByAModalWindowStandsAboveItAndTakesInput) {
    console::TMgrForm& w = Start();
    vcl::THelpWindowState state;
    DialogDriver driver;
    // The step is queued before the click because StatPage1Click returns only after the page has
    // closed. It returns false until the page is up and modal.
    driver.Then([&] {
        if (console::StatusFrm == nullptr || !console::StatusFrm->Modal()) return false;
        console::StatusFrm->HelpBtn->Click();
        // Taken before OK is clicked: once the page is gone the window no longer stands above it,
        // and Above and StaysOnTop read differently.
        state = vcl::HelpWindowState();
        console::StatusFrm->OKBtn->Click();
        return true;
    });
    w.StatPage1Click(w.StatPage1);
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(state.Visible);
    EXPECT_EQ(state.Title, "Attack checking and the status page");
    EXPECT_EQ(state.Above, "Ostrel RADIUS Status Page");
    EXPECT_TRUE(state.StaysOnTop);
    EXPECT_FALSE(state.Blocked);
    // With the page gone, and asked for from the main window, it belongs to
    // none. (The page released at OK goes with the messages still queued.)
    win::ProcessMessages();
    // Read afresh, since the local state still holds the values from the time the page was open.
    EXPECT_TRUE(vcl::HelpWindowState().Visible);
    EXPECT_EQ(vcl::HelpWindowState().Above, "");
    EXPECT_FALSE(vcl::HelpWindowState().StaysOnTop);
    w.HelpContentsClick(w.HelpContents);
    EXPECT_EQ(vcl::HelpWindowState().Above, "");
    EXPECT_FALSE(vcl::HelpWindowState().StaysOnTop);
    EXPECT_FALSE(vcl::HelpWindowState().Blocked);
}

// F1 opens the topic of the focused control, or of the nearest form or
// control round it that has one.
TEST_F(HelpTest, F1InTheDialogsOpensTheTopicOfTheFocusedControl) {
    console::TMgrForm& w = Start();
    std::vector<std::string> titles;
    auto pressF1 = [&](vcl::TWinControl& focused) {
        // Closing the window first makes the recorded title the work of this key press. A press
        // that opens nothing adds an empty entry, so the titles after it keep their places in the
        // list.
        vcl::WinHelp(nullptr, "", vcl::HELP_QUIT, 0);
        focused.Perform(vcl::CN_KEYDOWN, vcl::VK_F1, 0);
        titles.push_back(vcl::HelpWindowState().Visible ? vcl::HelpWindowState().Title : "");
    };
    DialogDriver driver;
    driver.Then([&] {
        if (console::LogonFrm == nullptr || !console::LogonFrm->Modal()) return false;
        pressF1(*console::LogonFrm->Password);
        console::LogonFrm->CancelBtn->Click();
        return true;
    });
    w.ReEnterServerPassword1Click(w.ReEnterServerPassword1);
    // Queued only now, when the logon dialog has been cancelled and its command has returned. The
    // second command then runs with this step waiting for its own dialog.
    driver.Then([&] {
        console::TBlockIPForm* dialog = nullptr;
        // The dialog is found by its type among the application's components. The cast gives null
        // for the others, and the loop ends at the first match.
        for (int i = 0; i < vcl::Application().ComponentCount() && !dialog; ++i)
            dialog = dynamic_cast<console::TBlockIPForm*>(vcl::Application().Components(i));
        if (dialog == nullptr || !dialog->Modal()) return false;
        // Two controls of one dialog must lead to two topics: MinuteSpin to the attack checking
        // topic and PortEdit to the one on ports.
        pressF1(*dialog->MinuteSpin);
        pressF1(*dialog->PortEdit);
        dialog->CancelButton->Click();
        return true;
    });
    w.AttackCheckFrequency1Click(w.AttackCheckFrequency1);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(titles, (std::vector<std::string>{"The server password and the console lock",
                                                "Attack checking and the status page", "Ports and packet length"}));
}

TEST_F(HelpTest, WithoutTheHelpFileNothingIsShown) {
    std::filesystem::remove(folder + "ostrad10.hlp");
    Start();
    EXPECT_FALSE(vcl::WinHelp(nullptr, folder + "ostrad10.hlp", vcl::HELP_CONTEXT, 1));
    form->HelpContents->Click();
    EXPECT_FALSE(vcl::HelpWindowState().Visible);
}

}  // namespace
}  // namespace consoletest
