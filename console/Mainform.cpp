#include "console/Mainform.h"

#include <algorithm>
#include <cstring>

#include "console/EchoLines.h"
#include "console/HourGlass.h"
#include "console/Logonpas.h"
#include "engine/LineText.h"
#include "install/DbTree.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Instance.h"

namespace console {

TMgrForm* MgrForm = nullptr;
engine::TAttDefHead AttDefList;
transport::TSocket RequestSocket = transport::kNoSocket;
bool Running = false;
uint16_t PacketLength = 1024;
uint8_t AlarmType = 0;
bool AttackActive = false;

namespace {

constexpr const char* MainDatabaseName = "RADDBV1";
constexpr const char* LogDatabaseName = "radlogdb";
constexpr const char* DefaultAcceptMessage = "Welcome from Ostrel";
constexpr size_t kAcceptMessageLength = engine::kAcceptMessageSize - 1;
constexpr size_t kLogLineLength = 255;

void SetDatabaseFolder(db::TDatabase& database, const std::string& folder) {
    database.SetConnected(false);
    database.Params().Clear();
    database.Params().Add("PATH=" + folder);
}

}  // namespace

TMgrForm::TMgrForm(rtl::TComponent* owner, const TMgrFormSettings& settings)
    : vcl::TForm(owner), GroupList(std::make_unique<engine::TGroups>(true)), settings_(settings) {
    MgrForm = this;
    CreateComponents();
    OnCreate = [this](rtl::TObject* sender) { FormCreate(sender); };
    OnDestroy = [this](rtl::TObject* sender) { FormDestroy(sender); };
    // An error that escapes start-up goes to the application's exception
    // handling; the window still opens when the message loop starts.
    try {
        DoCreate();
    } catch (...) {
        vcl::Application().HandleException(this);
    }
}

TMgrForm::~TMgrForm() {
    // The shutdown reads the window's own members, so it runs before they go.
    if (OnDestroy) {
        rtl::TNotifyEvent shutdown = std::move(OnDestroy);
        OnDestroy = nullptr;
        try {
            shutdown(this);
        } catch (...) {
            vcl::Application().HandleException(this);
        }
    }
    // The exception logger goes with the window.
    vcl::Application().OnException = nullptr;
    if (RadAuthenticate) RadAuthenticate->DebugLines = nullptr;
    db::SetLogTableNotice(nullptr);
    if (MgrForm == this) MgrForm = nullptr;
}

// ---- the window as its design has it

void TMgrForm::CreateComponents() {
    SetName("MgrForm");
    SetTag(1);
    SetCaption("Ostrel RADIUS Authentication Server and User Database Management Utility");
    SetHelpContext(1);
    SetPosition(vcl::poDefault);
    SetClientWidth(591);
    SetClientHeight(377);
    SetShowHint(true);

    Panel1 = new vcl::TPanel(this);
    Panel1->SetParent(this);
    Panel1->SetAlign(vcl::alTop);
    Panel1->SetHeight(35);

    EStatusBar1 = new TEStatusBar(this);
    EStatusBar1->SetParent(this);
    EStatusBar1->SetAlign(vcl::alBottom);
    EStatusBar1->SetHeight(20);
    EStatusBar1->SetAlignDate(vcl::alLeft);
    EStatusBar1->SetAlignTime(vcl::alRight);
    EStatusBar1->SetSectMainBevel(sbLow);
    EStatusBar1->SetSectDateBevel(sbLow);
    EStatusBar1->SetSectTimeBevel(sbLow);
    EStatusBar1->SetUpdateInterval(0);

    CreateToolBar();
    CreateMenus();
    BindSiblingCommands();

    Memo1 = new vcl::TMemo(this);
    Memo1->SetParent(this);
    Memo1->SetAlign(vcl::alClient);
    Memo1->SetReadOnly(true);
    Memo1->SetBorderStyle(vcl::bsNone);
    Memo1->SetColor(vcl::clWindow);
    vcl::TFont memoFont = Memo1->Font();
    memoFont.Name = "MS Sans Serif";
    memoFont.Color = vcl::clBlack;
    Memo1->SetFont(memoFont);
    Memo1->SetHelpContext(10);
    CreatePopupMenu();
    Memo1->SetPopupMenu(PopupMenu1);
    CreateTableInfo();
    if (settings_.EchoLogLines) echoLines_ = std::make_unique<TEchoLines>(Memo1->Lines());

    Sockets1 = new transport::TSockets(this);
    Sockets2 = new transport::TSockets(this);
    Sockets2->SetPort("49");
    for (transport::TSockets* sockets : {Sockets1, Sockets2}) {
        sockets->OnDataAvailable = [this](rtl::TObject* sender, transport::TSocket socket) {
            Sockets1DataAvailable(sender, socket);
        };
        sockets->OnErrorOccurred = [this](rtl::TObject* sender, int16_t error, const std::string& msg) {
            Sockets1ErrorOccurred(sender, error, msg);
        };
    }

    CreateTables();
    RadAuthenticate = new engine::TRad_AUTH_REQ(this);
    WireProcessor();

    Alarm1 = new components::TAlarm(this);
    Alarm1->SetAlarmEnabled(true);
    Alarm1->SetHour(2);
    Alarm1->SetMinute(27);
    Alarm1->SetSecond(0);
    CreateMaintenance();

    AppException1 = new TAppException(this);
    AppException1->SetUserName("Gatewell Beta1.1>");

    SendMail1 = new sendmail::TSendMail(this);
    SendMail1->SetSMTP_Port(25);
    SendMail1->OnMailInfo = [this](rtl::TObject* sender, sendmail::MailInfo info, const std::string& addinfo) {
        SendMail1MailInfo(sender, info, addinfo);
    };

    PrinterSetupDialog1 = new vcl::TPrinterSetupDialog(this);
    PrintDialog1 = new vcl::TPrintDialog(this);
    SaveDialog1 = new vcl::TSaveDialog(this);
    SaveDialog1->SetDefaultExt("TXT");
    SaveDialog1->SetFilter("Text files (*.TXT)|*.TXT");

    // The design state: locked, as while authentication runs.
    ShowLocked(StopAuthButton);

    // Last: showing the start-up picture waits its delay, so the window is
    // complete when the wait ends.
    SplashScreen1 = new TSplashScreen(this);
    SplashScreen1->SetParent(this);
    SplashScreen1->Splash = true;
    SplashScreen1->Tile = false;
    SplashScreen1->SetDelayEnabled(true);
    SplashScreen1->SetDelayTime(settings_.SplashDelayTime);
    SplashScreen1->SetDrawSplashFrame(true);
    SplashScreen1->SetFrameWidth(3);
    SplashScreen1->SetFrameTColor(vcl::clWhite);
    SplashScreen1->SetFrameLColor(vcl::clWhite);
    SplashScreen1->SetFrameBColor(vcl::clGray);
    SplashScreen1->SetFrameRColor(vcl::clGray);
    vcl::TBitmap picture;
    try {
        picture.LoadFromFile(rtl::ProgramFolder() + "splash.bmp");
        SplashScreen1->SetSplashBitmap(&picture);
    } catch (const rtl::Exception&) {
        // No start-up picture in this folder: no splash and no wait.
    }
}

// The table in hand during the integrity check; hidden otherwise.
void TMgrForm::CreateTableInfo() {
    FileListBox1 = new vcl::TFileListBox(this);
    FileListBox1->SetVisible(false);
    FileListBox1->SetParent(this);
    FileListBox1->SetMask("*.db");
    GroupBoxViewInfo = new vcl::TGroupBox(this);
    GroupBoxViewInfo->SetVisible(false);
    GroupBoxViewInfo->SetParent(this);
    GroupBoxViewInfo->SetBounds(170, 120, 250, 130);
    GroupBoxViewInfo->SetCaption("Verify Table Info");
    LabelNumRecs = NewInfoLabel(20, "Number of Records:", "0");
    LabelNumFields = NewInfoLabel(40, "Number of Fields:", "0");
    LabelRecSize = NewInfoLabel(60, "Record Size (bytes):", "0");
    LabelPasswordTF = NewInfoLabel(80, "Password:", "False");
    LabelNumAuxPasswords = NewInfoLabel(100, "Number of Aux. Passwords:", "0");
}

// A caption and its value label on one row of the table information box;
// answers the value label.
vcl::TLabel* TMgrForm::NewInfoLabel(int top, const std::string& caption, const std::string& value) {
    auto* name = new vcl::TLabel(this);
    name->SetParent(GroupBoxViewInfo);
    name->SetBounds(8, top, 170, 17);
    name->SetCaption(caption);
    auto* shown = new vcl::TLabel(this);
    shown->SetParent(GroupBoxViewInfo);
    shown->SetBounds(184, top, 60, 17);
    shown->SetCaption(value);
    return shown;
}

db::TTable* TMgrForm::NewTable(const std::string& databaseName, const std::string& tableName) {
    auto* table = new db::TTable(this);
    table->SetDatabaseName(databaseName);
    table->SetTableName(tableName);
    return table;
}

void TMgrForm::CreateTables() {
    MainDatabase = new db::TDatabase(this);
    MainDatabase->SetDatabaseName(MainDatabaseName);
    LogDatabase = new db::TDatabase(this);
    LogDatabase->SetDatabaseName(LogDatabaseName);

    MUserTBL = NewTable(MainDatabaseName, "LOGONAME.DB");
    MUserSource = new db::TDataSource(this);
    MUserSource->SetDataSet(MUserTBL);
    MUseAttTBL = NewTable(MainDatabaseName, "ATTUSEDB.DB");
    MUseAttTBL->SetIndexFieldNames("LOGONNAME");
    MUseAttTBL->SetMasterFields("LOGONNAME");
    MUseAttTBL->SetMasterSource(MUserSource);
    UserAttSource = new db::TDataSource(this);
    UserAttSource->SetDataSet(MUseAttTBL);
    MAttTBL = NewTable(MainDatabaseName, "ATTDB.DB");
    NASTBL = NewTable(MainDatabaseName, "NAS.DB");
    ATKTLB = NewTable(MainDatabaseName, "ATKLOG.DB");
    ATKTLB->SetIndexName("AttackIndex");
    AttackSource = new db::TDataSource(this);
    AttackSource->SetDataSet(ATKTLB);
    AllAtkTBL = NewTable(MainDatabaseName, "ALLATKLG.DB");
    AllAtkTBL->SetIndexFieldNames("AttackID");
    AllAtkTBL->SetMasterFields("AttackID");
    AllAtkTBL->SetMasterSource(AttackSource);
    MErrDefTBL = NewTable(MainDatabaseName, "ERRDEF.DB");
    MErrUseTBL = NewTable(MainDatabaseName, "ERRUSE2.DB");
    MChalTBL = NewTable(MainDatabaseName, "CHALLOG2.DB");
    MRespTBL = NewTable(MainDatabaseName, "RESPLOG.DB");
    MReqTBL = NewTable(MainDatabaseName, "REQLOG.DB");
    MACCTBL = NewTable(MainDatabaseName, "ACCLOG.DB");
    MGrpAttTBL = NewTable(MainDatabaseName, "ATTGRPDT.DB");
    MGrpAttTBL->SetIndexFieldNames("GroupID");
    MGrpAttTBL->SetMasterFields("ATTID");
    MGrpAttTBL->SetMasterSource(UserAttSource);

    GroupsTBL = NewTable(MainDatabaseName, "ATTGRP.DB");
    GroupSource = new db::TDataSource(this);
    GroupSource->SetDataSet(GroupsTBL);
    GroupsAttTBL = NewTable(MainDatabaseName, "ATTGRPDT.DB");
    GroupsAttTBL->SetIndexFieldNames("GroupID");
    GroupsAttTBL->SetMasterFields("GroupID");
    GroupsAttTBL->SetMasterSource(GroupSource);
    GrpLookUpTBL = NewTable(MainDatabaseName, "ATTGRP.DB");

    BKUPErrUseTBL = NewTable(LogDatabaseName, "ERRUSE2.DB");
    BKUPChallogTBL = NewTable(LogDatabaseName, "CHALLOG2.DB");
    BKUPRespLogTBL = NewTable(LogDatabaseName, "RESPLOG.DB");
    BKUPReqLogTBL = NewTable(LogDatabaseName, "REQLOG.DB");
    BKUPAccLogTBL = NewTable(LogDatabaseName, "ACCLOG.DB");
    TableErrTable = NewTable(MainDatabaseName, "__TUERR.DB");
    LogBatchMove = new db::TBatchMove(this);
    LogBatchMove->SetMode(db::batAppendUpdate);
}

void TMgrForm::WireProcessor() {
    engine::TRad_AUTH_REQ& processor = *RadAuthenticate;
    processor.UserDB = MUserTBL;
    processor.AttributesDB = MUseAttTBL;
    processor.NASDB = NASTBL;
    processor.AttackDB = ATKTLB;
    processor.AllAtkDB = AllAtkTBL;
    processor.ErrorDefDB = MErrDefTBL;
    processor.UserErrDB = MErrUseTBL;
    processor.ChallengeDB = MChalTBL;
    processor.ResponseDB = MRespTBL;
    processor.RequestDB = MReqTBL;
    processor.AcceptDB = MACCTBL;
    processor.GroupAttDB = MGrpAttTBL;
    processor.Debugging = true;
    processor.LocalLogging = true;
    processor.AttackCheckTime = 0;
    processor.AttackThreshold = 0;
    processor.RequestID = 0;
    processor.SetRecvIPAddress(0);
    processor.RecvPort = 0;
    auto reply = [this](const uint8_t* buffer, int16_t length) { RadAuthenticateSendAccept(buffer, length); };
    processor.OnSendAccept = reply;
    processor.OnSendReject = reply;
    processor.OnSendChallenge = reply;
    processor.OnSendUnsigned = [this](std::span<const uint8_t> bytes, const std::string& secret) {
        RadAuthenticateSendUnsigned(bytes, secret);
    };
    processor.OnAttackAlarm = [this] { RadAuthenticateAttackAlarm(); };
}

// ---- start-up

void TMgrForm::FormCreate(rtl::TObject* /*Sender*/) {
    THourGlass hourGlass;
    AppDir = rtl::ProgramFolder();
    try {
        RestoreFormPos(*this, AppDir);
    } catch (...) {
        // A window without a stored place opens where the system puts it.
    }
    AddLogLine("Setting Number of File Handles: " + rtl::IntToStr(static_cast<int64_t>(win::SetHandleCount(100))));
    SetDatabaseFolder(*MainDatabase, AppDir + "db");
    SetDatabaseFolder(*LogDatabase, AppDir + "db\\logdb");
    // The tables hold secrets: a tree made before they were kept private is
    // made so before any of them opens.
    for (const std::string& problem : install::KeepDbTreePrivate(AppDir)) AddLogLine(problem);
    engine::ClearAttDefs(AttDefList);
    engine::LoadAttDefs(AttDefList, *MAttTBL);
    GroupList = std::make_unique<engine::TGroups>(true);
    GroupList->SetDisposeData(engine::DisposeGroupEntry);
    RadAuthenticate->GroupList = GroupList.get();
    BuildGroupLists();
    rtl::TIniFile iniFile(AppDir + "Radius.ini");
    vcl::Application().SetHelpFile(AppDir + "ostrad10.hlp");
    ConnectHelp();
    AppException1->SetErrorLog(AppDir + "except.txt");
    vcl::Application().OnException = [this](rtl::TObject* sender, const rtl::Exception& error) {
        AppException1->HandleAppException(sender, error);
    };
    FirstTimeSetup(iniFile);
    ReadAcceptMessage();
    ReadSettings(iniFile);
    RadAuthenticate->DebugLines = &LogLines();
    // A full disk under the log tables is told in the log window.
    db::SetLogTableNotice([this](const std::string& line) { AddLogLine(line); });
    Sockets1->SetPort(radiusPort_);
    for (transport::TSockets* sockets : {Sockets1, Sockets2}) {
        sockets->SetProtocol(17);
        sockets->SetSocketType(2);
    }
    Running = false;
    RadAuthenticate->Debugging = false;
    SetAuthButtonHints(radiusPort_);
    Show();
    std::string password = "NoShow";
    GetServerPassword(password, AppDir);
    RadAuthenticate->ServerPassword = password;
    WipeText(password);
    StartAuthentication();
}

void TMgrForm::ReadSettings(rtl::TIniFile& IniFile) {
    PacketLength = static_cast<uint16_t>(IniFile.ReadInteger("UDP", "PacketLength", 1024));
    radiusPort_ = rtl::IntToStr(IniFile.ReadInteger("UDP", "UDPPort", 1645));
    RadAuthenticate->AttackThreshold = static_cast<uint16_t>(IniFile.ReadInteger("ATTACK", "Threshold", 0));
    RadAuthenticate->AttackCheckTime = static_cast<uint16_t>(IniFile.ReadInteger("ATTACK", "Check Period", 0));
    RadAuthenticate->RequestID = IniFile.ReadInteger("MISC", "LastID", 0);
    RadAuthenticate->LocalLogging = IniFile.ReadBool("MISC", "LocalLogging", true);
    ShowLocalLogging(RadAuthenticate->LocalLogging);
    AlarmType = static_cast<uint8_t>(IniFile.ReadInteger("MISC", "AlarmType", 0));
    attackSettingsKnown_ = requestIDKnown_ = true;
}

void TMgrForm::StartAuthentication() {
    try {
        AddLogLine("It is recommended that database integrity checks be performed");
        AddLogLine("at startup.  To perform these checks now, enter password and");
        AddLogLine("then choose \"File|Verify Database Integrity\" from main menu.");
        vcl::Screen().SetCursor(vcl::crHourGlass);
        OpenTables();
        PressGoAuthButton();
        ResumeRequestID();
    } catch (const db::EDatabaseError&) {
        AddLogLine("Error Initializing Databases, unable to start Authentication.");
        AddLogLine("If you are unable to resolve this conflict, contact");
        AddLogLine("Technical support.");
    }
}

void TMgrForm::FirstTimeSetup(rtl::TIniFile& IniFile) {
    if (!IniFile.ReadBool("MISC", "FIRSTTIME", true)) return;
    const std::string name = IniFile.ReadString("ORGANIZATION", "NAME", "GWDefault");
    const std::string contact = IniFile.ReadString("ORGANIZATION", "CONTACT", "GWDefault Contact");
    auto table = std::make_unique<db::TTable>(this);
    try {
        table->SetDatabaseName(MainDatabaseName);
        table->SetTableName("userdtl.db");
        table->SetIndexName("");
        table->Open();
        table->Last();
        const int32_t groupID = table->IsEmpty() ? 1 : table->FieldByName("USERGROUPID").AsInteger() + 1;
        table->SetIndexName("GroupIndex");
        table->SetKey();
        table->FieldByName("CONTACTNAME").SetAsString(contact);
        table->FieldByName("COMPANY").SetAsString(name);
        if (!table->GotoKey()) {
            table->Insert();
            table->FieldByName("USERGROUPID").SetAsInteger(groupID);
            table->FieldByName("CONTACTNAME").SetAsString(contact);
            table->FieldByName("COMPANY").SetAsString(name);
            table->Post();
        }
        IniFile.WriteBool("MISC", "FIRSTTIME", false);
    } catch (const db::EDatabaseError&) {
        win::MessageBox(Handle(), "Error Initializing RADIUS Server.", "RADIUS Server",
                        win::MB_OK | win::MB_ICONINFORMATION);
    }
}

// The lines of "AMSG.TXT" joined by CR LF, cut to what the buffer holds.
void TMgrForm::ReadAcceptMessage() {
    std::string message;
    try {
        rtl::TStringList lines;
        lines.LoadFromFile(AppDir + "AMSG.TXT");
        for (int i = 0; i < lines.Count(); ++i) {
            if (i > 0) message += "\r\n";
            message += lines[i];
        }
        if (lines.Count() == 0) message = DefaultAcceptMessage;
    } catch (const rtl::Exception&) {
        message = DefaultAcceptMessage;
    }
    message.resize(std::min(message.size(), kAcceptMessageLength));
    std::array<char, engine::kAcceptMessageSize>& buffer = RadAuthenticate->AcceptMessage;
    buffer.fill('\0');
    std::memcpy(buffer.data(), message.data(), message.size());
}

// ---- the log window

rtl::TStrings& TMgrForm::LogLines() {
    if (echoLines_) return *echoLines_;
    return Memo1->Lines();
}

// A line may carry a user name or another text of a request, which must not
// break it into lines of its own.
void TMgrForm::AddLogLine(const std::string& line) {
    const std::string text = engine::HarmlessLine(line).substr(0, kLogLineLength);
    try {
        LogLines().Add(text);
    } catch (const rtl::EOutOfResources&) {
        Memo1->Clear();
        LogLines().Add(text);
    }
}

// ---- tables

std::vector<db::TTable*> TMgrForm::WorkingTables() const {
    return {MUserTBL,   MUseAttTBL, MAttTBL,  NASTBL,  ATKTLB,  AllAtkTBL, MErrDefTBL,
            MErrUseTBL, MChalTBL,   MRespTBL, MReqTBL, MACCTBL, MGrpAttTBL};
}

void TMgrForm::OpenTables() {
    for (db::TTable* table : WorkingTables()) {
        table->SetActive(true);
        LogTableWarnings(*table);
    }
}

// What opening a table's file found and could not mend (pending rows of a
// log that are another table's, damaged or still waiting for room).
void TMgrForm::LogTableWarnings(db::TTable& table) {
    for (const std::string& warning : table.TakeWarnings()) AddLogLine(warning);
}

void TMgrForm::CloseTables() {
    for (db::TTable* table : WorkingTables()) table->ReleaseFile();
    // The group tables hold files of the working folder too.
    for (db::TTable* table : {GroupsTBL, GroupsAttTBL, GrpLookUpTBL}) table->ReleaseFile();
}

// Every short- and long-term log that carries request numbers: after a log
// transfer the short-term logs are empty, and a crash can leave one log's
// rows further on than another's (a full disk fills their pending files at
// different rates). A number already used must not come again.
void TMgrForm::ResumeRequestID() {
    for (const auto& [shortTerm, longTerm] : LogTablePairs()) {
        ApplyRequestIDOf(*shortTerm);
        ApplyRequestIDOf(*longTerm);
    }
    ReleaseLongTermLogs();
}

// Each log's key starts with the request number: its last row has the largest.
void TMgrForm::ApplyRequestIDOf(db::TTable& table) {
    try {
        if (!table.Active()) {
            table.SetActive(true);
            LogTableWarnings(table);
        }
        table.Last();
        if (table.IsEmpty()) return;
        const int32_t last = table.FieldByName("RequestID").AsInteger();
        if (last > RadAuthenticate->RequestID) RadAuthenticate->RequestID = last;
    } catch (const db::EDatabaseError& error) {
        AddLogLine("Error: " + error.Message());
    }
}

}  // namespace console
