// What a test does when an outside tool it needs (radclient, oathtool, ...)
// is missing.
#pragma once

#include <string>

namespace rtl::testing {

// Skips the running test, or fails it under CI=true: ./test installs every
// tool the tests use, so there a missing tool is a broken install, not a
// reason to skip. The test returns right after the call:
//     if (!Installed("radclient")) return rtl::testing::MissingTool("radclient");
void MissingTool(const std::string& tool);

// True when the tests run under CI=true.
bool UnderCi();

}  // namespace rtl::testing
