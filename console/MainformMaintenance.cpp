// Database maintenance: the integrity check of every table file of the
// working folder, the emptying of the long-term logs, the transfer of the
// short-term logs into them, and the daily run of all three at the
// maintenance alarm. Each pauses authentication while it works.
#include <exception>

#include "console/Mainform.h"
#include "console/Statunit.h"
#include "platform/rtl/DateFormat.h"
#include "platform/rtl/DateParse.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"

namespace console {

namespace {

// The hourglass for as long as an operation runs, however it ends.
class THourGlass {
public:
    THourGlass() { vcl::Screen().SetCursor(vcl::crHourGlass); }
    ~THourGlass() { vcl::Screen().SetCursor(vcl::crDefault); }
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;
};

// The logs in transfer and emptying order, as their lines name them.
constexpr const char* kLogNames[] = {"Error", "Challenge", "Response", "Request", "Accept"};

std::string NowText() { return rtl::DateTimeToStr(rtl::Now()); }

// The status page's grid reads its table as it paints: painted again, an open
// page shows the request log as the maintenance left it.
void RepaintStatusPage() {
    if (StatusFrm != nullptr) StatusFrm->DBGrid1->Invalidate();
}

}  // namespace

void TMgrForm::CreateMaintenance() {
    VerifyDlg1 = new tutility::TUtilityDialog(this, "TUtility Verify");
    RebuildDlg1 = new tutility::TUtilityDialog(this, "TUtility Rebuild");
    TUtility1 = new tutility::TTUtility(this);
    TUtility1->SetCBActive(true);
    TUtility1->SetCBVerifyDialog(VerifyDlg1);
    TUtility1->SetCBRebuildDialog(RebuildDlg1);
    TUtility1->SetAltStructAlways(false);
    TUtility1->SetAlwaysRebuild(false);
    Alarm1->SetOnAlarm([this](rtl::TObject* sender) { Alarm1Alarm(sender); });
}

std::vector<std::pair<db::TTable*, db::TTable*>> TMgrForm::LogTablePairs() const {
    return {{MErrUseTBL, BKUPErrUseTBL},
            {MChalTBL, BKUPChallogTBL},
            {MRespTBL, BKUPRespLogTBL},
            {MReqTBL, BKUPReqLogTBL},
            {MACCTBL, BKUPAccLogTBL}};
}

// The long-term logs are opened only by the operations that need them: their
// files are let go of once the operation is over.
void TMgrForm::ReleaseLongTermLogs() {
    for (const auto& [shortTerm, longTerm] : LogTablePairs()) longTerm->ReleaseFile();
}

// Both listeners close whatever Running says: a failed restart of the RADIUS
// listener on a new port leaves the XTACACS one listening with Running clear,
// and its requests must not be answered while the tables are closed.
void TMgrForm::PauseAuthentication() {
    ShowListenerStopped();
    StopListening();
}

// ---- the integrity check

bool TMgrForm::CheckDatabaseIntegrity() {
    THourGlass hourGlass;
    CloseTables();
    bool Result = true;
    GroupBoxViewInfo->Show();
    SetCaption("Checking Database Integrity, Please Wait...");
    const std::string DbDir = AppDir + "db/";
    FileListBox1->SetDirectory(DbDir);
    TUtility1->SettErrTableName(DbDir + "errordb/ErrInfo.DB");
    TUtility1->SettKeyVTableName(DbDir + "errordb/KyVInfo.db");
    TUtility1->SettProbTableName(DbDir + "errordb/ProbInfo.DB");
    AddLogLine("Performing Database Integrity Checks...");
    rtl::TStrings& files = FileListBox1->Items();
    {
        // The other holders of the files in the process (the status page's
        // tables, an editor's) let go of them until the check is over, and
        // then show the tables as the check left them.
        std::vector<std::string> paths;
        for (int i = 0; i < files.Count(); ++i) paths.push_back(DbDir + files[i]);
        db::TFileHoldersClosed holdersClosed(paths);
        for (int i = 0; i < files.Count(); ++i) {
            if (!CheckTableFile(DbDir, files[i])) Result = false;
        }
        try {
            OpenTables();
        } catch (const std::exception& error) {
            AddLogLine(error.what());
            Result = false;
        }
    }
    SetCaption("Ostrel RADIUS Server");
    if (Result) {
        AddLogLine("Integrity checks complete.  Data Verified!");
        AddLogLine("Authentication Active");
    } else {
        AddLogLine("Integrity checks complete.");
        AddLogLine("Errors were detected.");
    }
    GroupBoxViewInfo->Hide();
    RepaintStatusPage();
    return Result;
}

// Verifies one file of the working folder and rebuilds it when it is damaged
// and can be restored; false when it stays bad. An error of this table is
// written with the table's path and ends its check.
bool TMgrForm::CheckTableFile(const std::string& DbDir, const std::string& F) {
    try {
        TUtility1->SetTableName(DbDir + F);
        const std::string& TableName = TUtility1->TableName();
        GroupBoxViewInfo->SetCaption(TableName);
        ShowTableInfo(TUtility1->TableInfo());
        const uint16_t Level = TUtility1->Verify();
        TUtility1->SettBkUpTableName(DbDir + "errordb/" + F);
        if (Level == 0) {
            AddLogLine("Table: " + TableName + " is good!");
            return true;
        }
        AddLogLine("Error In" + TableName + ", Attempting to Correct...");
        const std::string Ref = DbDir + "emptydb/" + F;
        if (rtl::FileExists(Ref)) {
            TUtility1->SetAltStructName(Ref);
            if (TUtility1->AltStructLevel() != 0 || !TUtility1->AltStructInfo().Valid) {
                AddLogLine("The reference table is probably corrupt.  Restore from floppy.");
                AddLogLine("Attempting to rebuild without it...");
                if (Level >= 3) {
                    AddLogLine("Error too high, reference tabled needed, unable to rebuild.");
                    return false;
                }
                TUtility1->Rebuild();
            } else {
                if (Level >= 4) {
                    AddLogLine("Table in bad shape, restore from backups!");
                    AddLogLine("Authentication InActive");
                    return false;
                }
                TUtility1->RebuildWithAltStruct();
            }
        } else {
            AddLogLine("Reference table does not exist: " + Ref);
            AddLogLine("Will attempt to rebuild without it.");
            if (Level >= 3) {
                AddLogLine("Unable to rebuild table without a good reference table.");
                AddLogLine("Table: " + TableName);
                AddLogLine("Is bad, restore from back up.");
                return false;
            }
            TUtility1->Rebuild();
        }
        AddLogLine("Table" + TableName + ", Restored!");
        return true;
    } catch (const std::exception& error) {
        AddLogLine(error.what() + TUtility1->TableName());
        return false;
    }
}

void TMgrForm::ShowTableInfo(const tutility::TTableInfo& info) {
    LabelNumRecs->SetCaption(rtl::IntToStr(info.NumRecords));
    LabelNumFields->SetCaption(rtl::IntToStr(info.NumFields));
    LabelRecSize->SetCaption(rtl::IntToStr(info.RecordSize));
    LabelNumAuxPasswords->SetCaption(rtl::IntToStr(info.NumAuxPasswords));
    LabelPasswordTF->SetCaption(info.Password ? "True" : "False");
    vcl::Application().ProcessMessages();
}

void TMgrForm::VerifyDatabaseIntegrity1Click(rtl::TObject* /*Sender*/) {
    const bool WasRunning = Running;
    PauseAuthentication();
    // Debugging off, as the debug command leaves it, without its lines.
    DebugInformation1->SetChecked(false);
    DebugButton->SetDown(false);
    RadAuthenticate->Debugging = false;
    Close1->SetCaption("&Start Debugging");
    if (CheckDatabaseIntegrity()) {
        if (WasRunning) PressGoAuthButton();
    } else {
        AddLogLine("Errors Encountered during Integrity check.");
        AddLogLine("Authentication is InActive.");
    }
}

// ---- the logs

void TMgrForm::EmptyLongTermLogs() {
    THourGlass hourGlass;
    const bool WasRunning = Running;
    PauseAuthentication();
    AddLogLine("Authentication Paused, Emptying Long Term Logs at: " + NowText());
    try {
        int log = 0;
        for (const auto& [shortTerm, longTerm] : LogTablePairs()) {
            AddLogLine(std::string("Emptying Long Term ") + kLogNames[log++] + " Log");
            longTerm->SetTableType(db::ttParadox);
            longTerm->EmptyTable();
        }
        AddLogLine("Done Emptying Logs");
        if (WasRunning) PressGoAuthButton();
    } catch (const std::exception& error) {
        AddLogLine(error.what());
    }
    ReleaseLongTermLogs();
}

// Appending moves every row of a short-term log, those still pending among
// them: the batch mover commits them into the table before it reads it.
void TMgrForm::TransferLogs() {
    const bool WasRunning = Running;
    THourGlass hourGlass;
    PauseAuthentication();
    AddLogLine("Authentication Paused, Transferring Logs at: " + NowText());
    CloseTables();
    try {
        const auto pairs = LogTablePairs();
        for (size_t i = 0; i < pairs.size(); ++i) {
            const auto& [shortTerm, longTerm] = pairs[i];
            LogBatchMove->SetSource(shortTerm);
            LogBatchMove->SetDestination(longTerm);
            AddLogLine(std::string("Transferring ") + kLogNames[i] + " Log to Long Term " + kLogNames[i] + " Log");
            LogBatchMove->Execute();
            shortTerm->SetTableType(db::ttParadox);
            shortTerm->EmptyTable();
            if (i + 1 < pairs.size()) vcl::Application().ProcessMessages();
        }
        AddLogLine("Done Transferring Logs at: " + NowText());
        AddLogLine("ReActivating Authentication");
        OpenTables();
        if (WasRunning) PressGoAuthButton();
    } catch (const std::exception& error) {
        AddLogLine(error.what());
    }
    ReleaseLongTermLogs();
    RepaintStatusPage();
}

// ---- the daily run

// An error of the check or of reading the last emptying's date ends the run
// there: the alarm stays unarmed until the settings dialog arms it again.
void TMgrForm::Alarm1Alarm(rtl::TObject* Sender) {
    rtl::TIniFile IniFile(AppDir + "Radius.ini");
    VerifyDatabaseIntegrity1Click(Sender);
    const rtl::TDateTime Today = rtl::Date();
    const rtl::TDateTime LastEmpty = rtl::StrToDate(IniFile.ReadString("MISC", "LastEmptyTime", rtl::DateToStr(Today)));
    const uint16_t Period = static_cast<uint16_t>(IniFile.ReadInteger("MISC", "EmptyPeriod", 7));
    if (Today - LastEmpty > Period) {
        EmptyLongTermLogs();
        IniFile.WriteString("MISC", "LastEmptyTime", rtl::DateToStr(Today));
    } else {
        IniFile.WriteString("MISC", "LastEmptyTime", rtl::DateToStr(LastEmpty));
    }
    TransferLogs();
    Alarm1->SetAlarmEnabled(true);
}

}  // namespace console
