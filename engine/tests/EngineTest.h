// The fixture of the engine's tests: a processor over a fresh program folder
// with one NAS (127.0.0.1) and the clock fixed at 2027-01-01 12:00:00.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ciphers/Blowunit.h"
#include "ciphers/HexText.h"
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

    // A secret as stored under a server password: hex of its Blowfish ECB cipher.
    static std::string Encipher(const std::string& clear, const std::string& key) {
        TBlowFish cipher(nullptr);
        std::vector<uint8_t> input(clear.begin(), clear.end());
        input.resize((input.size() + 7) / 8 * 8, 0);
        std::vector<uint8_t> output(input.size() + 8, 0);
        cipher.SetInputType(SourceByteArray);
        cipher.InputBuffer = std::span<const uint8_t>(input);
        cipher.SetInputLength(static_cast<uint16_t>(clear.size()));
        cipher.OutputBuffer = std::span<uint8_t>(output);
        cipher.SetKey(key);
        cipher.Encrypt(false);
        std::string hex;
        BytesToHex(hex, 255, output.data(), cipher.InputLength());
        return hex;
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

    static constexpr const char* kSecret = "s3cret";
    radtest::TEngineRig rig;

private:
    uint8_t nextId_ = 1;
};
