// The settings of "Radius.ini" that the settings dialog edits and the alarm
// reads, and the settings dialog "Blocked IP, Check Frequency, UDP".
#pragma once

#include <string>

#include "components/Timeedit.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Tabs.h"

namespace console {

// [SMTP]: where the alarm mail goes, and through which server.
struct TMailSettings {
    std::string AttactMailTo;
    std::string Server;
    int Port = 25;
    std::string ReturnPath;
};
TMailSettings ReadMailSettings(const rtl::TIniFile& iniFile);
void WriteMailSettings(rtl::TIniFile& iniFile, const TMailSettings& settings);

// [UDP] UDPPort, the RADIUS port (1645).
int ReadUDPPort(const rtl::TIniFile& iniFile);
// [MISC] MaintenanceTime (03:00), written in the long time format. Reading a
// text that is no time raises EConvertError.
rtl::TDateTime ReadMaintenanceTime(const rtl::TIniFile& iniFile);
void WriteMaintenanceTime(rtl::TIniFile& iniFile, rtl::TDateTime time);
// [MISC] EmptyPeriod, days between two emptyings of the long-term logs (7).
int ReadEmptyPeriod(const rtl::TIniFile& iniFile);

// The settings dialog: four pages of a notebook, chosen by the tab set
// below it, and OK and Cancel.
class TBlockIPForm : public vcl::TForm {
public:
    explicit TBlockIPForm(rtl::TComponent* owner);

    vcl::TNotebook* Notebook1 = nullptr;
    vcl::TTabSet* TabSet1 = nullptr;
    vcl::TBitBtn* OKButton = nullptr;
    vcl::TBitBtn* CancelButton = nullptr;
    // Page 0 "Blocked IP".
    vcl::TListBox* ListBox1 = nullptr;
    vcl::TEdit* IPAddEdit = nullptr;
    vcl::TButton* AddButton = nullptr;
    vcl::TButton* DeleteButton = nullptr;
    // Page 1 "Check Frequency".
    vcl::TSpinEdit* MinuteSpin = nullptr;
    vcl::TSpinEdit* ThresholdSpin = nullptr;
    vcl::TRadioGroup* RadioGroup1 = nullptr;
    vcl::TEdit* EmailEdit = nullptr;
    // Page 2 "SMTP Setup".
    vcl::TEdit* MailServerEdit = nullptr;
    vcl::TSpinEdit* MailServerPortEdit = nullptr;
    vcl::TEdit* FromMailEdit = nullptr;
    // Page 3 "Misc".
    vcl::TSpinEdit* PortEdit = nullptr;
    vcl::TSpinEdit* LengthEdit = nullptr;
    TTimeEdit* TimeEdit = nullptr;
    vcl::TSpinEdit* EmptyEdit = nullptr;

    void FormCreate(rtl::TObject* Sender);
    void FormDestroy(rtl::TObject* Sender);
    void TabSet1Click(rtl::TObject* Sender);
    void AddButtonClick(rtl::TObject* Sender);
    void DeleteButtonClick(rtl::TObject* Sender);

private:
    void CreateBlockedIPPage();
    void CreateCheckFrequencyPage();
    void CreateSmtpPage();
    void CreateMiscPage();
    vcl::TWinControl* Page(int index);
    // A caption of one line, as wide as its text.
    vcl::TLabel* NewLabel(vcl::TWinControl* page, int left, int top, const std::string& caption);
    vcl::TSpinEdit* NewSpinEdit(vcl::TWinControl* page, int left, int top, int width, int minValue, int maxValue,
                                int helpContext);
    vcl::TEdit* NewEdit(vcl::TWinControl* page, int left, int top, int width, int helpContext);
    vcl::TButton* NewButton(vcl::TWinControl* page, int left, int top, const std::string& caption);
};

}  // namespace console
