// The event filter of the widget set: Qt events on any wrapped widget reach
// the control as its messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/tests/WidgetInput.h"

using namespace vcl;

namespace {

using vcltest::Click;
using vcltest::Type;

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
    int caretAtRelease = -1;
    edit->OnMouseUp = [&](rtl::TObject*, TMouseButton button, TShiftState, int, int) {
        if (button == mbLeft) caretAtRelease = edit->SelStart();
    };
    Click(edit->Backend().Widget(), QPoint(edit->Width() - 4, edit->Height() / 2));
    EXPECT_EQ(caretAtRelease, 10);
}

TEST_F(WidgetEventsTest, AKeyHandlerTakesOrChangesTheCharacterBeforeTheWidget) {
    TEdit* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->OnKeyPress = [](rtl::TObject*, char& key) {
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
    auto* editor = static_cast<QPlainTextEdit*>(memo->Backend().Widget());
    Type(editor, Qt::Key_Q, "q");
    Click(editor->viewport(), QPoint(10, 10), Qt::RightButton);
    Click(editor->viewport(), QPoint(10, 10));
    EXPECT_EQ(keys, std::vector<uint16_t>({'Q'}));
    EXPECT_EQ(presses, std::vector<TMouseButton>({mbRight, mbLeft}));
    EXPECT_EQ(memo->Lines().Count(), 1);
    EXPECT_EQ(memo->Lines()[0], "q");
}

TEST_F(WidgetEventsTest, MemoSelectionCountsALineEndAsTwoCharacters) {
    TMemo* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->Lines().Add("abc");
    memo->Lines().Add("de");
    memo->SetSelStart(5);  // before "d"
    memo->SetSelLength(2);
    auto* editor = static_cast<QPlainTextEdit*>(memo->Backend().Widget());
    EXPECT_EQ(editor->textCursor().selectedText().toStdString(), "de");
    EXPECT_EQ(memo->SelStart(), 5);
    EXPECT_EQ(memo->SelLength(), 2);
}

}  // namespace
