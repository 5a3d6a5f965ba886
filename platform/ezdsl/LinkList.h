// A doubly linked list with a cursor that owns its items.
//
// The cursor stands before the first item, on an item, or after the last one.
// Items are disposed of through the DisposeData hook when they are deleted or
// the list is emptied or destroyed; DupData makes a copy of an item for a list
// that takes copies of another list's items.
#pragma once

#include <functional>
#include <iterator>
#include <list>
#include <memory>

namespace ezdsl {

template <class T>
class TLinkList {
public:
    using TDisposeProc = std::function<void(std::unique_ptr<T>)>;
    using TDupProc = std::function<std::unique_ptr<T>(const T&)>;
    using TIterator = std::function<bool(TLinkList&, T&, void* extraData)>;

    explicit TLinkList(bool dataOwner) : dataOwner_(dataOwner) {}
    virtual ~TLinkList() { Empty(); }
    TLinkList(const TLinkList&) = delete;
    TLinkList& operator=(const TLinkList&) = delete;

    bool IsDataOwner() const { return dataOwner_; }
    void SetDisposeData(TDisposeProc proc) { disposeData_ = std::move(proc); }
    void SetDupData(TDupProc proc) { dupData_ = std::move(proc); }
    const TDupProc& DupData() const { return dupData_; }

    long Count() const { return static_cast<long>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }

    void SetBeforeFirst() {
        beforeFirst_ = true;
        cursor_ = items_.end();
    }
    void SetAfterLast() {
        beforeFirst_ = false;
        cursor_ = items_.end();
    }
    // Moves to the next item; from before the first, to the first.
    void Next() {
        if (beforeFirst_) {
            beforeFirst_ = false;
            cursor_ = items_.begin();
        } else if (cursor_ != items_.end()) {
            ++cursor_;
        }
    }
    bool IsBeforeFirst() const { return beforeFirst_; }
    bool IsAfterLast() const { return !beforeFirst_ && cursor_ == items_.end(); }

    // The item at the cursor; nullptr when the cursor stands on no item.
    T* Examine() const {
        if (beforeFirst_ || cursor_ == items_.end()) return nullptr;
        return cursor_->get();
    }

    // Inserts before the cursor (after the last item when the cursor stands
    // after it); the cursor then stands on the new item.
    void InsertBefore(std::unique_ptr<T> item) {
        auto position = beforeFirst_ ? items_.begin() : cursor_;
        beforeFirst_ = false;
        cursor_ = items_.insert(position, std::move(item));
    }

    // Appends at the end (cursor after the last item, insert before it).
    void Append(std::unique_ptr<T> item) {
        SetAfterLast();
        InsertBefore(std::move(item));
    }

    // Deletes the item at the cursor; the cursor then stands on the following item.
    void Delete() {
        if (beforeFirst_ || cursor_ == items_.end()) return;
        std::unique_ptr<T> item = std::move(*cursor_);
        cursor_ = items_.erase(cursor_);
        Dispose(std::move(item));
    }

    // Disposes of every item; the cursor stands before the first position.
    void Empty() {
        while (!items_.empty()) {
            std::unique_ptr<T> item = std::move(items_.front());
            items_.pop_front();
            Dispose(std::move(item));
        }
        SetBeforeFirst();
    }

    // Visits the items in order until the callback returns false; returns the
    // item where the walk stopped, or nullptr when it visited them all.
    T* Iterate(const TIterator& action, void* extraData) {
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (!action(*this, **it, extraData)) return it->get();
        }
        return nullptr;
    }

private:
    void Dispose(std::unique_ptr<T> item) {
        if (!dataOwner_) {
            item.release();  // owned elsewhere
            return;
        }
        if (disposeData_) {
            disposeData_(std::move(item));
        }
        // Without a hook the item is freed here.
    }

    bool dataOwner_;
    TDisposeProc disposeData_;
    TDupProc dupData_;
    std::list<std::unique_ptr<T>> items_;
    typename std::list<std::unique_ptr<T>>::iterator cursor_ = items_.end();
    bool beforeFirst_ = true;
};

}  // namespace ezdsl
