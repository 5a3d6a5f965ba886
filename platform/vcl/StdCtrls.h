// Component library: labels, one-line edits and memos.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

namespace vcl {

class EditBackend;
class ItemsBackend;
class MemoBackend;

// The texts of a control that lists them (list box, combo box, radio group,
// tab set, notebook). Every change is told to the control at once, with the
// index it concerns, so that the control keeps its selection on the same
// text; an update (BeginUpdate ... EndUpdate) ends with an `Updated` call.
class TItemStrings : public rtl::TStrings {
public:
    enum class Change { Inserted, Deleted, Replaced, Cleared, Updated };
    using ChangeHandler = std::function<void(Change change, int index)>;
    explicit TItemStrings(ChangeHandler handler) : handler_(std::move(handler)) {}

    int Count() const override { return static_cast<int>(items_.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& text) override;
    void Insert(int index, const std::string& text) override;
    void Delete(int index) override;
    void Clear() override;
    const std::vector<std::string>& Items() const { return items_; }

protected:
    void SetUpdateState(bool updating) override;

private:
    void CheckIndex(int index, int count) const;

    std::vector<std::string> items_;
    ChangeHandler handler_;
};

// The selected index of a list once `change` happened at `index`: it stays
// on the same text, and is -1 when that text went.
int FollowItemIndex(int itemIndex, TItemStrings::Change change, int index);

class TCustomLabel : public TGraphicControl {
public:
    explicit TCustomLabel(rtl::TComponent* owner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* value) { focusControl_ = value; }

    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void FontChanged() override;
    // With AutoSize, the label takes the size of its text.
    void AdjustBounds();

private:
    unsigned TextFormat() const;

    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    bool transparent_ = false;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
public:
    using TCustomLabel::TCustomLabel;
};

// A one-line edit on the platform's edit control. EM_GETSEL answers the
// selection as start (low word) and end (high word); EM_SETSEL takes them
// the same way in lParam (an end of 0xFFFF means the end of the text).
class TEdit : public TWinControl {
public:
    explicit TEdit(rtl::TComponent* owner);

    std::string Text() const override;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value);
    // Shown in place of each character typed (0: the characters show).
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char value);
    int SelStart();
    int SelLength();
    void SetSelStart(int value);
    void SetSelLength(int value);
    void SelectAll();
    // Room kept free at the right of the text (for a spin edit's buttons).
    virtual int TextMarginRight() const { return 0; }

    TNotifyEvent OnChange;

    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    // The backend reports a text the user typed.
    void TextEdited(const std::string& text);

protected:
    std::unique_ptr<ControlBackend> CreateBackend() override;
    LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    virtual void Change();

private:
    EditBackend* NativeEdit();
    void Select(int start, int end);

    bool readOnly_ = false;
    int maxLength_ = 0;
    char passwordChar_ = 0;
    int selStart_ = 0;
    int selEnd_ = 0;
};

class TMemo;

// The lines of a memo. A memo holds at most its capacity of text, line ends
// (CR LF) included, as the platform's edit control did; a line that does not
// fit raises EOutOfResources and is not added.
class TMemoStrings : public rtl::TStrings {
public:
    explicit TMemoStrings(TMemo& memo) : memo_(memo) {}
    int Count() const override { return static_cast<int>(lines_.size()); }
    std::string Get(int index) const override;
    void Put(int index, const std::string& text) override;
    void Insert(int index, const std::string& text) override;
    void Delete(int index) override;
    void Clear() override;
    size_t TextLength() const { return textLength_; }

protected:
    void SetUpdateState(bool updating) override;

private:
    friend class TMemo;
    // The lines from `first` on changed; the widget is told once no update runs.
    void Changed(size_t first);
    void ReplaceAll(const std::vector<std::string>& lines);

    TMemo& memo_;
    std::vector<std::string> lines_;
    size_t textLength_ = 0;
    // The first line the widget does not show as it is, or none.
    size_t firstChanged_ = std::string::npos;
};

class TMemo : public TWinControl {
public:
    // The room of the platform's edit control for a memo's text.
    static constexpr size_t DefaultCapacity = 32767;

    explicit TMemo(rtl::TComponent* owner);
    ~TMemo() override;

    rtl::TStrings& Lines() { return *lines_; }
    std::string Text() const override;
    void SetText(const std::string& value) override;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    // bsSingle draws the sunken frame, bsNone none.
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    size_t Capacity() const { return capacity_; }
    void SetCapacity(size_t value) { capacity_ = value; }
    void Clear() { lines_->Clear(); }
    // The selection, in characters of Text() (a line end counts two).
    int SelStart();
    int SelLength();
    void SetSelStart(int value);
    void SetSelLength(int value);

