// What the widget set does for the whole program: the Qt application and its
// event loop, the message box, the screen and the program-wide cursor.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>

#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/qt/QtBackend.h"
#include "platform/win/Attention.h"
#include "platform/win/Display.h"

namespace vcl {

void InstallDisplaySurface();

namespace {

// The real message box of the windows layer: a modal Qt box whose buttons
// and icon follow the type flags.
int ShowQtMessageBox(HWND /*owner*/, const std::string& text, const std::string& caption, UINT type) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (type & win::MB_ICONMASK) {
        case win::MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
        case win::MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case win::MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case win::MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<Choice> choices;
    switch (type & win::MB_TYPEMASK) {
        case win::MB_OKCANCEL: choices = {{QMessageBox::Ok, win::IDOK}, {QMessageBox::Cancel, win::IDCANCEL}}; break;
        case win::MB_ABORTRETRYIGNORE:
            choices = {{QMessageBox::Abort, win::IDABORT}, {QMessageBox::Retry, win::IDRETRY}, {QMessageBox::Ignore, win::IDIGNORE}};
            break;
        case win::MB_YESNOCANCEL:
            choices = {{QMessageBox::Yes, win::IDYES}, {QMessageBox::No, win::IDNO}, {QMessageBox::Cancel, win::IDCANCEL}};
            break;
        case win::MB_YESNO: choices = {{QMessageBox::Yes, win::IDYES}, {QMessageBox::No, win::IDNO}}; break;
        case win::MB_RETRYCANCEL: choices = {{QMessageBox::Retry, win::IDRETRY}, {QMessageBox::Cancel, win::IDCANCEL}}; break;
        default: choices = {{QMessageBox::Ok, win::IDOK}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& choice : choices) buttons |= choice.button;
    box.setStandardButtons(buttons);
    size_t defaultIndex = ((type & win::MB_DEFMASK) >> 8);
    if (defaultIndex < choices.size()) box.setDefaultButton(choices[defaultIndex].button);
    int pressed = box.exec();
    for (const Choice& choice : choices)
        if (choice.button == pressed) return choice.answer;
    return win::DefaultMessageBoxAnswer(type);
}

// Covers a window and shows it inverted: the flashed look of a window whose
// caption the window manager draws (or that has none, without one).
class FlashCover : public QWidget {
public:
    explicit FlashCover(QWidget* window) : QWidget(window) {
        setObjectName(kName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    static constexpr const char* kName = "FlashCover";

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(rect(), Qt::white);
    }
};

// A flashed window shows inverted until it is flashed back, and asks the
// desktop for the operator's attention (a blinking task bar entry, say) while
// it is not the active window.
void AlertWindow(HWND handle, bool flashed) {
    win::Window* window = win::FindWindowObject(handle);
    auto* widget = window ? qobject_cast<QWidget*>(window->Widget()) : nullptr;
    if (!widget) return;
    QWidget* top = widget->window();
    auto* cover = top->findChild<FlashCover*>(FlashCover::kName, Qt::FindDirectChildrenOnly);
    if (flashed && !cover) cover = new FlashCover(top);
    if (cover) {
        cover->setGeometry(top->rect());
        cover->raise();
        cover->setVisible(flashed);
    }
    if (flashed) QApplication::alert(top);
}

}  // namespace

namespace widgetset {

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "radius";
    static char* argv[] = {name, nullptr};
    // The Qt application lives as long as the process: widgets of objects
    // that end at exit must still find it.
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

void InstallServices() {
    win::SetMessageBoxHandler(ShowQtMessageBox);
    win::SetAttentionHandlers({[](UINT) { QApplication::beep(); }, AlertWindow});
    InstallDisplaySurface();
}

void RemoveServices() {
    win::SetMessageBoxHandler(nullptr);
    win::SetAttentionHandlers({});
    win::SetDisplaySurfaceFactory(nullptr);
}

void SetOverrideCursor(TCursor cursor) {
    static bool overriding = false;
    if (overriding) QGuiApplication::restoreOverrideCursor();
    overriding = cursor != crDefault;
    if (cursor == crHourGlass) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (cursor != crDefault) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

TRect ScreenRect() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return Rect(0, 0, 0, 0);
    QRect geometry = screen->geometry();
    return Rect(geometry.left(), geometry.top(), geometry.right() + 1, geometry.bottom() + 1);
}

}  // namespace widgetset

}  // namespace vcl
