#include "console/Program.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "console/Mainform.h"

namespace console {

namespace {

// Without a screen (Qt's offscreen platform) the log also goes to standard
// output, so that an operator on a terminal sees it.
bool RunsWithoutScreen() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform != nullptr && std::string(platform).rfind("offscreen", 0) == 0;
}

}  // namespace

int ProgramMain() {
    vcl::TApplication& application = vcl::Application();
    application.SetTitle("DUZO Dizara Vorude");
    TMgrFormSettings settings;
    settings.EchoLogLines = RunsWithoutScreen();
    auto window = std::make_unique<TMgrForm>(nullptr, settings);
    application.SetMainForm(window.get());
    application.Run();
    window.reset();
    return 0;
}

}  // namespace console
