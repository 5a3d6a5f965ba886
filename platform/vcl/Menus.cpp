/*
 * Converts shortcuts between key codes and text, and keeps the trees of menu items that the widget
 * set displays. A change to an item climbs the parent links to the root, which alone knows its
 * menu, and the menu passes it to its backend if one has been made. Until then changes only alter
 * the tree. Keys travel the other way: a key and its shift state become a shortcut code, a
 * depth-first search finds the item, and its click handler runs.
 */
#include "platform/vcl/Menus.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Backend.h"
#include "platform/vcl/Forms.h"

namespace vcl {

namespace {

// Names of the keys a shortcut text may show besides letters, digits and F1-F12.
const std::pair<uint16_t, const char*> kKeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},    {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},   {VK_SPACE, "Space"},
    {VK_END, "End"},   {VK_HOME, "Home"},  {VK_LEFT, "Left"},    {VK_UP, "Up"},        {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"}, {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},   {VK_PRIOR, "PgUp"},   {VK_NEXT, "PgDn"},
};

const std::pair<TShortCut, const char*> kModifierNames[] = {{scShift, "Shift+"}, {scCtrl, "Ctrl+"}, {scAlt, "Alt+"}};

std::string KeyName(uint16_t key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
    // The F keys have consecutive codes, so VK_F1 + 4 gives "F5".
    if (key >= VK_F1 && key < VK_F1 + 12) return "F" + std::to_string(key - VK_F1 + 1);
    for (const auto& [code, name] : kKeyNames)
        if (code == key) return name;
    return "";
}

}  // namespace

TShortCut ShortCut(uint16_t key, TShiftState shift) {
    // The high byte holds the modifier flags, so a wider key code would be mistaken for them. Ctrl
    // with I (0x49) gives 0x4049.
    if (key & 0xFF00) return scNone;
    TShortCut result = key;
    if (shift & ssShift) result |= scShift;
    if (shift & ssCtrl) result |= scCtrl;
    if (shift & ssAlt) result |= scAlt;
    return result;
}

std::string ShortCutToText(TShortCut shortCut) {
    std::string name = KeyName(shortCut & 0xFF);
    // A key without a name gives an empty text, even when modifiers are set.
    if (name.empty()) return "";
    std::string text;
    for (const auto& [flag, prefix] : kModifierNames)
        if (shortCut & flag) text += prefix;
    return text + name;
}

TShortCut TextToShortCut(const std::string& text) {
    TShortCut modifiers = 0;
    std::string rest = text;
    // Passes repeat until no prefix is found, so the modifiers may come in any order:
    // "Ctrl+Shift+A" loses "Ctrl+" in the first pass and "Shift+" in the second, and ends as
    // 0x6041.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [flag, prefix] : kModifierNames) {
            std::string p = prefix;
            if (rest.size() > p.size() && rtl::SameText(rest.substr(0, p.size()), p)) {
                modifiers |= flag;
                rest = rest.substr(p.size());
                found = true;
            }
        }
    }
    // Searching through KeyName keeps both directions on the same set of names.
    for (int key = 0; key < 0x100; ++key) {
        std::string name = KeyName(static_cast<uint16_t>(key));
        if (!name.empty() && rtl::SameText(name, rest)) return static_cast<TShortCut>(modifiers | key);
    }
    return scNone;
}

// ---------------------------------------------------------------- TMenuItem

TMenuItem::TMenuItem(rtl::TComponent* owner) : rtl::TComponent(owner) {}

// Each deleted sub-item removes itself from items_ through its own destructor, which is what ends
// the loop.
TMenuItem::~TMenuItem() {
    while (!items_.empty()) delete items_.back();
    if (parent_) parent_->Remove(this);
}

void TMenuItem::SetCaption(const std::string& value) {
    bool wasLine = IsLine();
    caption_ = value;
    // Turning into or out of a separator is reported as a change of structure, any other caption
    // as a change of the item.
    if (wasLine != IsLine()) StructureChanged();
    else Changed();
}

