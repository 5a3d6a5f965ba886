/*
 * Implements the standard controls, from labels and edits to lists, radio buttons and group boxes.
 * Controls with a native widget keep their state in fields and pass it to a backend once one
 * exists, so properties can be set earlier. New state is also taken in through methods such as
 * LinesEdited and ItemSelected, which store it without applying it to the backend themselves.
 * Changes to a list's items or a memo's lines reach the backend only while no update is open.
 * Dialog keys and accelerators arrive as messages, and a control that takes one answers with the
 * result 1.
 */
#include "platform/vcl/StdCtrls.h"

#include <algorithm>

#include "platform/vcl/Backend.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

namespace vcl {

// ---------------------------------------------------------------- TItemStrings

void TItemStrings::CheckIndex(int index, int count) const {
    if (index < 0 || index >= count) throw rtl::Exception("List index out of bounds (" + std::to_string(index) + ")");
}

std::string TItemStrings::Get(int index) const {
    CheckIndex(index, Count());
    return items_[index];
}

void TItemStrings::Put(int index, const std::string& text) {
    CheckIndex(index, Count());
    items_[index] = text;
    handler_(Change::Replaced, index);
}

void TItemStrings::Insert(int index, const std::string& text) {
    // One more than the count is allowed, because inserting at the end is valid: with three items,
    // index 3 appends.
    CheckIndex(index, Count() + 1);
    items_.insert(items_.begin() + index, text);
    // The handler is told after the list has changed, so it can already read the new contents.
    handler_(Change::Inserted, index);
}

void TItemStrings::Delete(int index) {
    CheckIndex(index, Count());
    items_.erase(items_.begin() + index);
    handler_(Change::Deleted, index);
}

void TItemStrings::Clear() {
    items_.clear();
    handler_(Change::Cleared, -1);
}

void TItemStrings::SetUpdateState(bool updating) {
    // Only the end of an update is reported. It tells the owner to make up for the refreshes it
    // held back in the meantime.
    if (!updating) handler_(Change::Updated, -1);
}

// Keeps a selection on the same item while the list changes around it. With item 3 selected, an
// insert at 1 or at 3 gives 4, a delete at 1 gives 2, and a delete at 3 gives -1, for no
// selection. Replacing an item or ending an update leaves the index alone.
int FollowItemIndex(int itemIndex, TItemStrings::Change change, int index) {
    switch (change) {
        case TItemStrings::Change::Inserted: return itemIndex >= index && itemIndex >= 0 ? itemIndex + 1 : itemIndex;
        case TItemStrings::Change::Deleted:
            if (itemIndex == index) return -1;
            return itemIndex > index ? itemIndex - 1 : itemIndex;
        case TItemStrings::Change::Cleared: return -1;
        default: return itemIndex;
    }
}

// ---------------------------------------------------------------- TCustomLabel

TCustomLabel::TCustomLabel(rtl::TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
}

// Paint and AdjustBounds both use these flags, so the text is measured under the same rules it is
// drawn with. A flag added in only one of them would make the label the wrong size.
unsigned TCustomLabel::TextFormat() const {
    unsigned format = DT_EXPANDTABS;
    if (wordWrap_) format |= DT_WORDBREAK;
    if (alignment_ == taCenter) format |= DT_CENTER;
    else if (alignment_ == taRightJustify) format |= DT_RIGHT;
    if (!showAccelChar_) format |= DT_NOPREFIX;
    return format;
}

void TCustomLabel::Paint() {
    TCanvas& canvas = Canvas();
    TRect rect = ClientRect();
    if (!transparent_) {
        canvas.Brush().Style = bsSolid;
        canvas.Brush().Color = Color();
        canvas.FillRect(rect);
    }
    // With a clear brush the text is drawn without a background box, which matters for a
    // transparent label. The solid style is put back at the end for whatever draws on the canvas
    // next.
    canvas.Brush().Style = bsClear;
    canvas.SetFont(Font());
    // This must follow SetFont, which would otherwise put the normal colour back.
    if (!Enabled()) canvas.Font().Color = clGrayText;
    canvas.DrawText(Caption(), rect, TextFormat());
    canvas.Brush().Style = bsSolid;
}

void TCustomLabel::AdjustBounds() {
    if (!autoSize_) return;
    // The measuring starts from the present width, so wrapped text keeps to that width and grows
    // in height.
    TRect rect = ClientRect();
    TCanvas measure;
    measure.SetFont(Font());
    // An empty caption is measured as one space, so the label keeps the height of a line instead
    // of collapsing.
    measure.DrawText(Caption().empty() ? std::string(" ") : Caption(), rect, TextFormat() | DT_CALCRECT);
    SetBounds(Left(), Top(), rect.Width(), rect.Height());
}

void TCustomLabel::SetAlignment(TAlignment value) {
    alignment_ = value;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool value) {
    autoSize_ = value;
    AdjustBounds();
}

void TCustomLabel::SetTransparent(bool value) {
    transparent_ = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
    wordWrap_ = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
    showAccelChar_ = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::FontChanged() {
    TGraphicControl::FontChanged();
    // Another font changes the size of the text, so an auto-sized label must be measured again.
    AdjustBounds();
}

void TCustomLabel::Dispatch(TMessage& message) {
    if (message.Msg == CM_TEXTCHANGED) {
        AdjustBounds();
        Invalidate();
        return;
    }
    // The accelerator of the caption moves the focus to the control it labels.
    if (message.Msg == CM_DIALOGCHAR && focusControl_ && Enabled() && showAccelChar_ &&
        IsAccel(static_cast<char>(message.WParam), Caption()) && focusControl_->CanFocus()) {
        focusControl_->SetFocus();
        // The non-zero result tells the sender that the character has been used.
        message.Result = 1;
        return;
    }
    TGraphicControl::Dispatch(message);
}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(rtl::TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 121, 25);
    SetColor(clWindow);
    SetTabStop(true);
    controlStyle_ &= ~csSetCaption;
}

std::unique_ptr<ControlBackend> TEdit::CreateBackend() { return MakeEditBackend(*this); }

// Gives null until a backend exists, or when it is of another kind. The setters therefore store
// their value first and pass it on only if there is a native edit to take it.
EditBackend* TEdit::NativeEdit() { return HasBackend() ? dynamic_cast<EditBackend*>(&Backend()) : nullptr; }

std::string TEdit::Text() const { return TControl::Text(); }

void TEdit::TextEdited(const std::string& text) { StoreText(text); }

void TEdit::SetReadOnly(bool value) {
    readOnly_ = value;
    if (EditBackend* native = NativeEdit()) native->ApplyOptions();
}

void TEdit::SetMaxLength(int value) {
    maxLength_ = value;
    if (EditBackend* native = NativeEdit()) native->ApplyOptions();
}

void TEdit::SetPasswordChar(char value) {
    passwordChar_ = value;
    if (EditBackend* native = NativeEdit()) native->ApplyOptions();
}

// Brings any pair of positions into order and into the text. With five characters, (0, -1) selects
// 0 to 5, (4, 2) becomes 2 to 4, and (9, 3) becomes 3 to 5. The end is settled first because a
// negative start takes its value, which leaves an empty selection there.
void TEdit::Select(int start, int end) {
    int length = static_cast<int>(Text().size());
    if (end < 0 || end > length) end = length;
    if (start < 0) start = end;
    start = std::min(start, length);
    if (start > end) std::swap(start, end);
    selStart_ = start;
    selEnd_ = end;
    if (EditBackend* native = NativeEdit()) native->ApplySelection(selStart_, selEnd_);
}

int TEdit::SelStart() {
    // The user may have moved the selection in the native edit, so both stored ends are refreshed
    // from it before one is returned.
    if (EditBackend* native = NativeEdit()) native->ReadSelection(selStart_, selEnd_);
    return selStart_;
}

int TEdit::SelLength() {
    if (EditBackend* native = NativeEdit()) native->ReadSelection(selStart_, selEnd_);
    return selEnd_ - selStart_;
}

// Equal ends make an empty selection, so setting the start also drops the selected length.
void TEdit::SetSelStart(int value) { Select(value, value); }

void TEdit::SetSelLength(int value) { Select(SelStart(), SelStart() + value); }

void TEdit::SelectAll() { Select(0, -1); }

void TEdit::Change() {
    if (OnChange) OnChange(this);
}

void TEdit::Dispatch(TMessage& message) {
    if (message.Msg == CM_TEXTCHANGED) {
        Change();
        return;
    }
    TWinControl::Dispatch(message);
}

void TEdit::DefaultHandler(TMessage& message) {
    switch (message.Msg) {
        case EM_GETSEL:
            // Called for its side effect: it refreshes both ends of the selection, which the next
            // line packs. The start goes in the low word and the end in the high word, so 2 to 5
            // answers 0x00050002.
            SelStart();
            message.Result = MakeLParam(selStart_, selEnd_);
            return;
        case EM_SETSEL: {
            int end = HiWord(static_cast<uint32_t>(message.LParam));
            // An end word of 0xFFFF stands for the end of the text, which Select takes as -1. The
            // parameter 0xFFFF0000 thus selects everything.
            Select(LoWord(static_cast<uint32_t>(message.LParam)), end == 0xFFFF ? -1 : end);
            return;
        }
        default: TWinControl::DefaultHandler(message);
    }
}

// ---------------------------------------------------------------- TMemo

std::string TMemoStrings::Get(int index) const { return lines_.at(index); }

void TMemoStrings::Put(int index, const std::string& text) {
    const std::string& old = lines_.at(index);
    // The line end is part of the total before and after, so only the text sizes differ: a total
    // of 20 with a line of 5 replaced by one of 8 gives 23. The capacity is tested before anything
    // is stored, so a refused line leaves the memo as it was.
    size_t length = textLength_ - old.size() + text.size();
    if (length > memo_.capacity_) throw EOutOfResources();
    lines_[index] = text;
    textLength_ = length;
    Changed(static_cast<size_t>(index));
}

void TMemoStrings::Insert(int index, const std::string& text) {
    if (index < 0 || index > Count()) throw rtl::Exception("List index out of bounds (" + std::to_string(index) + ")");
    // The 2 is for the line end, which TextLength counts for each line, the last included.
    size_t length = textLength_ + text.size() + 2;
    if (length > memo_.capacity_) throw EOutOfResources();
    lines_.insert(lines_.begin() + index, text);
    textLength_ = length;
    Changed(static_cast<size_t>(index));
}

void TMemoStrings::Delete(int index) {
    // A bad index makes at() throw before the total or the list has been touched.
    textLength_ -= lines_.at(index).size() + 2;
    lines_.erase(lines_.begin() + index);
    Changed(static_cast<size_t>(index));
}

void TMemoStrings::Clear() {
    lines_.clear();
    textLength_ = 0;
    Changed(0);
}

// Takes over a whole new set of lines and counts the total afresh. It does not go through Changed,
// so the lines are not applied to the native memo again; only OnChange is raised.
void TMemoStrings::ReplaceAll(const std::vector<std::string>& lines) {
    lines_ = lines;
    textLength_ = 0;
    for (const std::string& line : lines_) textLength_ += line.size() + 2;
    if (memo_.OnChange) memo_.OnChange(&memo_);
}

void TMemoStrings::SetUpdateState(bool updating) {
    // Passing the line count adds no changed line of its own, so the lowest index recorded during
    // the update decides where the refresh starts.
    if (!updating) Changed(lines_.size());
}

// Only the lines from the first one changed on are handed over again, so a
// line added at the end costs the same however many lines the memo holds.
void TMemoStrings::Changed(size_t first) {
    firstChanged_ = std::min(firstChanged_, first);
    if (UpdateCount() > 0) return;
    first = std::min(firstChanged_, lines_.size());
    // Reset before the native memo and OnChange are called, so a handler that changes the lines
    // again starts a new record.
    firstChanged_ = std::string::npos;
    if (MemoBackend* native = memo_.NativeMemo()) native->ApplyLines(lines_, first);
    if (memo_.OnChange) memo_.OnChange(&memo_);
}

TMemo::TMemo(rtl::TComponent* owner) : TWinControl(owner), lines_(std::make_unique<TMemoStrings>(*this)) {
    SetBounds(0, 0, 185, 89);
    SetColor(clWindow);
    SetTabStop(true);
    controlStyle_ &= ~csSetCaption;
}

TMemo::~TMemo() = default;

std::unique_ptr<ControlBackend> TMemo::CreateBackend() { return MakeMemoBackend(*this); }

MemoBackend* TMemo::NativeMemo() { return HasBackend() ? dynamic_cast<MemoBackend*>(&Backend()) : nullptr; }

void TMemo::LinesEdited(const std::vector<std::string>& lines) { lines_->ReplaceAll(lines); }

int TMemo::SelStart() {
    // One reading refreshes both the start and the length. Unlike the edit, which stores two ends,
    // the memo stores a start and a length.
    if (MemoBackend* native = NativeMemo()) native->ReadSelection(selStart_, selLength_);
    return selStart_;
}

int TMemo::SelLength() {
    if (MemoBackend* native = NativeMemo()) native->ReadSelection(selStart_, selLength_);
    return selLength_;
}

void TMemo::SetSelStart(int value) { Select(value, 0); }

void TMemo::SetSelLength(int value) { Select(SelStart(), value); }

// Positions count the memo's text as Text() gives it, each line end as two characters.
void TMemo::Select(int start, int length) {
    int textLength = static_cast<int>(lines_->TextLength());
    selStart_ = std::clamp(start, 0, textLength);
    // The length is limited to what is left after the start. In a text of 10, a start of 8 with a
    // length of 5 selects 2 characters.
    selLength_ = std::clamp(length, 0, textLength - selStart_);
    if (MemoBackend* native = NativeMemo()) native->ApplySelection(selStart_, selLength_);
}

std::string TMemo::Text() const { return lines_->Text(); }

void TMemo::SetText(const std::string& value) { lines_->SetText(value); }

void TMemo::SetReadOnly(bool value) {
    readOnly_ = value;
    if (MemoBackend* native = NativeMemo()) native->ApplyOptions();
}

void TMemo::SetWordWrap(bool value) {
    wordWrap_ = value;
    if (MemoBackend* native = NativeMemo()) native->ApplyOptions();
}

void TMemo::SetBorderStyle(TBorderStyle value) {
    borderStyle_ = value;
    if (MemoBackend* native = NativeMemo()) native->ApplyOptions();
}

// ---------------------------------------------------------------- TButton

TButton::TButton(rtl::TComponent* owner) : TWinControl(owner) {
    // The native button reports its clicks itself.
    controlStyle_ &= ~csClickEvents;
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

std::unique_ptr<ControlBackend> TButton::CreateBackend() { return MakeButtonBackend(*this); }

void TButton::SetDefault(bool value) {
    default_ = value;
    if (HasBackend()) Backend().ApplyText();
}

void TButton::Click() {
    // The form's result is set before the inherited click, so code that runs there can still
    // change it. A modal result of 0 leaves the form alone.
    if (TForm* form = GetParentForm(this); form && modalResult_ != 0) form->SetModalResult(modalResult_);
    TWinControl::Click();
}

// Decides whether Enter belongs to this button. The focused button takes it; a default button
// takes it too, unless another button has the focus. With the focus on Cancel, Enter therefore
// clicks Cancel and not the default OK, while from an edit it clicks OK.
bool TButton::TakesEnter() {
    if (Focused()) return true;
    if (!default_) return false;
    TForm* form = GetParentForm(this);
    TWinControl* focused = form ? form->ActiveControl() : nullptr;
    return !(focused && focused != this && focused->Focused() && dynamic_cast<TButton*>(focused));
}

void TButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_DIALOGKEY:
            // Escape goes to the cancel button wherever the focus is. CanFocus applies to both
            // keys, so a button that cannot take the focus does not answer them.
            if (((message.WParam == VK_RETURN && TakesEnter()) || (message.WParam == VK_ESCAPE && cancel_)) && CanFocus()) {
                Click();
                message.Result = 1;
                return;
            }
            break;
        case CM_DIALOGCHAR:
            if (IsAccel(static_cast<char>(message.WParam), Caption()) && CanFocus()) {
                Click();
                message.Result = 1;
                return;
            }
            break;
        default: break;
    }
    TWinControl::Dispatch(message);
}

