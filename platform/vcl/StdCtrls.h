// Component library: labels, one-line edits and memos.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

namespace vcl {

class ButtonBackend;
class EditBackend;
class MemoBackend;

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
    // Shown in place of every character typed; 0 shows the text itself.
    char PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char value);
    int SelStart();
    int SelLength();
    void SetSelStart(int value);
    void SetSelLength(int value);
    void SelectAll();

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
    void Changed(bool appendedLast);
    void ReplaceAll(const std::vector<std::string>& lines);

    TMemo& memo_;
    std::vector<std::string> lines_;
    size_t textLength_ = 0;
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
