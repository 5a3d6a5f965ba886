// The memo's widget as the log window uses it: lines added at the end go in
// at the end, the view follows the end only while it shows the end, and
// bytes that are no UTF-8 show as ANSI characters.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

using namespace vcl;

namespace {

// The memo fills the form, so the form's 200 pixels of height decide how many lines show before
// the scroll bar gets a range.
class MemoViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application();
        form.SetBounds(0, 0, 300, 200);
        memo = new TMemo(&form);
        memo->SetParent(&form);
        memo->SetAlign(alClient);
        memo->SetReadOnly(true);
        form.Show();
        // The cast is unchecked and holds only while the memo's backend widget is a
        // QPlainTextEdit. The tests read what is really on screen through this pointer rather than
        // through Lines().
        editor = static_cast<QPlainTextEdit*>(memo->Backend().Widget());
    }
    // A block of lines as the processor writes one for a datagram.
    void AddBlock(int count) {
        memo->Lines().BeginUpdate();
        for (int i = 0; i < count; ++i) memo->Lines().Add("line " + std::to_string(next_++));
        memo->Lines().EndUpdate();
    }
    std::string LastShownLine() const { return editor->document()->lastBlock().text().toStdString(); }
    QScrollBar* Bar() const { return editor->verticalScrollBar(); }

    TForm form{nullptr};
    TMemo* memo = nullptr;
    QPlainTextEdit* editor = nullptr;

private:
    int next_ = 0;
};

TEST_F(MemoViewTest, TheViewFollowsTheEndWhileItShowsTheEnd) {
    for (int i = 0; i < 20; ++i) AddBlock(10);
    // With nothing to scroll, value and maximum would both be 0 and the checks below would pass
    // without proving anything.
    ASSERT_GT(Bar()->maximum(), 0);
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
    memo->Lines().Add("one more");
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
    EXPECT_EQ(LastShownLine(), "one more");
    // 20 blocks of 10 lines and the single one make 201, so no empty block is left behind the last
    // line.
    EXPECT_EQ(editor->document()->blockCount(), 201);
}

TEST_F(MemoViewTest, TheViewStaysWhereTheOperatorScrolled) {
    for (int i = 0; i < 20; ++i) AddBlock(10);
    // QPlainTextEdit scrolls by lines, so this puts the view far above the end of the 200 lines.
    // Both ways of adding, in a block and singly, must leave it there.
    Bar()->setValue(40);
    AddBlock(10);
    memo->Lines().Add("one more");
    EXPECT_EQ(Bar()->value(), 40);
    EXPECT_EQ(LastShownLine(), "one more");
    // Back at the end, it follows again.
    Bar()->setValue(Bar()->maximum());
    AddBlock(10);
    EXPECT_EQ(Bar()->value(), Bar()->maximum());
}

TEST_F(MemoViewTest, ChangedLinesReplaceOnlyWhatChanged) {
    AddBlock(5);
    memo->Lines().Put(1, "changed");
    memo->Lines().Delete(3);
    memo->Lines().Insert(0, "first");
    std::vector<std::string> shown;
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
        shown.push_back(block.text().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"first", "line 0", "changed", "line 2", "line 4"}));
    memo->Clear();
    EXPECT_EQ(editor->toPlainText().toStdString(), "");
    // An emptied QTextDocument still holds one empty block. The first line must fill that block,
    // or the text would read "\nagain".
    memo->Lines().Add("again");
    EXPECT_EQ(editor->toPlainText().toStdString(), "again");
}

TEST_F(MemoViewTest, BytesThatAreNoUtf8ShowAsAnsiCharactersOneEach) {
    memo->Lines().Add("Attribute Value: \x80\x9F\xE9\xFF\x81");
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // escape. The two bytes are valid UTF-8, so they show as one character, unlike the bytes of
    // the line above.
    memo->Lines().Add("Attribute Value: j\xC3\xB6" "e");
    // The length is given because a string built from the bare literal would end at the zero byte.
    // The line breaks inside must show as boxes, so that one added line stays one block and the
    // count is 3.
    memo->Lines().Add(std::string("a\nb\rc\0d", 7));
    EXPECT_EQ(editor->document()->blockCount(), 3);
    EXPECT_EQ(editor->document()->findBlockByNumber(0).text(), QString::fromUtf8("Attribute Value: \u20AC\u0178\u00E9\u00FF\u25A1"));
    EXPECT_EQ(editor->document()->findBlockByNumber(1).text(), QString::fromUtf8("Attribute Value: j\u00F6e"));
    EXPECT_EQ(editor->document()->findBlockByNumber(2).text(), QString::fromUtf8("a\u25A1b\u25A1c\u25A1d"));
}

}  // namespace
