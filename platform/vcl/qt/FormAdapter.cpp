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
            bar_->setGeometry(0, 0, form_.Width(), MenuBarHeight());
            bar_->show();
        }
        ApplyChildBounds();
    }
    int MenuBarHeight() override { return bar_ ? bar_->sizeHint().height() : 0; }
    QPoint ClientOrigin() override { return QPoint(0, MenuBarHeight()); }
    void ApplyBounds() override {
        QtControlBackend::ApplyBounds();
        if (bar_) bar_->setGeometry(0, 0, form_.Width(), MenuBarHeight());
    }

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
    // The children keep their client coordinates below a new menu bar.
    void ApplyChildBounds() {
        for (int i = 0; i < form_.ControlCount(); ++i)
            if (form_.Controls(i)->HasBackend()) form_.Controls(i)->Backend().ApplyBounds();
    }

    TForm& form_;
    QPointer<QMenuBar> bar_;
};

}  // namespace

std::unique_ptr<ControlBackend> MakeFormBackend(TForm& form) { return std::make_unique<QtFormBackend>(form); }

}  // namespace vcl
