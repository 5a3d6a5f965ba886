// The log window as the debug window: switching debugging on and off, with
// the banner lines that frame each period of it, and printing or saving the
// window's lines.
#include "console/Mainform.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/DateTime.h"
#include "platform/vcl/Printers.h"

namespace console {

namespace {

const std::string kBannerLine(49, '*');

}  // namespace

void TMgrForm::DebugInformation1Click(rtl::TObject* /*Sender*/) {
    DebugInformation1->SetChecked(!DebugInformation1->Checked());
    RadAuthenticate->Debugging = DebugInformation1->Checked();
    if (RadAuthenticate->Debugging) StartDebugging();
    else StopDebugging();
}

void TMgrForm::StartDebugging() {
    GroupBoxViewInfo->Hide();
    Memo1->Show();
    DebugButton->SetDown(true);
    Memo1->Clear();
    AddLogLine(kBannerLine);
    AddLogLine("Debug Window " + rtl::DateTimeToStr(rtl::Now()));
    AddLogLine("Packet Contents as Received");
    AddLogLine(kBannerLine);
    Close1->SetCaption("&Stop Debugging");
}

void TMgrForm::StopDebugging() {
    DebugButton->SetDown(false);
    AddLogLine(kBannerLine);
    AddLogLine("Debugging Stopped at: " + rtl::DateTimeToStr(rtl::Now()));
    AddLogLine(kBannerLine);
    Close1->SetCaption("&Start Debugging");
}

void TMgrForm::PrinterSetup1Click(rtl::TObject* /*Sender*/) { PrinterSetupDialog1->Execute(); }

// One printed line per line of the window, in the window's font. An output
// error of the printer ends the job and goes on to the exception logger.
void TMgrForm::PrintDebugWindow1Click(rtl::TObject* /*Sender*/) {
    if (!PrintDialog1->Execute()) return;
    vcl::TPrinterText output(vcl::Printer());
    output.Rewrite();
    vcl::Printer().SetFont(Memo1->Font());
    rtl::TStrings& lines = Memo1->Lines();
    for (int i = 0; i < lines.Count(); ++i) output.Writeln(lines[i]);
    output.Close();
}

void TMgrForm::SaveDebugWindow1Click(rtl::TObject* /*Sender*/) {
    if (Memo1->Lines().Count() == 0) {
        win::MessageBox(Handle(), "Nothing to Save. Select View|Debug from main menu.", "RADIUS Server",
                        win::MB_OK | win::MB_ICONINFORMATION);
        return;
    }
    if (SaveDialog1->Execute()) Memo1->Lines().SaveToFile(SaveDialog1->FileName());
}

}  // namespace console
