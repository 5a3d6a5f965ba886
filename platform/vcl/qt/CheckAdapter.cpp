// The check box on QCheckBox and the radio button on QRadioButton. The
// controls keep the checked state; a click only tells them of it.
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/QtBackend.h"

namespace vcl {

namespace {

// Measures where the current style puts the focus rectangle, in the button's own coordinates.
// initFrom copies only general widget state such as the size, font and palette, so the caption has
// to be set by hand; without it the style would measure an empty label.
QRect CaptionRect(QAbstractButton& button, QStyle::SubElement element) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    return button.style()->subElementRect(element, &option, &button);
}

}  // namespace

// Round the caption.
QRect FocusMarkRect(QCheckBox& checkBox) { return CaptionRect(checkBox, QStyle::SE_CheckBoxFocusRect); }
QRect FocusMarkRect(QRadioButton& radioButton) { return CaptionRect(radioButton, QStyle::SE_RadioButtonFocusRect); }

namespace {

// One adapter for both controls: CheckControl is the control that owns the state, NativeButton the
// Qt button that shows it. The two differ here only in the Clicked overload that the compiler
// picks by the control's type.
template <class CheckControl, class NativeButton>
class QtCheckBackend : public QtControlBackend, public CheckBackend {
public:
    explicit QtCheckBackend(CheckControl& control) : QtControlBackend(control), control_(control) {}

    void ApplyText() override {
        if (widget_) Native()->setText(QString::fromStdString(control_.Caption()));
    }
    void ApplyColor() override {}
    // setChecked does not emit clicked, so applying the state never runs the click handler again.
    void ApplyChecked() override {
        if (widget_) Native()->setChecked(control_.Checked());
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override {
        auto* button = new NativeButton(parent);
        // Set before ApplyChecked runs below, which does nothing while widget_ is null.
        widget_ = button;
        // Radio buttons are auto-exclusive by default: Qt would uncheck siblings under the same
        // parent by itself, and the buttons would then disagree with the state their controls
        // hold.
        button->setAutoExclusive(false);
        Filter().Watch(button);
        QObject::connect(button, &QAbstractButton::clicked, [this] {
            try {
                Clicked(control_);
            } catch (...) {
                HandleEventException();
            }
            // Qt has already changed the button when clicked arrives. If the control kept Checked
            // false, this unchecks the button again; it stands after the catch so that it also
            // runs when the handler threw.
            ApplyChecked();
        });
        ApplyChecked();
        return button;
    }

private:
    NativeButton* Native() { return static_cast<NativeButton*>(widget_.data()); }
    static void Clicked(TCheckBox& checkBox) { checkBox.Toggled(); }
    static void Clicked(TRadioButton& radioButton) { radioButton.Pressed(); }

    CheckControl& control_;
};

}  // namespace

std::unique_ptr<ControlBackend> MakeCheckBoxBackend(TCheckBox& checkBox) {
    return std::make_unique<QtCheckBackend<TCheckBox, FocusMarked<QCheckBox>>>(checkBox);
}

std::unique_ptr<ControlBackend> MakeRadioButtonBackend(TRadioButton& radioButton) {
    return std::make_unique<QtCheckBackend<TRadioButton, FocusMarked<QRadioButton>>>(radioButton);
}

}  // namespace vcl