// ---------------------------------------------------------------- TListControl

TListControl::TListControl(rtl::TComponent* owner)
    : TWinControl(owner),
      items_(std::make_unique<TItemStrings>([this](TItemStrings::Change change, int index) { ItemsChanged(change, index); })) {
    // The native list reports its selections itself.
    controlStyle_ &= ~(csClickEvents | csSetCaption);
    SetColor(clWindow);
    SetTabStop(true);
}

TListControl::~TListControl() = default;

ItemsBackend* TListControl::NativeList() { return HasBackend() ? dynamic_cast<ItemsBackend*>(&Backend()) : nullptr; }

void TListControl::ItemsChanged(TItemStrings::Change change, int index) {
    // The index is followed even while an update is open, because each change gives its position
    // in the list as it stood then. Skipping one would leave the selection on another item. Only
    // the native refresh waits, until the notice that ends the update.
    itemIndex_ = FollowItemIndex(itemIndex_, change, index);
    if (items_->UpdateCount() > 0) return;
    if (ItemsBackend* native = NativeList()) native->ApplyItems();
}

void TListControl::SelectItem(int index) {
    // An index outside the list clears the selection instead of raising an error.
    itemIndex_ = index >= 0 && index < items_->Count() ? index : -1;
    if (ItemsBackend* native = NativeList()) native->ApplyItemIndex();
}

