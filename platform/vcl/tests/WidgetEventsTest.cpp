// The event filter of the widget set: Qt events on any wrapped widget reach
// the control as its messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/WidgetInput.h"
#include "platform/win/Attention.h"

using namespace vcl;

namespace {

using vcltest::Click;
using vcltest::Type;

// The form is shown before a test adds its controls, so they join a window that is already
// visible.
class WidgetEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application();
        form.SetBounds(0, 0, 300, 200);
        form.Show();
    }
    TForm form{nullptr};
};

TEST_F(WidgetEventsTest, AnEditSeesTheClickAfterItsCaretMoved) {
    TEdit* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetText("0123456789");
    edit->SetSelStart(0);
    // -1 would mean that the handler never ran, and 0 that it ran before the widget had moved the
    // caret.
    int caretAtRelease = -1;
    edit->OnMouseUp = [&](rtl::TObject*, TMouseButton button, TShiftState, int, int) {
        if (button == mbLeft) caretAtRelease = edit->SelStart();
    };
    // The point lies near the right edge, beyond the ten digits, so the caret goes behind the last
    // one.
    Click(edit->Backend().Widget(), QPoint(edit->Width() - 4, edit->Height() / 2));
    EXPECT_EQ(caretAtRelease, 10);
}

TEST_F(WidgetEventsTest, AKeyHandlerTakesOrChangesTheCharacterBeforeTheWidget) {
    TEdit* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->OnKeyPress = [](rtl::TObject*, char& key) {
        // Setting the key to 0 drops the character; any other value is what the widget gets.
        // Typing a, x, b therefore leaves "Ab", in the widget as well as in the control's own
        // text.
        if (key == 'x') key = 0;
        else if (key == 'a') key = 'A';
    };
    QWidget* widget = edit->Backend().Widget();
    Type(widget, Qt::Key_A, "a");
    Type(widget, Qt::Key_X, "x");
    Type(widget, Qt::Key_B, "b");
    EXPECT_EQ(static_cast<QLineEdit*>(widget)->text().toStdString(), "Ab");
    EXPECT_EQ(edit->Text(), "Ab");
}

TEST_F(WidgetEventsTest, AMemoPassesItsKeysAndItsViewportsMouseEventsOn) {
    TMemo* memo = new TMemo(&form);
    memo->SetParent(&form);
    std::vector<uint16_t> keys;
    std::vector<TMouseButton> presses;
    memo->OnKeyDown = [&](rtl::TObject*, uint16_t& key, TShiftState) { keys.push_back(key); };
    memo->OnMouseDown = [&](rtl::TObject*, TMouseButton button, TShiftState, int x, int y) {
        presses.push_back(button);
        EXPECT_GT(x, 0);
        EXPECT_GT(y, 0);
    };
    // Keys go to the editor itself, but the mouse events of a scrolling widget arrive at its
    // viewport, so both must be passed on to the one memo.
    auto* editor = static_cast<QPlainTextEdit*>(memo->Backend().Widget());
    Type(editor, Qt::Key_Q, "q");
    Click(editor->viewport(), QPoint(10, 10), Qt::RightButton);
    Click(editor->viewport(), QPoint(10, 10));
    // The key-down handler sees a key code, not a character, hence the capital although "q" was
    // typed.
    EXPECT_EQ(keys, std::vector<uint16_t>({'Q'}));
    EXPECT_EQ(presses, std::vector<TMouseButton>({mbRight, mbLeft}));
    EXPECT_EQ(memo->Lines().Count(), 1);
    EXPECT_EQ(memo->Lines()[0], "q");
}

// The pointer passing over a native control, no button held, is a mouse move
// of the control, as over a self-painted one.
TEST_F(WidgetEventsTest, ThePointerMovingOverANativeControlWithNoButtonHeldReachesIt) {
    TListBox* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(10, 10, 120, 80);
    list->Items().Add("10.6.6.6");
    TButton* button = new TButton(&form);
    button->SetParent(&form);
    button->SetBounds(150, 10, 75, 25);
    std::vector<TControl*> moved;
    // The list type is spelled out because the two pointers differ in type and none could be
    // deduced from them.
    for (TControl* control : std::initializer_list<TControl*>{list, button})
        control->OnMouseMove = [&moved, control](rtl::TObject*, TShiftState, int, int) { moved.push_back(control); };
    // Lets the new controls be shown and laid out before the pointer is placed by their screen
    // positions.
    QApplication::processEvents();
    auto* native = static_cast<QListWidget*>(list->Backend().Widget());
    for (QWidget* over : {native->viewport(), button->Backend().Widget()}) {
        QCursor::setPos(over->mapToGlobal(over->rect().center()));
        QApplication::processEvents();
    }
    // Each control must report one move and in this order, so a move passed on twice would fail as
    // well.
    EXPECT_EQ(moved, std::vector<TControl*>({list, button}));
}

