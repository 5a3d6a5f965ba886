// The widget set on Qt Widgets: the backend every adapter builds on, and the
// one event filter that turns a wrapped widget's Qt events into the
// control's window messages. Only the files of this folder see Qt.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Controls.h"

class QFont;
class QCheckBox;
class QPaintEvent;
class QPushButton;
class QRadioButton;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

namespace vcl {

class QtControlBackend;

// Watches any widget of a control (the control's own, or the viewport that
// receives a scrolling widget's mouse events) and hands its events to the
// control as messages. A self-painted widget is painted from here; a native
// widget (an edit, a memo) handles mouse and focus events itself first, so
// that the message sees the widget's new state (the caret moved by a click),
// while keys reach the control first, which may take or change them.
class EventFilter : public QObject {
public:
    explicit EventFilter(QtControlBackend& backend) : backend_(backend) {}
    // Every watched widget follows the pointer, buttons held or not, so that
    // its control sees each WM_MOUSEMOVE as a window of the platform did.
    void Watch(QWidget* widget) {
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MouseEvent(QWidget* widget, QMouseEvent* event);
    bool KeyEvent(QWidget* widget, QKeyEvent* event);
    bool FocusEvent(QWidget* widget, QFocusEvent* event);
    // Lets the widget handle the event now, before the message is sent.
    void DeliverToWidget(QWidget* widget, QEvent* event);

    QtControlBackend& backend_;
    bool delivering_ = false;
};

class QtControlBackend : public virtual ControlBackend {
public:
    explicit QtControlBackend(TControl& control);
    ~QtControlBackend() override;

    TControl& Control() { return control_; }

    QWidget* Widget() override;
    bool HasWidget() const override { return !widget_.isNull(); }
    void AttachToWindow(win::Window& window) override;

    QImage& BackingImage() override;
    void EraseBackground(TColor rgb) override;
    bool Painting() const override { return painting_; }
    void ShowNow() override;

    void ApplyParent() override;
    void ApplyBounds() override;
    void ApplyVisible() override;
    void ApplyEnabled() override;
    void ApplyText() override {}
    void ApplyFont() override;
    void ApplyColor() override { Invalidate(); }
    void ApplyCursor() override;
    void ApplyHint() override;

    void Invalidate() override;
    void Repaint() override;
    void SetFocus() override;
    bool HasFocus() const override;
    void Raise() override;
    void PaintTo(TBitmap& target) override;
    TPoint ClientToScreen(TPoint point) override;

    // For the event filter.
    bool SelfPainted() const { return selfPainted_; }
    // Paints the control into its backing image when it was invalidated, and
    // shows the image on the widget being painted.
    void PaintWidget();
    LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam);
    // A window's close box was used; false keeps it open.
    virtual bool QueryClose() { return true; }
    // The widget's size changed (by the user or the window manager).
    virtual void Resized(const QSize& size);
    // The widget moved (a window: by the user or the window manager).
    virtual void Moved() {}
    // Puts in a character that the control's key handler changed; false
    // when the widget takes no text.
    virtual bool InsertCharacter(const QString& character);
    // Qt's own context menu of a native widget gives way to the control's pop-up menu.
    virtual bool HasOwnPopup() const;
    // Where the client area starts in the widget (below a form's menu bar).
    virtual QPoint ClientOrigin() { return QPoint(0, 0); }

protected:
    // The plain widget of a self-painted control; adapters of native widgets
    // make their own and watch it (and its viewport) with Filter().
    virtual QWidget* MakeWidget(QWidget* parent);
    EventFilter& Filter() { return filter_; }
    void PaintIfDirty();
    void Compose(QPainter& painter, QPoint origin);
    // Native widgets of the control's own that are no control (a form's menu bar).
    virtual void ComposeExtras(QPainter& /*painter*/, QPoint /*origin*/) {}
    static void RenderWidget(QWidget* widget, QPainter& painter, QPoint origin);
    QtControlBackend* ParentBackend();
    QPoint ParentClientOrigin();

    TControl& control_;
    QPointer<QWidget> widget_;

private:
    EventFilter filter_;
    QImage backing_;
    bool selfPainted_ = false;
    bool dirty_ = true;
    bool painting_ = false;
};

// The platform's focus mark: a dotted frame on `rect` of the widget.
void DrawFocusMark(QWidget& widget, const QRect& rect);

// Where a native button shows the platform's focus mark.
QRect FocusMarkRect(QPushButton& button);
QRect FocusMarkRect(QCheckBox& checkBox);
QRect FocusMarkRect(QRadioButton& radioButton);

// A native button that shows the platform's focus mark while it has the
// focus, where its FocusMarkRect says (the style's own mark, where it draws
// one, is the default button's too, or faint).
template <class Button>
class FocusMarked : public Button {
public:
    using Button::Button;

protected:
    void paintEvent(QPaintEvent* event) override {
        Button::paintEvent(event);
        if (this->hasFocus()) DrawFocusMark(*this, FocusMarkRect(*this));
    }
};

// The Qt font for a TFont.
QFont ToQFont(const TFont& font);
// A line of text as it shows: UTF-8, or else one ANSI character a byte.
QString DisplayText(const std::string& text);
uint16_t VirtualKeyOf(const QKeyEvent* event);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
WPARAM MouseKeysOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

}  // namespace vcl