    TNotifyEvent OnChange;

    // The backend reports the lines after the user edited them.
    void LinesEdited(const std::vector<std::string>& lines);

protected:
    std::unique_ptr<ControlBackend> CreateBackend() override;
    // A memo takes Enter for a new line, and Escape with it.
    LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS; }

private:
    friend class TMemoStrings;
    MemoBackend* NativeMemo();
    void Select(int start, int length);

    std::unique_ptr<TMemoStrings> lines_;
    bool readOnly_ = false;
    bool wordWrap_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    size_t capacity_ = DefaultCapacity;
    int selStart_ = 0;
    int selLength_ = 0;
};

// A push button on the platform's button. Enter presses the form's default
// button (unless another button has the focus), Escape its cancel button;
// a click sets the form's ModalResult to the button's, then runs OnClick.
class TButton : public TWinControl {
public:
    explicit TButton(rtl::TComponent* owner);

    bool Default() const { return default_; }
    void SetDefault(bool value);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int value) { modalResult_ = value; }
    void Click() override;
    // The picture shown before the caption; none on a plain button.
    virtual const TBitmap* ShownGlyph() { return nullptr; }

    void Dispatch(TMessage& message) override;

protected:
    std::unique_ptr<ControlBackend> CreateBackend() override;

private:
    // Enter presses this button: it has the focus, or it is the default
    // button and no other button has the focus.
    bool TakesEnter();

    bool default_ = false;
    bool cancel_ = false;
    int modalResult_ = 0;
};

// What list boxes and combo boxes share: the texts and the selected one.
// ItemIndex is -1 while none is selected; it stays on the same text when
// texts before it are added or deleted.
class TListControl : public TWinControl {
public:
    explicit TListControl(rtl::TComponent* owner);
    ~TListControl() override;

    rtl::TStrings& Items() { return *items_; }
    void SetItems(const rtl::TStrings& value) { items_->Assign(value); }
    int ItemIndex() const { return itemIndex_; }
    void Clear() { items_->Clear(); }

protected:
    LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    ItemsBackend* NativeList();
    // Takes an index (-1 for one outside the texts) and shows it.
    void SelectItem(int index);

    int itemIndex_ = -1;

private:
    void ItemsChanged(TItemStrings::Change change, int index);

    std::unique_ptr<TItemStrings> items_;
};

// A list of texts on the platform's list box, one of which may be selected.
// A selection by the user raises OnClick.
class TListBox : public TListControl {
public:
    explicit TListBox(rtl::TComponent* owner);

    void SetItemIndex(int value) { SelectItem(value); }
    // The height of each line in pixels; 0 takes the font's.
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int value);

    // The backend reports the line the user selected.
    void ItemSelected(int index);

protected:
    std::unique_ptr<ControlBackend> CreateBackend() override;

private:
    int itemHeight_ = 0;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// A drop-down list of texts on the platform's combo box. With csDropDown
// the text can also be typed; with csDropDownList it is the selected item's.
// OnChange follows every change of the text by the user.
class TComboBox : public TListControl {
public:
    explicit TComboBox(rtl::TComponent* owner);

    // Selects an item and shows its text (-1: none).
    void SetItemIndex(int value);
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle value);

    TNotifyEvent OnChange;

    // The backend reports the item the user chose, or the text typed.
    void ItemSelected(int index);
    void TextEdited(const std::string& text);

protected:
    std::unique_ptr<ControlBackend> CreateBackend() override;

private:
    void Change();

    TComboBoxStyle style_ = csDropDown;
};

// A check box with its caption. Every change of Checked, by the user or by
// the program, raises OnClick.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(rtl::TComponent* owner);

    bool Checked() const { return checked_; }
    void SetChecked(bool value);

    // The backend reports a click of the user.
    void Toggled() { SetChecked(!checked_); }

protected:
    std::unique_ptr<ControlBackend> CreateBackend() override;

private:
    bool checked_ = false;
};

// A radio button. Checking it unchecks the other radio buttons of its parent
// and raises OnClick; a click of the user only ever checks it.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(rtl::TComponent* owner);

    bool Checked() const { return checked_; }
    void SetChecked(bool value);

    // The backend reports a click of the user.
    void Pressed();

protected:
    std::unique_ptr<ControlBackend> CreateBackend() override;

private:
    void UncheckSiblings();

    bool checked_ = false;
};

// A frame with a caption that groups controls.
class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(rtl::TComponent* owner);
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;
};

}  // namespace vcl
