// The settings the operator changes from the Configure menu: the settings
// dialog and what confirming it applies, local logging, and the time of the
// daily maintenance.
#include "console/Blkipu.h"
#include "console/Mainform.h"
#include "platform/rtl/DateTime.h"

namespace console {

void TMgrForm::LocalLogging1Click(rtl::TObject* /*Sender*/) {
    const bool on = !LocalLogging1->Checked();
    LocalLogging1->SetChecked(on);
    RadAuthenticate->LocalLogging = on;
    rtl::TIniFile(AppDir + "Radius.ini").WriteBool("MISC", "LocalLogging", on);
}

void TMgrForm::SetMaintenanceTime(rtl::TDateTime time) {
    int hour = 0, minute = 0, second = 0, msec = 0;
    rtl::DecodeTime(time, hour, minute, second, msec);
    Alarm1->SetAlarmEnabled(false);
    Alarm1->SetHour(static_cast<uint16_t>(hour));
    Alarm1->SetMinute(static_cast<uint16_t>(minute));
    Alarm1->SetAlarmEnabled(true);
}

}  // namespace console
