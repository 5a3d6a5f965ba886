// A form's top-level window: when it shows, when it goes, and where it stands.
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Forms.h"

using namespace vcl;

namespace {

class FormWindowTest : public ::testing::Test {
protected:
    void SetUp() override { Application(); }
    static QWidget* Window(TForm& form) { return form.Backend().Widget(); }
};

TEST_F(FormWindowTest, HidingAShownFormTakesItsWindowOffTheScreen) {
    TForm form(nullptr);
    form.Show();
    ASSERT_TRUE(Window(form)->isVisible());
    form.Hide();
    EXPECT_FALSE(Window(form)->isVisible());
    form.Show();
    EXPECT_TRUE(Window(form)->isVisible());
    form.SetVisible(false);
    EXPECT_FALSE(Window(form)->isVisible());
}

}  // namespace
