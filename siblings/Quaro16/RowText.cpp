#include "siblings/Quaro16/RowText.h"

#include "platform/rtl/SysUtils.h"

namespace quaro {

namespace {

std::optional<TGroup> FindGroup(TUserDatabase& database, uint16_t groupID) {
    for (const TGroup& group : database.Groups())
        if (group.GroupID == groupID) return group;
    return std::nullopt;
}

}  // namespace

std::string RowLine(TUserDatabase& database, const TUserRow& row) {
    if (std::optional<TGroup> group = FindGroup(database, row.ATTID))
        return "group " + std::to_string(row.ATTID) + " (" + group->GroupName + ")";
    std::optional<TAttribute> attribute = database.FindAttributeByID(row.ATTID);
    const std::string name = attribute ? attribute->ATTName : "#" + std::to_string(row.ATTID);
    return name + (row.ATTRequired ? " == " : " = ") + row.ATTValue;
}

TUserRow ParseRowLine(TUserDatabase& database, const std::string& line) {
    const std::string text = rtl::Trim(line);
    if (text.rfind("group ", 0) == 0) {
        const std::string number = rtl::Trim(text.substr(6, text.find('(') == std::string::npos ? std::string::npos
                                                                                                : text.find('(') - 6));
        if (!IsNumber(number, 0xFFFF) || !FindGroup(database, static_cast<uint16_t>(std::stoi(number))))
            throw EUserDatabaseError("\"" + text + "\": no such group");
        return {static_cast<uint16_t>(std::stoi(number)), "", false};
    }
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw EUserDatabaseError("\"" + text + "\" is not of the form Name = value or Name == value");
    const bool required = text.compare(equals, 2, "==") == 0;
    const std::string name = rtl::Trim(text.substr(0, equals));
    const std::string value = rtl::Trim(text.substr(equals + (required ? 2 : 1)));
    std::optional<TAttribute> attribute = database.FindAttributeByName(name);
    if (!attribute) throw EUserDatabaseError("\"" + text + "\": the dictionary has no attribute " + name);
    if (attribute->ATTType == "integer" && !IsNumber(value, 0xFFFFFFFFLL))
        throw EUserDatabaseError("\"" + text + "\": " + name + " takes a number");
    if (attribute->ATTType == "ipaddr" && !IsDottedAddress(value))
        throw EUserDatabaseError("\"" + text + "\": " + name + " takes a dotted address");
    return {attribute->ATTID, value, required};
}

bool IsShownRow(TUserDatabase& database, const TUserRow& row) {
    std::optional<TAttribute> attribute = database.FindAttributeByID(row.ATTID);
    if (!attribute) return true;
    if (attribute->ATTVendor == kStandardVendor) return attribute->ATTEncoding != kUserPassword && attribute->ATTEncoding != 3;
    if (attribute->ATTVendor != kPrivateVendor) return true;
    for (uint16_t number : {kTokenType, kTokenDesKey, kTokenResponse, kNextChallenge, kTokenKey2})
        if (attribute->ATTEncoding == number) return false;
    return true;
}

}  // namespace quaro
