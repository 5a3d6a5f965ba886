// The memo on QPlainTextEdit. The control counts a line end as two
// characters (CR LF), the widget as one; the adapter converts positions.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/QtBackend.h"

namespace vcl {

namespace {

// Lines go to the editor through ApplyLines and typed changes come back through textChanged;
// applying_ parts the two, so that lines written here are not reported to the memo as typed.
class QtMemoBackend : public QtControlBackend, public MemoBackend {
public:
    explicit QtMemoBackend(TMemo& memo) : QtControlBackend(memo), memo_(memo) {}

    QPlainTextEdit* Editor() { return static_cast<QPlainTextEdit*>(Widget()); }

    void ApplyColor() override {}
    void ApplyOptions() override {
        if (!widget_) return;
        Editor()->setReadOnly(memo_.ReadOnly());
        Editor()->setLineWrapMode(memo_.WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        Editor()->setFrameShape(memo_.BorderStyle() == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
    }
    // The widget keeps the lines before `firstChanged`; the rest is replaced.
    // The view follows the end while it shows the end, and stays where the
    // operator scrolled to otherwise.
    void ApplyLines(const std::vector<std::string>& lines, size_t firstChanged) override {
        if (!widget_) return;
        applying_ = true;
        QScrollBar* bar = Editor()->verticalScrollBar();
        // Both values are read before the edit, which changes the scroll range. An editor whose
        // text fits has value and maximum 0 and so counts as following.
        const bool following = bar->value() >= bar->maximum();
        const int scrolled = bar->value();
        QTextDocument* document = Editor()->document();
        // A change made here is no step the user can undo.
        const bool undo = document->isUndoRedoEnabled();
        // Turning undo off also drops the steps recorded so far.
        document->setUndoRedoEnabled(false);
        // With 5 lines shown and firstChanged 3, the cursor goes to the end of the third line and
        // the rest is removed, its line break included; each new line from index 3 on then brings
        // its own break. firstChanged must not exceed lines.size(), or old lines would stay.
        // shown_ bounds it because the widget may show fewer lines than the caller counts on.
        const size_t first = std::min(firstChanged, shown_);
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        if (first > 0) {
            cursor.setPosition(document->findBlockByNumber(static_cast<int>(first) - 1).position());
            cursor.movePosition(QTextCursor::EndOfBlock);
        }
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        for (size_t i = first; i < lines.size(); ++i) {
            if (i > 0) cursor.insertBlock();
            cursor.insertText(DisplayText(lines[i]));
        }
        cursor.endEditBlock();
        document->setUndoRedoEnabled(undo);
        shown_ = lines.size();
        bar->setValue(following ? bar->maximum() : scrolled);
        applying_ = false;
    }
    void ApplySelection(int start, int length) override {
        if (!widget_) return;
        QTextCursor cursor = Editor()->textCursor();
        cursor.setPosition(WidgetPosition(start));
        cursor.setPosition(WidgetPosition(start + length), QTextCursor::KeepAnchor);
        Editor()->setTextCursor(cursor);
    }
    bool ReadSelection(int& start, int& length) override {
        if (!widget_) return false;
        QTextCursor cursor = Editor()->textCursor();
        start = ControlPosition(cursor.selectionStart());
        // Converting both ends counts a selected line break as two: over "ab" and "cd", widget
        // positions 1 to 4 become 1 to 5, a length of 4.
        length = ControlPosition(cursor.selectionEnd()) - start;
        return true;
    }
    bool InsertCharacter(const QString& character) override {
        // Sets off the textChanged handler, so the memo learns of the character as of a typed one;
        // true keeps the original key from being typed as well.
        Editor()->insertPlainText(character);
        return true;
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override {
        // Read before widget_ is set; from then on ReadSelection answers from the new, still empty
        // editor.
        int start = memo_.SelStart();
        int length = memo_.SelLength();
        auto* editor = new QPlainTextEdit(parent);
        widget_ = editor;
        // Keys reach the editor, mouse events its viewport.
        Filter().Watch(editor);
        Filter().Watch(editor->viewport());
        QObject::connect(editor, &QPlainTextEdit::textChanged, [this] {
            if (applying_) return;
            std::vector<std::string> lines;
            QStringList parts = Editor()->toPlainText().split('\n');
            for (const QString& part : parts) lines.push_back(part.toStdString());
            // An empty text splits into one empty part, but stands for no lines.
            if (lines.size() == 1 && lines[0].empty()) lines.clear();
            // Set before LinesEdited, so that an ApplyLines call made from there starts from the
            // right count.
            shown_ = lines.size();
            try {
                memo_.LinesEdited(lines);
            } catch (...) {
                HandleEventException();
            }
        });
        ApplyOptions();
        std::vector<std::string> lines;
        for (int i = 0; i < memo_.Lines().Count(); ++i) lines.push_back(memo_.Lines().Get(i));
        ApplyLines(lines, 0);
        ApplySelection(start, length);
        return editor;
    }

private:
    // A position of the control's text (CR LF line ends) in the widget's (LF).
    int WidgetPosition(int position) {
        int widgetPosition = 0;
        for (int i = 0; i < memo_.Lines().Count(); ++i) {
            int lineLength = static_cast<int>(memo_.Lines().Get(i).size());
            // For "ab" and "cd", position 4, the "c", leaves 0 after the first line and gives 3.
            if (position <= lineLength) return widgetPosition + position;
            position -= lineLength + 2;
            widgetPosition += lineLength + 1;
            // A position between CR and LF, 3 in that example, gives the end of the line, 2.
            if (position < 0) return widgetPosition - 1;
        }
        return widgetPosition;
    }
    // Walks the lines the other way: with "ab" and "cd", 3 gives 4. With no lines both conversions
    // give 0.
    int ControlPosition(int widgetPosition) {
        int position = 0;
        for (int i = 0; i < memo_.Lines().Count(); ++i) {
            int lineLength = static_cast<int>(memo_.Lines().Get(i).size());
            if (widgetPosition <= lineLength) return position + widgetPosition;
            widgetPosition -= lineLength + 1;
            position += lineLength + 2;
        }
        return position;
    }

    TMemo& memo_;
    bool applying_ = false;
    // The number of lines the widget shows.
    size_t shown_ = 0;
};

}  // namespace

std::unique_ptr<ControlBackend> MakeMemoBackend(TMemo& memo) { return std::make_unique<QtMemoBackend>(memo); }

}  // namespace vcl
