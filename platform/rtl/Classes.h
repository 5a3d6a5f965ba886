// Class library, non-visual core: components with owners, notify events and
// string lists.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rtl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

enum TComponentStateFlag { csLoading = 1, csReading = 2, csDesigning = 4, csDestroying = 8 };

// A component may own others; the owner destroys what it owns, last added first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }
    TComponent* FindComponent(const std::string& name) const;
    int ComponentState() const { return state_; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    // Called once the stored properties of a component have been applied.
    virtual void Loaded() { state_ &= ~csLoading; }
    void SetLoading(bool loading);

protected:
    int state_ = 0;

private:
    TComponent* owner_ = nullptr;
    std::string name_;
    std::vector<TComponent*> components_;
    int tag_ = 0;
};

// An ordered list of texts.
class TStrings : public TObject {
public:
    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& text) = 0;
    virtual void Insert(int index, const std::string& text) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    std::string operator[](int index) const { return Get(index); }
    virtual int Add(const std::string& text);
    int IndexOf(const std::string& text) const;  // case-insensitive; -1 if absent
    void AddStrings(const TStrings& other);
    void Assign(const TStrings& other);

    // Lines joined with CR LF after each line; SetText splits on CR LF, LF or CR.
    std::string Text() const;
    void SetText(const std::string& text);
    void LoadFromFile(const std::string& path);  // raises EInOutError
    void SaveToFile(const std::string& path) const;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

protected:
    // Called when the first BeginUpdate starts or the last EndUpdate ends.
    virtual void SetUpdateState(bool /*updating*/) {}

private:
    int updateCount_ = 0;
};

class TStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(items_.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& text) override;
    void Insert(int index, const std::string& text) override;
    void Delete(int index) override;
    void Clear() override;

    // Raised after every change, unless an update is in progress; then once at its end.
    TNotifyEvent OnChange;

protected:
    void SetUpdateState(bool updating) override;

private:
    void Changed();
    std::vector<std::string> items_;
    bool changedDuringUpdate_ = false;
};

}  // namespace rtl
