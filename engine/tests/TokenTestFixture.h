// Test fixture of the token, attack and XTACACS tests: a folder of the
// installation's working tables, its attribute dictionary, a processor
// wired to them as the console wires it, and the replies it hands out.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Authcomp.h"
#include "install/Tables.h"
#include "platform/db/DBTables.h"
#include "platform/db/TableDef.h"
#include "platform/md5/Md5.h"
#include "platform/rtl/DateTime.h"
#include "platform/winsock/conv/AddrConv.h"

namespace tokentest {

using engine::PrivateVendorID;
using engine::StandardVendorID;

enum class ReplyKind { Accept, Reject, Challenge };

struct SentReply {
    ReplyKind kind;
    std::vector<uint8_t> bytes;
};

inline int32_t HostOrderAddress(const std::string& dotted) {
    return static_cast<int32_t>(winsock::ntohl(winsock::inet_addr(dotted)));
}

class ProcessorFixture : public ::testing::Test {
protected:
    static constexpr const char* kNasAddress = "127.0.0.1";
    static constexpr const char* kSecret = "testing123";
    static constexpr uint16_t kSourcePort = 40000;

    void SetUp() override {
        char pattern[] = "/tmp/tokentestXXXXXX";
        folder_ = mkdtemp(pattern);
        for (const db::TTableDef& def : install::WorkingTables()) db::CreateTableFile(folder_, def);
        BuildDictionary();

        users = OpenTable("LOGONAME.DB");
        nas = OpenTable("NAS.DB");
        attributes = OpenTable("ATTUSEDB.DB");
        errorTexts = OpenTable("ERRDEF.DB");
        errors = OpenTable("ERRUSE2.DB");
        challenges = OpenTable("CHALLOG2.DB");
        requests = OpenTable("REQLOG.DB");
        accepts = OpenTable("ACCLOG.DB");
        attacks = OpenTable("ATKLOG.DB");
        attackEvents = OpenTable("ALLATKLG.DB");

        // The console's links: a user's attribute rows follow the user table,
        // the attack events follow their source.
        userSource = std::make_unique<db::TDataSource>(nullptr);
        userSource->SetDataSet(users.get());
        attributes->Close();
        attributes->SetIndexName("OrderIndex");
        attributes->SetMasterSource(userSource.get());
        attributes->SetMasterFields("LOGONNAME");
        attributes->Open();
        attackSource = std::make_unique<db::TDataSource>(nullptr);
        attackSource->SetDataSet(attacks.get());
        attacks->SetIndexName("AttackIndex");
        attackEvents->Close();
        attackEvents->SetIndexFieldNames("AttackID");
        attackEvents->SetMasterSource(attackSource.get());
        attackEvents->SetMasterFields("AttackID");
        attackEvents->Open();

        processor = std::make_unique<engine::TRad_AUTH_REQ>(nullptr);
        processor->UserDB = users.get();
        processor->NASDB = nas.get();
        processor->ErrorDefDB = errorTexts.get();
        processor->AttributesDB = attributes.get();
        processor->UserErrDB = errors.get();
        processor->ChallengeDB = challenges.get();
        processor->RequestDB = requests.get();
        processor->AcceptDB = accepts.get();
        processor->AttackDB = attacks.get();
        processor->AllAtkDB = attackEvents.get();
        processor->LocalLogging = true;
        processor->AttDefList = dictionary_.get();
        processor->GroupList = &groups_;
        processor->DebugLines = &debugLines;
        processor->OnSendAccept = [this](const uint8_t* b, int16_t n) { Capture(ReplyKind::Accept, b, n); };
        processor->OnSendReject = [this](const uint8_t* b, int16_t n) { Capture(ReplyKind::Reject, b, n); };
        processor->OnSendChallenge = [this](const uint8_t* b, int16_t n) {
            Capture(ReplyKind::Challenge, b, n);
        };
        processor->OnSilentlyReject = [this](int16_t code) { silentCodes.push_back(code); };
        processor->OnAttackAlarm = [this] { ++alarms; };

        rtl::SetNow(rtl::EncodeDate(2027, 3, 1) + rtl::EncodeTime(12, 0, 0, 0));
        AddNas(kNasAddress, kSecret);
        SetSource(kNasAddress);
        for (const install::TErrorText& text : install::ErrorTexts()) {
            errorTexts->Insert();
            errorTexts->FieldByName("ErrorID").SetAsInteger(text.ErrorID);
            errorTexts->FieldByName("ErrorStr").SetAsString(text.ErrorStr);
            errorTexts->Post();
        }
    }

