// Component library: the tab set, a row of tabs hanging from the edge of
// what stands above it (a notebook, usually).
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

// One tab per text of Tabs, from the left; the selected tab joins the edge
// above. Selecting a tab, by a click or through TabIndex, raises OnClick.
class TTabSet : public TCustomControl {
public:
    explicit TTabSet(rtl::TComponent* owner);
    ~TTabSet() override;

    rtl::TStrings& Tabs() { return *tabs_; }
    // Takes the texts and selects the first tab (raising OnClick) when there is one.
    void SetTabs(const rtl::TStrings& value);
    int TabIndex() const { return tabIndex_; }
    // -1 selects no tab; an index outside the tabs raises.
    void SetTabIndex(int value);
    // The tab at a point of the control; -1 for none.
    int TabAt(int x, int y);

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void TabsChanged(TItemStrings::Change change, int index);
    // Where each tab stands, from its left to its right edge.
    std::vector<TRect> TabRects();
    void PaintTab(TCanvas& canvas, const TRect& rect, const std::string& text, bool selected);

    std::unique_ptr<TItemStrings> tabs_;
    int tabIndex_ = -1;
};

}  // namespace vcl
