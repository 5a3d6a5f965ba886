// The push button on QPushButton.
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QPushButton>

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/QtBackend.h"

namespace vcl {

// Inside the button's edge, round its caption.
QRect FocusMarkRect(QPushButton& button) { return button.rect().adjusted(4, 4, -5, -5); }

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
        ApplyGlyph(push);
    }
    void ApplyColor() override {}

protected:
    QWidget* MakeWidget(QWidget* parent) override {
        auto* push = new FocusMarked<QPushButton>(parent);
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
    // The glyph with its lower left pixel's colour made transparent.
    void ApplyGlyph(QPushButton* push) {
        const TBitmap* glyph = button_.ShownGlyph();
        if (!glyph || glyph->Empty()) {
            push->setIcon(QIcon());
            return;
        }
        QImage image = glyph->Image().convertToFormat(QImage::Format_ARGB32);
        QRgb transparent = image.pixel(0, image.height() - 1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == transparent) image.setPixel(x, y, qRgba(0, 0, 0, 0));
        push->setIcon(QIcon(QPixmap::fromImage(image)));
        push->setIconSize(image.size());
    }

    TButton& button_;
};

}  // namespace

std::unique_ptr<ControlBackend> MakeButtonBackend(TButton& button) { return std::make_unique<QtButtonBackend>(button); }

}  // namespace vcl