// ---------------------------------------------------------------- TListBox

TListBox::TListBox(rtl::TComponent* owner) : TListControl(owner) { SetBounds(0, 0, 121, 97); }

std::unique_ptr<ControlBackend> TListBox::CreateBackend() { return MakeListBoxBackend(*this); }

void TListBox::SetItemHeight(int value) {
    itemHeight_ = std::max(0, value);
    if (ItemsBackend* native = NativeList()) native->ApplyItems();
}

void TListBox::ItemSelected(int index) {
    // Reporting the item that is already selected raises no second click. The index is only
    // stored, since SelectItem would apply it to the native list again.
    if (index == itemIndex_) return;
    itemIndex_ = index;
    Click();
}

// ---------------------------------------------------------------- TComboBox

TComboBox::TComboBox(rtl::TComponent* owner) : TListControl(owner) { SetBounds(0, 0, 145, 25); }

std::unique_ptr<ControlBackend> TComboBox::CreateBackend() { return MakeComboBoxBackend(*this); }

void TComboBox::SetItemIndex(int value) {
    // The index is checked here as well as in SelectItem, because the text must be fetched from a
    // valid item first; with no item the text becomes empty.
    int index = value >= 0 && value < Items().Count() ? value : -1;
    StoreText(index >= 0 ? Items().Get(index) : std::string());
    SelectItem(index);
}

