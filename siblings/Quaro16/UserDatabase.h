// The user database as the user library edits it: the users (LOGONAME.DB)
// with their attribute rows (ATTUSEDB.DB), the NAS clients (NAS.DB), the
// attribute dictionary (ATTDB.DB) and the attribute groups (ATTGRP.DB,
// ATTGRPDT.DB), all in the database folder the console names.
//
// A user's static password and token key are stored as the request
// processor reads them: with a server password, the hexadecimal text of
// their Blowfish ECB cipher under it (the clear text zero-padded to whole
// 8-byte blocks); without one, in the clear.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/DBTables.h"

namespace quaro {

// The engine reads at most 128 characters of a stored text, and an
// enciphered secret takes two hexadecimal digits a byte: a secret has at most
// 128 characters in the clear and 64 under a server password.
constexpr size_t kMaxClearSecretLength = 128;
constexpr size_t kMaxEncipheredSecretLength = 64;
size_t MaxSecretLength(const std::string& serverPassword);
// The NAS secret, followed by 16 bytes, fits the engine's 128-byte hash input.
constexpr size_t kMaxNasSecretLength = 112;
constexpr size_t kMaxUserNameLength = 128;

// The server's own vendor and the numbers of the rows the editor writes.
constexpr const char* kStandardVendor = "0";
constexpr const char* kPrivateVendor = "1609";
constexpr uint16_t kUserPassword = 2;
constexpr uint16_t kTokenDesKey = 59;
constexpr uint16_t kTokenType = 60;
constexpr uint16_t kTokenResponse = 61;
constexpr uint16_t kNextChallenge = 62;
constexpr uint16_t kTokenKey2 = 70;

struct TAttribute {
    uint16_t ATTID = 0;
    std::string ATTName;
    uint16_t ATTEncoding = 0;
    std::string ATTVendor;
    std::string ATTType;  // "string", "integer", "ipaddr" or "date"
};

struct TUserRow {
    uint16_t ATTID = 0;  // a dictionary key or a group's GroupID
    std::string ATTValue;
    bool ATTRequired = false;
};

struct TNasRow {
    std::string NASIPAddress;
    std::string Secret;
    std::string NASVendorID;
    std::string NASName;
};

struct TGroup {
    uint16_t GroupID = 0;
    std::string GroupName;
};

// Raised for what the editor refuses; the message says what and why.
class EUserDatabaseError : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// A whole decimal number of at most `most`; a dotted IPv4 address.
bool IsNumber(const std::string& text, int64_t most);
bool IsDottedAddress(const std::string& text);

// The stored form of a secret under the server password.
std::string EncipherSecret(const std::string& clear, const std::string& serverPassword);
// A stored secret back in clear ("" for a stored text that is not hexadecimal).
std::string DecipherSecret(const std::string& stored, const std::string& serverPassword);

class TUserDatabase {
public:
    TUserDatabase(const std::string& dbPath, const std::string& serverPassword);
    ~TUserDatabase();
    TUserDatabase(const TUserDatabase&) = delete;
    TUserDatabase& operator=(const TUserDatabase&) = delete;

    // The dictionary.
    std::vector<TAttribute> Attributes();
    std::optional<TAttribute> FindAttribute(uint16_t number, const std::string& vendor);
    // By name, letter case aside.
    std::optional<TAttribute> FindAttributeByName(const std::string& name);
    std::optional<TAttribute> FindAttributeByID(uint16_t id);
    void SaveAttribute(const TAttribute& attribute);  // adds or replaces by ATTID
    void DeleteAttribute(uint16_t id);
    // The vendors the dictionary names, "0" first.
    std::vector<std::string> Vendors();

    // Users.
    std::vector<std::string> UserNames();
    bool UserExists(const std::string& name);
    void AddUser(const std::string& name);
    // The user and every row of theirs.
    void DeleteUser(const std::string& name);
    std::vector<TUserRow> UserRows(const std::string& name);
    void AddUserRow(const std::string& name, const TUserRow& row);
    // Replaces the user's rows (secrets already in their stored form).
    void SetUserRows(const std::string& name, const std::vector<TUserRow>& rows);
    // The user's static password (User-Password, a check row), replacing one
    // stored before; an empty password removes it.
    void SetPassword(const std::string& name, const std::string& clear);
    // The longest password (or token key) the user tables can hold.
    size_t LongestPassword() const { return MaxSecretLength(serverPassword_); }
    // Whether the user has a static password row.
    bool HasPassword(const std::string& name);
    // The token settings: type, key (enciphered like a password), the rows the
    // token code keeps its state in, and the second key of types 10 and 11.
    void SetToken(const std::string& name, int type, const std::string& desKey, const std::string& key2 = "");
    void RemoveToken(const std::string& name);

    // NAS clients, by address.
    std::vector<TNasRow> NasRows();
    void SaveNas(const TNasRow& nas);
    void DeleteNas(const std::string& address);

    // Attribute groups.
    std::vector<TGroup> Groups();
    void SaveGroup(const TGroup& group);
    void DeleteGroup(uint16_t groupID);
    std::vector<TUserRow> GroupRows(uint16_t groupID);
    void SetGroupRows(uint16_t groupID, const std::vector<TUserRow>& rows);

    // The text a stored row's value stands for (a secret deciphered).
    std::string ShownValue(const TUserRow& row);

private:
    db::TTable& Table(std::unique_ptr<db::TTable>& table, const std::string& name);
    uint16_t RequireAttributeID(uint16_t number, const std::string& vendor);
    void DeleteUserRowsOf(const std::string& name, const std::vector<uint16_t>& ids);
    bool IsSecret(uint16_t attID);

    std::string dbPath_;
    std::string serverPassword_;
    std::unique_ptr<db::TTable> users_;
    std::unique_ptr<db::TTable> userRows_;
    std::unique_ptr<db::TTable> attributes_;
    std::unique_ptr<db::TTable> nas_;
    std::unique_ptr<db::TTable> groups_;
    std::unique_ptr<db::TTable> groupRows_;
};

}  // namespace quaro
