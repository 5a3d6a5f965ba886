#include <sqlite3.h>

#include <cstring>

#include "console/tests/ConsoleTest.h"
#include "platform/rtl/testing/FileSizeLimit.h"

namespace consoletest {
namespace {

using namespace std::string_literals;

TEST_F(ConsoleTest, ShutdownSavesTheAcceptMessageTheBlockedListAndTheCounters) {
    WriteFile("AMSG.TXT", "old\r\n");
    WriteSetting("ATTACK", "Threshold", "3");
    console::TMgrForm& window = Start();
    const std::string message = "Hello\r\nWorld";
    std::memcpy(window.RadAuthenticate->AcceptMessage.data(), message.c_str(), message.size() + 1);
    window.RadAuthenticate->BlockedIPList.Clear();
    window.RadAuthenticate->BlockedIPList.Add("10.0.0.1");
    window.RadAuthenticate->BlockedIPList.Add("10.0.0.2");
    window.RadAuthenticate->AttackThreshold = 5;
    window.RadAuthenticate->RequestID = 77;
    Stop();
    EXPECT_EQ(ReadFile("AMSG.TXT"), "Hello\r\nWorld\r\n");
    EXPECT_EQ(ReadFile("blockip.txt"), "10.0.0.1\r\n10.0.0.2\r\n");
    EXPECT_EQ(ReadSetting("ATTACK", "Threshold"), "5");
    EXPECT_EQ(ReadSetting("ATTACK", "Check Period"), "0");
    EXPECT_EQ(ReadSetting("MISC", "LastID"), "77");
    EXPECT_FALSE(console::AttDefList);

    // The next start reads the same back.
    console::TMgrForm& again = Start();
    EXPECT_EQ(again.RadAuthenticate->AcceptMessageText(), message);
    EXPECT_EQ(again.RadAuthenticate->BlockedIPList.Count(), 2);
    EXPECT_EQ(again.RadAuthenticate->RequestID, 77);
}

TEST_F(ConsoleTest, AnEmptyAcceptMessageLeavesItsFileAsItWas) {
    WriteFile("AMSG.TXT", "Kept\r\n");
    console::TMgrForm& window = Start();
    window.RadAuthenticate->AcceptMessage.fill('\0');
    Stop();
    EXPECT_EQ(ReadFile("AMSG.TXT"), "Kept\r\n");
}

TEST_F(ConsoleTest, TheWindowComesBackWhereItWasLeft) {
    console::TMgrForm& window = Start();
    window.SetBounds(40, 50, 600, 420);
    Stop();
    rtl::TIniFile positions(folder + "frmpos.ini");
    EXPECT_EQ(positions.ReadInteger("LEFT", "1", -1), 40);
    EXPECT_EQ(positions.ReadInteger("TOP", "1", -1), 50);
    EXPECT_EQ(positions.ReadInteger("HEIGHT", "1", -1), 420);
    EXPECT_EQ(positions.ReadInteger("WIDTH", "1", -1), 600);
    positions.WriteInteger("LEFT", "2", 7);  // another form's entry stays its own
    console::TMgrForm& again = Start();
    EXPECT_EQ(again.Left(), 40);
    EXPECT_EQ(again.Top(), 50);
    EXPECT_EQ(again.Width(), 600);
    EXPECT_EQ(again.Height(), 420);
    Stop();
    EXPECT_EQ(positions.ReadInteger("LEFT", "2", -1), 7);
}

TEST_F(ConsoleTest, AWindowWithoutASavedPlaceIsLeftWhereTheWindowManagerPutsIt) {
    console::TMgrForm& window = Start();
    EXPECT_FALSE(window.Placed());
    Stop();
    console::TMgrForm& again = Start();
    EXPECT_TRUE(again.Placed());
}

TEST_F(ConsoleTest, ClosingTheTablesLetsGoOfEveryTableFile) {
    console::TMgrForm& window = Start();
    window.CloseTables();
    for (const auto& entry : std::filesystem::directory_iterator(folder + "db")) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        sqlite3_busy_timeout(raw, 0);
        EXPECT_EQ(sqlite3_exec(raw, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    window.OpenTables();
    EXPECT_TRUE(window.MUserTBL->Active() && window.MGrpAttTBL->Active());
}

TEST_F(ConsoleTest, ALogLineThatDoesNotFitClearsTheWindowAndIsWrittenAgain) {
    console::TMgrForm& window = Start();
    window.Memo1->Clear();
    window.Memo1->SetCapacity(40);
    window.AddLogLine("first line of twenty");
    window.AddLogLine("second line of twenty");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"second line of twenty"}));
    // A line that does not fit even alone fails the second time too.
    EXPECT_THROW(window.AddLogLine(std::string(300, 'x')), rtl::EOutOfResources);
    window.Memo1->SetCapacity(vcl::TMemo::DefaultCapacity);
    window.AddLogLine(std::string(300, 'y'));
    EXPECT_EQ(Lines().back(), std::string(255, 'y'));
}

TEST_F(ConsoleTest, LogLinesGoToStandardOutputWhenTheConsoleRunsWithoutAScreen) {
    console::TMgrFormSettings settings;
    settings.SplashDelayTime = 0;
    settings.EchoLogLines = true;
    testing::internal::CaptureStdout();
    form = std::make_unique<console::TMgrForm>(nullptr, settings);
    form->RadAuthenticate->DebugLines->Add("a processor line");
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("It is recommended that database integrity checks be performed\n"), std::string::npos);
    EXPECT_NE(output.find("a processor line\n"), std::string::npos);
    EXPECT_TRUE(HasLine("a processor line"));
}

// On a full disk every file of the shutdown is tried on its own: the accept
// message, more than the disk takes, keeps its old file whole, and says so in
// the log window (standard output here) and in the exception log without a
// box; the blocked list and the counter, which fit, are saved.
TEST_F(ConsoleTest, ASaveThatFailsAtShutdownIsLoggedWithoutABoxAndTheOtherFilesAreStillSaved) {
    WriteFile("AMSG.TXT", "old\r\n");
    WriteFile("except.txt", "");
    console::TMgrFormSettings settings;
    settings.SplashDelayTime = 0;
    settings.EchoLogLines = true;
    form = std::make_unique<console::TMgrForm>(nullptr, settings);
    const std::string message(254, 'm');
    std::memcpy(form->RadAuthenticate->AcceptMessage.data(), message.c_str(), message.size() + 1);
    form->RadAuthenticate->BlockedIPList.Clear();
    form->RadAuthenticate->BlockedIPList.Add("10.0.0.1");
    form->RadAuthenticate->RequestID = 77;
    // Room for the settings, the blocked list and the exception record, not the message.
    const size_t room = 200;
    ASSERT_LT(std::filesystem::file_size(folder + "Radius.ini"), 100u);
    testing::internal::CaptureStdout();
    {
        rtl::testing::TFileSizeLimit fullDisk(room);
        Stop();
    }
    const std::string output = testing::internal::GetCapturedStdout();
    const std::string line = "Could not save " + folder + "AMSG.TXT: Disk write error";
    EXPECT_NE(output.find(line + "\n"), std::string::npos) << output;
    EXPECT_NE(ReadFile("except.txt").find(line + "\r\n"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadFile("AMSG.TXT"), "old\r\n");
    EXPECT_EQ(ReadFile("blockip.txt"), "10.0.0.1\r\n");
    EXPECT_EQ(ReadSetting("MISC", "LastID"), "77");
}

}  // namespace
}  // namespace consoletest