void TComboBox::SetStyle(TComboBoxStyle value) {
    style_ = value;
    if (ItemsBackend* native = NativeList()) native->ApplyItems();
}

void TComboBox::Change() {
    if (OnChange) OnChange(this);
}

void TComboBox::ItemSelected(int index) {
    // Choosing the current item again counts as no change, so OnChange is not raised.
    if (index == itemIndex_) return;
    itemIndex_ = index;
    StoreText(index >= 0 ? Items().Get(index) : std::string());
    Change();
}

void TComboBox::TextEdited(const std::string& text) {
    // Typed text stands for no item, even if it happens to match one, so the selection is dropped
    // before OnChange can read it.
    itemIndex_ = -1;
    StoreText(text);
    Change();
}

// ---------------------------------------------------------------- TCheckBox

TCheckBox::TCheckBox(rtl::TComponent* owner) : TWinControl(owner) {
    controlStyle_ &= ~csClickEvents;
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
}

std::unique_ptr<ControlBackend> TCheckBox::CreateBackend() { return MakeCheckBoxBackend(*this); }

void TCheckBox::SetChecked(bool value) {
    // Setting the present state again does nothing. A real change raises a click even when it
    // comes from code and not from the user.
    if (value == checked_) return;
    checked_ = value;
    if (HasBackend()) dynamic_cast<CheckBackend&>(Backend()).ApplyChecked();
    Click();
}

