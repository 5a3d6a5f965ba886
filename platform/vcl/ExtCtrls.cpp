/*
 * Draws bevelled panels and lines, keeps pages and radio buttons in step with lists of names, and
 * raises timed events. The painting controls store a property, call Invalidate and draw in Paint.
 * TNotebook and TRadioGroup each own a TItemStrings whose change callback adds, removes or renames
 * the matching page or button, while FollowItemIndex moves the selected index along. TTimer has no
 * visual part: it listens for WM_TIMER on a window of its own.
 */
#include "platform/vcl/ExtCtrls.h"

#include <algorithm>

namespace vcl {

namespace {

TColor BevelTopColor(TPanelBevel bevel) { return bevel == bvLowered ? clBtnShadow : clBtnHighlight; }
TColor BevelBottomColor(TPanelBevel bevel) { return bevel == bvLowered ? clBtnHighlight : clBtnShadow; }

}  // namespace

// The rectangle's right and bottom lie one past the last pixel, so both drop by one while the
// rings are drawn and go back afterwards. With rect (0, 0, 10, 10) and width 2 the rings run along
// 0 to 9 and 1 to 8, and rect leaves as (2, 2, 8, 8), ready for a frame nested inside. A width of
// 0 draws nothing and leaves rect alone. The caller's pen is put back at the end.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
    TPen saved = canvas.Pen();
    canvas.Pen().Width = 1;
    canvas.Pen().Style = psSolid;
    rect.Bottom -= 1;
    rect.Right -= 1;
    for (int ring = 0; ring < width; ++ring) {
        canvas.Pen().Color = topColor;
        canvas.Polyline({{rect.Left, rect.Bottom}, {rect.Left, rect.Top}, {rect.Right, rect.Top}});
        canvas.Pen().Color = bottomColor;
        canvas.Polyline({{rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left - 1, rect.Bottom}});
        InflateRect(rect, -1, -1);
    }
    rect.Bottom += 1;
    rect.Right += 1;
    canvas.Pen() = saved;
}

// ---------------------------------------------------------------- TCustomPanel

TCustomPanel::TCustomPanel(rtl::TComponent* owner) : TCustomControl(owner) {
    controlStyle_ |= csAcceptsControls | csOpaque;
    SetBounds(0, 0, 185, 41);
}

void TCustomPanel::BevelsChanged() {
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel value) {
    bevelOuter_ = value;
    BevelsChanged();
}

void TCustomPanel::SetBevelInner(TPanelBevel value) {
    bevelInner_ = value;
    BevelsChanged();
}

void TCustomPanel::SetBevelWidth(int value) {
    bevelWidth_ = std::max(1, value);
    BevelsChanged();
}

void TCustomPanel::SetBorderWidth(int value) {
    borderWidth_ = std::max(0, value);
    BevelsChanged();
}

void TCustomPanel::SetAlignment(TAlignment value) {
    alignment_ = value;
    Invalidate();
}

// Uses the same widths as Paint, so the two must change together: a border of 3 with both bevels
// at width 2 gives an inset of 3 + 2 + 2 = 7 on each side.
void TCustomPanel::AdjustClientRect(TRect& rect) {
    int inset = borderWidth_;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    InflateRect(rect, -inset, -inset);
}

void TCustomPanel::Dispatch(TMessage& message) {
    if (message.Msg == CM_TEXTCHANGED) Invalidate();
    TCustomControl::Dispatch(message);
}

