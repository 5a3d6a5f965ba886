/*
 * Keeps trees of components that destroy what they own, and lists of strings that report their
 * changes. TStrings builds its whole-list work on the virtual Count, Get, Insert and Clear, so
 * TStringList adds just the storage, the index checks and the change event. Changes made between
 * BeginUpdate and its matching EndUpdate are gathered into one event.
 */
#include "platform/rtl/Classes.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

// The owner destroys its components with delete, so a component given an owner must come from new.
TComponent::TComponent(TComponent* owner) {
    if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Set before the children go, so that their destructors can see through Owner() that it is
    // being destroyed.
    state_ |= csDestroying;
    // Destroy what this component owns, last added first; each child removes
    // itself from our list in its own destructor.
    while (!components_.empty()) delete components_.back();
    if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* component) {
    // Leaving the former owner first keeps a component in one list; in two it would be deleted
    // twice.
    if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
    component->owner_ = this;
    components_.push_back(component);
}

// Deletes nothing: the caller takes over the component, whose destructor no longer calls here once
// owner_ is null. A component that is not in the list is left alone.
void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it != components_.end()) {
        components_.erase(it);
        component->owner_ = nullptr;
    }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    for (TComponent* component : components_)
        if (SameText(component->Name(), name)) return component;
    return nullptr;
}

void TComponent::SetLoading(bool loading) {
    if (loading)
        state_ |= csLoading;
    else
        state_ &= ~csLoading;
}

int TStrings::Add(const std::string& text) {
    const int index = Count();
    Insert(index, text);
    return index;
}

int TStrings::IndexOf(const std::string& text) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Get(i), text)) return i;
    return -1;
}

void TStrings::AddStrings(const TStrings& other) {
    BeginUpdate();
    for (int i = 0; i < other.Count(); ++i) Add(other.Get(i));
    EndUpdate();
}

void TStrings::Assign(const TStrings& other) {
    // AddStrings nests an update of its own: the count goes 1, 2, 1, 0, and just the step to 0
    // reports the change.
    BeginUpdate();
    Clear();
    AddStrings(other);
    EndUpdate();
}

std::string TStrings::Text() const {
    std::string text;
    for (int i = 0; i < Count(); ++i) {
        text += Get(i);
        text += "\r\n";
    }
    return text;
}

void TStrings::SetText(const std::string& text) {
    BeginUpdate();
    Clear();
    size_t start = 0;
    // A break ends a line and does not begin one: "a\n" gives one line, "a\n\nb" gives a, an empty
    // line and b.
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            Add(text.substr(start));
            break;
        }
        Add(text.substr(start, end - start));
        // CR LF is one break; without this step its LF would add an empty line.
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    EndUpdate();
}

void TStrings::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Raised before SetText, so the list keeps its lines when the file cannot be opened.
    if (!in) RaiseOpenError(FileExists(path) ? EACCES : ENOENT, path);
    std::ostringstream content;
    content << in.rdbuf();
    SetText(content.str());
}

void TStrings::SaveToFile(const std::string& path) const {
    TUntypedFile file;
    file.Assign(path);
    file.Rewrite();
    const std::string text = Text();
    file.BlockWrite(text.data(), text.size());
    file.Close();
}

void TStrings::BeginUpdate() {
    if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

std::string TStringList::Get(int index) const {
    if (index < 0 || index >= Count()) throw Exception(Format("List index out of bounds (%d)", index));
    return items_[static_cast<size_t>(index)];
}

void TStringList::Put(int index, const std::string& text) {
    if (index < 0 || index >= Count()) throw Exception(Format("List index out of bounds (%d)", index));
    items_[static_cast<size_t>(index)] = text;
    Changed();
}

void TStringList::Insert(int index, const std::string& text) {
    // Count() itself is allowed here, unlike in Get, Put and Delete, because Add inserts at that
    // index.
    if (index < 0 || index > Count()) throw Exception(Format("List index out of bounds (%d)", index));
    items_.insert(items_.begin() + index, text);
    Changed();
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) throw Exception(Format("List index out of bounds (%d)", index));
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Clear() {
    if (items_.empty()) return;
    items_.clear();
    Changed();
}

void TStringList::SetUpdateState(bool updating) {
    if (!updating && changedDuringUpdate_) {
        // Cleared before the handler runs, so that an update the handler opens and closes without
        // a change raises no further event.
        changedDuringUpdate_ = false;
        if (OnChange) OnChange(this);
    }
}

void TStringList::Changed() {
    if (UpdateCount() > 0) {
        changedDuringUpdate_ = true;
        return;
    }
    if (OnChange) OnChange(this);
}

}  // namespace rtl
