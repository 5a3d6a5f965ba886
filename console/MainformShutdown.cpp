// The end of a run: the main window saves what the server keeps between
// runs; and the window positions kept in "frmpos.ini".
#include "console/Mainform.h"
#include "platform/rtl/IniFiles.h"

namespace console {

namespace {

constexpr const char* PositionFileName = "frmpos.ini";

}  // namespace

void RestoreFormPos(vcl::TForm& form, const std::string& programFolder) {
    rtl::TIniFile file(programFolder + PositionFileName);
    const std::string key = rtl::IntToStr(form.Tag());
    form.SetLeft(static_cast<int16_t>(file.ReadInteger("LEFT", key, form.Left())));
    form.SetTop(static_cast<int16_t>(file.ReadInteger("TOP", key, form.Top())));
    form.SetHeight(static_cast<int16_t>(file.ReadInteger("HEIGHT", key, form.Height())));
    form.SetWidth(static_cast<int16_t>(file.ReadInteger("WIDTH", key, form.Width())));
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
    SaveAcceptMessage();
    RadAuthenticate->BlockedIPList.SaveToFile(AppDir + "blockip.txt");
    RadAuthenticate->GroupList = nullptr;
    GroupList.reset();
    if (Running) Sockets1->CancelListen();
    if (attackSettingsKnown_) {
        iniFile.WriteInteger("ATTACK", "Threshold", RadAuthenticate->AttackThreshold);
        iniFile.WriteInteger("ATTACK", "Check Period", RadAuthenticate->AttackCheckTime);
    }
    if (requestIDKnown_) iniFile.WriteInteger("MISC", "LastID", RadAuthenticate->RequestID);
}

// The message as one item: its CR LF pairs become the file's line ends.
void TMgrForm::SaveAcceptMessage() {
    const std::string message = RadAuthenticate->AcceptMessageText().substr(0, engine::kAcceptMessageSize - 1);
    if (message.empty()) return;
    rtl::TStringList lines;
    lines.Add(message);
    lines.SaveToFile(AppDir + "AMSG.TXT");
}

}  // namespace console
