#include "siblings/Quaro16/UserDatabase.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "ciphers/Blowunit.h"
#include "ciphers/HexText.h"
#include "platform/rtl/SysUtils.h"

namespace quaro {

namespace {

constexpr size_t kHexTextCapacity = 255;

std::string Trimmed(const std::string& text) { return rtl::Trim(text); }

// Visits every row of an open table; `keep` answers false to delete the row.
// The table is read afresh first: a row just appended through this table
// object would otherwise be missed by the first pass over a table that was
// empty before.
void ForEachRow(db::TTable& table, const std::function<bool(db::TTable&)>& keep) {
    table.Refresh();
    table.First();
    while (!table.Eof()) {
        if (keep(table)) {
            table.Next();
        } else {
            table.Delete();
        }
    }
}

bool SameText(const std::string& a, const std::string& b) { return rtl::UpperCase(a) == rtl::UpperCase(b); }

TAttribute AttributeOf(db::TTable& table) {
    TAttribute attribute;
    attribute.ATTID = static_cast<uint16_t>(table.FieldByName("ATTID").AsInteger());
    attribute.ATTName = table.FieldByName("ATTName").AsString();
    attribute.ATTEncoding = static_cast<uint16_t>(table.FieldByName("ATTEncoding").AsInteger());
    attribute.ATTVendor = table.FieldByName("ATTVendor").AsString();
    attribute.ATTType = table.FieldByName("ATTType").AsString();
    return attribute;
}

void RequireLength(const std::string& what, const std::string& text, size_t most) {
    if (text.size() > most)
        throw EUserDatabaseError(what + " is longer than " + std::to_string(most) + " characters");
}

}  // namespace

bool IsNumber(const std::string& text, int64_t most) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return std::stoll(text) <= most;
}

bool IsDottedAddress(const std::string& text) {
    int parts = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!IsNumber(part, 255)) return false;
        ++parts;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts == 4;
}

size_t MaxSecretLength(const std::string& serverPassword) {
    return serverPassword.empty() ? kMaxClearSecretLength : kMaxEncipheredSecretLength;
}

std::string EncipherSecret(const std::string& clear, const std::string& serverPassword) {
    RequireLength("The secret", clear, MaxSecretLength(serverPassword));
    if (serverPassword.empty()) return clear;
    std::vector<uint8_t> input(clear.begin(), clear.end());
    input.resize((input.size() + 7) / 8 * 8, 0);
    std::vector<uint8_t> output(input.size() + 8, 0);
    TBlowFish cipher(nullptr);
    cipher.SetInputType(SourceByteArray);
    cipher.InputBuffer = std::span<const uint8_t>(input);
    cipher.SetInputLength(static_cast<uint16_t>(clear.size()));
    cipher.OutputBuffer = std::span<uint8_t>(output);
    cipher.SetKey(serverPassword);
    cipher.SetCipherMode(ECBMode);
    cipher.Encrypt(false);
    std::string hex;
    BytesToHex(hex, kHexTextCapacity, output.data(), cipher.InputLength());
    std::fill(input.begin(), input.end(), 0);
    std::fill(output.begin(), output.end(), 0);
    return hex;
}

std::string DecipherSecret(const std::string& stored, const std::string& serverPassword) {
    if (serverPassword.empty()) return stored;
    std::vector<uint8_t> cipherBytes(stored.size() / 2 + 8, 0);
    try {
        HexToBytes(stored, cipherBytes.data(), cipherBytes.size());
    } catch (const rtl::EConvertError&) {
        return "";
    }
    std::vector<uint8_t> clear(cipherBytes.size() + 8, 0);
    TBlowFish cipher(nullptr);
    cipher.SetInputType(SourceByteArray);
    cipher.SetInputLength(static_cast<uint16_t>(stored.size() / 2));
    cipher.InputBuffer = std::span<const uint8_t>(cipherBytes);
    cipher.OutputBuffer = std::span<uint8_t>(clear);
    cipher.SetKey(serverPassword);
    cipher.SetCipherMode(ECBMode);
    cipher.Decrypt(false);
    std::string text(reinterpret_cast<const char*>(clear.data()), stored.size() / 2);
    text.resize(std::min(text.size(), text.find('\0')));
    std::fill(clear.begin(), clear.end(), 0);
    return text;
}

TUserDatabase::TUserDatabase(const std::string& dbPath, const std::string& serverPassword)
    : dbPath_(dbPath), serverPassword_(serverPassword) {}

TUserDatabase::~TUserDatabase() {
    std::fill(serverPassword_.begin(), serverPassword_.end(), '\0');
    for (auto* table : {&users_, &userRows_, &attributes_, &nas_, &groups_, &groupRows_})
        if (*table) (*table)->ReleaseFile();
}

