// The export of the log viewer, as the console calls it; it returns when the
// window has closed.
#include <memory>

#include "platform/win/Windows.h"
#include "siblings/Pellan16/LogViewer.h"
#include "siblings/common/SiblingPaths.h"

extern "C" {

void ShowLogForm(win::HWND /*owner*/, const char* /*exePath*/, const char* dbPath) {
    try {
        auto form = std::make_unique<pellan::TLogViewerForm>(nullptr, siblings::TextOf(dbPath));
        form->ShowModal();
    } catch (...) {
        // Nothing of the viewer's may reach the console.
    }
}

}  // extern "C"
