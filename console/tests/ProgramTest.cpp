#include "console/Program.h"
#include "console/tests/ConsoleTest.h"
#include "platform/win/Instance.h"
#include "platform/win/testing/TestApplication.h"

namespace consoletest {
namespace {

TEST_F(ConsoleTest, ASecondStartShowsTheRunningWindowAndEndsWithZero) {
    console::TMgrForm& window = Start();
    ASSERT_TRUE(console::ClaimProgramFolder(folder));
    window.SetBounds(30, 40, 600, 400);

    // A visible window stays where it is.
    EXPECT_EQ(console::ProgramMain(), 0);
    win::ProcessMessages();
    EXPECT_TRUE(window.Visible());
    EXPECT_EQ(window.Left(), 30);
    EXPECT_EQ(window.Width(), 600);

    // A hidden one is shown; no second window was made either time.
    window.Hide();
    EXPECT_EQ(console::ProgramMain(), 0);
    EXPECT_TRUE(wintest::RunUntil([&] { return window.Visible(); }));
    EXPECT_EQ(console::MgrForm, &window);
    EXPECT_EQ(window.Left(), 30);
    win::StopListeningForLaterInstances();

    // Another program folder is another instance's.
    std::filesystem::create_directories(folder + "other");
    EXPECT_TRUE(console::ClaimProgramFolder(folder + "other"));
    win::StopListeningForLaterInstances();
}

}  // namespace
}  // namespace consoletest
