// What the component tests share: the application, a recorder in place of
// the message box, the test clock, and pictures of the components written
// to the build tree so that a person can look at them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/DateFormat.h"
#include "platform/rtl/DateTime.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Windows.h"

namespace componenttest {

struct RecordedBox {
    std::string text;
    std::string caption;
    win::UINT type;
};

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::Application();
        rtl::ResetFormatSettings();
        rtl::SetNow(rtl::EncodeDate(2027, 3, 4) + rtl::EncodeTime(17, 11, 5, 0));
        previousBox_ = win::SetMessageBoxHandler(
            [this](win::HWND, const std::string& text, const std::string& caption, win::UINT type) {
                boxes.push_back({text, caption, type});
                return win::IDOK;
            });
    }
    void TearDown() override {
        win::SetMessageBoxHandler(previousBox_);
        vcl::Application().OnException = nullptr;
        rtl::UseSystemClock();
        rtl::ResetFormatSettings();
    }

    // Moves the test clock and lets the window timers see the new time.
    static void Advance(int64_t msec) {
        rtl::AdvanceClock(msec);
        win::ProcessMessages();
    }

    // Writes the control as it shows to pictures/<name>.png in the build tree.
    static void SavePicture(vcl::TControl& control, const std::string& name) {
        vcl::TBitmap picture;
        control.PaintTo(picture);
        SavePicture(picture, name);
    }
    static void SavePicture(const vcl::TBitmap& picture, const std::string& name) {
        std::filesystem::create_directories("pictures");
        picture.SaveToFile("pictures/" + name + ".png");
    }

    std::vector<RecordedBox> boxes;

private:
    win::MessageBoxHandler previousBox_;
};

}  // namespace componenttest
