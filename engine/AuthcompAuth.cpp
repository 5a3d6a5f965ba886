// Deciding one Access-Request: the user, the password (PAP or CHAP), the
// token decision and the attributes the user's setup requires.
#include <algorithm>
#include <cstring>

#include "ciphers/Blowunit.h"
#include "ciphers/HexText.h"
#include "engine/Authcomp.h"
#include "engine/UserAtts.h"
#include "platform/md5/Md5.h"

namespace engine {

namespace {

// Failures leave AuthenticateUser in two ways: a wrong password, a wrong response or a needed
// challenge is a return value, while refusals such as an unknown user or a missing attribute are
// thrown as ERadiusError. The steps share CheckAtts, ReplyAtts and RequestAtts, and each step
// takes out of CheckAtts what it has dealt with, so that what is left at the end is what the
// request itself must carry. FindAttItem also moves a list's cursor, and Delete acts on that
// cursor, so no other lookup in the same list may come between the two. Stored secrets pass
// through DecipherHexSecret when a ServerPassword is set.
constexpr size_t kPasswordBlock = 16;

// Only the ASCII letters change. Other bytes, accented letters included, compare exactly, whatever
// the locale.
char LowerAZ(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameTextIgnoringCase(const char* a, const char* b) {
    for (size_t i = 0;; ++i) {
        if (LowerAZ(a[i]) != LowerAZ(b[i])) return false;
        // Tested after the comparison, so both texts end here together. "abc" against "abcd"
        // already fails at index 3, where the terminator meets 'd'.
        if (a[i] == '\0') return true;
    }
}

// A received attribute against a stored one of its kind: strings ignoring the
// case of the letters a to z, numbers and addresses by value; a date, or any
// other type, by its presence alone.
bool SameAttributeValue(const TAttValueItem& stored, const TAttValueItem& received) {
    switch (stored.AttType) {
        case attString:
            return SameTextIgnoringCase(ItemText(stored).c_str(), ItemText(received).c_str());
        case attInteger:
        case attIPAddr:
            return stored.Value == received.Value;
        default:
            return true;
    }
}

// Keeps a secret work buffer from outliving its use.
class TWipedBuffer {
public:
    TWipedBuffer() = default;
    // Runs on every way out of the scope, including a throw from DecryptStoredPassword halfway
    // through a check.
    ~TWipedBuffer() { bytes.fill('\0'); }
    // Copying is barred so that the secret does not spread to a second buffer.
    TWipedBuffer(const TWipedBuffer&) = delete;
    TWipedBuffer& operator=(const TWipedBuffer&) = delete;
    TTextBuffer bytes{};
};

}  // namespace

TAuthResult TRad_AUTH_REQ::AuthenticateUser() {
    ReadUserRows();
    // Must come before CheckLogonAttempts, which deletes the pvTries item from CheckAtts.
    // ResetFailedLogons later uses the flag to write a zero only for users whose count was not
    // zero.
    triesNeedReset_ = AnyTriesCountSet();
    // Runs before any password work, so a user who is still blocked is refused even with the right
    // password.
    CheckLogonAttempts();

    uint8_t tokenType = 0;
    if (const TAttValueItem* token = FindAttItem(CheckAtts, pvTokenType, PrivateVendorID)) {
        tokenType = static_cast<uint8_t>(token->Value & 0xFF);
        const bool responseOnly = tokenType == VerimoI_ResponseOnly || tokenType == VerimoII_ResponseOnly;
        // The response-only types need no earlier challenge. For other types a request without a
        // State has not been challenged yet, so the answer is a challenge and the password is not
        // looked at.
        if (!responseOnly) {
            const TAttValueItem* state = FindAttItem(RequestAtts, atState, StandardVendorID);
            if (!state) return TAuthResult::Challenge;
            CheckChallengeState(*state);
        }
        if (FindAttItem(CheckAtts, pvNextChallenge, PrivateVendorID)) CheckAtts.Delete();
    }

    // These returns leave before CheckAtts is narrowed by vendor below, so pvBlockMinutes can
    // still be found there by CountFailedLogon.
    switch (CheckPassword(tokenType)) {
        case TPasswordCheck::Challenge:
            return TAuthResult::Challenge;
        case TPasswordCheck::WrongPassword:
            return TAuthResult::WrongPassword;
        case TPasswordCheck::WrongResponse:
            return TAuthResult::WrongResponse;
        case TPasswordCheck::Matched:
            break;
    }

    // Reads private-vendor items from CheckAtts, so it has to run before that list is reduced to
    // the vendor of the NAS.
    CheckLogonWindow();
    KeepVendorItems(CheckAtts, NASVendorID);
    // What remains in CheckAtts is demanded of the request. A missing or different attribute ends
    // the walk by an exception, not by the callback's result.
    CheckAtts.Iterate([this](ezdsl::TLinkList<TAttValueItem>& list, TAttValueItem& item, void* extra) {
        return CheckRequiredAttribute(static_cast<TMyList&>(list), item, *static_cast<TMyList*>(extra));
    }, &RequestAtts);
    return TAuthResult::Accept;
}

void TRad_AUTH_REQ::ReadUserRows() {
    LastUser = "No User Name in Request";
    const std::string userName = GetUserName();
    if (!FindUser(userName)) throw ERadiusError(UnknownUserMessage(userName), reUnknownUser);
    LastUser = userName;
    // The rows of the previous user are dropped before the new name is set, so that rows of two
    // users never mix.
    userRows_.Forget();
    userRows_.User = userName;
    if (!BuildRequestAttLists(CheckAtts, &ReplyAtts, *AttributesDB, GroupList, AttDefList, &userRows_)) {
        throw ERadiusError(msg::DatabaseRead, reDatabaseRead);
    }
    // Set last: a failed read throws above and never marks the rows as known.
    userRows_.Known = true;
}

// Picks the stored secret in a fixed order: token response, then user password, then CHAP
// password. A token response also arrives in User-Password, so only a stored CHAP password changes
// the attribute the request must carry. With no stored secret the logon is refused.
TPasswordCheck TRad_AUTH_REQ::CheckPassword(uint8_t tokenType) {
    // The stored secret decides which password attribute the request must carry.
    bool tokenResponse = false;
    uint16_t storedNumber = 0;
    const std::string* storedVendor = &StandardVendorID;
    uint16_t requiredNumber = atUserPassword;
    if (FindAttItem(CheckAtts, pvTokenResponse, PrivateVendorID)) {
        tokenResponse = true;
        storedNumber = pvTokenResponse;
        storedVendor = &PrivateVendorID;
    } else if (FindAttItem(CheckAtts, atUserPassword, StandardVendorID)) {
        storedNumber = atUserPassword;
    } else if (FindAttItem(CheckAtts, atChapPassword, StandardVendorID)) {
        storedNumber = atChapPassword;
        requiredNumber = atChapPassword;
    } else {
        throw ERadiusError(msg::NoPassword, reNoPassword);
    }
    const TAttValueItem* received = FindAttItem(RequestAtts, requiredNumber, StandardVendorID);
    if (!received) throw ERadiusError(msg::MissingPassword, reMissingAttribute);

    // Taken out of the check list so that the required-attribute check does not demand it.
    TAttValueItem stored = *FindAttItem(CheckAtts, storedNumber, *storedVendor);
    CheckAtts.Delete();

    const TPasswordCheck check = requiredNumber == atUserPassword
                                     ? CheckUserPassword(stored, *received, tokenResponse, tokenType)
                                     : CheckChapPassword(stored, *received);
    std::memset(stored.Text, 0, sizeof stored.Text);
    return check;
}

// Looks in both lists, since the tries count may be stored as a check or a reply item. It moves
// both cursors, so a caller must not rely on an earlier position.
bool TRad_AUTH_REQ::AnyTriesCountSet() {
    for (TMyList* list : {&CheckAtts, &ReplyAtts}) {
        list->SetBeforeFirst();
        for (list->Next(); !list->IsAfterLast(); list->Next()) {
            const TAttValueItem& item = *list->Examine();
            if (item.Number == pvTries && item.Vendor == PrivateVendorID && item.Value != 0) return true;
        }
    }
    return false;
}

TPasswordCheck TRad_AUTH_REQ::CheckUserPassword(const TAttValueItem& stored, const TAttValueItem& received,
                                                bool tokenResponse, uint8_t tokenType) {
    TWipedBuffer storedText;
    // A token response is stored as plain text, while a password may be enciphered under
    // ServerPassword.
    if (tokenResponse) {
        GetItemText(stored, storedText.bytes.data());
    } else {
        DecryptStoredPassword(stored, storedText.bytes);
    }

    // Un-hide the User-Password: p1 = c1 xor MD5(secret + RA), pi = ci xor MD5(secret + c(i-1)).
    // The hiding is an XOR per byte, so every byte of the value is decoded, the
    // last block over the bytes it has; the text ends after the value's length.
    const size_t length = static_cast<size_t>(LongMax(0, LongMin(received.Value, kMaxAttTextLength)));
    TWipedBuffer decoded;
    const uint8_t* cipher = reinterpret_cast<const uint8_t*>(received.Text);
    TAuthenticator pad;
    using TBlock = std::span<const uint8_t, kPasswordBlock>;
    // With a length of 20, bytes 0 to 15 use the pad made from the Request Authenticator. At i =
    // 16 a new pad is made from cipher bytes 0 to 15, and bytes 16 to 19 use its first four bytes.
    for (size_t i = 0; i < length; ++i) {
        if (i % kPasswordBlock == 0) {
            // A block's pad comes from the cipher block before it, the first one's from the RA.
            PasswordHash(pad, i == 0 ? TBlock(RequestAuthenticator)
                                     : TBlock(cipher + i - kPasswordBlock, kPasswordBlock));
        }
        decoded.bytes[i] = static_cast<char>(cipher[i] ^ pad[i % kPasswordBlock]);
    }
    pad.fill(0);
    // Clients pad a short password with zero bytes up to a full block, so the text usually ends
    // before this terminator.
    decoded.bytes[length] = '\0';
    if (Debugging) AddDebugLine("Password/Response As Decoded By Server: ");

    if (tokenResponse && (tokenType == VerimoI_ResponseOnly || tokenType == VerimoII_ResponseOnly)) {
        return VerifyTokenResponse(decoded.bytes.data(), storedText.bytes.data(), tokenType) == TAuthResult::Challenge
                   ? TPasswordCheck::Challenge
                   : TPasswordCheck::Matched;
    }
    if (tokenResponse) {
        // No response matches an empty expected one (none was issued, or it was used).
        if (storedText.bytes[0] == '\0') return TPasswordCheck::WrongResponse;
        // Letter case does not count, over at most max(length, 8) characters.
        const size_t limit = length > 8 ? length : 8;
        // The minimum of 8 makes a short response fail against a longer stored one: with length 6
        // the loop still reaches index 6, where the response's terminator meets a stored
        // character.
        for (size_t i = 0; i < limit; ++i) {
            if (LowerAZ(decoded.bytes[i]) != LowerAZ(storedText.bytes[i])) return TPasswordCheck::WrongResponse;
            if (storedText.bytes[i] == '\0') break;
        }
        // Reached only after a match, so a wrong response does not retire the stored one.
        RetireTokenResponse();
        return TPasswordCheck::Matched;
    }
    // Unlike a token response, a password must match in letter case too.
    return std::strcmp(decoded.bytes.data(), storedText.bytes.data()) == 0 ? TPasswordCheck::Matched
                                                                          : TPasswordCheck::WrongPassword;
}

// CHAP sends a digest instead of the password, so the server needs the clear password to compute
// the same digest. The received value is one identifier byte followed by the 16 digest bytes.
TPasswordCheck TRad_AUTH_REQ::CheckChapPassword(const TAttValueItem& stored, const TAttValueItem& received) {
    TWipedBuffer password;
    DecryptStoredPassword(stored, password.bytes);
    const uint8_t identifier = static_cast<uint8_t>(received.Text[0]);
    const uint8_t* response = reinterpret_cast<const uint8_t*>(received.Text + 1);

    uint8_t challenge[kMaxAttTextLength];
    size_t challengeLength = kAuthenticatorLength;
    // Without a CHAP-Challenge attribute, the Request Authenticator serves as the challenge.
    // Deleting the challenge item leaves `received` valid, because that is a different item of the
    // list.
    if (const TAttValueItem* item = FindAttItem(RequestAtts, atChapChallenge, StandardVendorID)) {
        challengeLength = static_cast<size_t>(LongMax(0, LongMin(item->Value, kMaxAttTextLength)));
        std::memcpy(challenge, item->Text, challengeLength);
        RequestAtts.Delete();
    } else {
        std::copy(RequestAuthenticator.begin(), RequestAuthenticator.end(), challenge);
    }

    // MD5 over identifier, password and challenge.
    const size_t passwordLength = std::strlen(password.bytes.data());
    // Room for the identifier plus a password and a challenge of the maximum text length each. A
    // 6-character password with a 16-byte challenge hashes 1 + 6 + 16 = 23 bytes.
    uint8_t input[1 + 2 * kMaxAttTextLength];
    input[0] = identifier;
    std::memcpy(input + 1, password.bytes.data(), passwordLength);
    std::memcpy(input + 1 + passwordLength, challenge, challengeLength);
    uint8_t expected[MD5_DIGEST_SIZE];
    MD5_CALC(expected, input, 1 + passwordLength + challengeLength);
    std::memset(input, 0, sizeof input);
    return std::memcmp(expected, response, MD5_DIGEST_SIZE) == 0 ? TPasswordCheck::Matched
                                                                 : TPasswordCheck::WrongPassword;
}

// Called for each remaining check item. It returns true or throws, so no failure can be passed
// over by ignoring the result.
bool TRad_AUTH_REQ::CheckRequiredAttribute(TMyList& /*list*/, TAttValueItem& checkItem,
                                           TMyList& requestList) {
    const TAttValueItem* received = FindAttItem(requestList, checkItem.Number, checkItem.Vendor);
    if (!received) throw ERadiusError(msg::MissingRequired, reMissingAttribute);
    if (!SameAttributeValue(checkItem, *received)) {
        throw ERadiusError(msg::AttributeMismatch, reAttributeMismatch);
    }
    return true;
}

void TRad_AUTH_REQ::CheckChallengeState(const TAttValueItem& received) {
    const TAttValueItem* stored = FindAttItem(CheckAtts, atState, StandardVendorID);
    // A State among the check items takes precedence over one among the reply items.
    if (!stored) stored = FindAttItem(ReplyAtts, atState, StandardVendorID);
    if (stored && !SameAttributeValue(*stored, received)) {
        throw ERadiusError(msg::AttributeMismatch, reAttributeMismatch);
    }
}

// Turns hex text into clear bytes through the shared BlowFish object. Two hex digits make one
// cipher byte, so 32 digits give an input length of 16. The output is zeroed first, so a caller
// must not pass hex text that lives in the same buffer.
void TRad_AUTH_REQ::DecipherHexSecret(const std::string& hexText, TTextBuffer& output) {
    uint8_t cipher[kTextBufferSize] = {};
    HexToBytes(hexText, cipher, sizeof cipher);
    output.fill('\0');
    BlowFish->SetInputType(SourceByteArray);
    BlowFish->SetInputLength(static_cast<uint16_t>(hexText.size() / 2));
    BlowFish->InputBuffer = std::span<const uint8_t>(cipher, sizeof cipher);
    BlowFish->OutputBuffer = std::span<uint8_t>(reinterpret_cast<uint8_t*>(output.data()), output.size());
    // The key schedule is costly and ECB carries no state from block to block,
    // so it is prepared again only when the server password changed.
    if (blowFishKey_ != ServerPassword || !blowFishKeyReady_) {
        BlowFish->SetKey(ServerPassword);
        BlowFish->Decrypt(false);
        // Recorded only after Decrypt returns. If it throws, the key still differs from
        // ServerPassword and is prepared again on the next call.
        blowFishKey_ = ServerPassword;
        blowFishKeyReady_ = true;
    } else {
        BlowFish->Decrypt(true);
    }
    // Both spans point at buffers that end with this call or with the caller, so the long-lived
    // object must not keep them.
    BlowFish->InputBuffer = {};
    BlowFish->OutputBuffer = {};
    std::memset(cipher, 0, sizeof cipher);
}

// Assigns `key` only at the end, so it is unchanged when this throws. A key under 8 characters is
// refused, a longer one is passed on whole.
void TRad_AUTH_REQ::GetUserDESKey(std::string& key) {
    const TAttValueItem* item = FindAttItem(CheckAtts, pvTokenDESKey, PrivateVendorID);
    if (!item) throw ERadiusError(msg::BadDESKey, reBadDESKey);
    TWipedBuffer clear;
    if (!ServerPassword.empty()) {
        DecipherHexSecret(ItemText(*item), clear.bytes);  // a conversion error passes on
    } else {
        GetItemText(*item, clear.bytes.data());
    }
    const std::string keyText(clear.bytes.data());
    if (keyText.size() < 8) throw ERadiusError(msg::BadDESKey, reBadDESKey);
    key = keyText;
}

void TRad_AUTH_REQ::DecryptStoredPassword(const TAttValueItem& stored, TTextBuffer& textBuffer) {
    GetItemText(stored, textBuffer.data());
    if (ServerPassword.empty()) return;
    // A copy is needed because textBuffer is both source and destination, and DecipherHexSecret
    // clears it before deciphering.
    const std::string hexText(textBuffer.data());
    try {
        DecipherHexSecret(hexText, textBuffer);
    } catch (const rtl::EConvertError&) {
        // Bad hex text becomes an ERadiusError here, whereas GetUserDESKey lets the conversion
        // error through.
        throw ERadiusError(msg::BadStoredPassword, reBadAttributeValue);
    }
    // Ends the text after the deciphered bytes: 32 hex digits put the terminator at index 16.
    textBuffer[hexText.size() / 2] = '\0';
}

void TRad_AUTH_REQ::PasswordHash(TAuthenticator& out, std::span<const uint8_t, kAuthenticatorLength> input) {
    // The whole secret, however long, followed by the 16 bytes.
    uint8_t buffer[kMaxSecretLength + kPasswordBlock];
    // Cut to kMaxSecretLength so that the secret and the 16 bytes fit the buffer. SignReply
    // applies the same limit to its digest.
    const size_t secretLength = Secret.size() < kMaxSecretLength ? Secret.size() : kMaxSecretLength;
    std::memcpy(buffer, Secret.data(), secretLength);
    std::memcpy(buffer + secretLength, input.data(), kPasswordBlock);
    MD5_CALC(out.data(), buffer, secretLength + kPasswordBlock);
    std::memset(buffer, 0, sizeof buffer);
}

}  // namespace engine
