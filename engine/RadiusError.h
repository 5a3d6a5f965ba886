// The engine's exception and its error codes with their message texts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace engine {

enum TRadiusErrorCode : int16_t {
    reBadPassword = 1001,
    reUnknownNAS = 1004,
    reNoUserName = 1005,
    reDatabaseWrite = 1006,
    reDatabaseRead = 1007,
    reMissingAttribute = 1008,
    reAttributeMismatch = 1011,
    reUnknownAttribute = 1012,
    reBlockedIP = 1013,
    reDuplicate = 1018,
    reNoPassword = 1020,
    reUnknownTokenType = 1021,
    reUndefinedError = 1024,
    reNoNextChallenge = 1032,
    reBadDESKey = 1034,
    reBadAttributeValue = 1035,
    reLogonTime = 1036,
    reTooManyAttempts = 1038,
    reTriesMissing = 1039,
    reNotRequest = 1040,
    // A request whose Message-Authenticator does not verify under the NAS's
    // secret: dropped without a reply, like an unknown source.
    reBadMessageAuthenticator = 1041,
    reTacacsVersion = 2001,
    reUnknownUser = 2002,
};

// Every failure that request processing detects; the entry points decide by
// ErrorCode whether the request is rejected, dropped or ignored.
class ERadiusError : public rtl::Exception {
public:
    ERadiusError(std::string message, int16_t errorCode)
        : rtl::Exception(std::move(message)), ErrorCode(errorCode) {}
    int16_t ErrorCode;
};

// Message texts, as the clients and the logs know them.
namespace msg {
inline const char* const BadPassword = "Password was wrong, Try again.";
inline const char* const BadResponse = "Response was wrong, Try again.";
inline const char* const UnknownNAS = "Recieved packet from unknown NAS ";  // + dotted address
inline const char* const NoUserName = "No User Name in Request";
inline const char* const DatabaseWrite = "Database write error, try alternate server.";
inline const char* const AccountingWrite = "Unable to write to Radius Accounting Database";
inline const char* const DatabaseRead = "Database read error, try alternate server.";
inline const char* const MissingPassword = "Client did not send Password/Challenge attribute, required!.";
inline const char* const MissingRequired = "Client did not send all required attributes.";
inline const char* const AttributeMismatch = "Attribute does not match DB Attribute.";
inline const char* const UnknownAttribute = "Recieved unknown Attribute in DB";
inline const char* const BlockedIP = "Recieved from Blocked IP Address";
inline const char* const Duplicate = "Duplicate request received, mostlikly unknown Nas or user";
inline const char* const NoPassword = "NO PASSWORD SETUP IN USERS DATABASE, MUST HAVE ONE.";
inline const char* const UnknownTokenType = "Unknown Verimo Type. Inform Administrator of problem.";
inline const char* const NoNextChallenge =
    "Verimo User in Response Only Mode, But Next Challenge NOT in Database";
inline const char* const BadDESKey = "Verimo User, invalid DES Key(Missing or too short) in Database";
inline const char* const BadInvalidFrom =
    "Attribute \"INVALID-FROM\" has bad value in DB, Inform Administrator.";
inline const char* const MissingInvalidUntil = "Attribute \"INVALID-UNTIL\" missing in setup for user.";
inline const char* const BadInvalidUntil =
    "Attribute \"INVALID-UNTIL\" has bad value in DB, Inform Administrator.";
inline const char* const BadBlockingUntil =
    "Attribute \"BLOCKING-USER-UNTIL\" has bad value in DB, Inform Administrator.";
inline const char* const BadStoredPassword = "Bad Attribute Value in Database, Password.";
inline const char* const LogonTime = "You are NOT permitted to logon at this time.";
inline const char* const TooManyAttemptsForGood =
    "You have exceeded the max number of logon attempts.  Access denied Indefinately";
inline const char* const TooManyAttemptsUntil =
    "You have exceeded the max number of logon attempts.  Access denied until: ";  // + time text
inline const char* const TriesMissing = "Logon Attempts restricted, but Missing \"Tries\" attribute in DB";
inline const char* const NotRequest = "Invalid RADIUS Packet Code, not a Request Packet";
inline const char* const BadMessageAuthenticator =
    "Message-Authenticator of the request does not verify";
inline const char* const TacacsVersion = "Unsupported Tacacs Version.  Rejecting.";
}  // namespace msg

// "User "<name>" not in database".
std::string UnknownUserMessage(const std::string& name);

}  // namespace engine