db::TTable& TUserDatabase::Table(std::unique_ptr<db::TTable>& table, const std::string& name) {
    if (!table) {
        table = std::make_unique<db::TTable>(nullptr);
        table->SetDatabaseName(dbPath_);
        table->SetTableName(name);
    }
    if (!table->Active()) table->Open();
    return *table;
}

// ---- the dictionary

std::vector<TAttribute> TUserDatabase::Attributes() {
    std::vector<TAttribute> attributes;
    ForEachRow(Table(attributes_, "ATTDB.DB"), [&](db::TTable& table) {
        attributes.push_back(AttributeOf(table));
        return true;
    });
    return attributes;
}

std::optional<TAttribute> TUserDatabase::FindAttribute(uint16_t number, const std::string& vendor) {
    for (const TAttribute& attribute : Attributes())
        if (attribute.ATTEncoding == number && attribute.ATTVendor == vendor) return attribute;
    return std::nullopt;
}

std::optional<TAttribute> TUserDatabase::FindAttributeByName(const std::string& name) {
    for (const TAttribute& attribute : Attributes())
        if (SameText(attribute.ATTName, name)) return attribute;
    return std::nullopt;
}

std::optional<TAttribute> TUserDatabase::FindAttributeByID(uint16_t id) {
    for (const TAttribute& attribute : Attributes())
        if (attribute.ATTID == id) return attribute;
    return std::nullopt;
}

void TUserDatabase::SaveAttribute(const TAttribute& attribute) {
    if (Trimmed(attribute.ATTName).empty()) throw EUserDatabaseError("An attribute needs a name");
    static const std::vector<std::string> types = {"string", "integer", "ipaddr", "date"};
    if (std::find(types.begin(), types.end(), attribute.ATTType) == types.end())
        throw EUserDatabaseError("The type of an attribute is string, integer, ipaddr or date");
    DeleteAttribute(attribute.ATTID);
    db::TTable& table = Table(attributes_, "ATTDB.DB");
    table.Append();
    table.FieldByName("ATTID").SetAsInteger(attribute.ATTID);
    table.FieldByName("ATTName").SetAsString(attribute.ATTName);
    table.FieldByName("ATTEncoding").SetAsInteger(attribute.ATTEncoding);
    table.FieldByName("ATTVendor").SetAsString(attribute.ATTVendor);
    table.FieldByName("ATTType").SetAsString(attribute.ATTType);
    table.Post();
}

void TUserDatabase::DeleteAttribute(uint16_t id) {
    ForEachRow(Table(attributes_, "ATTDB.DB"),
               [id](db::TTable& table) { return table.FieldByName("ATTID").AsInteger() != id; });
}

std::vector<std::string> TUserDatabase::Vendors() {
    std::vector<std::string> vendors = {kStandardVendor};
    for (const TAttribute& attribute : Attributes())
        if (std::find(vendors.begin(), vendors.end(), attribute.ATTVendor) == vendors.end())
            vendors.push_back(attribute.ATTVendor);
    return vendors;
}

uint16_t TUserDatabase::RequireAttributeID(uint16_t number, const std::string& vendor) {
    std::optional<TAttribute> attribute = FindAttribute(number, vendor);
    if (!attribute)
        throw EUserDatabaseError("The dictionary has no attribute " + std::to_string(number) + " of vendor " + vendor);
    return attribute->ATTID;
}

// ---- users

std::vector<std::string> TUserDatabase::UserNames() {
    std::vector<std::string> names;
    ForEachRow(Table(users_, "LOGONAME.DB"), [&](db::TTable& table) {
        names.push_back(table.FieldByName("LOGONNAME").AsString());
        return true;
    });
    return names;
}

