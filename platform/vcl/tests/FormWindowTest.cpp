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

// The offscreen platform frames a window as a window manager does (a thin
// border round the client area), so frame and client differ here too.
TEST_F(FormWindowTest, APlacedFormStandsWithItsOuterFrameAtItsBounds) {
    TForm form(nullptr);
    form.SetBounds(316, 77, 349, 335);
    form.Show();
    const QRect frame = Window(form)->frameGeometry();
    EXPECT_EQ(frame, QRect(316, 77, 349, 335));
    ASSERT_NE(Window(form)->geometry(), frame);
    EXPECT_EQ(Window(form)->size(), QSize(form.ClientWidth(), form.ClientHeight()));
    EXPECT_EQ(form.Left(), 316);
    EXPECT_EQ(form.Height(), 335);
}

TEST_F(FormWindowTest, AFormSizedByItsClientAreaKeepsThatSizeInsideTheFrame) {
    TForm form(nullptr);
    form.SetClientWidth(282);
    form.SetClientHeight(216);
    form.Show();
    EXPECT_EQ(Window(form)->size(), QSize(282, 216));
    EXPECT_EQ(form.ClientWidth(), 282);
    EXPECT_EQ(form.ClientHeight(), 216);
    EXPECT_EQ(QSize(form.Width(), form.Height()), Window(form)->frameGeometry().size());
}

TEST_F(FormWindowTest, AFormTheProgramNeverPlacesIsLeftToTheWindowManager) {
    TForm form(nullptr);
    form.SetClientWidth(300);
    form.SetClientHeight(200);
    form.Show();
    EXPECT_FALSE(form.Placed());
    EXPECT_FALSE(Window(form)->testAttribute(Qt::WA_Moved));
    TForm placed(nullptr);
    placed.SetLeft(0);
    placed.Show();
    EXPECT_TRUE(Window(placed)->testAttribute(Qt::WA_Moved));
}

// What the program keeps of a window (its bounds) puts it back where it was,
// to the pixel, after the desktop moved and sized it.
TEST_F(FormWindowTest, TheBoundsOfAWindowPutItBackExactly) {
    TForm first(nullptr);
    first.SetClientWidth(300);
    first.SetClientHeight(200);
    first.Show();
    Window(first)->move(120, 90);
    Window(first)->resize(340, 230);
    const QRect left = Window(first)->frameGeometry();
    EXPECT_EQ(QRect(first.Left(), first.Top(), first.Width(), first.Height()), left);

    TForm second(nullptr);
    second.SetClientWidth(300);
    second.SetClientHeight(200);
    second.SetLeft(first.Left());
    second.SetTop(first.Top());
    second.SetHeight(first.Height());
    second.SetWidth(first.Width());
    second.Show();
    EXPECT_EQ(Window(second)->frameGeometry(), left);
    EXPECT_EQ(Window(second)->size(), QSize(340, 230));
}

}  // namespace
