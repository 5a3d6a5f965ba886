/*
 * Ties a control to a Qt widget in both directions. Widget() makes the widget on first use and
 * copies the control's state to it; afterwards the Apply methods pass single changes on, leaving
 * the widget out while none exists. The other way, EventFilter turns the widget's events into
 * messages that Send hands to the control, and the answers to key messages decide whether Qt still
 * gets the key. A self-painted control draws into a backing image, marked stale by dirty_ and
 * refilled by PaintIfDirty before it is shown; a native widget draws itself. PaintTo composes both
 * kinds into one picture.
 */
#include "platform/vcl/qt/QtBackend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

#include "platform/vcl/Forms.h"
#include "platform/win/Display.h"
#include "platform/win/Windows.h"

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

// Focus moves that only follow the window being activated or a pop-up are not
// the control being entered or left.
bool IsControlFocusChange(const QFocusEvent* event) {
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

}  // namespace

// Letters and digits have their ASCII codes as virtual keys, so Key_C gives 'C'; F5 gives VK_F1 +
// 4. 0 means no code: KeyEvent then sends no key message but may still send the character, as for
// ";".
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
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        // Qt reports Shift+Tab as a key of its own; the shift is still in the modifiers.
        case Qt::Key_Backtab: return VK_TAB;
        default: return 0;
    }
}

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

WPARAM MouseKeysOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
    return keys;
}

// Must be called while the widget is being painted. The pen adds a pixel: a rectangle 10 wide at 0
// marks columns 0 to 10.
void DrawFocusMark(QWidget& widget, const QRect& rect) {
    QPainter painter(&widget);
    painter.setPen(QPen(QColor(Qt::black), 1, Qt::DotLine));
    painter.drawRect(rect);
}

// ---------------------------------------------------------------- EventFilter

bool EventFilter::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends an event's way; false lets Qt go on. Events that DeliverToWidget sends
    // come through here again and must pass, or they would be handled twice.
    if (delivering_ || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::Paint:
            // The picture comes from the backing image, so the widget's own paint handler is not
            // run.
            if (!backend_.SelfPainted()) return false;
            backend_.PaintWidget();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: return MouseEvent(widget, static_cast<QMouseEvent*>(event));
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return KeyEvent(widget, static_cast<QKeyEvent*>(event));
        case QEvent::FocusIn:
        case QEvent::FocusOut: return FocusEvent(widget, static_cast<QFocusEvent*>(event));
        case QEvent::Resize:
            // A native control's viewport may be watched too; only the widget itself has the
            // control's bounds.
            if (widget == backend_.Widget()) backend_.Resized(static_cast<QResizeEvent*>(event)->size());
            return false;
        case QEvent::Move:
            if (widget == backend_.Widget()) backend_.Moved();
            return false;
        case QEvent::Close:
            if (backend_.QueryClose()) event->accept();
            else event->ignore();
            return true;
        // Keeps Qt's built-in menu away when the control has its own.
        case QEvent::ContextMenu: return backend_.HasOwnPopup();
        default: return false;
    }
}

void EventFilter::DeliverToWidget(QWidget* widget, QEvent* event) {
    delivering_ = true;
    QCoreApplication::sendEvent(widget, event);
    delivering_ = false;
}

bool EventFilter::MouseEvent(QWidget* widget, QMouseEvent* event) {
    bool native = !backend_.SelfPainted();
    UINT msg = 0;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // The second press of a double click is a press like any other; a
        // native widget keeps its own double click (selecting a word).
        case QEvent::MouseButtonDblClick:
            if (native && event->type() == QEvent::MouseButtonDblClick) return false;
            msg = event->button() == Qt::LeftButton ? WM_LBUTTONDOWN : event->button() == Qt::RightButton ? WM_RBUTTONDOWN : 0;
            break;
        case QEvent::MouseButtonRelease:
            msg = event->button() == Qt::LeftButton ? WM_LBUTTONUP : event->button() == Qt::RightButton ? WM_RBUTTONUP : 0;
            break;
        default: msg = WM_MOUSEMOVE; break;
    }
    // The widget acts first, so the control's handlers meet its new state, a moved caret or
    // selection, say.
    if (native) DeliverToWidget(widget, event);
    if (msg != 0) {
        // The event's position may be the viewport's; the message needs it relative to the
        // control's widget.
        QPoint point = widget->mapTo(backend_.Widget(), event->position().toPoint());
        // Exceptions must not pass through Qt's event loop, so they end here.
        try {
            backend_.Send(msg, MouseKeysOf(event->modifiers(), event->buttons()), MakeLParam(point.x(), point.y()));
        } catch (...) {
            HandleEventException();
        }
    }
    // A middle button press has no message: a native widget has had it already, a self-painted one
    // leaves it to Qt.
    return native || msg != 0;
}

