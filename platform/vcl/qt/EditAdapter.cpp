// The one-line edit on QLineEdit.
#include <QLineEdit>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/QtBackend.h"

namespace vcl {

namespace {

// Carries text, options and selection from the control to the QLineEdit and returns typed text
// through TextEdited. Most calls do nothing until the widget exists; MakeWidget then applies the
// whole state at once.
class QtEditBackend : public QtControlBackend, public EditBackend {
public:
    explicit QtEditBackend(TEdit& edit) : QtControlBackend(edit), edit_(edit) {}

    QLineEdit* Line() { return static_cast<QLineEdit*>(Widget()); }

    void ApplyText() override {
        if (!widget_) return;
        QString text = QString::fromStdString(edit_.Text());
        // setText moves the cursor to the end and drops the selection and the undo history, even
        // for equal text. The comparison keeps the caret in place when the control hands back what
        // the user has just typed.
        if (Line()->text() != text) Line()->setText(text);
    }
    void ApplyColor() override {}
    void ApplyOptions() override {
        if (!widget_) return;
        Line()->setReadOnly(edit_.ReadOnly());
        // A MaxLength of zero or less means no limit of the control's own, and QLineEdit's default
        // of 32767 applies. A MaxLength of 20 is passed on as 20.
        Line()->setMaxLength(edit_.MaxLength() > 0 ? edit_.MaxLength() : 32767);
        Line()->setTextMargins(0, 0, edit_.TextMarginRight(), 0);
        ApplyPasswordChar();
    }
    void ApplySelection(int start, int end) override {
        if (!widget_) return;
        // Qt takes a start and a length: 2 to 5 becomes setSelection(2, 3). An empty range is only
        // a caret, which is placed by the next line.
        Line()->setSelection(start, end - start);
        if (end == start) Line()->setCursorPosition(start);
    }
    // Gives the end as the position after the last selected character: with "ell" selected in
    // "hello", start is 1 and end is 4. Without a selection both are the caret. False means there
    // is no widget, and start and end are left untouched.
    bool ReadSelection(int& start, int& end) override {
        if (!widget_) return false;
        if (Line()->hasSelectedText()) {
            start = Line()->selectionStart();
            end = Line()->selectionEnd();
        } else {
            start = end = Line()->cursorPosition();
        }
        return true;
    }
    bool InsertCharacter(const QString& character) override {
        // insert replaces the selected text, if there is any, as typing would.
        Line()->insert(character);
        return true;
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override {
        // The selection the control kept while it had no widget.
        int start = edit_.SelStart();
        // Read before widget_ is set: from then on ReadSelection answers from the new, still empty
        // line edit.
        int end = start + edit_.SelLength();
        auto* line = new QLineEdit(parent);
        widget_ = line;
        line->setFrame(true);
        Filter().Watch(line);
        QObject::connect(line, &QLineEdit::textEdited, [this](const QString& text) {
            try {
                edit_.TextEdited(text.toStdString());
            } catch (...) {
                HandleEventException();
            }
        });
        // Text has to be in place before the selection, since positions are limited to the text
        // present and setText would clear a selection made earlier.
        ApplyOptions();
        ApplyText();
        ApplySelection(start, end);
        return line;
    }

private:
    // The style's own password character gives way to the control's.
    void ApplyPasswordChar() {
        char character = edit_.PasswordChar();
        Line()->setEchoMode(character ? QLineEdit::Password : QLineEdit::Normal);
        // The style sheet takes the character as a number, '*' as 42. The cast through unsigned
        // char keeps bytes from 0x80 up positive: 0x95 gives 149, not a negative number. Without a
        // password character the sheet is empty.
        QString sheet = character ? QString("lineedit-password-character: %1").arg(static_cast<int>(static_cast<unsigned char>(character)))
                                  : QString();
        if (Line()->styleSheet() != sheet) Line()->setStyleSheet(sheet);
    }

    TEdit& edit_;
};

}  // namespace

std::unique_ptr<ControlBackend> MakeEditBackend(TEdit& edit) { return std::make_unique<QtEditBackend>(edit); }

}  // namespace vcl
