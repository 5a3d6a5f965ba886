// The main window: the operator's console and the owner of every server
// component - the two UDP listeners, the request processor, the tables, the
// maintenance alarm and the exception logger. Its creation handler starts the
// server; its destruction handler saves what the server keeps between runs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "components/Alarm.h"
#include "components/Appex.h"
#include "components/Ss.h"
#include "components/Statbaru.h"
#include "engine/Authcomp.h"
#include "engine/Vitem.h"
#include "platform/db/DBTables.h"
#include "platform/sendmail/SendMail.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tutility/TUtility.h"
#include "platform/tutility/UtilityDialog.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FileCtrl.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "transport/Sockets.h"

namespace console {

class TBlockIPForm;
class TEchoLines;

// How the program runs the window; the defaults are the design's.
struct TMgrFormSettings {
    // The busy wait of the start-up picture, in milliseconds.
    int16_t SplashDelayTime = 3500;
    // Every log line also goes to standard output (the console runs offscreen).
    bool EchoLogLines = false;
};

class TMgrForm : public vcl::TForm {
public:
    explicit TMgrForm(rtl::TComponent* owner, const TMgrFormSettings& settings = {});
    ~TMgrForm() override;

    // Visual components, top to bottom.
    vcl::TPanel* Panel1 = nullptr;
    vcl::TMemo* Memo1 = nullptr;
    TEStatusBar* EStatusBar1 = nullptr;
    TSplashScreen* SplashScreen1 = nullptr;
    // Hidden controls of the integrity check.
    vcl::TFileListBox* FileListBox1 = nullptr;
    vcl::TGroupBox* GroupBoxViewInfo = nullptr;
    vcl::TLabel* LabelNumRecs = nullptr;
    vcl::TLabel* LabelNumFields = nullptr;
    vcl::TLabel* LabelRecSize = nullptr;
    vcl::TLabel* LabelPasswordTF = nullptr;
    vcl::TLabel* LabelNumAuxPasswords = nullptr;

    // The tool bar, left to right.
    vcl::TSpeedButton* ImportButton = nullptr;
    vcl::TSpeedButton* ExitButton = nullptr;
    vcl::TSpeedButton* LogButton = nullptr;
    vcl::TSpeedButton* ViewButton = nullptr;
    vcl::TSpeedButton* DebugButton = nullptr;
    vcl::TSpeedButton* UsersButton1 = nullptr;
    vcl::TSpeedButton* AttButton = nullptr;
    vcl::TSpeedButton* BlockButton = nullptr;
    vcl::TSpeedButton* MsgButton = nullptr;
    // Start and stop authentication (one group).
    vcl::TSpeedButton* GoAuthButton = nullptr;
    vcl::TSpeedButton* StopAuthButton = nullptr;
    vcl::TSpeedButton* HelpButton = nullptr;

    // The menu bar.
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* File1 = nullptr;
    vcl::TMenuItem* mnuImport = nullptr;
    vcl::TMenuItem* PrinterSetup1 = nullptr;
    vcl::TMenuItem* PrintDebugWindow1 = nullptr;
    vcl::TMenuItem* SaveDebugWindow1 = nullptr;
    vcl::TMenuItem* VerifyDatabaseIntegrity1 = nullptr;
    vcl::TMenuItem* ReEnterServerPassword1 = nullptr;
    vcl::TMenuItem* LockServer1 = nullptr;
    vcl::TMenuItem* mnuExit = nullptr;
    vcl::TMenuItem* View1 = nullptr;
    vcl::TMenuItem* LogFile1 = nullptr;
    vcl::TMenuItem* StatPage1 = nullptr;
    vcl::TMenuItem* DebugInformation1 = nullptr;
    vcl::TMenuItem* Configure1 = nullptr;
    vcl::TMenuItem* UserDatabase1 = nullptr;
    vcl::TMenuItem* NASList1 = nullptr;
    vcl::TMenuItem* ServerLogonPassword1 = nullptr;
    vcl::TMenuItem* Attributes1 = nullptr;
    vcl::TMenuItem* Vendors1 = nullptr;
    vcl::TMenuItem* BlockedIP1 = nullptr;
    vcl::TMenuItem* AttackCheckFrequency1 = nullptr;
    vcl::TMenuItem* UDPPort1 = nullptr;
    vcl::TMenuItem* AuthenticationAcceptMessage1 = nullptr;
    vcl::TMenuItem* DatabaseMaintenanceSchedule1 = nullptr;
    vcl::TMenuItem* LocalLogging1 = nullptr;
    vcl::TMenuItem* Help1 = nullptr;
    vcl::TMenuItem* HelpContents = nullptr;
    vcl::TMenuItem* HelpSearch = nullptr;
    vcl::TMenuItem* HelpSupport = nullptr;
    vcl::TMenuItem* About1 = nullptr;
    // The log window's pop-up menu.
    vcl::TPopupMenu* PopupMenu1 = nullptr;
    vcl::TMenuItem* Print1 = nullptr;
    vcl::TMenuItem* SavetoFile1 = nullptr;
    vcl::TMenuItem* Close1 = nullptr;