// A press runs through up to four messages: CN_KEYDOWN, WM_KEYDOWN, CN_CHAR, WM_CHAR. A nonzero
// answer to one of the first three ends it, and the widget does not get the key; a key nobody
// takes goes on to the widget.
bool EventFilter::KeyEvent(QWidget* /*widget*/, QKeyEvent* event) {
    uint16_t vk = VirtualKeyOf(event);
    TShiftState shift = ShiftStateOf(event->modifiers(), Qt::NoButton);
    if (event->type() == QEvent::KeyRelease) {
        if (vk == 0) return false;
        win::SetKeyDown(vk, false);
        try {
            return backend_.Send(WM_KEYUP, vk, shift) != 0;
        } catch (...) {
            HandleEventException();
            return true;
        }
    }
    if (vk != 0) win::SetKeyDown(vk, true);
    try {
        if (vk != 0 && backend_.Send(CN_KEYDOWN, vk, shift) != 0) return true;
        if (vk != 0 && backend_.Send(WM_KEYDOWN, vk, shift) != 0) return true;
        QString text = event->text();
        char character = 0;
        // Backspace is character 8 whatever text the event has. Delete's text, 0x7F, and
        // characters beyond ASCII are left out of the character messages.
        if (vk == VK_BACK) character = 8;
        else if (text.size() == 1 && text[0].unicode() < 0x7F) character = static_cast<char>(text[0].unicode());
        if (character == 0) return false;
        if (backend_.Send(CN_CHAR, static_cast<unsigned char>(character), shift) != 0) return true;
        // Alt+key names an accelerator; it types nothing.
        if ((shift & ssAlt) && !(shift & ssCtrl)) return false;
        // Ctrl+Alt gets this far, since AltGr can arrive as both.
        LRESULT result = backend_.Send(WM_CHAR, static_cast<unsigned char>(character), 0);
        // 1 means taken. 0x100 marks a replacement character in the low byte: 0x141 inserts "A" in
        // place of the one typed. Other answers let the widget type the key itself.
        if (result == 1) return true;
        if (result & 0x100) return backend_.InsertCharacter(QString(QChar(static_cast<char16_t>(result & 0xFF))));
    } catch (...) {
        HandleEventException();
        return true;
    }
    return false;
}

