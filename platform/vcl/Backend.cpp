/*
 * Connects a control's state and window messages to a Qt widget. Control changes flow down through
 * the Apply calls, which do nothing to the widget until it exists; Qt events flow up through
 * ControlWidget into the backend, which translates them to Windows-style messages and sends them
 * with Perform. Self-painted controls draw into a backing image, and the paint event only copies
 * that image to the screen, after a WM_PAINT if it is marked dirty. An exception thrown while a
 * message is handled goes to HandleEventException instead of travelling on into Qt.
 */
#include "platform/vcl/Backend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/win/Display.h"

namespace vcl {

namespace {

Qt::CursorShape CursorShapeOf(TCursor cursor) {
    switch (cursor) {
        case crCross: return Qt::CrossCursor;
        case crIBeam: return Qt::IBeamCursor;
        case crHourGlass: return Qt::WaitCursor;
        default: return Qt::ArrowCursor;
    }
}

// The point is relative to the widget that got the event, and toPoint rounds fractional positions
// to whole pixels, so 10.6 becomes 11.
LPARAM MousePoint(const QMouseEvent* event) {
    QPoint point = event->position().toPoint();
    return MakeLParam(point.x(), point.y());
}

// Focus moves that only follow the window being activated or a pop-up are not
// the control being entered or left.
bool IsControlFocusChange(const QFocusEvent* event) {
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

}  // namespace

// Returns 0 for a key without a mapping; KeyPress then sends no WM_KEYDOWN but may still send
// WM_CHAR, and KeyRelease does nothing. The three range checks rely on both sides numbering
// letters, digits and function keys consecutively: Qt::Key_C gives 'A' + 2 = 'C', and Qt::Key_F5
// gives VK_F1 + 4.
uint16_t VirtualKeyOf(const QKeyEvent* event) {
    int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Delete: return VK_DELETE;
        default: return 0;
    }
}

// Builds the VCL-style set that the key messages carry in lParam. The key handlers pass
// Qt::NoButton, so the button bits stay clear there.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

// Builds the wParam of the mouse messages. Qt's buttons() includes the button just pressed on a
// press but leaves out the one just released, so WM_LBUTTONDOWN carries MK_LBUTTON and
// WM_LBUTTONUP does not. Alt has no bit in this set.
WPARAM MouseKeysOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

// ---------------------------------------------------------------- ControlBackend

ControlBackend::ControlBackend(TControl& control) : control_(control) {}

ControlBackend::~ControlBackend() {
    if (widget_) {
        // Child widgets belong to child controls, which are gone by now;
        // what is left is ours.
        delete widget_.data();
    }
}

QWidget* ControlBackend::Widget() {
    if (!widget_) {
        QWidget* parentWidget = control_.Parent() ? control_.Parent()->Backend().Widget() : nullptr;
        // widget_ has to be set before the steps below: the Apply calls return early without it,
        // and each child asks this control for its widget as a parent, which must then be found
        // rather than made again.
        widget_ = MakeWidget(parentWidget);
        ApplyBounds();
        ApplyEnabled();
        ApplyText();
        ApplyFont();
        ApplyCursor();
        // A Qt widget without a parent is a top-level window, so applying visibility to it here
        // would open it on screen as a side effect of merely asking for it.
        if (parentWidget) ApplyVisible();
        // The children's widgets follow their parent's.
        if (auto* windowed = dynamic_cast<TWinControl*>(&control_))
            for (int i = 0; i < windowed->ControlCount(); ++i) windowed->Controls(i)->Backend().Widget();
    }
    return widget_;
}

QWidget* ControlBackend::MakeWidget(QWidget* parent) { return new ControlWidget(*this, parent); }

// Returns the image after fitting it to the control's current size. On a size change the old
// pixels stay at the top left, new area starts transparent and the image is marked dirty, so the
// next paint redraws it. Each side is at least 1, since an image of zero width or height is null
// and cannot be painted on: a 0 by 20 control gets a 1 by 20 image.
QImage& ControlBackend::BackingImage() {
    QSize size(std::max(1, control_.Width()), std::max(1, control_.Height()));
    if (backing_.size() != size) {
        QImage resized(size, QImage::Format_ARGB32);
        resized.fill(Qt::transparent);
        if (!backing_.isNull()) {
            QPainter painter(&resized);
            painter.drawImage(0, 0, backing_);
        }
        if (backing_.isNull()) backing_ = resized;
        else backing_.swap(resized);
        dirty_ = true;
    }
    return backing_;
}

// Any negative colour clears to transparent. The fill replaces the existing pixels, alpha
// included, rather than blending over them.
void ControlBackend::EraseBackground(TColor rgb) {
    QImage& image = BackingImage();
    if (rgb < 0) image.fill(Qt::transparent);
    else image.fill(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
}

void ControlBackend::PaintIfDirty() {
    // Called for its side effect: a size change sets dirty_, which the test below must see.
    BackingImage();
    // A window without area gets no paint message.
    if (!dirty_ || painting_ || control_.Width() == 0 || control_.Height() == 0) return;
    // Cleared before the messages go out, so an Invalidate made by the paint handler survives and
    // leads to another paint. painting_ stops a nested call from starting a second WM_PAINT inside
    // the first.
    dirty_ = false;
    painting_ = true;
    try {
        if (!(control_.ControlStyle() & csOpaque)) Send(WM_ERASEBKGND, 0, 0);
        Send(WM_PAINT, 0, 0);
    } catch (...) {
        // Reset before the exception is handed on, so that paints arriving during its handling are
        // not refused. dirty_ is not set again here, so a failing paint handler is not retried
        // until something invalidates the control.
        painting_ = false;
        HandleEventException();
        return;
    }
    painting_ = false;
}

// Unlike Repaint, this leaves dirty_ alone: what was drawn straight onto a clean backing image is
// shown as it is, without a WM_PAINT that could draw over it.
void ControlBackend::ShowNow() {
    if (widget_ && widget_->isVisible()) widget_->repaint();
    else if (widget_) widget_->update();
}

void ControlBackend::ApplyParent() {
    if (!widget_) return;
    QWidget* parentWidget = control_.Parent() ? control_.Parent()->Backend().Widget() : nullptr;
    // setParent hides the widget and moves it to the new parent's origin, so bounds and visibility
    // must be applied again afterwards.
    widget_->setParent(parentWidget);
    ApplyBounds();
    ApplyVisible();
}

void ControlBackend::ApplyBounds() {
    if (!widget_) return;
    widget_->setGeometry(control_.Left(), control_.Top(), control_.Width(), control_.Height());
}

void ControlBackend::ApplyVisible() {
    if (!widget_) return;
    widget_->setVisible(control_.Visible());
}

void ControlBackend::ApplyEnabled() {
    if (widget_) widget_->setEnabled(control_.Enabled());
    // Runs even without a widget, so the backing image is redrawn in the new state when it is next
    // needed.
    Invalidate();
}

void ControlBackend::ApplyFont() {
    if (widget_) widget_->setFont(ToQFont(control_.Font()));
}

void ControlBackend::ApplyCursor() {
    if (widget_) widget_->setCursor(CursorShapeOf(control_.Cursor()));
}

void ControlBackend::Invalidate() {
    dirty_ = true;
    if (widget_) widget_->update();
}

// Painted now when the control shows on screen; otherwise when it next does.
void ControlBackend::Repaint() {
    dirty_ = true;
    if (widget_ && widget_->isVisible()) widget_->repaint();
    else if (widget_) widget_->update();
}

// Makes the widget if needed, but does nothing while its window is hidden; the request is not
// remembered for later.
void ControlBackend::SetFocus() {
    QWidget* widget = Widget();
    QWidget* window = widget->window();
    if (!window->isVisible()) return;
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        // activateWindow only asks the window system; this makes Qt treat the window as active at
        // once, so that setFocus takes effect now. The reason given to setFocus counts as a
        // control focus change, so FocusIn also sends CM_ENTER.
        QApplication::setActiveWindow(window);
    }
    widget->setFocus(Qt::OtherFocusReason);
}

bool ControlBackend::HasFocus() const { return widget_ && widget_->hasFocus(); }

void ControlBackend::Raise() {
    if (widget_) widget_->raise();
}

// The control and its visible children, each painted as it shows, composed
// at their places; native widgets are rendered by Qt.
QImage ControlBackend::Grab() {
    QWidget* widget = Widget();
    QImage image(std::max(1, control_.Width()), std::max(1, control_.Height()), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Compose(painter, QPoint(0, 0));
    (void)widget;
    return image;
}

// Draws this control at origin, then its visible children in index order, so later ones cover
// earlier ones. Child positions add up: a child at (10, 20) in a parent composed at (5, 5) lands
// at (15, 25). The control's own Visible is not tested here, only that of its children.
void ControlBackend::Compose(QPainter& painter, QPoint origin) {
    QWidget* widget = Widget();
    if (dynamic_cast<ControlWidget*>(widget)) {
        PaintIfDirty();
        painter.drawImage(origin, BackingImage());
    } else {
        // A widget that was never shown may not have its final style and font yet.
        widget->ensurePolished();
        QImage native(widget->size(), QImage::Format_ARGB32);
        native.fill(Qt::transparent);
        // The flags leave out DrawChildren, because the loop below composes the child controls
        // itself.
        widget->render(&native, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        painter.drawImage(origin, native);
    }
    if (auto* windowed = dynamic_cast<TWinControl*>(&control_)) {
        for (int i = 0; i < windowed->ControlCount(); ++i) {
            TControl* child = windowed->Controls(i);
            if (!child->Visible()) continue;
            child->Backend().Compose(painter, origin + QPoint(child->Left(), child->Top()));
        }
    }
}

LRESULT ControlBackend::Send(UINT msg, WPARAM wParam, LPARAM lParam) { return control_.Perform(msg, wParam, lParam); }

// Sends a mouse message with the event's keys and point; false when the
// event's button has no message of its own (msg 0).
bool ControlBackend::SendMouse(UINT msg, QMouseEvent* event) {
    if (msg == 0) return false;
    try {
        Send(msg, MouseKeysOf(event->modifiers(), event->buttons()), MousePoint(event));
    } catch (...) {
        // The message was delivered even though its handler threw, so the event still counts as
        // handled.
        HandleEventException();
    }
    return true;
}

bool ControlBackend::MousePress(QMouseEvent* event) {
    return SendMouse(event->button() == Qt::LeftButton    ? WM_LBUTTONDOWN
                     : event->button() == Qt::RightButton ? WM_RBUTTONDOWN
                                                          : 0,
                     event);
}

bool ControlBackend::MouseRelease(QMouseEvent* event) {
    return SendMouse(event->button() == Qt::LeftButton    ? WM_LBUTTONUP
                     : event->button() == Qt::RightButton ? WM_RBUTTONUP
                                                          : 0,
                     event);
}

bool ControlBackend::MouseMove(QMouseEvent* event) { return SendMouse(WM_MOUSEMOVE, event); }

// True means the key is used up. False leaves it to the caller, which should use replacement as
// the typed text when that is not empty. An exception also uses up the key.
bool ControlBackend::KeyPress(QKeyEvent* event, QString& replacement) {
    replacement.clear();
    uint16_t vk = VirtualKeyOf(event);
    // Recorded before WM_KEYDOWN is sent, so a handler that queries the key state already sees the
    // key down.
    if (vk != 0) win::SetKeyDown(vk, true);
    TShiftState shift = ShiftStateOf(event->modifiers(), Qt::NoButton);
    try {
        // A nonzero answer to WM_KEYDOWN swallows the key, and no WM_CHAR follows.
        if (vk != 0 && Send(WM_KEYDOWN, vk, shift) != 0) return true;
        QString text = event->text();
        char character = 0;
        // Backspace is sent as character 8 whatever text the event carries. Otherwise only a
        // single character below 0x7F gets a WM_CHAR; a comma, for example, has no virtual key
        // here but still arrives as 0x2C.
        if (vk == VK_BACK) character = 8;
        else if (text.size() == 1 && text[0].unicode() < 0x7F) character = static_cast<char>(text[0].unicode());
        if (character == 0) return false;
        LRESULT result = Send(WM_CHAR, static_cast<unsigned char>(character), 0);
        if (result == 1) return true;
        // Bit 0x100 marks a changed character held in the low byte: a result of 0x141 gives 0x41,
        // "A". A result of 1 was taken above as swallowed.
        if (result & 0x100) replacement = QString(QChar(static_cast<char16_t>(result & 0xFF)));
    } catch (...) {
        HandleEventException();
        return true;
    }
    return false;
}

bool ControlBackend::KeyRelease(QKeyEvent* event) {
    uint16_t vk = VirtualKeyOf(event);
    if (vk == 0) return false;
    win::SetKeyDown(vk, false);
    try {
        return Send(WM_KEYUP, vk, ShiftStateOf(event->modifiers(), Qt::NoButton)) != 0;
    } catch (...) {
        HandleEventException();
        return true;
    }
}

void ControlBackend::FocusIn(QFocusEvent* event) {
    try {
        Send(WM_SETFOCUS, 0, 0);
        // Reactivating the window sends WM_SETFOCUS alone, so the control's enter handling does
        // not run again. If WM_SETFOCUS throws, CM_ENTER is skipped.
        if (IsControlFocusChange(event)) Send(CM_ENTER, 0, 0);
    } catch (...) {
        HandleEventException();
    }
}

void ControlBackend::FocusOut(QFocusEvent* event) {
    try {
        Send(WM_KILLFOCUS, 0, 0);
        if (IsControlFocusChange(event)) Send(CM_EXIT, 0, 0);
    } catch (...) {
        HandleEventException();
    }
}

void ControlBackend::Resized(const QSize& size) {
    // A resize caused by ApplyBounds already matches the control and ends here, which keeps the
    // two from calling each other in a loop. Only a size that came from Qt's side goes on to
    // SetBounds.
    if (size.width() == control_.Width() && size.height() == control_.Height()) return;
    try {
        QPoint pos = widget_ ? widget_->pos() : QPoint(control_.Left(), control_.Top());
        control_.SetBounds(pos.x(), pos.y(), size.width(), size.height());
    } catch (...) {
        HandleEventException();
    }
}

// The answer closeEvent acts on: true lets the window close, false would keep it open.
bool ControlBackend::QueryClose() { return true; }

// ---------------------------------------------------------------- ControlWidget

ControlWidget::ControlWidget(ControlBackend& backend, QWidget* parent) : QWidget(parent), backend_(backend) {
    // Without tracking, Qt reports moves only while a button is held, and the control would get no
    // WM_MOUSEMOVE for plain hovering.
    setMouseTracking(true);
    // Tells Qt not to clear the background for a control that covers its whole area. The style is
    // read once here, so csOpaque must be settled before the widget is made.
    setAttribute(Qt::WA_OpaquePaintEvent, (backend.Control().ControlStyle() & csOpaque) != 0);
    // A self-painted control takes the focus only when it asks for it (SetFocus).
    setFocusPolicy(Qt::NoFocus);
}

// When the image is clean, as after being uncovered by another window, this only copies it and the
// control gets no WM_PAINT.
void ControlWidget::paintEvent(QPaintEvent* /*event*/) {
    backend_.PaintIfDirty();
    QPainter painter(this);
    painter.drawImage(0, 0, backend_.BackingImage());
}

void ControlWidget::mousePressEvent(QMouseEvent* event) {
    // The base handler ignores the event, so a button without a message of its own, such as the
    // middle one, passes on to the parent widget.
    if (!backend_.MousePress(event)) QWidget::mousePressEvent(event);
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!backend_.MouseRelease(event)) QWidget::mouseReleaseEvent(event);
}

void ControlWidget::mouseMoveEvent(QMouseEvent* event) { backend_.MouseMove(event); }

void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like any other.
    backend_.MousePress(event);
}

void ControlWidget::keyPressEvent(QKeyEvent* event) {
    QString replacement;
    if (!backend_.KeyPress(event, replacement)) QWidget::keyPressEvent(event);
}

void ControlWidget::keyReleaseEvent(QKeyEvent* event) {
    if (!backend_.KeyRelease(event)) QWidget::keyReleaseEvent(event);
}

void ControlWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    backend_.FocusIn(event);
}

void ControlWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    backend_.FocusOut(event);
}

void ControlWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    backend_.Resized(event->size());
}

void ControlWidget::closeEvent(QCloseEvent* event) {
    if (backend_.QueryClose()) event->accept();
    else event->ignore();
}

}  // namespace vcl
