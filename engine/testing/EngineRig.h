// A request processor over a program folder of its own, for the engine's
// tests, fuzzer and benchmark: the working tables made in a temporary folder,
// tables filled by the caller, datagrams handed to ProcessRadiusPacket with a
// source address and port, and the replies captured.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Authcomp.h"
#include "engine/testing/RadiusPacket.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/Classes.h"

namespace radtest {

enum TReplyKind { rkAccept, rkReject, rkChallenge };

// The processor as the console sees it, with the steps of its road that the
// tests check and the benchmarks time one by one.
class TProcessorUnderTest : public engine::TRad_AUTH_REQ {
public:
    using TRad_AUTH_REQ::TRad_AUTH_REQ;
    using TRad_AUTH_REQ::BuildAccessReject;
    using TRad_AUTH_REQ::CheckAtts;
    using TRad_AUTH_REQ::CheckAttack;
    using TRad_AUTH_REQ::DecryptStoredPassword;
    using TRad_AUTH_REQ::DumpPacketHex;
    using TRad_AUTH_REQ::FindUser;
    using TRad_AUTH_REQ::LastAttackCheck;
    using TRad_AUTH_REQ::LookupNAS;
    using TRad_AUTH_REQ::ParseAttributes;
    using TRad_AUTH_REQ::PasswordHash;
    using TRad_AUTH_REQ::ProxyState;
    using TRad_AUTH_REQ::ReplyAtts;
    using TRad_AUTH_REQ::RequestAtts;
    using TRad_AUTH_REQ::RequestAuthenticator;
};

struct TReply {
    TReplyKind kind;
    Bytes bytes;
};

class TEngineRig {
public:
    // Makes the db/ tree in a new temporary folder (or in `folder`) and opens it.
    explicit TEngineRig(const std::string& folder = std::string());
    ~TEngineRig();
    TEngineRig(const TEngineRig&) = delete;
    TEngineRig& operator=(const TEngineRig&) = delete;

    // Table rows.
    void AddUser(const std::string& name);
    void AddNAS(const std::string& address, const std::string& secret, const std::string& vendor = "0",
                const std::string& name = "Test NAS");
    // A user row for the dictionary entry (number, vendor).
    void AddUserAtt(const std::string& user, uint16_t number, const std::string& vendor,
                    const std::string& value, bool required);
    void AddUserRow(const std::string& user, uint16_t attID, const std::string& value, bool required);
    // A dictionary entry (added to ATTDB.DB and to the loaded dictionary).
    void AddAttDef(uint16_t attID, const std::string& name, uint16_t number, const std::string& vendor,
                   const std::string& type);
    uint16_t AttID(uint16_t number, const std::string& vendor) const;
    // Gives the dictionary entry (number, vendor) another type text, as the
    // attribute editor can.
    void SetAttDefType(uint16_t number, const std::string& vendor, const std::string& type);
    // A group with items; returns its list for more items.
    engine::TGroupAttList& AddGroup(uint16_t groupID);
    void AddGroupItem(engine::TGroupAttList& group, uint16_t number, const std::string& vendor,
                      const std::string& text, int32_t value, bool required);
    // The stored value of a user's row, or "" when there is none.
    std::string UserAttValue(const std::string& user, uint16_t number, const std::string& vendor);
    int RowCount(db::TTable& table);
    // Closes the table and overwrites every page of its file but the first
    // (which holds the schema) with 0xA5 bytes, as a failing disk might: the
    // next read of a row fails with "database disk image is malformed".
    void DamageTableFile(db::TTable& table);

    // Hands one datagram to the processor from `address`:`port`; returns the
    // reply handed back, or nullptr when there was none.
    const TReply* Send(const Bytes& packet, const std::string& address = "127.0.0.1",
                       uint16_t port = 1812);
    // The same for a datagram of the XTACACS listener (ProcessTacacsPacket).
    const TReply* SendTacacs(const Bytes& packet, const std::string& address = "127.0.0.1",
                             uint16_t port = 49);

    std::string Folder;      // the program folder
    std::string DbFolder;    // its db/ folder
    std::unique_ptr<rtl::TComponent> Owner;  // owns the tables and the processor
    db::TTable* UserTable;
    db::TTable* NASTable;
    db::TTable* AttTable;
    db::TTable* UserAttTable;
    db::TTable* ErrorDefTable;
    db::TTable* ErrorLogTable;
    db::TTable* ChallengeTable;
    db::TTable* ResponseTable;
    db::TTable* RequestTable;
    db::TTable* AcceptTable;
    db::TTable* AttackTable;
    db::TTable* AllAttackTable;
    db::TDataSource* UserSource;
    engine::TAttDefHead Dictionary;
    engine::TGroups Groups{true};
    rtl::TStringList DebugLines;
    TProcessorUnderTest* Processor;

    std::vector<TReply> Replies;
    std::vector<int16_t> SilentCodes;
    int AttackAlarms = 0;

private:
    db::TTable* OpenTable(const std::string& fileName);
    // Writes the source and the dictionary as the console does before each datagram.
    void PrepareDatagram(const std::string& address, uint16_t port);
    void ReloadDictionary();
    bool ownsFolder_ = false;
};

// The address in host byte order, as the console hands it to the processor.
int32_t HostOrderAddress(const std::string& dotted);

// A secret as it is stored under a server password: the hexadecimal text of its
// Blowfish ECB cipher text.
std::string EncipherSecret(const std::string& clear, const std::string& serverPassword);

}  // namespace radtest
