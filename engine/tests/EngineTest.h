// The fixture of the engine's tests: a processor over a fresh program folder
// with one NAS (127.0.0.1) and the clock fixed at 2027-01-01 12:00:00.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/testing/EngineRig.h"
#include "platform/rtl/DateTime.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        rtl::SetNow(rtl::EncodeDate(2027, 1, 1) + rtl::EncodeTime(12, 0, 0, 0));
        rig.AddNAS("127.0.0.1", kSecret);
    }
    void TearDown() override { rtl::UseSystemClock(); }

    // A new Identifier for every request, so that none is taken for a copy.
    uint8_t NextId() { return nextId_++; }

    radtest::TRequestBuilder PapRequest(const std::string& user, const std::string& password,
                                        const std::string& secret = kSecret) {
        radtest::TRequestBuilder request(1, NextId());
        request.AddText(1, user).AddUserPassword(password, secret);
        return request;
    }

    const radtest::TReply* SendPap(const std::string& user, const std::string& password) {
        return rig.Send(PapRequest(user, password).Build());
    }

    void AddPapUser(const std::string& user, const std::string& password) {
        rig.AddUser(user);
        rig.AddUserAtt(user, 2, "0", password, true);
    }

    static std::string ReplyMessage(const radtest::TReply* reply) {
        return reply ? radtest::FindText(reply->bytes, 18) : std::string("<no reply>");
    }

    bool DebugLinesContain(const std::string& text) const {
        for (int i = 0; i < rig.DebugLines.Count(); ++i) {
            if (rig.DebugLines.Get(i).find(text) != std::string::npos) return true;
        }
        return false;
    }

    // A column of a table's last row.
    static int LastRowInt(db::TTable& table, const char* field) {
        table.Refresh();
        table.Last();
        return table.FieldByName(field).AsInteger();
    }
    static std::string LastRowText(db::TTable& table, const char* field) {
        table.Refresh();
        table.Last();
        return table.FieldByName(field).AsString();
    }

    // The last error row logged for the last request: its code and ERRDEF.DB's text.
    void ExpectErrorRow(int code, const std::string& text) {
        EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "ErrorID"), code);
        EXPECT_EQ(LastRowText(*rig.ErrorLogTable, "ErrorStr"), text);
        EXPECT_EQ(LastRowInt(*rig.ErrorLogTable, "RequestID"), rig.Processor->RequestID);
    }

    static constexpr const char* kSecret = "s3cret";
    radtest::TEngineRig rig;

private:
    uint8_t nextId_ = 1;
};
