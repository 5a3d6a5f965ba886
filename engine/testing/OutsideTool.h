// Tests that need an outside tool (oathtool, radclient, radtest, pyrad).
// `./test` installs every one of them, so under CI=true a missing tool fails
// the test, where a skip would hide a broken install; elsewhere the test skips.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace radtest {

// True when the shell command succeeds (a `command -v`, an import).
inline bool CommandSucceeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool ProgramInstalled(const std::string& program) { return CommandSucceeds("command -v " + program); }

// True when the tool is missing, so the test is to skip; under CI=true the
// test has then failed as well.
inline bool ToolMissing(const std::string& tool, bool installed) {
    if (installed) return false;
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") {
        ADD_FAILURE() << tool << " is missing: ./test installs it";
    }
    return true;
}

}  // namespace radtest
