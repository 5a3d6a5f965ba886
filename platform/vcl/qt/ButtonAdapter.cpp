// The push button on QPushButton.
#include <QKeySequence>
#include <QPushButton>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/QtBackend.h"

namespace vcl {

namespace {

class QtButtonBackend : public QtControlBackend {
public:
    explicit QtButtonBackend(TButton& button) : QtControlBackend(button), button_(button) {}

    void ApplyText() override {
        if (!widget_) return;
        auto* push = static_cast<QPushButton*>(widget_.data());
        push->setText(QString::fromStdString(button_.Caption()));
        // The accelerator comes through the form's keyboard model (CM_DIALOGCHAR),
        // not through a Qt shortcut of its own.
        push->setShortcut(QKeySequence());
        push->setDefault(button_.Default());
    }
    void ApplyColor() override {}

protected:
    QWidget* MakeWidget(QWidget* parent) override {
        auto* push = new QPushButton(parent);
        widget_ = push;
        push->setAutoDefault(false);
        Filter().Watch(push);
        QObject::connect(push, &QPushButton::clicked, [this] {
            try {
                button_.Click();
            } catch (...) {
                HandleEventException();
            }
        });
        return push;
    }

private:
    TButton& button_;
};

}  // namespace

std::unique_ptr<ControlBackend> MakeButtonBackend(TButton& button) { return std::make_unique<QtButtonBackend>(button); }

}  // namespace vcl