bool EventFilter::FocusEvent(QWidget* widget, QFocusEvent* event) {
    // The widget gets the event now, before the messages; true below keeps Qt from delivering it
    // again.
    DeliverToWidget(widget, event);
    bool entering = event->type() == QEvent::FocusIn;
    try {
        backend_.Send(entering ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
        // Switching to another window and back sends WM_KILLFOCUS and WM_SETFOCUS but neither
        // CM_EXIT nor CM_ENTER.
        if (IsControlFocusChange(event)) backend_.Send(entering ? CM_ENTER : CM_EXIT, 0, 0);
    } catch (...) {
        HandleEventException();
    }
    return true;
}

// ---------------------------------------------------------------- QtControlBackend

QtControlBackend::QtControlBackend(TControl& control) : control_(control), filter_(*this) {}

QtControlBackend::~QtControlBackend() {
    if (widget_) {
        // Child widgets belong to child controls, which are gone by now;
        // what is left is ours.
        delete widget_.data();
    }
}

// Null for a control without a parent; a parent whose backend is not a QtControlBackend raises
// std::bad_cast.
QtControlBackend* QtControlBackend::ParentBackend() {
    return control_.Parent() ? &dynamic_cast<QtControlBackend&>(control_.Parent()->Backend()) : nullptr;
}

QPoint QtControlBackend::ParentClientOrigin() {
    QtControlBackend* parent = ParentBackend();
    return parent ? parent->ClientOrigin() : QPoint(0, 0);
}

// Makes the widget on the first call; later calls return it. Settings made before that rest in the
// control and are applied here in one go.
QWidget* QtControlBackend::Widget() {
    if (!widget_) {
        QWidget* parentWidget = control_.Parent() ? control_.Parent()->Backend().Widget() : nullptr;
        widget_ = MakeWidget(parentWidget);
        ApplyBounds();
        ApplyEnabled();
        ApplyText();
        ApplyFont();
        ApplyCursor();
        ApplyHint();
        // A widget without a parent is a window and would open at once; it is left hidden here.
        if (parentWidget) ApplyVisible();
        // widget_ is set by now, so children asking for their parent's widget get it.
        if (auto* windowed = dynamic_cast<TWinControl*>(&control_)) {
            // A handle made before the widget learns of it now.
            if (windowed->HandleAllocated()) AttachToWindow(*win::FindWindowObject(windowed->Handle()));
            // The children's widgets follow their parent's.
            for (int i = 0; i < windowed->ControlCount(); ++i) windowed->Controls(i)->Backend().Widget();
        }
    }
    return widget_;
}

QWidget* QtControlBackend::MakeWidget(QWidget* parent) {
    auto* widget = new QWidget(parent);
    selfPainted_ = true;
    widget->setAttribute(Qt::WA_OpaquePaintEvent, (control_.ControlStyle() & csOpaque) != 0);
    // A self-painted control takes the focus only when it asks for it (SetFocus).
    widget->setFocusPolicy(Qt::NoFocus);
    filter_.Watch(widget);
    return widget;
}

void QtControlBackend::AttachToWindow(win::Window& window) { window.AttachWidget(Widget()); }

// Returns the image at the control's size, at least 1 by 1 so that a control without area still
// has one. A change of size keeps the old picture at the top left and marks it stale.
QImage& QtControlBackend::BackingImage() {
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

// A negative colour makes the background transparent.
void QtControlBackend::EraseBackground(TColor rgb) {
    QImage& image = BackingImage();
    if (rgb < 0) image.fill(Qt::transparent);
    else image.fill(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
}

void QtControlBackend::PaintIfDirty() {
    // Called for its side effect: a changed size sets dirty_, which is tested next.
    BackingImage();
    // A window without area gets no paint message.
    if (!dirty_ || painting_ || control_.Width() == 0 || control_.Height() == 0) return;
    // Cleared before the messages, so an Invalidate from a paint handler asks for another round;
    // painting_ keeps such a handler from starting a paint within the paint.
    dirty_ = false;
    painting_ = true;
    try {
        // An opaque control covers its whole area itself and needs no erasing.
        if (!(control_.ControlStyle() & csOpaque)) Send(WM_ERASEBKGND, 0, 0);
        Send(WM_PAINT, 0, 0);
    } catch (...) {
        painting_ = false;
        HandleEventException();
        return;
    }
    painting_ = false;
}

void QtControlBackend::PaintWidget() {
    PaintIfDirty();
    QPainter painter(widget_);
    painter.drawImage(0, 0, BackingImage());
}

// Does not set dirty_, so a backing image that is not stale is shown as it is, without paint
// messages.
void QtControlBackend::ShowNow() {
    if (widget_ && widget_->isVisible()) widget_->repaint();
    else if (widget_) widget_->update();
}

void QtControlBackend::ApplyParent() {
    if (!widget_) return;
    QWidget* parentWidget = control_.Parent() ? control_.Parent()->Backend().Widget() : nullptr;
    widget_->setParent(parentWidget);
    // A control taken off its parent (while it is being destroyed, say)
    // must not show as a window of its own.
    if (parentWidget == nullptr && dynamic_cast<TForm*>(&control_) == nullptr) return;
    // setParent hides the widget, so the place and the visibility are applied again.
    ApplyBounds();
    ApplyVisible();
}

void QtControlBackend::ApplyBounds() {
    if (!widget_) return;
    // Left and Top count from the parent's client area: with its origin at (0, 20), a control at
    // (10, 5) goes to (10, 25).
    QPoint origin = ParentClientOrigin();
    widget_->setGeometry(control_.Left() + origin.x(), control_.Top() + origin.y(), control_.Width(), control_.Height());
}

void QtControlBackend::ApplyVisible() {
    if (!widget_) return;
    widget_->setVisible(control_.Visible());
}

void QtControlBackend::ApplyEnabled() {
    if (widget_) widget_->setEnabled(control_.Enabled());
    Invalidate();
}

void QtControlBackend::ApplyFont() {
    if (widget_) widget_->setFont(ToQFont(control_.Font()));
}

void QtControlBackend::ApplyCursor() {
    if (widget_) widget_->setCursor(CursorShapeOf(control_.Cursor()));
}

void QtControlBackend::ApplyHint() {
    if (!widget_) return;
    std::string hint = control_.ShowsHint() ? GetShortHint(control_.Hint()) : std::string();
    widget_->setToolTip(QString::fromStdString(hint));
}

// Only asks for a paint: several calls before Qt gets to it cost one.
void QtControlBackend::Invalidate() {
    dirty_ = true;
    if (widget_) widget_->update();
}

// Painted now when the control shows on screen; otherwise when it next does.
void QtControlBackend::Repaint() {
    dirty_ = true;
    ShowNow();
}

void QtControlBackend::SetFocus() {
    QWidget* widget = Widget();
    QWidget* window = widget->window();
    if (!window->isVisible()) return;
    if (QApplication::activeWindow() != window) {
        // This only asks the window system; setActiveWindow takes effect in Qt at once.
        window->activateWindow();
        QApplication::setActiveWindow(window);
    }
    // The focused control shows its focus mark, as on the platform, however
    // the focus came to it (the style draws it only after keyboard moves).
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    // With this reason IsControlFocusChange holds, so CM_ENTER is sent.
    widget->setFocus(Qt::OtherFocusReason);
}

bool QtControlBackend::HasFocus() const { return widget_ && widget_->hasFocus(); }

void QtControlBackend::Raise() {
    if (widget_) widget_->raise();
}

// The control and its visible children, each painted as it shows, composed
// at their places; native widgets are rendered by Qt.
void QtControlBackend::PaintTo(TBitmap& target) {
    // A form's widget is what lies inside its frame.
    const QSize size = Widget()->size();
    QImage image(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Compose(painter, QPoint(0, 0));
    painter.end();
    target.SetSize(image.width(), image.height());
    target.Image() = image.convertToFormat(QImage::Format_RGB32);
}

void QtControlBackend::Compose(QPainter& painter, QPoint origin) {
    // Comes first: selfPainted_ is set while the widget is made.
    QWidget* widget = Widget();
    if (selfPainted_) {
        PaintIfDirty();
        painter.drawImage(origin, BackingImage());
    } else {
        RenderWidget(widget, painter, origin);
    }
    ComposeExtras(painter, origin);
    if (auto* windowed = dynamic_cast<TWinControl*>(&control_)) {
        QPoint client = origin + ClientOrigin();
        for (int i = 0; i < windowed->ControlCount(); ++i) {
            TControl* child = windowed->Controls(i);
            if (!child->Visible()) continue;
            dynamic_cast<QtControlBackend&>(child->Backend()).Compose(painter, client + QPoint(child->Left(), child->Top()));
        }
    }
}

void QtControlBackend::RenderWidget(QWidget* widget, QPainter& painter, QPoint origin) {
    // A widget not shown yet may lack its style settings until it is polished.
    widget->ensurePolished();
    QImage native(widget->size(), QImage::Format_ARGB32);
    native.fill(Qt::transparent);
    widget->render(&native, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.drawImage(origin, native);
}

TPoint QtControlBackend::ClientToScreen(TPoint point) {
    QPoint global = Widget()->mapToGlobal(QPoint(point.X, point.Y) + ClientOrigin());
    return TPoint{global.x(), global.y()};
}

// Runs the control's handlers before it returns; exceptions they let out reach the caller.
LRESULT QtControlBackend::Send(UINT msg, WPARAM wParam, LPARAM lParam) { return control_.Perform(msg, wParam, lParam); }

void QtControlBackend::Resized(const QSize& size) {
    // ApplyBounds brings a resize event with the size the control already has; stopping here ends
    // the round.
    if (size.width() == control_.Width() && size.height() == control_.Height()) return;
    try {
        // The reverse of ApplyBounds: the widget's place less the parent's client origin.
        QPoint pos = widget_ ? widget_->pos() - ParentClientOrigin() : QPoint(control_.Left(), control_.Top());
        control_.SetBounds(pos.x(), pos.y(), size.width(), size.height());
    } catch (...) {
        HandleEventException();
    }
}

// False lets KeyEvent pass the key on, typed as it was.
bool QtControlBackend::InsertCharacter(const QString& /*character*/) { return false; }

bool QtControlBackend::HasOwnPopup() const { return control_.PopupMenu() != nullptr; }

std::unique_ptr<ControlBackend> MakeControlBackend(TControl& control) {
    return std::make_unique<QtControlBackend>(control);
}

}  // namespace vcl
