// What the tests of the forms check of their captions: that each shows whole.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

namespace vcltest {

// The captions of the labels on `parent` and the controls on it that do not
// show whole: a label narrower than its text, on more lines than its text
// takes, or reaching out of its parent's client area (a group box's frame
// included).
std::vector<std::string> CutCaptions(vcl::TWinControl& parent);

}  // namespace vcltest
