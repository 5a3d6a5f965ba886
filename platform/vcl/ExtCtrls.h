// Component library: panels with bevels, bevels, notebooks, radio groups,
// and the window timer component.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

enum TPanelBevel { bvNone, bvLowered, bvRaised };

// Draws a 3-D frame of `width` rings on the rectangle: left and top edges in
// topColor, right and bottom edges in bottomColor; shrinks rect by the frame.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

// A panel: an outer bevel, a border, an inner bevel and a caption centred
// in what is left.
class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(rtl::TComponent* owner);

    TPanelBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TPanelBevel value);
    TPanelBevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(TPanelBevel value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);

    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;

private:
    void BevelsChanged();

    TPanelBevel bevelOuter_ = bvRaised;
    TPanelBevel bevelInner_ = bvNone;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    TAlignment alignment_ = taCenter;
};

class TPanel : public TCustomPanel {
public:
    using TCustomPanel::TCustomPanel;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };
enum TBevelStyle { bsLowered, bsRaised };

// A bevel: a sunken or raised box, an etched frame, or a line along one edge.
// It draws only its lines; what lies beneath shows through.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(rtl::TComponent* owner);

    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle value);

protected:
    void Paint() override;

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// One page of a notebook: the parent of the controls on that page. It fills
// the notebook and shows while it is the notebook's active page.
class TPage : public TCustomControl {
public:
    explicit TPage(rtl::TComponent* owner);

protected:
    void Paint() override;
};

// A stack of pages of which one shows. Pages() holds the pages' names:
// adding a name adds an empty page, deleting one deletes its page with the
// controls on it. A new notebook has no pages.
class TNotebook : public TCustomControl {
public:
    explicit TNotebook(rtl::TComponent* owner);
    ~TNotebook() override;

    rtl::TStrings& Pages() { return *pageNames_; }
    void SetPages(const rtl::TStrings& value);
    // The page with its controls; raises for an index outside the pages.
    TPage& Page(int index) const;
    // The page that shows; setting an index outside the pages is ignored.
    int PageIndex() const { return pageIndex_; }
    void SetPageIndex(int value);
    // The name of the page that shows; setting a name no page has is ignored.
    std::string ActivePage() const;
    void SetActivePage(const std::string& value);

    TNotifyEvent OnPageChanged;

protected:
    void Paint() override;

private:
    void PagesChanged(TItemStrings::Change change, int index);
    void ShowActivePage();

    std::unique_ptr<TItemStrings> pageNames_;
    std::vector<TPage*> pages_;
    int pageIndex_ = -1;
};

// A group box of radio buttons, one per text of Items, laid out in Columns
// (filled top to bottom, then left to right). ItemIndex is the checked
// button's (-1: none); checking a button, by the user or through ItemIndex,
// raises OnClick.
class TRadioGroup : public TGroupBox {
public:
    explicit TRadioGroup(rtl::TComponent* owner);
    ~TRadioGroup() override;

    rtl::TStrings& Items() { return *items_; }
    void SetItems(const rtl::TStrings& value) { items_->Assign(value); }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int value);
    int Columns() const { return columns_; }
    void SetColumns(int value);
    // The button of an item.
    TRadioButton& Button(int index) const { return *buttons_.at(index); }

    void SetBounds(int left, int top, int width, int height) override;

protected:
    void FontChanged() override;

private:
    void ItemsChanged(TItemStrings::Change change, int index);
    void UpdateButtons();
    void ArrangeButtons();
    void ButtonClicked(TRadioButton* button);
    bool HasButton(int index) const { return index >= 0 && index < static_cast<int>(buttons_.size()); }

    std::unique_ptr<TItemStrings> items_;
    std::vector<TRadioButton*> buttons_;
    int itemIndex_ = -1;
    int columns_ = 1;
    bool updating_ = false;
};

// A component that raises OnTimer every Interval milliseconds while Enabled.
class TTimer : public rtl::TComponent {
public:
    explicit TTimer(rtl::TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    int Interval() const { return interval_; }
    void SetInterval(int value);

    TNotifyEvent OnTimer;

private:
    void UpdateTimer();

    bool enabled_ = true;
    int interval_ = 1000;
    HWND window_ = nullptr;
};

}  // namespace vcl