// A form without a system menu (a status page, a dialog without border
// icons) closes only through its own buttons.
TEST_F(WidgetEventsTest, TheCloseBoxClosesOnlyAFormWithASystemMenu) {
    for (int icons : {0, biSystemMenu}) {
        TForm window(nullptr);
        window.SetBorderIcons(icons);
        window.Show();
        QWidget* widget = window.Backend().Widget();
        // With icons 0 the close request is refused and the window stays; with the system menu it
        // is accepted and the form, too, counts as no longer visible.
        EXPECT_EQ(widget->close(), icons != 0);
        EXPECT_EQ(window.Visible(), icons == 0) << icons;
        EXPECT_EQ(widget->isVisible(), icons == 0) << icons;
    }
}

// The active window too: the desktop's own attention call passes it over.
TEST_F(WidgetEventsTest, AFlashedWindowShowsInvertedUntilItIsFlashedBack) {
    form.SetColor(clSilver);
    TLabel* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("Attack Active:");
    QWidget* widget = form.Backend().Widget();
    QApplication::setActiveWindow(widget);
    QApplication::processEvents();
    const QImage plain = widget->grab().toImage();
    win::FlashWindow(form.Handle(), true);
    QApplication::processEvents();
    const QImage flashed = widget->grab().toImage();
    EXPECT_EQ(flashed.pixelColor(150, 150), QColor(0x3F, 0x3F, 0x3F));
    // ~ also flips the alpha byte from FF to 00, so it is set again: FFC0C0C0 becomes 003F3F3F and
    // then FF3F3F3F.
    EXPECT_EQ(flashed.pixelColor(150, 150).rgb(), ~plain.pixelColor(150, 150).rgb() | 0xFF000000);
    // The same call with true again turns the window back, so the flag switches the state rather
    // than setting it. The whole picture is compared, label included.
    win::FlashWindow(form.Handle(), true);
    QApplication::processEvents();
    EXPECT_EQ(widget->grab().toImage(), plain);
}

// Counts only pure black; blended edge pixels of text do not match.
int BlackPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == QColor(Qt::black);
    return count;
}

// The focused button and radio button show a dotted frame; the others none.
TEST_F(WidgetEventsTest, TheFocusedButtonAndRadioButtonShowTheFocusMark) {
    TButton* button = new TButton(&form);
    button->SetParent(&form);
    button->SetBounds(10, 10, 75, 25);
    button->SetCaption("OK");
    TRadioButton* radio = new TRadioButton(&form);
    radio->SetParent(&form);
    radio->SetBounds(10, 50, 120, 20);
    radio->SetCaption("Flash Screen");
    // Each control is compared with itself, so the black of its caption is in both counts and the
    // growth comes from the focus mark. The margin of 20 keeps a stray pixel or two from passing
    // as a frame.
    for (TWinControl* control : std::initializer_list<TWinControl*>{button, radio}) {
        QWidget* widget = control->Backend().Widget();
        const int unfocused = BlackPixels(widget->grab().toImage());
        control->SetFocus();
        QApplication::processEvents();
        // Without the focus there would be no frame to look for, so the test stops here instead of
        // failing on the count.
        ASSERT_TRUE(control->Focused());
        EXPECT_GT(BlackPixels(widget->grab().toImage()), unfocused + 20) << control->Caption();
    }
}

TEST_F(WidgetEventsTest, MemoSelectionCountsALineEndAsTwoCharacters) {
    TMemo* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->Lines().Add("abc");
    memo->Lines().Add("de");
    // "abc" takes 0 to 2 and its line end 3 and 4, so "d" is at 5. The Qt document counts a line
    // end as one, which puts the same place at 4; both directions must convert, as the checks
    // below show.
    memo->SetSelStart(5);  // before "d"
    memo->SetSelLength(2);
    auto* editor = static_cast<QPlainTextEdit*>(memo->Backend().Widget());
    EXPECT_EQ(editor->textCursor().selectedText().toStdString(), "de");
    EXPECT_EQ(memo->SelStart(), 5);
    EXPECT_EQ(memo->SelLength(), 2);
}

}  // namespace
