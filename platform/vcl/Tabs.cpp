#include "platform/vcl/Tabs.h"

namespace vcl {

namespace {

// Room before the first tab, around each tab's text, and for a tab's slanted
// sides. Neighbours share their slanted sides, so that the texts of two tabs
// stand 8 pixels apart, as tight as the platform's tab strip set them.
constexpr int kStartMargin = 5;
constexpr int kTextMargin = 6;
constexpr int kSlant = 4;
constexpr int kTabHeight = 20;

}  // namespace

TTabSet::TTabSet(rtl::TComponent* owner)
    : TCustomControl(owner),
      tabs_(std::make_unique<TItemStrings>([this](TItemStrings::Change change, int index) { TabsChanged(change, index); })) {
    controlStyle_ = (controlStyle_ & ~csClickEvents) | csOpaque;
    SetBounds(0, 0, 185, 21);
}

TTabSet::~TTabSet() = default;

void TTabSet::TabsChanged(TItemStrings::Change change, int index) {
    tabIndex_ = FollowItemIndex(tabIndex_, change, index);
    Invalidate();
}

void TTabSet::SetTabs(const rtl::TStrings& value) {
    tabs_->Assign(value);
    tabIndex_ = -1;
    if (tabs_->Count() > 0) SetTabIndex(0);
    Invalidate();
}

void TTabSet::SetTabIndex(int value) {
    if (value < -1 || value >= tabs_->Count()) throw rtl::Exception("Tab index out of bounds (" + std::to_string(value) + ")");
    if (value == tabIndex_) return;
    tabIndex_ = value;
    Invalidate();
    Click();
}

std::vector<TRect> TTabSet::TabRects() {
    std::vector<TRect> rects;
    TCanvas measure;
    measure.SetFont(Font());
    int x = kStartMargin;
    int height = std::min(kTabHeight, Height());
    for (const std::string& text : tabs_->Items()) {
        TRect textRect = Rect(0, 0, 0, 0);
        measure.DrawText(text, textRect, DT_SINGLELINE | DT_CALCRECT);
        int width = textRect.Width() + 2 * kTextMargin;
        rects.push_back(Rect(x, 0, x + width, height));
        x += width - kSlant;
    }
    return rects;
}

int TTabSet::TabAt(int x, int y) {
    std::vector<TRect> rects = TabRects();
    // The selected tab stands over its neighbours' slanted sides.
    if (tabIndex_ >= 0 && rects[tabIndex_].Contains(x, y)) return tabIndex_;
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].Contains(x, y)) return static_cast<int>(i);
    return -1;
}

void TTabSet::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        int tab = TabAt(x, y);
        if (tab >= 0) SetTabIndex(tab);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

// A tab narrows towards its bottom edge; the selected one has no top edge,
// so that it joins what stands above the tab set.
void TTabSet::PaintTab(TCanvas& canvas, const TRect& rect, const std::string& text, bool selected) {
    int bottom = rect.Bottom - 1;
    canvas.Brush().Color = selected ? clBtnFace : clWindow;
    for (int y = rect.Top; y < bottom; ++y) {
        int inset = (y - rect.Top) * kSlant / std::max(1, bottom - rect.Top);
        canvas.FillRect(Rect(rect.Left + inset, y, rect.Right - inset, y + 1));
    }
    canvas.Pen().Color = clBlack;
    canvas.Polyline({{rect.Left, rect.Top}, {rect.Left + kSlant, bottom}, {rect.Right - kSlant, bottom}, {rect.Right, rect.Top - 1}});
    if (selected) {
        canvas.Pen().Color = clBtnHighlight;
        canvas.MoveTo(rect.Left + 1, rect.Top);
        canvas.LineTo(rect.Left + kSlant + 1, bottom);
        canvas.Pen().Color = clBtnShadow;
        canvas.MoveTo(rect.Left + kSlant + 1, bottom - 1);
        canvas.LineTo(rect.Right - kSlant - 1, bottom - 1);
    } else {
        canvas.Pen().Color = clBlack;
        canvas.MoveTo(rect.Left, rect.Top);
        canvas.LineTo(rect.Right + 1, rect.Top);
    }
    TRect textRect = rect;
    canvas.Brush().Style = bsClear;
    canvas.SetFont(Font());
    if (!Enabled()) canvas.Font().Color = clGrayText;
    canvas.DrawText(text, textRect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    canvas.Brush().Style = bsSolid;
}

void TTabSet::Paint() {
    TCanvas& canvas = Canvas();
    canvas.Brush().Color = clBtnFace;
    canvas.FillRect(ClientRect());
    canvas.Pen().Color = clBlack;
    canvas.MoveTo(0, 0);
    canvas.LineTo(Width(), 0);
    std::vector<TRect> rects = TabRects();
    // The selected tab last, over its neighbours.
    for (size_t i = 0; i < rects.size(); ++i)
        if (static_cast<int>(i) != tabIndex_) PaintTab(canvas, rects[i], tabs_->Get(static_cast<int>(i)), false);
    if (tabIndex_ >= 0) PaintTab(canvas, rects[tabIndex_], tabs_->Get(tabIndex_), true);
}

}  // namespace vcl
