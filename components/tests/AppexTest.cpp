/*
 * Feeds exceptions to TAppException and checks both results: the record appended to the log file
 * and the message box caught by the base fixture's recorder. The logger writes only to a file that
 * already exists, so a test that expects records calls CreateLog first. Times in the records come
 * from the fixed test clock.
 */
#include "components/Appex.h"

#include <fstream>
#include <sstream>

#include "components/tests/ComponentTestSupport.h"

namespace {

class ExceptionLogTest : public componenttest::ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        // The process id keeps test runs going on side by side from sharing a log. A leftover file
        // is removed because the tests count on starting without one.
        path = (std::filesystem::temp_directory_path() / ("except_" + std::to_string(::getpid()) + ".txt")).string();
        std::filesystem::remove(path);
        logger.SetErrorLog(path);
    }
    void TearDown() override {
        std::filesystem::remove(path);
        ComponentTest::TearDown();
    }
    std::string Log() const {
        // Binary mode here and in CreateLog keeps each CR LF pair as it is for the comparison. A
        // missing file reads as an empty string, just like an empty one.
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    void CreateLog(const std::string& content) const { std::ofstream(path, std::ios::binary) << content; }

    std::string path;
    TAppException logger{nullptr};
};

TEST_F(ExceptionLogTest, RecordsWithAndWithoutUserNameAreAppendedAfterWhatTheFileHeld) {
    CreateLog("earlier\r\n");
    logger.HandleAppException(nullptr, rtl::Exception("Table is busy"));
    logger.SetUserName("Gatewell Beta1.1>");
    // 61 seconds take the clock from 5:11:05 to 5:12:06 PM, so the two records carry different
    // times.
    rtl::AdvanceClock(61000);
    logger.HandleAppException(nullptr, rtl::Exception("Second."));
    EXPECT_EQ(Log(),
              "earlier\r\n"
              "3/4/27 5:11:05 PM\r\nTable is busy\r\n\r\n"
              "User: Gatewell Beta1.1>\r\n3/4/27 5:12:06 PM\r\nSecond.\r\n\r\n");
}

TEST_F(ExceptionLogTest, TheBoxAddsAFullStopThatTheFileDoesNotHold) {
    CreateLog("");
    vcl::Application().SetTitle("DUZO Dizara Vorude");
    logger.HandleAppException(nullptr, rtl::Exception("Already ends."));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Already ends..");
    EXPECT_EQ(boxes[0].caption, "DUZO Dizara Vorude");
    EXPECT_EQ(boxes[0].type, win::MB_OK | win::MB_ICONSTOP);
    EXPECT_NE(Log().find("\r\nAlready ends.\r\n"), std::string::npos);
}

TEST_F(ExceptionLogTest, AMissingOrUnsetLogIsNeverCreatedAndTheExceptionIsStillShown) {
    logger.HandleAppException(nullptr, rtl::Exception("No log"));
    EXPECT_FALSE(std::filesystem::exists(path));
    logger.SetErrorLog("");
    logger.HandleAppException(nullptr, rtl::Exception("Empty name"));
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(ExceptionLogTest, ExceptionsOfWindowMessagesAndTimerTicksAreRecorded) {
    CreateLog("");
    // The closure refers to this fixture; the base TearDown clears it from the application.
    vcl::Application().OnException = [this](rtl::TObject* sender, const rtl::Exception& e) {
        logger.HandleAppException(sender, e);
    };
    win::HWND window = win::AllocateHWnd([](win::TMessage& message) {
        if (message.Msg == win::WM_USER) throw rtl::Exception("From a message");
        if (message.Msg == win::WM_TIMER) throw rtl::Exception("From a tick");
    });
    win::PostMessage(window, win::WM_USER, 0, 0);
    win::SetTimer(window, 1, 100);
    // Delivers both the queued message and the timer that is due at exactly 100 ms. Each exception
    // must be caught on its own, or the second would not reach the log.
    Advance(100);
    win::KillTimer(window, 1);
    win::DeallocateHWnd(window);
    std::string log = Log();
    EXPECT_NE(log.find("\r\nFrom a message\r\n\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\nFrom a tick\r\n\r\n"), std::string::npos);
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(ExceptionLogTest, TextsAreCutTo255Characters) {
    logger.SetUserName(std::string(300, 'u'));
    EXPECT_EQ(logger.UserName().size(), 255u);
}

}  // namespace