void TMenuItem::SetShortCut(TShortCut value) {
    shortCut_ = value;
    Changed();
}

void TMenuItem::SetChecked(bool value) {
    checked_ = value;
    Changed();
}

void TMenuItem::SetEnabled(bool value) {
    enabled_ = value;
    Changed();
}

void TMenuItem::SetVisible(bool value) {
    visible_ = value;
    Changed();
}

int TMenuItem::MenuIndex() const {
    if (!parent_) return -1;
    auto it = std::find(parent_->items_.begin(), parent_->items_.end(), this);
    return static_cast<int>(it - parent_->items_.begin());
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (item->parent_) item->parent_->Remove(item);
    // Clamped after the removal above, which may have shortened this same list: adding the first
    // of three items again asks for index 3 and gets 2.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    StructureChanged();
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    item->parent_ = nullptr;
    StructureChanged();
}

// The item's destructor takes it out of the list; an index out of range throws std::out_of_range.
void TMenuItem::Delete(int index) { delete items_.at(index); }

TMenu* TMenuItem::Menu() const {
    const TMenuItem* root = this;
    while (root->parent_) root = root->parent_;
    return root->menu_;
}

bool TMenuItem::EnabledInMenu() const {
    for (const TMenuItem* item = this; item; item = item->parent_)
        if (!item->enabled_) return false;
    return true;
}

void TMenuItem::Click() {
    if (EnabledInMenu() && OnClick) OnClick(this);
}

void TMenuItem::Changed() {
    if (TMenu* menu = Menu()) menu->ItemChanged(*this);
}

void TMenuItem::StructureChanged() {
    if (TMenu* menu = Menu()) menu->StructureChanged();
}

// ---------------------------------------------------------------- TMenu

TMenu::TMenu(rtl::TComponent* owner) : rtl::TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr)) {
    items_->menu_ = this;
}

TMenu::~TMenu() {
    backend_.reset();
    // The root outlives this body and still removes its sub-items one by one; with the link
    // cleared, those removals no longer reach the menu.
    items_->menu_ = nullptr;
}

MenuBackend& TMenu::Backend() {
    if (!backend_) backend_ = MakeMenuBackend(*this);
    return *backend_;
}

void TMenu::ItemChanged(TMenuItem& item) {
    if (backend_) backend_->ItemChanged(item);
}

void TMenu::StructureChanged() {
    if (backend_) backend_->StructureChanged();
}

namespace {

TMenuItem* FindByShortCut(TMenuItem& parent, TShortCut shortCut) {
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem* item = parent.Items(i);
        // An item is tested before its sub-items, which gives the menu order.
        if (item->ShortCut() == shortCut && !item->IsLine()) return item;
        if (TMenuItem* found = FindByShortCut(*item, shortCut)) return found;
    }
    return nullptr;
}

}  // namespace

TMenuItem* TMenu::FindItem(TShortCut shortCut) const {
    if (shortCut == scNone) return nullptr;
    return FindByShortCut(*items_, shortCut);
}

bool TMenu::IsShortCut(uint16_t key, TShiftState shift) {
    TMenuItem* item = FindItem(ShortCut(key, shift));
    if (!item || !item->EnabledInMenu()) return false;
    item->Click();
    return true;
}

// ---------------------------------------------------------------- TMainMenu

TMainMenu::~TMainMenu() {
    // Detaches from the form first, so that it keeps no pointer to a destroyed menu.
    if (form_ && form_->Menu() == this) form_->SetMenu(nullptr);
}

// ---------------------------------------------------------------- TPopupMenu

TPopupMenu::TPopupMenu(rtl::TComponent* owner) : TMenu(owner) {}

void TPopupMenu::Popup(int x, int y) {
    // The handler runs before the menu opens, so it can still adjust the items.
    if (OnPopup) OnPopup(this);
    Backend().Popup(x, y);
}

}  // namespace vcl
