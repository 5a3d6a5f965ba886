// Menus on QMenuBar and QMenu. Each item is a QAction; a shortcut is shown as
// the text after a tab, which QMenu sets in its shortcut column, and is not
// given to Qt: the menus dispatch their keys themselves, in menu order.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <map>

#include "platform/vcl/Menus.h"
#include "platform/vcl/Backend.h"
#include "platform/vcl/qt/QtMenus.h"

namespace vcl {

namespace {

// Sets what an action shows from its item: the caption "Open" with a shortcut reading "Ctrl+O"
// becomes "Open", a tab and "Ctrl+O".
void ApplyItem(QAction& action, TMenuItem& item) {
    QString text = QString::fromStdString(item.Caption());
    if (item.ShortCut() != scNone) text += '\t' + QString::fromStdString(ShortCutToText(item.ShortCut()));
    action.setText(text);
    action.setEnabled(item.Enabled());
    // Checkable only while checked: a click on an unchecked item toggles nothing in Qt, and the
    // mark comes from the item alone.
    action.setCheckable(item.Checked());
    action.setChecked(item.Checked());
    action.setVisible(item.Visible());
}

// Mirrors the menu's item tree in a menu bar, a pop-up or both, each made when first asked for. Qt
// may delete a bar along with its parent; the QPointer then turns null.
class QtMenuBackend : public MenuBackend, public QtMenus {
public:
    explicit QtMenuBackend(TMenu& menu) : menu_(menu) {}
    ~QtMenuBackend() override {
        delete bar_.data();
        delete popup_.data();
    }

    void ItemChanged(TMenuItem& item) override {
        auto it = actions_.find(&item);
        if (it != actions_.end() && it->second) ApplyItem(*it->second, item);
    }
    void StructureChanged() override {
        // Emptied first, as Fill enters the new actions and the pointers of removed items must not
        // stay behind.
        actions_.clear();
        if (bar_) Fill(*bar_);
        if (popup_) Fill(*popup_);
    }
    void Popup(int x, int y) override {
        if (!popup_) {
            popup_ = new QMenu();
            Fill(*popup_);
        }
        // Returns at once; the choice arrives later through Clicked.
        popup_->popup(QPoint(x, y));
    }

    QMenuBar* MenuBar(QWidget* parent) override {
        // Deleting the bar turns bar_ null, so the next test makes one for the new parent.
        if (bar_ && bar_->parentWidget() != parent) delete bar_.data();
        if (!bar_) {
            bar_ = new QMenuBar(parent);
            Fill(*bar_);
        }
        return bar_;
    }
    QMenu* PopupMenu() override { return popup_; }

private:
    // Rebuilds the widget's actions from the menu's items.
    void Fill(QWidget& host) {
        for (QAction* action : host.actions()) {
            host.removeAction(action);
            // A submenu's action belongs to the submenu and goes with it below; only the host's
            // own actions are deleted here.
            if (action->parent() == &host) delete action;
        }
        // Direct children only: deeper submenus are deleted with their parent, and a full list
        // would go on to pointers already freed.
        for (QMenu* submenu : host.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete submenu;
        AddItems(host, menu_.Items());
    }

    void AddItems(QWidget& host, TMenuItem& parent) {
        for (int i = 0; i < parent.Count(); ++i) {
            TMenuItem* item = parent.Items(i);
            if (item->IsLine()) {
                QAction* separator = new QAction(&host);
                separator->setSeparator(true);
                separator->setVisible(item->Visible());
                host.addAction(separator);
                actions_[item] = separator;
                continue;
            }
            QAction* action = nullptr;
            if (item->Count() > 0) {
                auto* submenu = new QMenu(&host);
                AddItems(*submenu, *item);
                action = submenu->menuAction();
            } else {
                action = new QAction(&host);
                // The item is held by address, so StructureChanged must run before a removed
                // item's action can be clicked. Items with a submenu get no click handler.
                QObject::connect(action, &QAction::triggered, [this, item] { Clicked(*item); });
            }
            ApplyItem(*action, *item);
            host.addAction(action);
            actions_[item] = action;
        }
    }

    void Clicked(TMenuItem& item) {
        try {
            item.Click();
        } catch (...) {
            HandleEventException();
        }
        // Qt turned the check mark over; the item's handler decides it.
        ItemChanged(item);
    }

    TMenu& menu_;
    QPointer<QMenuBar> bar_;
    QPointer<QMenu> popup_;
    std::map<TMenuItem*, QPointer<QAction>> actions_;
};

}  // namespace

std::unique_ptr<MenuBackend> MakeMenuBackend(TMenu& menu) { return std::make_unique<QtMenuBackend>(menu); }

}  // namespace vcl
