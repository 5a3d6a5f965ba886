// The combo box on QComboBox.
#include <QComboBox>
#include <QLineEdit>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/QtBackend.h"

namespace vcl {

namespace {

// Copies items, index and text from the control into the QComboBox, and passes the user's choice
// and typing back. While applying_ is set, an activated signal is ignored, so that a change made
// by the program is not taken for the user's.
class QtComboBoxBackend : public QtControlBackend, public ItemsBackend {
public:
    explicit QtComboBoxBackend(TComboBox& comboBox) : QtControlBackend(comboBox), comboBox_(comboBox) {}

    QComboBox* Combo() { return static_cast<QComboBox*>(Widget()); }

    void ApplyColor() override {}
    void ApplyText() override {
        // A combo box that is not editable has no text of its own; what it shows follows from the
        // current index.
        if (!widget_ || !Combo()->isEditable()) return;
        applying_ = true;
        Combo()->setEditText(QString::fromStdString(comboBox_.Text()));
        applying_ = false;
    }
    void ApplyItems() override {
        if (!widget_) return;
        applying_ = true;
        bool editable = comboBox_.Style() == csDropDown;
        // Switching to editable makes a new line edit inside the combo box, so the editor must be
        // watched again after each switch. Without a change the existing editor stays, and its
        // signal is not connected twice.
        if (Combo()->isEditable() != editable) {
            Combo()->setEditable(editable);
            WatchEditor();
        }
        // Refilling disturbs Qt's current index: clear drops it, and the first item added to an
        // empty box becomes current. ApplyItemIndex therefore has to come last, to put the
        // control's index back.
        Combo()->clear();
        for (const std::string& text : static_cast<TItemStrings&>(comboBox_.Items()).Items())
            Combo()->addItem(QString::fromStdString(text));
        // The flag does not nest: ApplyItemIndex sets and clears it by itself.
        applying_ = false;
        ApplyItemIndex();
    }
    void ApplyItemIndex() override {
        if (!widget_) return;
        applying_ = true;
        Combo()->setCurrentIndex(comboBox_.ItemIndex());
        // setCurrentIndex overwrites the edit text with the text of the chosen item, so the
        // control's own text goes in after it. In the other order, typed text that matches no item
        // would be lost.
        if (Combo()->isEditable()) Combo()->setEditText(QString::fromStdString(comboBox_.Text()));
        applying_ = false;
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override {
        auto* combo = new QComboBox(parent);
        widget_ = combo;
        Filter().Watch(combo);
        QObject::connect(combo, &QComboBox::activated, [this](int index) {
            if (applying_) return;
            try {
                comboBox_.ItemSelected(index);
            } catch (...) {
                HandleEventException();
            }
        });
        // Fills the new widget from the control, including the editor, the index and the text. It
        // needs widget_, which is set above.
        ApplyItems();
        return combo;
    }

private:
    // The typed text of an editable combo box reaches the control.
    void WatchEditor() {
        QLineEdit* editor = Combo()->lineEdit();
        // There is no line edit after a switch to a box that is not editable.
        if (!editor) return;
        Filter().Watch(editor);
        // textEdited is not emitted for setEditText, so this handler needs no check of applying_.
        QObject::connect(editor, &QLineEdit::textEdited, [this](const QString& text) {
            try {
                comboBox_.TextEdited(text.toStdString());
            } catch (...) {
                HandleEventException();
            }
        });
    }

    TComboBox& comboBox_;
    bool applying_ = false;
};

}  // namespace

std::unique_ptr<ControlBackend> MakeComboBoxBackend(TComboBox& comboBox) {
    return std::make_unique<QtComboBoxBackend>(comboBox);
}

}  // namespace vcl