// ---------------------------------------------------------------- TRadioButton

TRadioButton::TRadioButton(rtl::TComponent* owner) : TWinControl(owner) {
    controlStyle_ &= ~csClickEvents;
    SetBounds(0, 0, 113, 17);
}

std::unique_ptr<ControlBackend> TRadioButton::CreateBackend() { return MakeRadioButtonBackend(*this); }

void TRadioButton::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    // Only the checked button is a tab stop, so Tab goes to the chosen button of a group and not
    // through each one.
    SetTabStop(value);
    if (HasBackend()) dynamic_cast<CheckBackend&>(Backend()).ApplyChecked();
    // A button being turned off stops here, without a click. This also ends the recursion, since
    // UncheckSiblings calls SetChecked(false) on the others.
    if (!value) return;
    // The others are turned off before the click, so its handler finds one button checked in the
    // group.
    UncheckSiblings();
    Click();
}

void TRadioButton::UncheckSiblings() {
    if (!Parent()) return;
    // A group is the set of radio buttons directly on one parent; two independent groups need two
    // parents. Other kinds of control fail the cast and are passed over.
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* sibling = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
        if (sibling && sibling != this) sibling->SetChecked(false);
    }
}

void TRadioButton::Pressed() {
    if (checked_) {
        // The native button may have turned itself off; it stays on.
        if (HasBackend()) dynamic_cast<CheckBackend&>(Backend()).ApplyChecked();
        return;
    }
    SetChecked(true);
}

