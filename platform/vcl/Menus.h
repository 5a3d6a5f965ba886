// Component library: main and pop-up menus.
//
// A menu is a tree of items. An item's caption marks its accelerator with
// "&" ("&&" is a plain ampersand) and "-" makes it a separator. A shortcut
// is shown beside the caption; the keys are dispatched by the menus
// themselves in menu order, so when two items show the same shortcut the key
// reaches the first of them (depth first, top to bottom).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

namespace vcl {

class MenuBackend;

// A key with its shift state: the virtual key in the low byte.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(uint16_t key, TShiftState shift);
// "Ctrl+I", "F1", "Shift+Ctrl+Del"; an empty text for scNone.
std::string ShortCutToText(TShortCut shortCut);
// The reverse of ShortCutToText; scNone for a text it does not know.
TShortCut TextToShortCut(const std::string& text);

class TMenu;

class TMenuItem : public rtl::TComponent {
public:
    explicit TMenuItem(rtl::TComponent* owner);
    // An item destroys its sub-items with it.
    ~TMenuItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut value);
    bool Checked() const { return checked_; }
    void SetChecked(bool value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int value) { helpContext_ = value; }
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& value) { hint_ = value; }
    // A separator line.
    bool IsLine() const { return caption_ == "-"; }

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(index); }
    TMenuItem* Parent() const { return parent_; }
    int MenuIndex() const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes the item out without destroying it.
    void Remove(TMenuItem* item);
    // Takes the item out and destroys it.
    void Delete(int index);
    // The menu the item is in, if any.
    TMenu* Menu() const;

    // Enabled here and in every item above.
    bool EnabledInMenu() const;
    // Runs OnClick when the item and the items above it are enabled.
    virtual void Click();
    TNotifyEvent OnClick;

private:
    friend class TMenu;
    void Changed();
    void StructureChanged();

    std::string caption_;
    TShortCut shortCut_ = scNone;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    int helpContext_ = 0;
    std::string hint_;
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
    TMenu* menu_ = nullptr;  // set on the root item only
};

class TMenu : public rtl::TComponent {
public:
    explicit TMenu(rtl::TComponent* owner);
    ~TMenu() override;

    // The root item; the menu's entries are its sub-items.
    TMenuItem& Items() { return *items_; }
    // The first item in menu order with this shortcut; nullptr when none.
    TMenuItem* FindItem(TShortCut shortCut) const;
    // Clicks the first item in menu order with the key's shortcut when it
    // and the items above it are enabled; true when it was clicked. A
    // disabled first item keeps the key from any later item with the same
    // shortcut, and the key goes on to the control.
    bool IsShortCut(uint16_t key, TShiftState shift);

    // The widget set's side; created on first use.
    MenuBackend& Backend();
    bool HasBackend() const { return backend_ != nullptr; }

private:
    friend class TMenuItem;
    void ItemChanged(TMenuItem& item);
    void StructureChanged();

    std::unique_ptr<TMenuItem> items_;
    std::unique_ptr<MenuBackend> backend_;
};

class TForm;

// The menu bar of a form (TForm::SetMenu).
class TMainMenu : public TMenu {
public:
    using TMenu::TMenu;
    ~TMainMenu() override;
    // The form that shows the menu; set by TForm::SetMenu.
    TForm* Form() const { return form_; }
    void SetForm(TForm* form) { form_ = form; }

private:
    TForm* form_ = nullptr;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

// A pop-up menu; a control with it as PopupMenu opens it on a right click.
class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(rtl::TComponent* owner);

    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool value) { autoPopup_ = value; }
    // The control that opened the menu last.
    rtl::TComponent* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(rtl::TComponent* value) { popupComponent_ = value; }
    // Opens the menu at a point of the screen; it stays open while the
    // program goes on, and a chosen item's OnClick runs from the event loop.
    virtual void Popup(int x, int y);
    TNotifyEvent OnPopup;

private:
    bool autoPopup_ = true;
    rtl::TComponent* popupComponent_ = nullptr;
};

}  // namespace vcl
