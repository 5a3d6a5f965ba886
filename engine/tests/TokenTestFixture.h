// Test fixture of the token, attack and XTACACS tests: the engine's test rig
// (a program folder of the installation's tables and dictionary, and a
// processor wired to them as the console wires it), with the attack events
// linked to their source, the clock set, and the replies it hands out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Authcomp.h"
#include "engine/testing/EngineRig.h"
#include "engine/testing/Oathtool.h"
#include "engine/testing/RadiusPacket.h"
#include "platform/db/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/testing/OutsideTool.h"

namespace tokentest {

using engine::PrivateVendorID;
using engine::StandardVendorID;
using radtest::HostOrderAddress;

using radtest::Oathtool;

// False when oathtool is missing: the test checks what it can without it, and
// under CI=true (where ./test has installed it) it has failed.
inline bool OathtoolReady() {
    if (radtest::HaveOathtool()) return true;
    if (rtl::testing::UnderCi()) ADD_FAILURE() << "oathtool is not installed";
    return false;
}

// The rig's reply kinds under the names the tests use.
struct ReplyKind {
    static constexpr radtest::TReplyKind Accept = radtest::rkAccept;
    static constexpr radtest::TReplyKind Reject = radtest::rkReject;
    static constexpr radtest::TReplyKind Challenge = radtest::rkChallenge;
};
using SentReply = radtest::TReply;

class ProcessorFixture : public ::testing::Test {
protected:
    static constexpr const char* kNasAddress = "127.0.0.1";
    static constexpr const char* kSecret = "testing123";
    static constexpr uint16_t kSourcePort = 40000;

    void SetUp() override {
        // The console's link: the attack events follow their source.
        auto* attackSource = new db::TDataSource(rig.Owner.get());
        attackSource->SetDataSet(attacks);
        attacks->SetIndexName("AttackIndex");
        attackEvents->Close();
        attackEvents->SetIndexFieldNames("AttackID");
        attackEvents->SetMasterSource(attackSource);
        attackEvents->SetMasterFields("AttackID");
        attackEvents->Open();

        processor->AttDefList = rig.Dictionary.get();
        rtl::SetNow(rtl::EncodeDate(2027, 3, 1) + rtl::EncodeTime(12, 0, 0, 0));
        AddNas(kNasAddress, kSecret);
        SetSource(kNasAddress);
    }

    void TearDown() override { rtl::UseSystemClock(); }

    uint16_t AttIdOf(uint16_t number, const std::string& vendor) const { return rig.AttID(number, vendor); }

    void AddUser(const std::string& name) { rig.AddUser(name); }
    void AddNas(const std::string& address, const std::string& secret) { rig.AddNAS(address, secret); }

    // A user row, stored as a check (required) row as the private attributes must be.
    void AddAttribute(const std::string& user, uint16_t number, const std::string& vendor,
                      const std::string& value) {
        rig.AddUserAtt(user, number, vendor, value, true);
    }

    void AddPrivate(const std::string& user, uint16_t number, const std::string& value) {
        AddAttribute(user, number, PrivateVendorID, value);
    }

    // The stored text of a user's row, or "<none>" (unlike an empty stored text).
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
        for (query.First(); !query.Eof(); query.Next())
            values.push_back(query.FieldByName(column).AsString());
        query.Close();
        return values;
    }

    void SetSource(const std::string& address, uint16_t port = kSourcePort) {
        processor->SetRecvIPAddress(HostOrderAddress(address));
        processor->RecvPort = port;
    }

    // RADIUS: an Access-Request with User-Name, a hidden User-Password and,
    // when given, State; the authenticator differs from identifier to identifier.
    radtest::Bytes AccessRequest(uint8_t identifier, const std::string& user, const std::string& password,
                                 const std::string& state = "") {
        radtest::Bytes authenticator(16);
        for (int i = 0; i < 16; ++i) authenticator[i] = static_cast<uint8_t>(identifier * 31 + i * 7 + 1);
        radtest::TRequestBuilder request(1, identifier);
        request.Authenticator(authenticator).AddText(1, user).AddUserPassword(password, kSecret);
        if (!state.empty()) request.AddText(24, state);
        return request.Build();
    }

    void SendRadius(const radtest::Bytes& packet) {
        processor->ProcessRadiusPacket(packet.data(), static_cast<int16_t>(packet.size()));
    }

    // The value of a RADIUS reply's first attribute of that type, or "" when it has none.
    static std::string ReplyAttribute(const SentReply& reply, uint8_t type) {
        return radtest::FindText(reply.bytes, type);
    }

    const SentReply& LastReply() {
        EXPECT_FALSE(sent.empty());
        static const SentReply none{ReplyKind::Reject, {}};
        return sent.empty() ? none : sent.back();
    }

    radtest::TEngineRig rig;
    const std::string& folder_ = rig.DbFolder;
    radtest::TProcessorUnderTest* const processor = rig.Processor;
    db::TTable* const attacks = rig.AttackTable;
    db::TTable* const attackEvents = rig.AllAttackTable;
    rtl::TStringList& debugLines = rig.DebugLines;
    std::vector<SentReply>& sent = rig.Replies;
    std::vector<int16_t>& silentCodes = rig.SilentCodes;
    int& alarms = rig.AttackAlarms;
};

}  // namespace tokentest