// ---------------------------------------------------------------- TGroupBox

TGroupBox::TGroupBox(rtl::TComponent* owner) : TCustomControl(owner) {
    controlStyle_ |= csAcceptsControls | csOpaque;
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::AdjustClientRect(TRect& rect) {
    TCanvas measure;
    measure.SetFont(Font());
    // Leaves room for the caption line, then 2 for the frame on each side. With a text height of
    // 15, an area of 0, 0, 185, 105 becomes 2, 17, 183, 103.
    rect.Top += measure.TextHeight("0");
    InflateRect(rect, -2, -2);
}

// An etched frame a half line below the top, the caption standing in it.
void TGroupBox::Paint() {
    TCanvas& canvas = Canvas();
    TRect rect = ClientRect();
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = Color();
    canvas.FillRect(rect);
    canvas.SetFont(Font());
    int textHeight = canvas.TextHeight("0");
    TRect frame = Rect(0, textHeight / 2, Width(), Height());
    TRect outer = frame;
    // The light frame is drawn one pixel down and to the right, and the dark one after it, which
    // gives the etched look.
    OffsetRect(outer, 1, 1);
    Frame3D(canvas, outer, clBtnHighlight, clBtnHighlight, 1);
    TRect inner = Rect(frame.Left, frame.Top, frame.Right - 1, frame.Bottom - 1);
    Frame3D(canvas, inner, clBtnShadow, clBtnShadow, 1);
    if (Caption().empty()) return;
    TRect textRect = Rect(8, 0, 0, 0);
    // This call only measures the caption. A caption 40 wide gives 8 to 48, widened to 50, and the
    // fill then clears 7 to 50 so that the frame does not run through the text. The fill must come
    // after the frames and before the text.
    canvas.DrawText(Caption(), textRect, DT_SINGLELINE | DT_CALCRECT);
    textRect.Right += 2;
    canvas.FillRect(Rect(textRect.Left - 1, textRect.Top, textRect.Right, textRect.Bottom));
    canvas.Brush().Style = bsClear;
    if (!Enabled()) canvas.Font().Color = clGrayText;
    canvas.DrawText(Caption(), textRect, DT_SINGLELINE);
    canvas.Brush().Style = bsSolid;
}

void TGroupBox::Dispatch(TMessage& message) {
    // The caption is part of the painted frame, so a new text needs a repaint. The message still
    // goes on to the base class.
    if (message.Msg == CM_TEXTCHANGED) Invalidate();
    TCustomControl::Dispatch(message);
}

}  // namespace vcl
