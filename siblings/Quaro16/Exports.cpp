// The exports of the user library, as the console calls them. No error
// leaves an export: a failure is a result other than 0.
#include <cstdint>

#include "platform/win/Windows.h"
#include "siblings/Quaro16/UsersFile.h"
#include "siblings/common/SiblingPaths.h"

namespace {

constexpr int16_t kDone = 0;
constexpr int16_t kFailed = 1;

}  // namespace

extern "C" {

int16_t UseDLL() { return kDone; }

void ExitDLL() {}

int16_t ConvertUsers(win::HWND /*owner*/, const char* /*exePath*/, const char* dbPath, char* serverPwd) {
    try {
        const std::string db = siblings::TextOf(dbPath);
        return quaro::ConvertUsersToTables(siblings::ProgramFolderOf(db) + "users", db, siblings::TextOf(serverPwd));
    } catch (...) {
        return kFailed;
    }
}

}  // extern "C"
