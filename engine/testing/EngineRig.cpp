#include "engine/testing/EngineRig.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "engine/RadiusError.h"
#include "platform/db/TableDef.h"
#include "platform/winsock/conv/AddrConv.h"

namespace radtest {

namespace {

std::string MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-rig-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

using db::TColumnDef;
using db::TTableDef;

// The working tables the engine reads and writes.
std::vector<TTableDef> WorkingTables() {
    return {
        {"LOGONAME.DB", {{"LOGONNAME", "VARCHAR(64)", true}}, {"LOGONNAME"}, {}, db::durFull},
        {"NAS.DB",
         {{"NASIPAddress", "VARCHAR(15)", true}, {"Secret", "VARCHAR(255)"}, {"NASVendorID", "VARCHAR(8)"},
          {"NASName", "VARCHAR(64)"}},
         {"NASIPAddress"}, {{"IPNumIndex", {"NASIPAddress"}, true}}, db::durFull},
        {"ATTDB.DB",
         {{"ATTID", "INTEGER", true}, {"ATTName", "VARCHAR(32)"}, {"ATTEncoding", "INTEGER"},
          {"ATTVendor", "VARCHAR(6)"}, {"ATTType", "VARCHAR(8)"}},
         {"ATTID"}, {}, db::durFull},
        {"ATTUSEDB.DB",
         {{"LOGONNAME", "VARCHAR(64)", true}, {"ATTID", "INTEGER", true}, {"ATTValue", "VARCHAR(255)"},
          {"ATTRequired", "BOOLEAN"}},
         {},
         {{"AttIndex", {"LOGONNAME", "ATTID"}, false}, {"OrderIndex", {"LOGONNAME", "ATTID"}, false},
          {"LogonIndex", {"LOGONNAME"}, false}},
         db::durFull},
        {"ERRDEF.DB", {{"ErrorID", "INTEGER", true}, {"ErrorStr", "VARCHAR(255)"}}, {"ErrorID"}, {},
         db::durFull},
        {"ERRUSE2.DB",
         {{"ErrorID", "INTEGER"}, {"ErrorStr", "VARCHAR(255)"}, {"RequestID", "INTEGER"},
          {"Time", "TIMESTAMP"}},
         {}, {}, db::durLog},
        {"CHALLOG2.DB",
         {{"TimeSent", "TIMESTAMP"}, {"Challenge", "VARCHAR(32)"}, {"ExpResponse", "VARCHAR(32)"},
          {"State", "VARCHAR(8)"}, {"RequestID", "INTEGER"}},
         {}, {}, db::durLog},
        {"RESPLOG.DB", {{"TimeSent", "TIMESTAMP"}, {"RequestID", "INTEGER"}}, {}, {}, db::durLog},
        {"REQLOG.DB",
         {{"Time", "TIMESTAMP"}, {"Port", "SMALLINT"}, {"IPAddr", "VARCHAR(15)"}, {"UserName", "VARCHAR(64)"},
          {"RequestID", "INTEGER", true}},
         {"RequestID"}, {}, db::durLog},
        {"ACCLOG.DB", {{"TimeSent", "TIMESTAMP"}, {"RequestID", "INTEGER"}, {"Type", "VARCHAR(16)"}}, {}, {},
         db::durLog},
        {"ATKLOG.DB",
         {{"AttackID", "INTEGER", true}, {"UserName", "VARCHAR(64)"}, {"Port", "SMALLINT"},
          {"IPAddr", "VARCHAR(15)"}},
         {"AttackID"}, {{"AttackIndex", {"UserName", "Port", "IPAddr"}, false}}, db::durLog},
        {"ALLATKLG.DB",
         {{"RequestID", "INTEGER"}, {"ErrorID", "INTEGER"}, {"LogDate", "DATE"}, {"AttackID", "INTEGER"}},
         {}, {{"AttackIDIndex", {"AttackID"}, false}}, db::durLog},
    };
}

struct TSeedAtt {
    uint16_t id;
    const char* name;
    uint16_t number;
    const char* vendor;
    const char* type;
};

// The dictionary the tests speak: standard attributes and the server's own.
const TSeedAtt kSeedDictionary[] = {
    {1, "User-Name", 1, "0", "string"},         {2, "User-Password", 2, "0", "string"},
    {3, "CHAP-Password", 3, "0", "string"},     {4, "NAS-IP-Address", 4, "0", "ipaddr"},
    {5, "NAS-Port", 5, "0", "integer"},         {6, "Service-Type", 6, "0", "integer"},
    {7, "Framed-Protocol", 7, "0", "integer"},   {8, "Framed-IP-Address", 8, "0", "ipaddr"},
    {14, "Login-IP-Host", 14, "0", "ipaddr"},    {15, "Login-Service", 15, "0", "integer"}, {11, "Filter-Id", 11, "0", "string"},
    {18, "Reply-Message", 18, "0", "string"},   {24, "State", 24, "0", "string"},
    {25, "Class", 25, "0", "string"},           {27, "Session-Timeout", 27, "0", "integer"},
    {30, "Called-Station-Id", 30, "0", "string"}, {31, "Calling-Station-Id", 31, "0", "string"},
    {33, "Proxy-State", 33, "0", "string"},     {55, "Event-Timestamp", 55, "0", "date"},
    {60, "CHAP-Challenge", 60, "0", "string"},  {61, "NAS-Port-Type", 61, "0", "integer"},
    {1059, "TOKEN-DES-KEY", 59, "1609", "string"}, {1060, "TOKEN-TYPE", 60, "1609", "integer"},
    {1061, "TOKEN-RESPONSE", 61, "1609", "string"}, {1062, "NEXT-CHALLENGE", 62, "1609", "string"},
    {1063, "INVALID-FROM", 63, "1609", "string"}, {1064, "INVALID-UNTIL", 64, "1609", "string"},
    {1065, "MAX-TRIES", 65, "1609", "integer"}, {1066, "Tries", 66, "1609", "integer"},
    {1067, "BLOCK-MINUTES", 67, "1609", "integer"}, {1068, "BLOCKING-USER-UNTIL", 68, "1609", "string"},
    {1070, "TOKEN-KEY2", 70, "1609", "string"}, {1071, "DISPLAY-CODE", 71, "1609", "integer"},
    {1073, "RESULT1-A", 73, "1609", "integer"}, {1074, "RESULT1-B", 74, "1609", "integer"},
    {1075, "RESULT2-A", 75, "1609", "integer"}, {1076, "RESULT2-B", 76, "1609", "integer"},
    {1077, "RESULT3-A", 77, "1609", "integer"}, {1078, "RESULT3-B", 78, "1609", "integer"},
    {1079, "SLIP-ADDRESS-1", 79, "1609", "ipaddr"}, {1081, "SLIP-ADDRESS-2", 81, "1609", "ipaddr"},
    {2001, "Vendor9-Text", 1, "9", "string"},   {2002, "Vendor9-Number", 2, "9", "integer"},
};

// Error texts by code.
const std::pair<int, const char*> kSeedErrors[] = {
    {1001, "Password was wrong"}, {1004, "Unknown NAS"}, {1005, "No user name"},
    {1006, "Database write error"}, {1007, "Database read error"}, {1008, "Missing attribute"},
    {1011, "Attribute mismatch"}, {1012, "Unknown attribute type"}, {1013, "Blocked address"},
    {1020, "No password"}, {1021, "Unknown token type"}, {1032, "No next challenge"},
    {1034, "Bad DES key"}, {1035, "Bad attribute value"}, {1036, "Logon time"},
    {1038, "Too many attempts"}, {1039, "Tries missing"}, {1040, "Not a request"},
    {2001, "Tacacs version"}, {2002, "Unknown user"},
};

}  // namespace

int32_t HostOrderAddress(const std::string& dotted) {
    return static_cast<int32_t>(winsock::ntohl(winsock::inet_addr(dotted)));
}

TEngineRig::TEngineRig(const std::string& folder) {
    Owner = std::make_unique<rtl::TComponent>(nullptr);
    ownsFolder_ = folder.empty();
    Folder = ownsFolder_ ? MakeTempFolder() : folder;
    DbFolder = Folder + "/db";
    std::filesystem::create_directories(DbFolder);
    for (const TTableDef& def : WorkingTables()) {
        if (!std::filesystem::exists(DbFolder + "/" + def.FileName)) db::CreateTableFile(DbFolder, def);
    }

    UserTable = OpenTable("LOGONAME.DB");
    NASTable = OpenTable("NAS.DB");
    AttTable = OpenTable("ATTDB.DB");
    UserAttTable = OpenTable("ATTUSEDB.DB");
    ErrorDefTable = OpenTable("ERRDEF.DB");
    ErrorLogTable = OpenTable("ERRUSE2.DB");
    ChallengeTable = OpenTable("CHALLOG2.DB");
    ResponseTable = OpenTable("RESPLOG.DB");
    RequestTable = OpenTable("REQLOG.DB");
    AcceptTable = OpenTable("ACCLOG.DB");
    AttackTable = OpenTable("ATKLOG.DB");
    AllAttackTable = OpenTable("ALLATKLG.DB");

    if (RowCount(*AttTable) == 0) {
        for (const TSeedAtt& att : kSeedDictionary) {
            AttTable->Append();
            AttTable->FieldByName("ATTID").SetAsInteger(att.id);
            AttTable->FieldByName("ATTName").SetAsString(att.name);
            AttTable->FieldByName("ATTEncoding").SetAsInteger(att.number);
            AttTable->FieldByName("ATTVendor").SetAsString(att.vendor);
            AttTable->FieldByName("ATTType").SetAsString(att.type);
            AttTable->Post();
        }
    }
    if (RowCount(*ErrorDefTable) == 0) {
        for (const auto& [code, text] : kSeedErrors) {
            ErrorDefTable->Append();
            ErrorDefTable->FieldByName("ErrorID").SetAsInteger(code);
            ErrorDefTable->FieldByName("ErrorStr").SetAsString(text);
            ErrorDefTable->Post();
        }
    }

    // The user attribute rows follow the user table's current row.
    UserSource = new db::TDataSource(Owner.get());
    UserSource->SetDataSet(UserTable);
    UserAttTable->Close();
    UserAttTable->SetIndexName("LogonIndex");
    UserAttTable->SetMasterSource(UserSource);
    UserAttTable->SetMasterFields("LOGONNAME");
    UserAttTable->Open();

    ReloadDictionary();

    Processor = new engine::TRad_AUTH_REQ(Owner.get());
    Processor->UserDB = UserTable;
    Processor->NASDB = NASTable;
    Processor->ErrorDefDB = ErrorDefTable;
    Processor->AttributesDB = UserAttTable;
    Processor->UserErrDB = ErrorLogTable;
    Processor->ChallengeDB = ChallengeTable;
    Processor->ResponseDB = ResponseTable;
    Processor->RequestDB = RequestTable;
    Processor->AcceptDB = AcceptTable;
    Processor->AttackDB = AttackTable;
    Processor->AllAtkDB = AllAttackTable;
    Processor->LocalLogging = true;
    Processor->DebugLines = &DebugLines;
    Processor->GroupList = &Groups;
    Processor->BlockedIPList.Clear();
    Groups.SetDisposeData(engine::DisposeGroupEntry);
    Processor->OnSendAccept = [this](const uint8_t* buffer, int16_t length) {
        Replies.push_back({rkAccept, Bytes(buffer, buffer + length)});
    };
    Processor->OnSendReject = [this](const uint8_t* buffer, int16_t length) {
        Replies.push_back({rkReject, Bytes(buffer, buffer + length)});
    };
    Processor->OnSendChallenge = [this](const uint8_t* buffer, int16_t length) {
        Replies.push_back({rkChallenge, Bytes(buffer, buffer + length)});
    };
    Processor->OnSilentlyReject = [this](int16_t code) { SilentCodes.push_back(code); };
    Processor->OnAttackAlarm = [this] { ++AttackAlarms; };
}

TEngineRig::~TEngineRig() {
    Owner.reset();  // the processor and the tables
    Groups.Empty();
    engine::FreeAttDefs(Dictionary);
    if (ownsFolder_) {
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    }
}

db::TTable* TEngineRig::OpenTable(const std::string& fileName) {
    auto* table = new db::TTable(Owner.get());
    table->SetDatabaseName(DbFolder);
    table->SetTableName(fileName);
    table->Open();
    return table;
}

void TEngineRig::ReloadDictionary() {
    engine::FreeAttDefs(Dictionary);
    engine::ClearAttDefs(Dictionary);
    engine::LoadAttDefs(Dictionary, *AttTable);
    AttTable->Open();
}

int TEngineRig::RowCount(db::TTable& table) {
    if (!table.Active()) table.Open();
    table.Refresh();
    return table.RecordCount();
}

void TEngineRig::AddUser(const std::string& name) {
    UserTable->Append();
    UserTable->FieldByName("LOGONNAME").SetAsString(name);
    UserTable->Post();
}

void TEngineRig::AddNAS(const std::string& address, const std::string& secret, const std::string& vendor,
                        const std::string& name) {
    NASTable->Append();
    NASTable->FieldByName("NASIPAddress").SetAsString(address);
    NASTable->FieldByName("Secret").SetAsString(secret);
    NASTable->FieldByName("NASVendorID").SetAsString(vendor);
    NASTable->FieldByName("NASName").SetAsString(name);
    NASTable->Post();
}

uint16_t TEngineRig::AttID(uint16_t number, const std::string& vendor) const {
    engine::PAttDef def = engine::FindAttDefByNumber(Dictionary.get(), static_cast<int16_t>(number), vendor);
    if (!def) throw std::runtime_error("no dictionary entry " + std::to_string(number) + "/" + vendor);
    return def->Def.ATTID;
}

void TEngineRig::AddUserRow(const std::string& user, uint16_t attID, const std::string& value,
                            bool required) {
    db::TTable rows(nullptr);
    rows.SetDatabaseName(DbFolder);
    rows.SetTableName("ATTUSEDB.DB");
    rows.Open();
    rows.Append();
    rows.FieldByName("LOGONNAME").SetAsString(user);
    rows.FieldByName("ATTID").SetAsInteger(attID);
    rows.FieldByName("ATTValue").SetAsString(value);
    rows.FieldByName("ATTRequired").SetAsBoolean(required);
    rows.Post();
    rows.Close();
    UserAttTable->Refresh();
}

void TEngineRig::AddUserAtt(const std::string& user, uint16_t number, const std::string& vendor,
                            const std::string& value, bool required) {
    AddUserRow(user, AttID(number, vendor), value, required);
}

void TEngineRig::AddAttDef(uint16_t attID, const std::string& name, uint16_t number,
                           const std::string& vendor, const std::string& type) {
    AttTable->Append();
    AttTable->FieldByName("ATTID").SetAsInteger(attID);
    AttTable->FieldByName("ATTName").SetAsString(name);
    AttTable->FieldByName("ATTEncoding").SetAsInteger(number);
    AttTable->FieldByName("ATTVendor").SetAsString(vendor);
    AttTable->FieldByName("ATTType").SetAsString(type);
    AttTable->Post();
    ReloadDictionary();
}

engine::TGroupAttList& TEngineRig::AddGroup(uint16_t groupID) {
    auto entry = std::make_unique<engine::TGroupEntry>();
    entry->GroupID = groupID;
    entry->List = std::make_unique<engine::TGroupAttList>(true);
    entry->List->SetDisposeData(engine::DisposeGroupAttItem);
    engine::TGroupAttList& list = *entry->List;
    Groups.Append(std::move(entry));
    return list;
}

void TEngineRig::AddGroupItem(engine::TGroupAttList& group, uint16_t number, const std::string& vendor,
                              const std::string& text, int32_t value, bool required) {
    engine::PAttDef def = engine::FindAttDefByNumber(Dictionary.get(), static_cast<int16_t>(number), vendor);
    auto item = std::make_unique<engine::TGroupAttItem>();
    item->AttID = engine::GetAttDefID(def);
    item->Vendor = vendor;
    engine::GetAttDefName(def, item->Name, engine::kAttNameLength);
    item->Number = number;
    item->AttType = static_cast<int16_t>(engine::GetAttDefType(def));
    if (item->AttType == engine::attString) {
        engine::SetItemText(*item, text.data(), text.size());
    } else {
        item->Value = value;
    }
    item->Required = required;
    group.Append(std::move(item));
}

std::string TEngineRig::UserAttValue(const std::string& user, uint16_t number, const std::string& vendor) {
    db::TTable rows(nullptr);
    rows.SetDatabaseName(DbFolder);
    rows.SetTableName("ATTUSEDB.DB");
    rows.Open();
    rows.SetIndexName("AttIndex");
    if (!rows.FindKey({db::TValue(user), db::TValue(int64_t{AttID(number, vendor)})})) return "";
    return rows.FieldByName("ATTValue").AsString();
}

const TReply* TEngineRig::Send(const Bytes& packet, const std::string& address, uint16_t port) {
    const size_t before = Replies.size();
    Processor->SetRecvIPAddress(HostOrderAddress(address));
    Processor->RecvPort = port;
    Processor->AttDefList = Dictionary.get();
    Processor->ProcessRadiusPacket(packet.data(), static_cast<int16_t>(packet.size()));
    return Replies.size() > before ? &Replies.back() : nullptr;
}

}  // namespace radtest