    // The log window's printing and saving.
    vcl::TPrinterSetupDialog* PrinterSetupDialog1 = nullptr;
    vcl::TPrintDialog* PrintDialog1 = nullptr;
    vcl::TSaveDialog* SaveDialog1 = nullptr;

    // Server components.
    transport::TSockets* Sockets1 = nullptr;  // RADIUS
    transport::TSockets* Sockets2 = nullptr;  // XTACACS
    engine::TRad_AUTH_REQ* RadAuthenticate = nullptr;
    components::TAlarm* Alarm1 = nullptr;
    TAppException* AppException1 = nullptr;
    sendmail::TSendMail* SendMail1 = nullptr;

    // Databases and the thirteen working tables, in their opening order.
    db::TDatabase* MainDatabase = nullptr;
    db::TDatabase* LogDatabase = nullptr;
    db::TTable* MUserTBL = nullptr;
    db::TTable* MUseAttTBL = nullptr;
    db::TTable* MAttTBL = nullptr;
    db::TTable* NASTBL = nullptr;
    db::TTable* ATKTLB = nullptr;
    db::TTable* AllAtkTBL = nullptr;
    db::TTable* MErrDefTBL = nullptr;
    db::TTable* MErrUseTBL = nullptr;
    db::TTable* MChalTBL = nullptr;
    db::TTable* MRespTBL = nullptr;
    db::TTable* MReqTBL = nullptr;
    db::TTable* MACCTBL = nullptr;
    db::TTable* MGrpAttTBL = nullptr;
    db::TDataSource* MUserSource = nullptr;
    db::TDataSource* UserAttSource = nullptr;
    db::TDataSource* AttackSource = nullptr;
    // The group tables.
    db::TTable* GroupsTBL = nullptr;
    db::TTable* GroupsAttTBL = nullptr;
    db::TTable* GrpLookUpTBL = nullptr;
    db::TDataSource* GroupSource = nullptr;
    // The long-term logs.
    db::TTable* BKUPErrUseTBL = nullptr;
    db::TTable* BKUPChallogTBL = nullptr;
    db::TTable* BKUPRespLogTBL = nullptr;
    db::TTable* BKUPReqLogTBL = nullptr;
    db::TTable* BKUPAccLogTBL = nullptr;
    db::TTable* TableErrTable = nullptr;
    db::TBatchMove* LogBatchMove = nullptr;
    // The table checker and its progress windows.
    tutility::TTUtility* TUtility1 = nullptr;
    tutility::TUtilityDialog* VerifyDlg1 = nullptr;
    tutility::TUtilityDialog* RebuildDlg1 = nullptr;

