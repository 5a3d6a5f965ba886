// The end of a run: the main window saves what the server keeps between
// runs; and the window positions kept in "frmpos.ini".
#include <functional>

#include "console/Mainform.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"

namespace console {

namespace {

constexpr const char* PositionFileName = "frmpos.ini";

// One step of the shutdown, tried whatever the others did: a failure (a full
// disk, say) is written to the log window (and so to standard output without
// a screen) and to the exception log, but shows no box, which nobody might be
// there to close, and the program ends all the same.
void TryOnShutdown(TMgrForm& form, const std::string& what, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        const std::string line = what + ": " + error.what();
        try {
            form.AddLogLine(line);
        } catch (const std::exception&) {
        }
        form.AppException1->AppendRecord(line);
    }
}

}  // namespace

// Each value the file holds is applied at once, in the file's order of
// reading; a missing one (or one that is no whole number) leaves the form as
// it is, so a form never saved opens where its design, or the window
// manager, puts it. The values are the outer frame's, as SaveFormPos wrote them.
void RestoreFormPos(vcl::TForm& form, const std::string& programFolder) {
    rtl::TIniFile file(programFolder + PositionFileName);
    const std::string key = rtl::IntToStr(form.Tag());
    auto saved = [&](const char* section, void (vcl::TForm::*apply)(int)) {
        // Two readers with different defaults agree only on a value the file holds.
        const int value = file.ReadInteger(section, key, 0);
        if (value == file.ReadInteger(section, key, 1)) (form.*apply)(static_cast<int16_t>(value));
    };
    saved("LEFT", &vcl::TForm::SetLeft);
    saved("TOP", &vcl::TForm::SetTop);
    saved("HEIGHT", &vcl::TForm::SetHeight);
    saved("WIDTH", &vcl::TForm::SetWidth);
}

void SaveFormPos(vcl::TForm& form, const std::string& programFolder) {
    rtl::TIniFile file(programFolder + PositionFileName);
    const std::string key = rtl::IntToStr(form.Tag());
    file.WriteInteger("LEFT", key, form.Left());
    file.WriteInteger("TOP", key, form.Top());
    file.WriteInteger("HEIGHT", key, form.Height());
    file.WriteInteger("WIDTH", key, form.Width());
}

void TMgrForm::mnuExitClick(rtl::TObject* /*Sender*/) { Close(); }

void TMgrForm::FormDestroy(rtl::TObject* /*Sender*/) {
    try {
        SaveFormPos(*this, AppDir);
    } catch (...) {
        // The next start opens the window where the system puts it.
    }
    engine::FreeAttDefs(AttDefList);
    RadAuthenticate->AttDefList = nullptr;
    rtl::TIniFile iniFile(AppDir + "Radius.ini");
    TryOnShutdown(*this, "Could not save " + AppDir + "AMSG.TXT", [this] { SaveAcceptMessage(); });
    TryOnShutdown(*this, "Could not save " + AppDir + "blockip.txt", [this] {
        rtl::SaveFileAtomically(AppDir + "blockip.txt", RadAuthenticate->BlockedIPList.Text());
    });
    RadAuthenticate->GroupList = nullptr;
    GroupList.reset();
    TryOnShutdown(*this, "Could not stop listening", [this] {
        if (Running) Sockets1->CancelListen();
    });
    TryOnShutdown(*this, "Could not save " + iniFile.FileName(), [this, &iniFile] {
        if (attackSettingsKnown_) {
            iniFile.WriteInteger("ATTACK", "Threshold", RadAuthenticate->AttackThreshold);
            iniFile.WriteInteger("ATTACK", "Check Period", RadAuthenticate->AttackCheckTime);
        }
        if (requestIDKnown_) iniFile.WriteInteger("MISC", "LastID", RadAuthenticate->RequestID);
    });
}

// The message as one item: its CR LF pairs become the file's line ends.
void TMgrForm::SaveAcceptMessage() {
    const std::string message = RadAuthenticate->AcceptMessageText().substr(0, engine::kAcceptMessageSize - 1);
    if (message.empty()) return;
    rtl::TStringList lines;
    lines.Add(message);
    rtl::SaveFileAtomically(AppDir + "AMSG.TXT", lines.Text());
}

}  // namespace console
