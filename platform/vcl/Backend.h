// Component library, Qt side: one backend object per control applies the
// control's state to its Qt widget, and the widget adapters turn Qt's events
// into the control's window messages. Only this part of the library sees Qt.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/Controls.h"

namespace vcl {

// Hands the exception being handled to the application's exception handling;
// events from Qt never let an exception escape into Qt.
void HandleEventException();

class ControlBackend {
public:
    explicit ControlBackend(TControl& control);
    virtual ~ControlBackend();
    ControlBackend(const ControlBackend&) = delete;
    ControlBackend& operator=(const ControlBackend&) = delete;

    TControl& Control() { return control_; }
    // The widget, made on first use under the parent's widget.
    QWidget* Widget();
    bool HasWidget() const { return !widget_.isNull(); }

    // The image the control's canvas draws on, at the control's size.
    QImage& BackingImage();
    void MarkDirty() { dirty_ = true; }
    // Fills the backing image with a colour; -1 makes it transparent.
    void EraseBackground(TColor rgb);
    // Paints the control into its backing image when it was invalidated.
    void PaintIfDirty();
    bool Painting() const { return painting_; }
    // Shows the backing image on screen now (after drawing outside a paint event).
    void ShowNow();

    virtual void ApplyParent();
    virtual void ApplyBounds();
    virtual void ApplyVisible();
    virtual void ApplyEnabled();
    virtual void ApplyText() {}
    virtual void ApplyFont();
    virtual void ApplyColor() { Invalidate(); }
    virtual void ApplyCursor();
    void Invalidate();
    void Repaint();
    void SetFocus();
    bool HasFocus() const;
    void Raise();
    QImage Grab();
    void Compose(QPainter& painter, QPoint origin);

    // Event translation, shared by every adapter.
    bool MousePress(QMouseEvent* event);
    bool MouseRelease(QMouseEvent* event);
    bool MouseMove(QMouseEvent* event);
    // Returns true when the key was taken (the widget must not see it);
    // `replacement` is set when a character key was changed.
    bool KeyPress(QKeyEvent* event, QString& replacement);
    bool KeyRelease(QKeyEvent* event);
    void FocusIn(QFocusEvent* event);
    void FocusOut(QFocusEvent* event);
    void Resized(const QSize& size);
    // A window's close box was used; false keeps it open.
    virtual bool QueryClose();

protected:
    virtual QWidget* MakeWidget(QWidget* parent);
    LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam);
    bool SendMouse(UINT msg, QMouseEvent* event);

    TControl& control_;
    QPointer<QWidget> widget_;

private:
    QImage backing_;
    bool dirty_ = true;
    bool painting_ = false;
};

// The plain widget behind every self-painted control and every form.
class ControlWidget : public QWidget {
public:
    ControlWidget(ControlBackend& backend, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    ControlBackend& backend_;
};

uint16_t VirtualKeyOf(const QKeyEvent* event);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
WPARAM MouseKeysOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

}  // namespace vcl
