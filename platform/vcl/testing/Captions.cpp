/*
 * Walks a parent's controls depth first and gathers the captions of labels that are cut. Each
 * label's text is measured with its own font on a separate canvas, then compared with the label's
 * box and with the sides of its direct parent.
 */
#include "platform/vcl/testing/Captions.h"

#include "platform/vcl/StdCtrls.h"

namespace vcltest {

namespace {

// A group box's frame and caption stand on the edge of its client area.
constexpr int kGroupFrame = 2;

bool ShowsWhole(const vcl::TCustomLabel& label, const vcl::TWinControl& parent) {
    vcl::TCanvas measure;
    measure.SetFont(label.Font());
    // A wrapping label is measured at its own width, so excess text shows up as height; a single
    // line starts from zero and grows sideways.
    vcl::TRect text = vcl::Rect(0, 0, label.WordWrap() ? label.Width() : 0, 0);
    measure.DrawText(label.Caption(), text, vcl::DT_CALCRECT | (label.WordWrap() ? vcl::DT_WORDBREAK : vcl::DT_SINGLELINE));
    const int frame = dynamic_cast<const vcl::TGroupBox*>(&parent) ? kGroupFrame : 0;
    // In a group box 100 wide inside, a label at 2 may be 96 wide, not 97.
    return text.Width() <= label.Width() && text.Height() <= label.Height() && label.Left() >= frame &&
           label.Left() + label.Width() <= parent.ClientWidth() - frame;
}

void Collect(vcl::TWinControl& parent, std::vector<std::string>& cut) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        vcl::TControl* control = parent.Controls(i);
        auto* label = dynamic_cast<vcl::TCustomLabel*>(control);
        if (label && !label->Caption().empty() && !ShowsWhole(*label, parent)) cut.push_back(label->Caption());
        if (auto* windowed = dynamic_cast<vcl::TWinControl*>(control)) Collect(*windowed, cut);
    }
}

}  // namespace

std::vector<std::string> CutCaptions(vcl::TWinControl& parent) {
    std::vector<std::string> cut;
    Collect(parent, cut);
    return cut;
}

}  // namespace vcltest
