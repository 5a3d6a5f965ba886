// The editors the console hands over to its three sibling libraries - users
// and NAS clients, attributes and vendors, the accept message, the logs, the
// import of a UNIX users file - and the boxes they show. Each command loads
// its library from the program folder, calls one export and releases the
// library again; afterwards the console refreshes what the editor changed, so
// the next request sees it.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "console/Mainform.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/win/Library.h"

namespace console {

namespace {

constexpr const char* kDialogsLibrary = "Orbix16.dll";
constexpr const char* kLogViewerLibrary = "Pellan16.dll";
constexpr const char* kUserLibrary = "Quaro16.dll";
constexpr const char* kLibraryFailure = "Unable to load DLL";

// The exports, as the libraries define them. Texts travel zero-terminated;
// results are 16-bit, 0 for success.
using TWindowProc = void(win::HWND owner);
using TGetNewMsgProc = void(win::HWND owner, char* acceptMessage, const char* exePath);
using TShowLogFormProc = void(win::HWND owner, const char* exePath, const char* dbPath);
using TUseDLLProc = int16_t();
using TExitDLLProc = void();
using TShowUsersProc = int16_t(win::HWND owner, const char* exePath, const char* dbPath, char* serverPwd);
using TEditAttributesProc = int16_t(win::HWND owner, const char* exePath, const char* dbPath);
using TConvertUsersProc = TShowUsersProc;

// The import's result when some lines of the file could not be taken.
constexpr int16_t kConvertedWithErrors = 5;

// The hourglass from here to the end of the scope, the default cursor after,
// however the scope ends.
class THourGlass {
public:
    THourGlass() { vcl::Screen().SetCursor(vcl::crHourGlass); }
    ~THourGlass() { vcl::Screen().SetCursor(vcl::crDefault); }
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;
};

// The server password handed to the user library: room for any password the
// console can have in force (255 characters and the zero), filled with zeros
// when the call is over, however it ends.
class TServerPwdBuffer {
public:
    explicit TServerPwdBuffer(const std::string& password) {
        const size_t length = std::min(password.size(), bytes_.size() - 1);
        std::memcpy(bytes_.data(), password.data(), length);
    }
    ~TServerPwdBuffer() { Wipe(); }
    TServerPwdBuffer(const TServerPwdBuffer&) = delete;
    TServerPwdBuffer& operator=(const TServerPwdBuffer&) = delete;

