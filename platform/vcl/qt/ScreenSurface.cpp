// The screen surface behind the display's device context: an image of the
// whole screen, shown by a frameless window over the part drawn on, which
// disappears when the whole screen is invalidated.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

namespace vcl {

namespace {

constexpr int kExposeWaitMs = 1000;

// Shows the part of the screen image that has been drawn on. It is an
// ordinary (not always-on-top) window: windows shown after it, the main
// window among them, come above it. It takes neither focus nor input.
class SurfaceWindow : public QWidget {
public:
    explicit SurfaceWindow(QImage& image) : image_(image) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                       Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), image_, geometry());
    }

private:
    QImage& image_;
};

// The smallest rectangle holding every pixel drawn on (not transparent).
QRect DrawnArea(const QImage& image) {
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

class QtDisplaySurface : public win::DisplaySurface {
public:
    QtDisplaySurface() : window_(image_) {
        QScreen* screen = QGuiApplication::primaryScreen();
        QRect geometry = screen ? screen->geometry() : QRect(0, 0, 640, 480);
        image_ = QImage(geometry.size(), QImage::Format_ARGB32);
        image_.fill(Qt::transparent);
    }

    QImage& Image() { return image_; }

    // Drawing shows at once: the start-up picture is drawn while the program
    // is busy and its loop does not run. The window covers only what has been
    // drawn, so the rest of the screen stays as it is; a window just shown is
    // waited for until the display has it, or the picture would be lost.
    void Changed() {
        QRect area = DrawnArea(image_);
        if (area.isEmpty()) return;
        if (window_.geometry() != area) window_.setGeometry(area);
        if (!window_.isVisible()) {
            window_.show();
            WaitUntilExposed();
        }
        window_.repaint();
    }

    void Remove() override {
        image_.fill(Qt::transparent);
        window_.hide();
    }

private:
    void WaitUntilExposed() {
        QElapsedTimer waited;
        waited.start();
        while (window_.windowHandle() && !window_.windowHandle()->isExposed() && waited.elapsed() < kExposeWaitMs)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers, 10);
    }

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
