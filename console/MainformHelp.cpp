// The help commands: the program's own help, its topics numbered by the
// help contexts of the windows (1 the contents and the main window, 10 the
// log window, 24 the password dialog, 15 to 18 the settings and the status page).
#include <string>

#include "console/Mainform.h"
#include "platform/vcl/qt/HelpViewer.h"

namespace console {

namespace {

constexpr int kContentsContext = 1;

}  // namespace

void TMgrForm::ConnectHelp() {
    vcl::Application().OnHelp = [](const std::string& helpFile, int context) {
        vcl::WinHelp(nullptr, helpFile, vcl::HELP_CONTEXT, static_cast<uintptr_t>(context));
    };
}

void TMgrForm::HelpContentsClick(rtl::TObject* /*Sender*/) { vcl::Application().HelpContext(kContentsContext); }

// An empty key opens the search with nothing typed yet.
void TMgrForm::HelpSearchClick(rtl::TObject* /*Sender*/) {
    const std::string key;
    vcl::WinHelp(Handle(), vcl::Application().HelpFile(), vcl::HELP_PARTIALKEY,
                 reinterpret_cast<uintptr_t>(key.c_str()));
}

}  // namespace console
