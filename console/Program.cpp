#include "console/Program.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "console/Mainform.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/win/EndRequest.h"
#include "platform/win/Instance.h"

namespace console {

namespace {

// Without a screen of its own (Qt's offscreen platform, or its VNC platform
// on a server without a display) the log also goes to standard output, so
// that an operator on a terminal or a service's log sees it.
bool RunsWithoutScreen() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr) return false;
    const std::string name(platform);
    return name.rfind("offscreen", 0) == 0 || name.rfind("vnc", 0) == 0;
}

// A later start's request: a visible window comes to the top where it is, a
// hidden one is shown. Nothing on this path may end the program.
void ShowMainWindow() {
    try {
        if (MgrForm == nullptr) return;
        if (MgrForm->Visible()) MgrForm->BringToFront();
        else MgrForm->Show();
    } catch (...) {
    }
}

}  // namespace

bool ClaimProgramFolder(const std::string& programFolder) {
    if (win::ActivatePreviousInstance(programFolder)) return false;
    if (win::ListenForLaterInstances(programFolder, ShowMainWindow)) return true;
    // Another start took the name meanwhile; or no local socket could be
    // made at all, and then this instance runs without the lookup.
    return !win::ActivatePreviousInstance(programFolder);
}

int ProgramMain() {
    vcl::TApplication& application = vcl::Application();
    if (!ClaimProgramFolder(rtl::ProgramFolder())) return 0;
    application.SetTitle("DUZO Dizara Vorude");
    // Asked to end by the system (a terminal's Ctrl+C, a service stop): the
    // window closes as Exit closes it, and the shutdown saves its files. The
    // request is taken from before the window is made, which already starts
    // the listeners; one that comes meanwhile is answered once the loop runs.
    win::OnEndRequested([] {
        if (MgrForm == nullptr) return;
        MgrForm->Close();
        // Asked while the window is still being made (the box of a failed
        // start-up runs a loop of its own), the window is not the main one
        // yet, and its close alone does not end the program.
        if (vcl::Application().MainForm() != MgrForm) vcl::Application().Terminate();
    });
    TMgrFormSettings settings;
    settings.EchoLogLines = RunsWithoutScreen();
    auto window = std::make_unique<TMgrForm>(nullptr, settings);
    application.SetMainForm(window.get());
    application.Run();
    win::OnEndRequested(nullptr);
    window.reset();
    win::StopListeningForLaterInstances();
    return 0;
}

}  // namespace console