    void TearDown() override {
        processor.reset();
        attackEvents.reset();
        attacks.reset();
        attributes.reset();
        users.reset();
        nas.reset();
        errorTexts.reset();
        errors.reset();
        challenges.reset();
        requests.reset();
        accepts.reset();
        userSource.reset();
        attackSource.reset();
        rtl::UseSystemClock();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::unique_ptr<db::TTable> OpenTable(const std::string& file) {
        auto table = std::make_unique<db::TTable>(nullptr);
        table->SetDatabaseName(folder_);
        table->SetTableName(file);
        table->Open();
        return table;
    }

    // ATTIDs as the installation's dictionary gives them.
    static uint16_t AttIdOf(uint16_t number, const std::string& vendor) {
        return vendor == StandardVendorID ? number
                                          : static_cast<uint16_t>(install::PrivateAttributeKeyBase + number);
    }

    void BuildDictionary() {
        for (const install::TAttributeRow& row : install::AttributeDictionary()) {
            engine::TAttDef def;
            def.Vendor = row.ATTVendor;
            def.ATTEncoding = static_cast<uint16_t>(row.ATTEncoding);
            def.ATTID = static_cast<uint16_t>(row.ATTID);
            def.ATTName = row.ATTName;
            def.ATTType = static_cast<int16_t>(engine::AttTypeFromText(row.ATTType));
            engine::AppendAttDef(dictionary_, def);
        }
    }

    void AddUser(const std::string& name) {
        users->Insert();
        users->FieldByName("LOGONNAME").SetAsString(name);
        users->Post();
    }

    void AddNas(const std::string& address, const std::string& secret) {
        nas->Insert();
        nas->FieldByName("NASIPAddress").SetAsString(address);
        nas->FieldByName("Secret").SetAsString(secret);
        nas->FieldByName("NASVendorID").SetAsString("0");
        nas->FieldByName("NASName").SetAsString("test NAS");
        nas->Post();
    }

    // A user row, stored as a check (required) row as the private attributes must be.
    void AddAttribute(const std::string& user, uint16_t number, const std::string& vendor,
                      const std::string& value) {
        db::TTable rows(nullptr);
        rows.SetDatabaseName(folder_);
        rows.SetTableName("ATTUSEDB.DB");
        rows.Open();
        rows.Insert();
        rows.FieldByName("LOGONNAME").SetAsString(user);
        rows.FieldByName("ATTID").SetAsInteger(AttIdOf(number, vendor));
        rows.FieldByName("ATTValue").SetAsString(value);
        rows.FieldByName("ATTRequired").SetAsBoolean(true);
        rows.Post();
    }

    void AddPrivate(const std::string& user, uint16_t number, const std::string& value) {
        AddAttribute(user, number, PrivateVendorID, value);
    }

    // The stored text of a user's row, or "<none>".
    std::string StoredValue(const std::string& user, uint16_t number,
                            const std::string& vendor = PrivateVendorID) {
        db::TQuery query(nullptr);
        query.SetDatabaseName(folder_);
        query.SQL().Add("Select ATTValue From ATTUSEDB Where LOGONNAME = :u And ATTID = :a");
        query.ParamByName("u").SetAsString(user);
        query.ParamByName("a").SetAsInteger(AttIdOf(number, vendor));
        query.Open();
        std::string value = query.RecordCount() ? query.FieldByName("ATTValue").AsString() : "<none>";
        query.Close();
        return value;
    }

    int RowCount(const std::string& table) {
        db::TQuery query(nullptr);
        query.SetDatabaseName(folder_);
        query.SQL().Add("Select * From " + table);
        query.Open();
        int count = query.RecordCount();
        query.Close();
        return count;
    }

    // One column of every row of a table, in row order.
    std::vector<std::string> Column(const std::string& table, const std::string& column) {
        db::TQuery query(nullptr);
        query.SetDatabaseName(folder_);
        query.SQL().Add("Select " + column + " From " + table);
        query.Open();
        std::vector<std::string> values;
        for (query.First(); !query.Eof(); query.Next()) values.push_back(query.FieldByName(column).AsString());
        query.Close();
        return values;
    }

    void SetSource(const std::string& address, uint16_t port = kSourcePort) {
        processor->SetRecvIPAddress(HostOrderAddress(address));
        processor->RecvPort = port;
    }

    void Capture(ReplyKind kind, const uint8_t* bytes, int16_t length) {
        sent.push_back({kind, std::vector<uint8_t>(bytes, bytes + length)});
    }

    // RADIUS: an Access-Request with User-Name, a hidden User-Password and,
    // when given, State.
    std::vector<uint8_t> AccessRequest(uint8_t identifier, const std::string& user, const std::string& password,
                                       const std::string& state = "") {
        uint8_t authenticator[16];
        for (int i = 0; i < 16; ++i) authenticator[i] = static_cast<uint8_t>(identifier * 31 + i * 7 + 1);
        std::vector<uint8_t> packet(20, 0);
        packet[0] = 1;
        packet[1] = identifier;
        std::memcpy(packet.data() + 4, authenticator, sizeof authenticator);
        AppendAttribute(packet, 1, user);
        AppendAttribute(packet, 2, HidePassword(password, authenticator));
        if (!state.empty()) AppendAttribute(packet, 24, state);
        packet[2] = static_cast<uint8_t>(packet.size() >> 8);
        packet[3] = static_cast<uint8_t>(packet.size());
        return packet;
    }

    static void AppendAttribute(std::vector<uint8_t>& packet, uint8_t type, const std::string& value) {
        packet.push_back(type);
        packet.push_back(static_cast<uint8_t>(value.size() + 2));
        packet.insert(packet.end(), value.begin(), value.end());
    }

    static std::string HidePassword(const std::string& password, const uint8_t* authenticator) {
        std::string padded = password;
        padded.resize(((password.size() + 15) / 16 > 0 ? (password.size() + 15) / 16 : 1) * 16, '\0');
        std::string hidden;
        const uint8_t* previous = authenticator;
        for (size_t block = 0; block < padded.size(); block += 16) {
            std::string input = std::string(kSecret) + std::string(reinterpret_cast<const char*>(previous), 16);
            uint8_t pad[16];
            MD5_CALC(pad, input.data(), input.size());
            for (size_t i = 0; i < 16; ++i) hidden += static_cast<char>(padded[block + i] ^ pad[i]);
            previous = reinterpret_cast<const uint8_t*>(hidden.data() + block);
        }
        return hidden;
    }

    void SendRadius(const std::vector<uint8_t>& packet) {
        processor->ProcessRadiusPacket(packet.data(), static_cast<int16_t>(packet.size()));
    }

    // The value of a RADIUS reply's first attribute of that type, or "<none>".
    static std::string ReplyAttribute(const SentReply& reply, uint8_t type) {
        size_t at = 20;
        while (at + 2 <= reply.bytes.size()) {
            uint8_t length = reply.bytes[at + 1];
            if (length < 2 || at + length > reply.bytes.size()) break;
            if (reply.bytes[at] == type)
                return std::string(reinterpret_cast<const char*>(&reply.bytes[at + 2]), length - 2);
            at += length;
        }
        return "<none>";
    }

    const SentReply& LastReply() {
        EXPECT_FALSE(sent.empty());
        static const SentReply none{ReplyKind::Reject, {}};
        return sent.empty() ? none : sent.back();
    }

    std::string folder_;
    engine::TAttDefHead dictionary_;
    engine::TGroups groups_{true};
    std::unique_ptr<db::TTable> users, nas, attributes, errorTexts, errors, challenges, requests, accepts,
        attacks, attackEvents;
    std::unique_ptr<db::TDataSource> userSource, attackSource;
    std::unique_ptr<engine::TRad_AUTH_REQ> processor;
    rtl::TStringList debugLines;
    std::vector<SentReply> sent;
    std::vector<int16_t> silentCodes;
    int alarms = 0;
};

}  // namespace tokentest
