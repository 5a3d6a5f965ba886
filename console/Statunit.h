// The status page "Ostrel RADIUS Status Page": whether authentication runs
// and whether an attack alarm is pending (the attack light blinks, beeping
// or flashing as AlarmType says), the blocked addresses, the system's
// versions and free resources, and the last eleven requests, those from
// recorded attack sources in red. It stays on top and closes only with OK,
// which ends the attack episode.
#pragma once

#include <string>

#include "components/SysInfo.h"
#include "components/Toggler.h"
#include "components/W95Meter.h"
#include "platform/db/DBTables.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace console {

class TStatusFrm : public vcl::TForm {
public:
    explicit TStatusFrm(rtl::TComponent* owner);

    // In the form's order.
    vcl::TBevel* Bevel1 = nullptr;
    vcl::TBevel* Bevel2 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TBevel* Bevel3 = nullptr;
    vcl::TLabel* WinLabel = nullptr;
    vcl::TLabel* DOSLabel = nullptr;
    TW95Meter* GDIMeter = nullptr;
    vcl::TLabel* Label4 = nullptr;
    TW95Meter* userResMeter = nullptr;
    vcl::TLabel* Label3 = nullptr;
    TW95Meter* sysResMeter = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* Label5 = nullptr;
    vcl::TLabel* Label6 = nullptr;
    vcl::TLabel* Label7 = nullptr;
    TSystemInfo* SystemInfo1 = nullptr;
    vcl::TBitBtn* OKBtn = nullptr;
    vcl::TBitBtn* HelpBtn = nullptr;
    vcl::TListBox* ListBox1 = nullptr;
    TLEDRadioButton* ActiveLED = nullptr;
    TLEDRadioButton* AttackLED = nullptr;
    vcl::TDBGrid* DBGrid1 = nullptr;
    db::TTable* Table1 = nullptr;
    db::TDataSource* DataSource1 = nullptr;
    vcl::TTimer* Timer1 = nullptr;
    db::TTable* ATKTBL = nullptr;

    void FormCreate(rtl::TObject* Sender);
    void FormShow(rtl::TObject* Sender);
    void FormMouseMove(rtl::TObject* Sender, vcl::TShiftState Shift, int X, int Y);
    void FormResize(rtl::TObject* Sender);
    void FormDestroy(rtl::TObject* Sender);
    void Timer1Timer(rtl::TObject* Sender);
    void OKBtnClick(rtl::TObject* Sender);
    void HelpBtnClick(rtl::TObject* Sender);
    void DBGrid1DrawDataCell(rtl::TObject* Sender, const vcl::TRect& Rect, db::TField* Field,
                             vcl::TGridDrawState State);

private:
    void CreateComponents();
    vcl::TLabel* NewLabel(int left, int top, int width, const std::string& caption);
    vcl::TBevel* NewBevel(int left, int top, int width, int height);
    TW95Meter* NewMeter(int top);
    TLEDRadioButton* NewLight(int top, int height, int16_t groupIndex);
    // The grid's row is that of a source recorded in ATKLOG.DB.
    bool FromAttackSource();
    void ReadSystemValues();
    int SystemValue(TAttribute attribute);
};

// The status page while it exists; nullptr otherwise.
extern TStatusFrm* StatusFrm;

}  // namespace console