void TCustomPanel::Paint() {
    TCanvas& canvas = Canvas();
    TRect rect = ClientRect();
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = Color();
    canvas.FillRect(rect);
    if (bevelOuter_ != bvNone) Frame3D(canvas, rect, BevelTopColor(bevelOuter_), BevelBottomColor(bevelOuter_), bevelWidth_);
    // In the panel's own colour these rings do not show against the fill; the call shrinks rect by
    // the border before the inner bevel and the caption use it.
    Frame3D(canvas, rect, Color(), Color(), borderWidth_);
    if (bevelInner_ != bvNone) Frame3D(canvas, rect, BevelTopColor(bevelInner_), BevelBottomColor(bevelInner_), bevelWidth_);
    if (Caption().empty()) return;
    unsigned format = DT_SINGLELINE | DT_VCENTER;
    if (alignment_ == taCenter) format |= DT_CENTER;
    else if (alignment_ == taRightJustify) format |= DT_RIGHT;
    canvas.SetFont(Font());
    canvas.Brush().Style = bsClear;
    canvas.DrawText(Caption(), rect, format);
    canvas.Brush().Style = bsSolid;
}

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(rtl::TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape value) {
    shape_ = value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
    style_ = value;
    Invalidate();
}

void TBevel::Paint() {
    TCanvas& canvas = Canvas();
    canvas.Pen().Width = 1;
    canvas.Pen().Style = psSolid;
    TColor light = clBtnHighlight, dark = clBtnShadow;
    TColor first = style_ == bsLowered ? dark : light;
    TColor second = style_ == bsLowered ? light : dark;
    auto line = [&canvas](TColor color, int x1, int y1, int x2, int y2) {
        canvas.Pen().Color = color;
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    // Left and top edges in one colour, right and bottom in the other, the
    // right and bottom ones on the rectangle's last pixels.
    auto box = [&canvas](TColor topLeft, TColor bottomRight, int left, int top, int right, int bottom) {
        canvas.Pen().Color = topLeft;
        canvas.Polyline({{left, bottom}, {left, top}, {right, top}});
        canvas.Pen().Color = bottomRight;
        canvas.Polyline({{right, top}, {right, bottom}, {left - 1, bottom}});
    };
    int w = Width(), h = Height();
    switch (shape_) {
        case bsBox: box(first, second, 0, 0, w - 1, h - 1); break;
        // An etched frame: a ring of the second colour one pixel in, the
        // first colour's ring over it.
        case bsFrame:
            box(second, second, 1, 1, w - 1, h - 1);
            box(first, first, 0, 0, w - 2, h - 2);
            break;
        case bsTopLine:
            line(first, 0, 0, w, 0);
            line(second, 0, 1, w, 1);
            break;
        case bsBottomLine:
            line(first, 0, h - 2, w, h - 2);
            line(second, 0, h - 1, w, h - 1);
            break;
        case bsLeftLine:
            line(first, 0, 0, 0, h);
            line(second, 1, 0, 1, h);
            break;
        case bsRightLine:
            line(first, w - 2, 0, w - 2, h);
            line(second, w - 1, 0, w - 1, h);
            break;
    }
}

// ---------------------------------------------------------------- TNotebook

TPage::TPage(rtl::TComponent* owner) : TCustomControl(owner) {
    controlStyle_ |= csAcceptsControls | csOpaque;
    SetParentColor(true);
    // Pages start hidden and ShowActivePage makes one visible. With alClient each page takes up
    // the whole notebook, so only one may show at a time.
    SetVisible(false);
    SetAlign(alClient);
}

void TPage::Paint() {
    Canvas().Brush().Color = Color();
    Canvas().FillRect(ClientRect());
}

TNotebook::TNotebook(rtl::TComponent* owner)
    : TCustomControl(owner),
      pageNames_(std::make_unique<TItemStrings>([this](TItemStrings::Change change, int index) { PagesChanged(change, index); })) {
    controlStyle_ |= csOpaque;
    SetBounds(0, 0, 150, 150);
}

TNotebook::~TNotebook() = default;

// Keeps pages_ index for index with pageNames_, then settles which page is active. The pages are
// made without an owner, so they are deleted here when their names go. pageIndex_ starts at -1,
// and a negative index becomes 0 once there are pages, so the first name added also shows its
// page. pageIndex_ is written directly, so OnPageChanged stays silent; SetPageIndex is what raises
// it.
void TNotebook::PagesChanged(TItemStrings::Change change, int index) {
    switch (change) {
        case TItemStrings::Change::Inserted: {
            auto* page = new TPage(nullptr);
            page->SetCaption(pageNames_->Get(index));
            page->SetParent(this);
            pages_.insert(pages_.begin() + index, page);
            break;
        }
        case TItemStrings::Change::Deleted:
            delete pages_[index];
            pages_.erase(pages_.begin() + index);
            break;
        case TItemStrings::Change::Replaced: pages_[index]->SetCaption(pageNames_->Get(index)); break;
        case TItemStrings::Change::Cleared:
            for (TPage* page : pages_) delete page;
            pages_.clear();
            break;
        case TItemStrings::Change::Updated: break;
    }
    int followed = FollowItemIndex(pageIndex_, change, index);
    // The active page went: the first page shows in its place.
    if (followed < 0 && !pages_.empty()) followed = 0;
    if (followed != pageIndex_) {
        pageIndex_ = followed;
        ShowActivePage();
    }
}

void TNotebook::SetPages(const rtl::TStrings& value) { pageNames_->Assign(value); }

TPage& TNotebook::Page(int index) const {
    if (index < 0 || index >= static_cast<int>(pages_.size()))
        throw rtl::Exception("List index out of bounds (" + std::to_string(index) + ")");
    return *pages_[index];
}

void TNotebook::SetPageIndex(int value) {
    if (value == pageIndex_ || value < 0 || value >= static_cast<int>(pages_.size())) return;
    pageIndex_ = value;
    ShowActivePage();
    if (OnPageChanged) OnPageChanged(this);
}

void TNotebook::ShowActivePage() {
    for (size_t i = 0; i < pages_.size(); ++i) pages_[i]->SetVisible(static_cast<int>(i) == pageIndex_);
    Realign();
}

std::string TNotebook::ActivePage() const { return pageIndex_ >= 0 ? pageNames_->Get(pageIndex_) : std::string(); }

void TNotebook::SetActivePage(const std::string& value) {
    const std::vector<std::string>& names = pageNames_->Items();
    auto found = std::find(names.begin(), names.end(), value);
    if (found != names.end()) SetPageIndex(static_cast<int>(found - names.begin()));
}

void TNotebook::Paint() {
    Canvas().Brush().Color = Color();
    Canvas().FillRect(ClientRect());
}

// ---------------------------------------------------------------- TRadioGroup

TRadioGroup::TRadioGroup(rtl::TComponent* owner)
    : TGroupBox(owner),
      items_(std::make_unique<TItemStrings>([this](TItemStrings::Change change, int index) { ItemsChanged(change, index); })) {}

TRadioGroup::~TRadioGroup() = default;

// The selected index follows each change, but the buttons wait while a batch of updates is open.
// Until then buttons_ can be longer or shorter than items_, which is why SetItemIndex asks
// HasButton before it touches a button.
void TRadioGroup::ItemsChanged(TItemStrings::Change change, int index) {
    itemIndex_ = FollowItemIndex(itemIndex_, change, index);
    if (items_->UpdateCount() == 0) UpdateButtons();
}

// One button per item, captioned with it, the item's button checked.
void TRadioGroup::UpdateButtons() {
    // SetChecked can raise a button's OnClick; the flag makes ButtonClicked ignore it, so a
    // rebuild does not pass for a choice by the user.
    updating_ = true;
    // Existing buttons are reused and only the end of the row grows or shrinks: going from 5 items
    // to 3 deletes the last two buttons, and the loop further down gives the rest their new
    // captions.
    while (buttons_.size() > static_cast<size_t>(items_->Count())) {
        delete buttons_.back();
        buttons_.pop_back();
    }
    while (buttons_.size() < static_cast<size_t>(items_->Count())) {
        auto* button = new TRadioButton(nullptr);
        button->OnClick = [this, button](rtl::TObject*) { ButtonClicked(button); };
        button->SetParent(this);
        buttons_.push_back(button);
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->SetCaption(items_->Get(static_cast<int>(i)));
        buttons_[i]->SetChecked(static_cast<int>(i) == itemIndex_);
    }
    updating_ = false;
    ArrangeButtons();
}

// Seven buttons in 3 columns give (7 + 2) / 3 = 3 rows, so the columns hold 3, 3 and 1. With a
// text height of 13 and a group height of 107, room is 89, each button is 29 high, and half of the
// 2 pixels left over goes into a top margin of 15. At width 190 the buttons are 60 wide, so button
// 4 lands in column 1, row 1, at (68, 44). Returning early without buttons also keeps perColumn, a
// divisor, above 0.
void TRadioGroup::ArrangeButtons() {
    if (buttons_.empty()) return;
    TCanvas measure;
    measure.SetFont(Font());
    int textHeight = measure.TextHeight("0");
    int count = static_cast<int>(buttons_.size());
    int perColumn = (count + columns_ - 1) / columns_;
    int buttonWidth = (Width() - 10) / columns_;
    int room = Height() - textHeight - 5;
    int buttonHeight = room / perColumn;
    int topMargin = textHeight + 1 + (room % perColumn) / 2;
    for (int i = 0; i < count; ++i)
        buttons_[i]->SetBounds((i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin, buttonWidth,
                               buttonHeight);
}

// Values out of range are pulled in: with 3 items 7 becomes 2, and with no items the result is -1.
// itemIndex_ changes between the two SetChecked calls, so a click raised by the new button already
// finds the new index.
void TRadioGroup::SetItemIndex(int value) {
    value = std::clamp(value, -1, items_->Count() - 1);
    if (value == itemIndex_) return;
    if (HasButton(itemIndex_)) buttons_[itemIndex_]->SetChecked(false);
    itemIndex_ = value;
    if (HasButton(itemIndex_)) buttons_[itemIndex_]->SetChecked(true);
}

// Reached through the buttons' OnClick. A button that is being unchecked is ignored, so moving the
// choice calls Click for the newly checked button and not for the old one.
void TRadioGroup::ButtonClicked(TRadioButton* button) {
    if (updating_ || !button->Checked()) return;
    itemIndex_ = static_cast<int>(std::find(buttons_.begin(), buttons_.end(), button) - buttons_.begin());
    Click();
}

void TRadioGroup::SetColumns(int value) {
    columns_ = std::clamp(value, 1, 16);
    ArrangeButtons();
}

void TRadioGroup::SetBounds(int left, int top, int width, int height) {
    TGroupBox::SetBounds(left, top, width, height);
    ArrangeButtons();
}

void TRadioGroup::FontChanged() {
    TGroupBox::FontChanged();
    ArrangeButtons();
}

// ---------------------------------------------------------------- TTimer

TTimer::TTimer(rtl::TComponent* owner) : rtl::TComponent(owner) {
    // The timer runs as soon as the component exists, since enabled_ starts true and interval_ at
    // 1000. OnTimer may still be empty when a message comes, hence the test before the call.
    window_ = win::AllocateHWnd([this](TMessage& message) {
        if (message.Msg == WM_TIMER && OnTimer) OnTimer(this);
    });
    UpdateTimer();
}

TTimer::~TTimer() { win::DeallocateHWnd(window_); }

void TTimer::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(int value) {
    if (value == interval_) return;
    interval_ = value;
    UpdateTimer();
}

// Stops the timer before starting it, so a change begins a fresh interval under the same id. An
// interval of 0 leaves it stopped even while enabled_ is true.
void TTimer::UpdateTimer() {
    win::KillTimer(window_, 1);
    if (enabled_ && interval_ != 0) win::SetTimer(window_, 1, static_cast<UINT>(interval_));
}

}  // namespace vcl
