#include <csignal>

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

// A start-up that fails shows its box while the window is still being made,
// and the box runs a loop of its own: an end request (a Ctrl+C, a service
// stop) that comes then ends the program once the window is made, with its
// shutdown, instead of leaving it running.
TEST_F(ConsoleTest, AnEndRequestWhileTheWindowIsBeingMadeEndsTheProgram) {
    std::filesystem::remove(folder + "db/userdtl.db");
    win::SetMessageBoxHandler([this](win::HWND, const std::string& text, const std::string& caption, win::UINT type) {
        boxes.push_back({text, caption, type});
        std::raise(SIGTERM);
        win::ProcessMessages();
        return win::DefaultMessageBoxAnswer(type);
    });
    // Ends a run that goes on, so that the test ends either way.
    bool stillRunning = false;
    const win::UINT watchdog = win::SetTimer(nullptr, 0, 5000, [&](win::HWND, win::UINT, win::UINT, win::DWORD) {
        stillRunning = true;
        vcl::Application().Terminate();
    });
    EXPECT_EQ(console::ProgramMain(), 0);
    win::KillTimer(nullptr, watchdog);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(stillRunning);
    EXPECT_EQ(console::MgrForm, nullptr);
}

}  // namespace
}  // namespace consoletest
