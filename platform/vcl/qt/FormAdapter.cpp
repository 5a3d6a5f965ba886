// The form's top-level window on a plain QWidget.
#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/qt/QtMenus.h"
#include "platform/vcl/qt/QtBackend.h"

namespace vcl {

namespace {

bool IsEmpty(const TRect& extents) { return extents.Left == 0 && extents.Top == 0 && extents.Right == 0 && extents.Bottom == 0; }

class QtFormBackend : public QtControlBackend, public FormBackend {
public:
    explicit QtFormBackend(TForm& form) : QtControlBackend(form), form_(form) {}

    void ApplyText() override {
        if (widget_) widget_->setWindowTitle(QString::fromStdString(form_.Caption()));
    }
    // A form shows through Show and ShowModal; made invisible (Hide, Visible
    // false) its window goes off the screen at once.
    void ApplyVisible() override {
        if (widget_ && !form_.Visible() && widget_->isVisible()) widget_->hide();
    }
    bool QueryClose() override { return form_.CloseQuery(); }

    void ApplyFlags() override {
        if (!widget_) return;
        bool wasVisible = widget_->isVisible();
        Qt::WindowFlags flags = Qt::Window;
        if (form_.BorderStyle() == bsNone) flags |= Qt::FramelessWindowHint;
        else if (form_.BorderStyle() == bsDialog || form_.BorderStyle() == bsSingle) flags |= Qt::MSWindowsFixedSizeDialogHint;
        if (form_.FormStyle() == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
        if (form_.BorderIcons() == 0) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        widget_->setWindowFlags(flags);
        if (wasVisible) widget_->show();
    }
    void ShowWindow() override {
        QWidget* widget = Widget();
        widget->show();
        ReportFrame();
        widget->activateWindow();
        QApplication::setActiveWindow(widget);
    }
    void HideWindow() override {
        if (widget_) widget_->hide();
    }
    void BringToFront() override {
        if (!widget_) return;
        widget_->raise();
        widget_->activateWindow();
    }
    void SetModal(bool modal) override {
        Widget()->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    }
    void ApplyMenu() override {
        if (!widget_) return;
        QMenuBar* bar = form_.Menu() ? dynamic_cast<QtMenus&>(form_.Menu()->Backend()).MenuBar(widget_) : nullptr;
        if (bar_ && bar_ != bar) bar_->hide();
        bar_ = bar;
        if (bar_) {
            bar_->setGeometry(0, 0, form_.ClientWidth(), MenuBarHeight());
            bar_->show();
        }
        ApplyChildBounds();
    }
    int MenuBarHeight() override { return bar_ ? bar_->sizeHint().height() : 0; }
    QPoint ClientOrigin() override { return QPoint(0, MenuBarHeight()); }
    // The form's bounds are its frame's: the window is placed by its frame
    // (only when the program placed the form; otherwise the window manager
    // places it) and sized by what lies inside the frame.
    void ApplyBounds() override {
        if (!widget_) return;
        // The window reports the move before the new size: it is not yet where the form stands.
        applying_ = true;
        if (form_.Placed()) widget_->move(form_.Left(), form_.Top());
        widget_->resize(form_.ClientWidth(), form_.ClientHeight() + MenuBarHeight());
        applying_ = false;
        if (bar_) bar_->setGeometry(0, 0, form_.ClientWidth(), MenuBarHeight());
    }
    void Resized(const QSize& /*size*/) override { ReportFrame(); }
    void Moved() override { ReportFrame(); }

protected:
    void ComposeExtras(QPainter& painter, QPoint origin) override {
        if (bar_ && bar_->isVisibleTo(widget_)) RenderWidget(bar_, painter, origin);
    }

    QWidget* MakeWidget(QWidget* parent) override {
        QWidget* widget = QtControlBackend::MakeWidget(parent);
        widget_ = widget;
        ApplyFlags();
        ApplyText();
        ApplyMenu();
        return widget;
    }

private:
    // Tells the form where its frame stands and how wide it is, once the
    // window shows (the window manager frames it only then).
    void ReportFrame() {
        if (!widget_ || !widget_->isVisible() || applying_) return;
        const QRect frame = widget_->frameGeometry();
        const QRect client = widget_->geometry();
        if (!frame.contains(client)) return;
        const TRect extents = Rect(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                                   frame.bottom() - client.bottom());
        // Just shown, a window is not framed yet: a form that expects a frame
        // waits for the window manager's.
        if (frame == client && form_.BorderStyle() != bsNone && !IsEmpty(form_.FrameExtents())) return;
        try {
            form_.FramePlaced(Rect(frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()), extents);
        } catch (...) {
            HandleEventException();
        }
    }

    // The children keep their client coordinates below a new menu bar.
    void ApplyChildBounds() {
        for (int i = 0; i < form_.ControlCount(); ++i)
            if (form_.Controls(i)->HasBackend()) form_.Controls(i)->Backend().ApplyBounds();
    }

    TForm& form_;
    QPointer<QMenuBar> bar_;
    bool applying_ = false;
};

}  // namespace

std::unique_ptr<ControlBackend> MakeFormBackend(TForm& form) { return std::make_unique<QtFormBackend>(form); }

}  // namespace vcl
