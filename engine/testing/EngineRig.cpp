#include "engine/testing/EngineRig.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/RadiusError.h"
#include "engine/StoredSecrets.h"
#include "install/DbTree.h"
#include "platform/winsock/conv/AddrConv.h"

namespace radtest {

namespace {

std::string MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-rig-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

}  // namespace

int32_t HostOrderAddress(const std::string& dotted) {
    return static_cast<int32_t>(winsock::ntohl(winsock::inet_addr(dotted)));
}

TEngineRig::TEngineRig(const std::string& folder) {
    Owner = std::make_unique<rtl::TComponent>(nullptr);
    ownsFolder_ = folder.empty();
    Folder = ownsFolder_ ? MakeTempFolder() : folder;
    DbFolder = Folder + "/db";
    install::MakeDbTree(Folder);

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

    // The user attribute rows follow the user table's current row.
    UserSource = new db::TDataSource(Owner.get());
    UserSource->SetDataSet(UserTable);
    UserAttTable->Close();
    UserAttTable->SetIndexName("OrderIndex");
    UserAttTable->SetMasterSource(UserSource);
    UserAttTable->SetMasterFields("LOGONNAME");
    UserAttTable->Open();

    ReloadDictionary();

    Processor = new TProcessorUnderTest(Owner.get());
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

void TEngineRig::DamageTableFile(db::TTable& table) {
    const std::string name = table.TableName();
    const std::string path = DbFolder + "/" + name;
    // A closed table keeps its file open until its name changes.
    table.Close();
    table.SetTableName("");
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    uint8_t header[18] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    // The page size is bytes 16 and 17 of the file header; 1 stands for 65536.
    size_t pageSize = (size_t{header[16]} << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    const size_t size = std::filesystem::file_size(path);
    if (!file || pageSize == 0 || size <= pageSize) throw std::runtime_error("cannot damage " + path);
    const std::string garbage(size - pageSize, static_cast<char>(0xA5));
    file.seekp(static_cast<std::streamoff>(pageSize));
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    table.SetTableName(name);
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

void TEngineRig::SetAttDefType(uint16_t number, const std::string& vendor, const std::string& type) {
    if (!AttTable->FindKey({db::TValue(int64_t{AttID(number, vendor)})}))
        throw std::runtime_error("no ATTDB.DB row for " + std::to_string(number) + "/" + vendor);
    AttTable->Edit();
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

void TEngineRig::PrepareDatagram(const std::string& address, uint16_t port) {
    Processor->SetRecvIPAddress(HostOrderAddress(address));
    Processor->RecvPort = port;
    Processor->AttDefList = Dictionary.get();
}

const TReply* TEngineRig::Send(const Bytes& packet, const std::string& address, uint16_t port) {
    const size_t before = Replies.size();
    PrepareDatagram(address, port);
    Processor->ProcessRadiusPacket(packet.data(), static_cast<int16_t>(packet.size()));
    return Replies.size() > before ? &Replies.back() : nullptr;
}

const TReply* TEngineRig::SendTacacs(const Bytes& packet, const std::string& address, uint16_t port) {
    const size_t before = Replies.size();
    PrepareDatagram(address, port);
    Processor->ProcessTacacsPacket(packet.data(), static_cast<int16_t>(packet.size()));
    return Replies.size() > before ? &Replies.back() : nullptr;
}

std::string EncipherSecret(const std::string& clear, const std::string& serverPassword) {
    return engine::EncipherSecret(clear, serverPassword);
}

}  // namespace radtest