bool TUserDatabase::UserExists(const std::string& name) {
    const std::vector<std::string> names = UserNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

void TUserDatabase::AddUser(const std::string& name) {
    if (Trimmed(name).empty()) throw EUserDatabaseError("A user needs a name");
    RequireLength("The user name", name, kMaxUserNameLength);
    if (UserExists(name)) throw EUserDatabaseError("The user \"" + name + "\" is in the database already");
    db::TTable& table = Table(users_, "LOGONAME.DB");
    table.Append();
    table.FieldByName("LOGONNAME").SetAsString(name);
    table.Post();
}

void TUserDatabase::DeleteUser(const std::string& name) {
    ForEachRow(Table(userRows_, "ATTUSEDB.DB"),
               [&](db::TTable& table) { return table.FieldByName("LOGONNAME").AsString() != name; });
    ForEachRow(Table(users_, "LOGONAME.DB"),
               [&](db::TTable& table) { return table.FieldByName("LOGONNAME").AsString() != name; });
}

std::vector<TUserRow> TUserDatabase::UserRows(const std::string& name) {
    std::vector<TUserRow> rows;
    ForEachRow(Table(userRows_, "ATTUSEDB.DB"), [&](db::TTable& table) {
        if (table.FieldByName("LOGONNAME").AsString() == name)
            rows.push_back({static_cast<uint16_t>(table.FieldByName("ATTID").AsInteger()),
                            table.FieldByName("ATTValue").AsString(), table.FieldByName("ATTRequired").AsBoolean()});
        return true;
    });
    return rows;
}

void TUserDatabase::AddUserRow(const std::string& name, const TUserRow& row) {
    RequireLength("The value", row.ATTValue, 255);
    db::TTable& table = Table(userRows_, "ATTUSEDB.DB");
    table.Append();
    table.FieldByName("LOGONNAME").SetAsString(name);
    table.FieldByName("ATTID").SetAsInteger(row.ATTID);
    table.FieldByName("ATTValue").SetAsString(row.ATTValue);
    table.FieldByName("ATTRequired").SetAsBoolean(row.ATTRequired);
    table.Post();
}

void TUserDatabase::SetUserRows(const std::string& name, const std::vector<TUserRow>& rows) {
    ForEachRow(Table(userRows_, "ATTUSEDB.DB"),
               [&](db::TTable& table) { return table.FieldByName("LOGONNAME").AsString() != name; });
    for (const TUserRow& row : rows) AddUserRow(name, row);
}

void TUserDatabase::DeleteUserRowsOf(const std::string& name, const std::vector<uint16_t>& ids) {
    ForEachRow(Table(userRows_, "ATTUSEDB.DB"), [&](db::TTable& table) {
        if (table.FieldByName("LOGONNAME").AsString() != name) return true;
        const auto id = static_cast<uint16_t>(table.FieldByName("ATTID").AsInteger());
        return std::find(ids.begin(), ids.end(), id) == ids.end();
    });
}

void TUserDatabase::SetPassword(const std::string& name, const std::string& clear) {
    const uint16_t passwordID = RequireAttributeID(kUserPassword, kStandardVendor);
    RequireLength("The password", clear, MaxSecretLength(serverPassword_));
    DeleteUserRowsOf(name, {passwordID});
    if (!clear.empty()) AddUserRow(name, {passwordID, EncipherSecret(clear, serverPassword_), true});
}

bool TUserDatabase::HasPassword(const std::string& name) {
    const uint16_t passwordID = RequireAttributeID(kUserPassword, kStandardVendor);
    for (const TUserRow& row : UserRows(name))
        if (row.ATTID == passwordID) return true;
    return false;
}

// The token code writes the expected response (and, for the reduced types,
// the next challenge) into rows the user must have already.
void TUserDatabase::SetToken(const std::string& name, int type, const std::string& desKey, const std::string& key2) {
    if (type < 0 || type > 11) throw EUserDatabaseError("The token type is a number from 0 to 11");
    if (desKey.size() < 8) throw EUserDatabaseError("The token key has at least 8 characters");
    const bool secondKey = type == 10 || type == 11;
    if (secondKey && key2.size() < 8) throw EUserDatabaseError("Token types 10 and 11 need a second key of at least 8 characters");
    RemoveToken(name);
    AddUserRow(name, {RequireAttributeID(kTokenType, kPrivateVendor), std::to_string(type), true});
    AddUserRow(name, {RequireAttributeID(kTokenDesKey, kPrivateVendor), EncipherSecret(desKey, serverPassword_), true});
    AddUserRow(name, {RequireAttributeID(kTokenResponse, kPrivateVendor), "", true});
    if (type >= 4 && type <= 7) AddUserRow(name, {RequireAttributeID(kNextChallenge, kPrivateVendor), "00000000", true});
    if (secondKey) AddUserRow(name, {RequireAttributeID(kTokenKey2, kPrivateVendor), key2, true});
}

void TUserDatabase::RemoveToken(const std::string& name) {
    std::vector<uint16_t> ids;
    for (uint16_t number : {kTokenType, kTokenDesKey, kTokenResponse, kNextChallenge, kTokenKey2})
        if (std::optional<TAttribute> attribute = FindAttribute(number, kPrivateVendor)) ids.push_back(attribute->ATTID);
    DeleteUserRowsOf(name, ids);
}

bool TUserDatabase::IsSecret(uint16_t attID) {
    std::optional<TAttribute> attribute = FindAttributeByID(attID);
    if (!attribute) return false;
    return (attribute->ATTVendor == kStandardVendor && (attribute->ATTEncoding == 2 || attribute->ATTEncoding == 3)) ||
           (attribute->ATTVendor == kPrivateVendor && attribute->ATTEncoding == kTokenDesKey);
}

std::string TUserDatabase::ShownValue(const TUserRow& row) {
    return IsSecret(row.ATTID) ? DecipherSecret(row.ATTValue, serverPassword_) : row.ATTValue;
}

// ---- NAS clients

std::vector<TNasRow> TUserDatabase::NasRows() {
    std::vector<TNasRow> rows;
    ForEachRow(Table(nas_, "NAS.DB"), [&](db::TTable& table) {
        rows.push_back({table.FieldByName("NASIPAddress").AsString(), table.FieldByName("Secret").AsString(),
                        table.FieldByName("NASVendorID").AsString(), table.FieldByName("NASName").AsString()});
        return true;
    });
    return rows;
}

void TUserDatabase::SaveNas(const TNasRow& nas) {
    const std::string address = Trimmed(nas.NASIPAddress);
    const std::string vendor = nas.NASVendorID.empty() ? "0" : nas.NASVendorID;
    if (!IsNumber(vendor, 0xFFFFFF)) throw EUserDatabaseError("The vendor of a NAS is a number");
    RequireLength("The NAS secret", nas.Secret, kMaxNasSecretLength);
    if (!IsDottedAddress(address)) throw EUserDatabaseError("\"" + address + "\" is not a dotted IP address");
    DeleteNas(address);
    db::TTable& table = Table(nas_, "NAS.DB");
    table.Append();
    table.FieldByName("NASIPAddress").SetAsString(address);
    table.FieldByName("Secret").SetAsString(nas.Secret);
    table.FieldByName("NASVendorID").SetAsString(vendor);
    table.FieldByName("NASName").SetAsString(nas.NASName);
    table.Post();
}

void TUserDatabase::DeleteNas(const std::string& address) {
    ForEachRow(Table(nas_, "NAS.DB"),
               [&](db::TTable& table) { return table.FieldByName("NASIPAddress").AsString() != address; });
}

// ---- groups

std::vector<TGroup> TUserDatabase::Groups() {
    std::vector<TGroup> groups;
    ForEachRow(Table(groups_, "ATTGRP.DB"), [&](db::TTable& table) {
        groups.push_back({static_cast<uint16_t>(table.FieldByName("GroupID").AsInteger()),
                          table.FieldByName("GroupName").AsString()});
        return true;
    });
    return groups;
}

void TUserDatabase::SaveGroup(const TGroup& group) {
    if (Trimmed(group.GroupName).empty()) throw EUserDatabaseError("A group needs a name");
    ForEachRow(Table(groups_, "ATTGRP.DB"),
               [&](db::TTable& table) { return table.FieldByName("GroupID").AsInteger() != group.GroupID; });
    db::TTable& table = Table(groups_, "ATTGRP.DB");
    table.Append();
    table.FieldByName("GroupID").SetAsInteger(group.GroupID);
    table.FieldByName("GroupName").SetAsString(group.GroupName);
    table.Post();
}

void TUserDatabase::DeleteGroup(uint16_t groupID) {
    SetGroupRows(groupID, {});
    ForEachRow(Table(groups_, "ATTGRP.DB"),
               [&](db::TTable& table) { return table.FieldByName("GroupID").AsInteger() != groupID; });
}

std::vector<TUserRow> TUserDatabase::GroupRows(uint16_t groupID) {
    std::vector<TUserRow> rows;
    ForEachRow(Table(groupRows_, "ATTGRPDT.DB"), [&](db::TTable& table) {
        if (table.FieldByName("GroupID").AsInteger() == groupID)
            rows.push_back({static_cast<uint16_t>(table.FieldByName("ATTID").AsInteger()),
                            table.FieldByName("ATTValue").AsString(), table.FieldByName("AttRequired").AsBoolean()});
        return true;
    });
    return rows;
}

void TUserDatabase::SetGroupRows(uint16_t groupID, const std::vector<TUserRow>& rows) {
    db::TTable& table = Table(groupRows_, "ATTGRPDT.DB");
    ForEachRow(table, [&](db::TTable& row) { return row.FieldByName("GroupID").AsInteger() != groupID; });
    for (const TUserRow& row : rows) {
        table.Append();
        table.FieldByName("GroupID").SetAsInteger(groupID);
        table.FieldByName("ATTID").SetAsInteger(row.ATTID);
        table.FieldByName("ATTValue").SetAsString(row.ATTValue);
        table.FieldByName("AttRequired").SetAsBoolean(row.ATTRequired);
        table.Post();
    }
}

}  // namespace quaro
