// The screen surface behind the display's device context: a frameless,
// always-on-top, transparent window over the whole screen that shows what is
// drawn on it, and disappears when the whole screen is invalidated.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

namespace vcl {

namespace {

class SurfaceWindow : public QWidget {
public:
    explicit SurfaceWindow(QImage& image) : image_(image) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                       Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image_);
    }

private:
    QImage& image_;
};

class QtDisplaySurface : public win::DisplaySurface {
public:
    QtDisplaySurface() : window_(image_) {
        QScreen* screen = QGuiApplication::primaryScreen();
        QRect geometry = screen ? screen->geometry() : QRect(0, 0, 640, 480);
        image_ = QImage(geometry.size(), QImage::Format_ARGB32);
        image_.fill(Qt::transparent);
        window_.setGeometry(geometry);
    }

    QImage& Image() { return image_; }

    // Drawing shows at once: the start-up picture is drawn while the program
    // is busy and its loop does not run.
    void Changed() {
        if (!window_.isVisible()) window_.show();
        window_.repaint();
    }

    void Remove() override {
        image_.fill(Qt::transparent);
        window_.hide();
    }

private:
    QImage image_;
    SurfaceWindow window_;
};

}  // namespace

void InstallDisplaySurface() {
    win::SetDisplaySurfaceFactory([]() -> std::unique_ptr<win::DisplaySurface> {
        return std::make_unique<QtDisplaySurface>();
    });
}

void TCanvas::SetHandle(win::HDC dc) {
    dc_ = dc;
    auto* surface = dynamic_cast<QtDisplaySurface*>(win::DisplaySurfaceOf(dc));
    if (!surface) {
        SetTarget(nullptr);
        return;
    }
    SetTarget(&surface->Image(), [surface] { surface->Changed(); });
}

}  // namespace vcl
