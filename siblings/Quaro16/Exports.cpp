// The exports of the user library, as the console calls them. Each returns
// when its window has closed. No error leaves an export: a failure is a
// result other than 0.
#include <cstdint>
#include <memory>

#include "platform/win/Windows.h"
#include "siblings/Quaro16/AttributeEditor.h"
#include "siblings/Quaro16/ImportForm.h"
#include "siblings/Quaro16/UserEditor.h"
#include "siblings/Quaro16/UsersFile.h"
#include "siblings/common/SiblingPaths.h"

namespace {

constexpr int16_t kDone = 0;
constexpr int16_t kFailed = 1;

template <class Form, class... Arguments>
int16_t ShowModalForm(Arguments&&... arguments) {
    try {
        auto form = std::make_unique<Form>(nullptr, std::forward<Arguments>(arguments)...);
        form->ShowModal();
        return kDone;
    } catch (...) {
        return kFailed;
    }
}

}  // namespace

extern "C" {

int16_t UseDLL() { return kDone; }

void ExitDLL() {}

int16_t ShowUsers(win::HWND /*owner*/, const char* /*exePath*/, const char* dbPath, char* serverPwd) {
    return ShowModalForm<quaro::TUserEditorForm>(siblings::TextOf(dbPath), siblings::TextOf(serverPwd));
}

int16_t EditAttributes(win::HWND /*owner*/, const char* /*exePath*/, const char* dbPath) {
    return ShowModalForm<quaro::TAttributeEditorForm>(siblings::TextOf(dbPath));
}

// A cancelled import changes nothing and is no failure.
int16_t ConvertUsers(win::HWND /*owner*/, const char* /*exePath*/, const char* dbPath, char* serverPwd) {
    try {
        const std::string db = siblings::TextOf(dbPath);
        auto form = std::make_unique<quaro::TImportForm>(nullptr, siblings::ProgramFolderOf(db));
        if (form->ShowModal() != vcl::mrOk) return kDone;
        return quaro::ConvertUsersToTables(form->FileNameEdit->Text(), db, siblings::TextOf(serverPwd));
    } catch (...) {
        return kFailed;
    }
}

}  // extern "C"
