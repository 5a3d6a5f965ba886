// The Qt side of a menu, for the form adapter (its menu bar) and for tests.
#pragma once

class QMenu;
class QMenuBar;
class QWidget;

namespace vcl {

class QtMenus {
public:
    virtual ~QtMenus() = default;
    // The menu as the menu bar of `parent`, made on first use.
    virtual QMenuBar* MenuBar(QWidget* parent) = 0;
    // The pop-up once it has been opened; nullptr before.
    virtual QMenu* PopupMenu() = 0;
};

}  // namespace vcl