    // The listener that delivered the datagram now being processed.
    transport::TSockets* ReplySockets = nullptr;
    // The receive buffer, kept from datagram to datagram; one received while
    // another is processed (in a modal window's loop) gets one of its own.
    std::vector<uint8_t> ReceiveBuffer;
    bool ReceiveBufferInUse = false;
    // The attribute groups; the processor holds the same list.
    std::unique_ptr<engine::TGroups> GroupList;
    // The program folder, ending in "/": base of every file the console opens.
    std::string AppDir;

    // Start-up and shutdown.
    void FormCreate(rtl::TObject* Sender);
    void FormDestroy(rtl::TObject* Sender);

    // Writes one line (at most 255 characters) into the log window.
    void AddLogLine(const std::string& line);
    // Open / close the thirteen working tables in their order. Closing also
    // lets go of every table file of the working folder.
    void OpenTables();
    void CloseTables();
    void ResumeRequestID();
    void FirstTimeSetup(rtl::TIniFile& IniFile);

    // Listeners and replies.
    void Sockets1DataAvailable(rtl::TObject* Sender, transport::TSocket Socket);
    void RadAuthenticateSendAccept(const uint8_t* SSendBuf, int16_t BufLen);
    void RadAuthenticateSendUnsigned(std::span<const uint8_t> reply, const std::string& secret);
    void Sockets1ErrorOccurred(rtl::TObject* Sender, int16_t Error, const std::string& Msg);
    // Each acts only when its own button is down.
    void GoAuthButtonClick(rtl::TObject* Sender);
    void StopAuthButtonClick(rtl::TObject* Sender);

    // Attribute groups.
    void BuildGroupLists();
    // Fills `L` from the rows of `R` (one group's rows), expanding the nested
    // groups through `N`, which follows R's current row. `chain` holds the
    // groups being expanded around this call; one of them named again is
    // skipped, so a group that contains itself is expanded once.
    void AddGroupAttributes(engine::TGroupAttList& L, db::TTable& R, db::TTable& N, std::vector<uint16_t>& chain);

    void mnuExitClick(rtl::TObject* Sender);

    // The debug window: switching debugging, printing and saving the log.
    void DebugInformation1Click(rtl::TObject* Sender);
    void PrinterSetup1Click(rtl::TObject* Sender);
    void PrintDebugWindow1Click(rtl::TObject* Sender);
    void SaveDebugWindow1Click(rtl::TObject* Sender);

    // The console lock: disables the commands an operator reaches only with
    // the server password, and of the start and stop buttons the one that
    // would change the listening state.
    void LockServerUI();
    // Enables the whole lock list, both start and stop buttons included.
    void UnlockServerUI();
    // The server password: asking for it, locking, and changing it.
    void ReEnterServerPassword1Click(rtl::TObject* Sender);
    void LockServer1Click(rtl::TObject* Sender);
    void ServerLogonPassword1Click(rtl::TObject* Sender);

    // The settings dialog, on the page the sender chooses, and local logging.
    void AttackCheckFrequency1Click(rtl::TObject* Sender);
    void BlockedIP1Click(rtl::TObject* Sender);
    void LocalLogging1Click(rtl::TObject* Sender);
    // Arms Alarm1 for the time's hour and minute.
    void SetMaintenanceTime(rtl::TDateTime time);

    // The attack alarm, its mail's progress, and the status page.
    void RadAuthenticateAttackAlarm();
    void SendMail1MailInfo(rtl::TObject* Sender, sendmail::MailInfo info, const std::string& addinfo);
    void StatPage1Click(rtl::TObject* Sender);

    // The editors of the sibling libraries, their boxes and the help.
    void LogFile1Click(rtl::TObject* Sender);
    void About1Click(rtl::TObject* Sender);
    void HelpSupportClick(rtl::TObject* Sender);
    void UserDatabase1Click(rtl::TObject* Sender);
    void Attributes1Click(rtl::TObject* Sender);
    void AttButtonClick(rtl::TObject* Sender);
    void AuthenticationAcceptMessage1Click(rtl::TObject* Sender);
    void mnuImportClick(rtl::TObject* Sender);
    void HelpContentsClick(rtl::TObject* Sender);
    void HelpSearchClick(rtl::TObject* Sender);
    void NASTBLBeforePost(rtl::TObject* Sender);