    char* Data() { return bytes_.data(); }

private:
    void Wipe() {
        volatile char* bytes = bytes_.data();
        for (size_t i = 0; i < bytes_.size(); ++i) bytes[i] = '\0';
    }
    std::array<char, 256> bytes_{};
};

// A failing export: its result is not 0.
void RequireSuccess(int16_t result) {
    if (result != 0) throw rtl::Exception(kLibraryFailure);
}

// "UseDLL" of the user library, when it has one, must answer 0.
void PrepareUserLibrary(const win::TLoadedLibrary& library) {
    if (auto* useDLL = library.Export<TUseDLLProc>("UseDLL")) RequireSuccess(useDLL());
}

void ReleaseUserLibrary(const win::TLoadedLibrary& library) {
    if (auto* exitDLL = library.Export<TExitDLLProc>("ExitDLL")) exitDLL();
}

// Runs `steps` with the user library loaded and prepared, then its "ExitDLL";
// an error of any step is written to the log and ends them. The library is
// released in every case.
void RunWithUserLibrary(TMgrForm& form, const std::string& libraryName,
                        const std::function<void(const win::TLoadedLibrary&)>& steps) {
    win::TLoadedLibrary library(libraryName);
    try {
        PrepareUserLibrary(library);
        steps(library);
        ReleaseUserLibrary(library);
    } catch (const std::exception& error) {
        form.AddLogLine(error.what());
    }
}

// Calls an export of the dialogs library that takes the window alone.
void ShowDialogsBox(win::HWND owner, const char* exportName) {
    THourGlass hourGlass;
    win::TLoadedLibrary library(kDialogsLibrary);
    if (auto* show = library.Export<TWindowProc>(exportName)) show(owner);
}

}  // namespace

void TMgrForm::BindSiblingCommands() {
    auto call = [this](void (TMgrForm::*handler)(rtl::TObject*)) {
        return [this, handler](rtl::TObject* sender) { (this->*handler)(sender); };
    };
    LogFile1->OnClick = LogButton->OnClick = call(&TMgrForm::LogFile1Click);
    UserDatabase1->OnClick = NASList1->OnClick = UsersButton1->OnClick = call(&TMgrForm::UserDatabase1Click);
    Attributes1->OnClick = Vendors1->OnClick = call(&TMgrForm::Attributes1Click);
    AttButton->OnClick = call(&TMgrForm::AttButtonClick);
    AuthenticationAcceptMessage1->OnClick = MsgButton->OnClick = call(&TMgrForm::AuthenticationAcceptMessage1Click);
    mnuImport->OnClick = ImportButton->OnClick = call(&TMgrForm::mnuImportClick);
    HelpContents->OnClick = HelpButton->OnClick = call(&TMgrForm::HelpContentsClick);
    HelpSearch->OnClick = call(&TMgrForm::HelpSearchClick);
    HelpSupport->OnClick = call(&TMgrForm::HelpSupportClick);
    About1->OnClick = call(&TMgrForm::About1Click);
}

std::string TMgrForm::DbPath() const { return AppDir + "db"; }

void TMgrForm::RebuildGroupListsLogged() {
    AddLogLine("Rebuilding Attribute Group List...");
    BuildGroupLists();
    AddLogLine("Finished rebuilding Attribute Group List.");
}

void TMgrForm::About1Click(rtl::TObject* /*Sender*/) { ShowDialogsBox(Handle(), "ShowAbout"); }

void TMgrForm::HelpSupportClick(rtl::TObject* /*Sender*/) { ShowDialogsBox(Handle(), "ShowSupport"); }

// The library edits the processor's buffer in place; the next Access-Accept
// carries the new text.
void TMgrForm::AuthenticationAcceptMessage1Click(rtl::TObject* /*Sender*/) {
    const std::string exePath = rtl::ProgramFileName();
    win::TLoadedLibrary library(kDialogsLibrary);
    if (auto* getNewMsg = library.Export<TGetNewMsgProc>("GetNewMsg"))
        getNewMsg(Handle(), RadAuthenticate->AcceptMessage.data(), exePath.c_str());
}

void TMgrForm::LogFile1Click(rtl::TObject* /*Sender*/) {
    bool paused = false;
    if (Running &&
        win::MessageBox(Handle(),
                        "It is recommended that Authentication be paused while\n\r"
                        "viewing the logs on busy networks, Pause Authentication?",
                        "RADIUS Server", win::MB_YESNO) == win::IDYES) {
        PauseAuthentication();
        paused = true;
    }
    {
        THourGlass hourGlass;
        const std::string exePath = rtl::ProgramFileName();
        const std::string dbPath = DbPath();
        win::TLoadedLibrary library(kLogViewerLibrary);
        if (auto* showLogForm = library.Export<TShowLogFormProc>("ShowLogForm"))
            showLogForm(Handle(), exePath.c_str(), dbPath.c_str());
    }
    if (paused) PressGoAuthButton();
}

void TMgrForm::UserDatabase1Click(rtl::TObject* /*Sender*/) {
    THourGlass hourGlass;
    TServerPwdBuffer serverPwd(RadAuthenticate->ServerPassword);
    const std::string exePath = rtl::ProgramFileName();
    const std::string dbPath = DbPath();
    AddLogLine("Debug: " + AppDir + kUserLibrary);
    RunWithUserLibrary(*this, AppDir + kUserLibrary, [&](const win::TLoadedLibrary& library) {
        if (auto* showUsers = library.Export<TShowUsersProc>("ShowUsers"))
            RequireSuccess(showUsers(Handle(), exePath.c_str(), dbPath.c_str(), serverPwd.Data()));
        GroupsTBL->SetActive(true);
        GroupsTBL->Refresh();
        NASTBL->Refresh();
        MUserTBL->Refresh();
        RebuildGroupListsLogged();
    });
}

void TMgrForm::Attributes1Click(rtl::TObject* /*Sender*/) {
    THourGlass hourGlass;
    const std::string exePath = rtl::ProgramFileName();
    const std::string dbPath = DbPath();
    AddLogLine("Debug: " + AppDir + kUserLibrary);
    RunWithUserLibrary(*this, AppDir + kUserLibrary, [&](const win::TLoadedLibrary& library) {
        if (auto* editAttributes = library.Export<TEditAttributesProc>("EditAttributes"))
            RequireSuccess(editAttributes(Handle(), exePath.c_str(), dbPath.c_str()));
        MAttTBL->Refresh();
        GroupsTBL->SetActive(true);
        GroupsTBL->Refresh();
        engine::FreeAttDefs(AttDefList);
        engine::ClearAttDefs(AttDefList);
        engine::LoadAttDefs(AttDefList, *MAttTBL);
        RebuildGroupListsLogged();
    });
}

void TMgrForm::AttButtonClick(rtl::TObject* /*Sender*/) { Attributes1Click(Attributes1); }

// Only the RADIUS listener pauses: XTACACS requests are answered throughout.
void TMgrForm::mnuImportClick(rtl::TObject* /*Sender*/) {
    bool paused = false;
    if (Running) {
        win::MessageBox(Handle(), "Authentication will be paused during this action!", "RADIUS Server",
                        win::MB_OK | win::MB_ICONINFORMATION);
        Sockets1->CancelListen();
        SetCaption("Ostrel Radius Server:  InActive!");
        Running = false;
        paused = true;
    }
    ImportUsers();
    if (paused) {
        Sockets1->SListen();
        SetCaption("Ostrel Radius Server:  ReActivated!");
        Running = true;
    }
}

void TMgrForm::ImportUsers() {
    THourGlass hourGlass;
    TServerPwdBuffer serverPwd(RadAuthenticate->ServerPassword);
    const std::string exePath = rtl::ProgramFileName();
    const std::string dbPath = DbPath();
    RunWithUserLibrary(*this, kUserLibrary, [&](const win::TLoadedLibrary& library) {
        if (auto* convertUsers = library.Export<TConvertUsersProc>("ConvertUsers")) {
            const int16_t result = convertUsers(Handle(), exePath.c_str(), dbPath.c_str(), serverPwd.Data());
            if (result == kConvertedWithErrors) {
                AddLogLine("Errors During Conversion");
                LogLines().LoadFromFile(AppDir + "cvtlog.txt");
            } else {
                RequireSuccess(result);
            }
        }
        MUserTBL->Refresh();
    });
}

// A NAS row is posted as the editor wrote it.
void TMgrForm::NASTBLBeforePost(rtl::TObject* /*Sender*/) {}

}  // namespace console
