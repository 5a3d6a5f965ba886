/*
 * Lets the CI environment variable decide whether a missing outside tool skips the running test or
 * fails it.
 */
#include "platform/rtl/testing/OutsideTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace rtl::testing {

bool UnderCi() {
    const char* ci = std::getenv("CI");
    // The match is exact: "1" or "TRUE" does not count.
    return ci && std::string_view(ci) == "true";
}

void MissingTool(const std::string& tool) {
    if (UnderCi()) {
        ADD_FAILURE() << tool << " is not installed (./test installs it; under CI=true it must be there)";
    } else {
        GTEST_SKIP() << tool << " is not installed";
    }
}

}  // namespace rtl::testing