    // The lines of the log window, as the processor writes them.
    rtl::TStrings& LogLines();

    // Database maintenance: the integrity check (true when every table was
    // good or was restored), the logs' emptying and transfer, the daily run.
    bool CheckDatabaseIntegrity();
    void ShowTableInfo(const tutility::TTableInfo& info);
    void VerifyDatabaseIntegrity1Click(rtl::TObject* Sender);
    void EmptyLongTermLogs();
    void TransferLogs();
    void Alarm1Alarm(rtl::TObject* Sender);

    // Starting and stopping both listeners, as the tool-bar buttons do.
    void StartListening();
    void StopListening();

private:
    void CreateComponents();
    void CreateMenus();
    void CreatePopupMenu();
    void CreateToolBar();
    void CreateTableInfo();
    void CreateTables();
    void CreateMaintenance();
    bool CheckTableFile(const std::string& DbDir, const std::string& F);
    // The short-term logs and their long-term twins, in transfer order.
    std::vector<std::pair<db::TTable*, db::TTable*>> LogTablePairs() const;
    void ReleaseLongTermLogs();
    void PauseAuthentication();
    db::TTable* NewTable(const std::string& databaseName, const std::string& tableName);
    vcl::TSpeedButton* NewToolButton(int left, const std::string& caption, const std::string& hint);
    vcl::TLabel* NewInfoLabel(int top, const std::string& caption, const std::string& value);
    // The commands of the lock (the start and stop buttons aside).
    void SetLockListEnabled(bool enabled);
    // The locked state, with `pairButton` the start or stop button disabled.
    void ShowLocked(vcl::TSpeedButton* pairButton);
    void StartDebugging();
    void StopDebugging();
    void WireProcessor();
    void ReadAcceptMessage();
    void ReadSettings(rtl::TIniFile& IniFile);
    void StartAuthentication();
    void ApplyRequestIDOf(db::TTable& table);
    void LogTableWarnings(db::TTable& table);
    std::vector<db::TTable*> WorkingTables() const;
    void SaveAcceptMessage();
    // The tool bar and menu states that the server's state shows.
    void SetAuthButtonHints(const std::string& port);
    void ShowLocalLogging(bool on);
    // What confirming the settings dialog changes, in its order.
    void ApplySettings(TBlockIPForm& form, rtl::TIniFile& iniFile);
    void RestartRadiusListener(const std::string& port);
    void PressGoAuthButton();
    void ShowListenerStopped();

    // The menu items and buttons of the sibling libraries' editors and of help.
    void BindSiblingCommands();
    // The sibling libraries' database folder: the program folder's "db".
    std::string DbPath() const;
    void RebuildGroupListsLogged();
    void ImportUsers();
    // Help requests (the help window's topics) go to the program's own help.
    void ConnectHelp();

    TMgrFormSettings settings_;
    std::unique_ptr<TEchoLines> echoLines_;
    std::string radiusPort_;
    // Whether the attack settings and the request counter in memory are the
    // file's: read at start-up (the attack settings also once the settings
    // dialog is confirmed). Shutdown writes back only these, so a start-up
    // that stopped early leaves the file's values as they are.
    bool attackSettingsKnown_ = false;
    bool requestIDKnown_ = false;
};

// Program-wide state of the console.
extern TMgrForm* MgrForm;
extern engine::TAttDefHead AttDefList;
extern transport::TSocket RequestSocket;
extern bool Running;
extern uint16_t PacketLength;
extern uint8_t AlarmType;
extern bool AttackActive;

// The receive buffer of one datagram.
constexpr int16_t kReceiveBufferSize = 4096;

// Window positions in "frmpos.ini" of the program folder, under the form's Tag.
void RestoreFormPos(vcl::TForm& form, const std::string& programFolder);
void SaveFormPos(vcl::TForm& form, const std::string& programFolder);

}  // namespace console
