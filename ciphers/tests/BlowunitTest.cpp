#include "ciphers/Blowunit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CipherTestHelpers.h"

namespace {

// Runs one ECB call over a byte array with the given key.
std::vector<uint8_t> RunEcb(const std::string& key, const std::vector<uint8_t>& input, bool encrypt) {
    TBlowFish cipher(nullptr);
    std::vector<uint8_t> output(input.size());
    cipher.SetInputType(SourceByteArray);
    cipher.InputBuffer = input;
    cipher.SetInputLength(static_cast<uint16_t>(input.size()));
    cipher.OutputBuffer = output;
    cipher.SetKey(key);
    if (encrypt)
        cipher.Encrypt(false);
    else
        cipher.Decrypt(false);
    return output;
}

struct EcbVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Eric Young's ECB test data for 8-byte keys.
const EcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(TBlowFish, EnciphersAndDeciphersEricYoungsEcbVectors) {
    for (const EcbVector& v : kEcbVectors) {
        const std::string key = BytesAsText(FromHex(v.key));
        EXPECT_EQ(ToHex(RunEcb(key, FromHex(v.plain), true)), v.cipher) << "key " << v.key;
        EXPECT_EQ(ToHex(RunEcb(key, FromHex(v.cipher), false)), v.plain) << "key " << v.key;
    }
}

// The published variable-key-length data: prefixes of one key, one plain
// block; entry n is for the key of n + 1 bytes. Keys below 8 bytes are not
// accepted here, so their entries are left out of the check.
const char* const kSetKeyCiphers[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
    "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
    "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
    "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

TEST(TBlowFish, MatchesTheVariableKeyLengthVectorsFromEightBytes) {
    const std::string fullKey = BytesAsText(FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677"));
    const std::vector<uint8_t> plain = FromHex("FEDCBA9876543210");
    for (size_t length = 8; length <= fullKey.size(); ++length) {
        const std::string key = fullKey.substr(0, length);
        const std::vector<uint8_t> cipher = RunEcb(key, plain, true);
        EXPECT_EQ(ToHex(cipher), kSetKeyCiphers[length - 1]) << "key of " << length << " bytes";
        EXPECT_EQ(RunEcb(key, cipher, false), plain) << "key of " << length << " bytes";
    }
}

TEST(TBlowFish, GivesTheBlockBackForEveryAcceptedKeyLength) {
    const std::vector<uint8_t> plain = FromHex("0123456789ABCDEF");
    for (size_t length = TBlowFish::kMinKeyLength; length <= TBlowFish::kMaxKeyLength; ++length) {
        std::string key(length, '\0');
        for (size_t i = 0; i < length; ++i) key[i] = static_cast<char>(i * 29 + length);
        const std::vector<uint8_t> cipher = RunEcb(key, plain, true);
        EXPECT_NE(cipher, plain) << length;
        EXPECT_EQ(RunEcb(key, cipher, false), plain) << "key of " << length << " bytes";
    }
}

TEST(TBlowFish, KeyOfNineBytesIsUsedCyclically) {
    // Byte 0 follows byte 8, so the key repeated to 18 bytes schedules the same.
    const std::string key = "ninebytes";
    const std::vector<uint8_t> plain = FromHex("0011223344556677");
    EXPECT_EQ(RunEcb(key, plain, true), RunEcb(key + key, plain, true));
    EXPECT_NE(RunEcb(key, plain, true), RunEcb(key + "x", plain, true));
}

TEST(TBlowFish, KeyOutsideEightToSixtyFiveBytesRunsOnTheInitialTables) {
    const std::vector<uint8_t> plain = FromHex("0123456789ABCDEF");
    const std::vector<uint8_t> unkeyed = RunEcb("", plain, true);
    // The block enciphered with the initial P-array and S-boxes as they stand.
    EXPECT_EQ(ToHex(unkeyed), "738E078D4C8703A6");
    EXPECT_EQ(RunEcb("seven!!", plain, true), unkeyed);
    EXPECT_EQ(RunEcb(std::string(66, 'k'), plain, true), unkeyed);
    EXPECT_NE(RunEcb("eight!!!", plain, true), unkeyed);
    EXPECT_NE(RunEcb(std::string(65, 'k'), plain, true), unkeyed);
    EXPECT_EQ(RunEcb("", unkeyed, false), plain);
}

TEST(TBlowFish, EmptiedKeyStaysEmptyForLaterCalls) {
    const std::vector<uint8_t> plain = FromHex("0123456789ABCDEF");
    const std::vector<uint8_t> unkeyed = RunEcb("", plain, true);
    TBlowFish cipher(nullptr);
    std::vector<uint8_t> output(8);
    cipher.SetInputType(SourceByteArray);
    cipher.InputBuffer = plain;
    cipher.OutputBuffer = output;
    // Keyed tables of an earlier call must not carry over to a rejected key.
    cipher.SetKey("an accepted key");
    cipher.SetInputLength(8);
    cipher.Encrypt(false);
    cipher.SetKey("seven!!");
    cipher.SetInputLength(8);
    cipher.Encrypt(false);
    EXPECT_EQ(output, unkeyed);
    cipher.SetInputLength(8);
    cipher.Encrypt(false);
    EXPECT_EQ(output, unkeyed);
    cipher.SetKey("eight!!!");
    cipher.SetInputLength(8);
    cipher.Encrypt(false);
    EXPECT_EQ(output, RunEcb("eight!!!", plain, true));
}

TEST(TBlowFish, EachCallSchedulesTheKeyAfresh) {
    // A second call on the same component must not key the tables twice.
    const std::vector<uint8_t> plain = FromHex("0123456789ABCDEF");
    TBlowFish cipher(nullptr);
    std::vector<uint8_t> first(8), second(8);
    cipher.SetInputType(SourceByteArray);
    cipher.InputBuffer = plain;
    cipher.SetKey("a fixed key");
    cipher.SetInputLength(8);
    cipher.OutputBuffer = first;
    cipher.Encrypt(false);
    cipher.SetInputLength(8);
    cipher.OutputBuffer = second;
    cipher.Encrypt(false);
    EXPECT_EQ(first, second);
}

}  // namespace
