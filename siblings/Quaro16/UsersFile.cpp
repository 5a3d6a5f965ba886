#include "siblings/Quaro16/UsersFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "engine/LineText.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "siblings/common/SiblingPaths.h"

namespace quaro {

namespace {

constexpr int16_t kAllTaken = 0;
constexpr int16_t kSomeNotTaken = 5;
constexpr int16_t kNoLog = 3;

// The longest line taken: the longest name, password and values fit in it
// many times over. Of a longer line the log shows the beginning.
constexpr size_t kLongestLine = 4096;
constexpr size_t kShownOfLongLine = 80;

struct TItem {
    std::string Attribute;
    std::string Operator;
    std::string Value;
};

// Why a line, or an item of it, is not taken.
class ENotTaken : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(const std::string& text, size_t& at) {
    while (at < text.size() && IsBlank(text[at])) ++at;
}

// A quoted text (with \" and \\ inside) or a bare word, from `at` on.
std::string ReadValue(const std::string& text, size_t& at) {
    std::string value;
    if (at < text.size() && text[at] == '"') {
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] == '\\' && at + 1 < text.size()) ++at;
            value += text[at];
        }
        if (at >= text.size()) throw ENotTaken("a quoted value without its closing quote");
        ++at;
        return value;
    }
    while (at < text.size() && !IsBlank(text[at]) && text[at] != ',') value += text[at++];
    return value;
}

// A value with a control byte in it is refused: the server compares and
// sends texts only up to a zero byte, and the others have no place in a
// name, a password or an attribute value.
void RefuseControlBytes(const std::string& value, const std::string& what) {
    for (char c : value) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F)
            throw ENotTaken(what + " holds the control character 0x" + rtl::IntToHex(code, 2));
    }
}

std::string ReadOperator(const std::string& text, size_t& at) {
    static const char* const operators[] = {":=", "==", "+=", "!=", ">=", "<=", "=~", "!~", "=", ">", "<"};
    for (const char* op : operators) {
        if (text.compare(at, std::strlen(op), op) == 0) {
            at += std::strlen(op);
            return op;
        }
    }
    throw ENotTaken("no operator after the attribute");
}

// The items of a line, separated by commas; a comma may end the line.
std::vector<TItem> ParseItems(const std::string& text, size_t at) {
    std::vector<TItem> items;
    SkipBlanks(text, at);
    while (at < text.size()) {
        TItem item;
        while (at < text.size() && !IsBlank(text[at]) && text[at] != '=' && text[at] != ':' && text[at] != '!' &&
               text[at] != '<' && text[at] != '>' && text[at] != '+' && text[at] != ',')
            item.Attribute += text[at++];
        if (item.Attribute.empty()) throw ENotTaken("an item without an attribute name");
        SkipBlanks(text, at);
        item.Operator = ReadOperator(text, at);
        SkipBlanks(text, at);
        item.Value = ReadValue(text, at);
        if (item.Value.empty()) throw ENotTaken("no value for " + item.Attribute);
        RefuseControlBytes(item.Value, "the value of " + item.Attribute);
        items.push_back(item);
        SkipBlanks(text, at);
        if (at < text.size()) {
            if (text[at] != ',') throw ENotTaken("items not separated by a comma");
            ++at;
            SkipBlanks(text, at);
        }
    }
    return items;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Password values do not go into the log: the value after each "password"
// (letter case aside, so Cleartext-Password too) and its operator shows as
// "****". A plain scan, so that a line of any length costs no stack.
std::string Masked(const std::string& line) {
    const std::string word = "PASSWORD";
    const std::string upper = rtl::UpperCase(line);
    std::string masked;
    size_t copied = 0;
    size_t found = upper.find(word);
    while (found != std::string::npos) {
        size_t at = found + word.size();
        while (at < line.size() && IsSpace(line[at])) ++at;
        while (at < line.size() && std::string_view(":=!<>~+").find(line[at]) != std::string_view::npos) ++at;
        while (at < line.size() && IsSpace(line[at])) ++at;
        const size_t value = at;
        if (at < line.size() && line[at] == '"') {
            for (++at; at < line.size() && line[at] != '"'; ++at) {
                if (line[at] == '\\') ++at;
            }
            at = std::min(at + 1, line.size());
        } else {
            while (at < line.size() && !IsSpace(line[at]) && line[at] != ',') ++at;
        }
        if (at > value) {
            masked.append(line, copied, value - copied);
            masked += "\"****\"";
            copied = at;
        }
        found = upper.find(word, at);
    }
    return masked.append(line, copied);
}

bool IsPasswordItem(const TItem& item) {
    const std::string name = rtl::UpperCase(item.Attribute);
    return name == "CLEARTEXT-PASSWORD" || name == "PASSWORD" || name == "USER-PASSWORD";
}

// Named values of the integer attributes users files most often carry.
std::optional<std::string> NamedValue(const std::string& attribute, const std::string& value) {
    static const std::map<std::string, std::map<std::string, int>> names = {
        {"SERVICE-TYPE",
         {{"LOGIN-USER", 1}, {"FRAMED-USER", 2}, {"CALLBACK-LOGIN-USER", 3}, {"CALLBACK-FRAMED-USER", 4},
          {"OUTBOUND-USER", 5}, {"ADMINISTRATIVE-USER", 6}, {"NAS-PROMPT-USER", 7}, {"AUTHENTICATE-ONLY", 8}}},
        {"FRAMED-PROTOCOL", {{"PPP", 1}, {"SLIP", 2}, {"ARAP", 3}}},
        {"FRAMED-ROUTING", {{"NONE", 0}, {"BROADCAST", 1}, {"LISTEN", 2}, {"BROADCAST-LISTEN", 3}}},
        {"FRAMED-COMPRESSION", {{"NONE", 0}, {"VAN-JACOBSON-TCP-IP", 1}, {"IPX-HEADER-COMPRESSION", 2}}},
    };
    const auto attributeNames = names.find(rtl::UpperCase(attribute));
    if (attributeNames == names.end()) return std::nullopt;
    const auto number = attributeNames->second.find(rtl::UpperCase(value));
    if (number == attributeNames->second.end()) return std::nullopt;
    return std::to_string(number->second);
}

// A stored row for an item of a known attribute with a value of its type.
TUserRow RowOf(TUserDatabase& database, const TItem& item, bool required) {
    std::optional<TAttribute> attribute = database.FindAttributeByName(item.Attribute);
    if (!attribute) throw ENotTaken("the dictionary has no attribute " + item.Attribute);
    std::string value = item.Value;
    if (value.size() > 255) throw ENotTaken("the value of " + item.Attribute + " is longer than 255 characters");
    if (attribute->ATTType == "integer" && !IsNumber(value, 0xFFFFFFFFLL)) {
        std::optional<std::string> named = NamedValue(item.Attribute, value);
        if (!named) throw ENotTaken("\"" + value + "\" is not a number for " + item.Attribute);
        value = *named;
    }
    if (attribute->ATTType == "ipaddr" && !IsDottedAddress(value))
        throw ENotTaken("\"" + value + "\" is not a dotted address for " + item.Attribute);
    return {attribute->ATTID, value, required};
}

// The user's password and rows from the check items; raises for an item the
// server could not check as the file meant.
void TakeCheckItems(TUserDatabase& database, const std::vector<TItem>& items, size_t longestPassword,
                    std::string& password, std::vector<TUserRow>& rows) {
    for (const TItem& item : items) {
        if (IsPasswordItem(item)) {
            if (item.Operator != ":=" && item.Operator != "==" && item.Operator != "=")
                throw ENotTaken("the password item's operator " + item.Operator + " is not understood");
            if (item.Value.size() > longestPassword)
                throw ENotTaken("a password longer than " + std::to_string(longestPassword) + " characters");
            password = item.Value;
        } else if (rtl::UpperCase(item.Attribute) == "AUTH-TYPE") {
            if (rtl::UpperCase(item.Value) != "LOCAL")
                throw ENotTaken("Auth-Type " + item.Value + " is not a password this server checks");
        } else if (item.Operator == "==") {
            rows.push_back(RowOf(database, item, true));
        } else {
            throw ENotTaken("the check item " + item.Attribute + " " + item.Operator + " is not one this server checks");
        }
    }
}

// Reads the file entry by entry and writes each user taken.
class TConverter {
public:
    TConverter(TUserDatabase& database, TConversionReport& report) : database_(database), report_(report) {}

    // A line; `cut` when it was longer than kLongestLine and holds only its beginning.
    void Line(int number, const std::string& text, bool cut) {
        const std::string trimmed = rtl::Trim(text);
        if (!trimmed.empty() && trimmed[0] == '#') return;
        if (cut) LineTooLong(number, text);
        else if (trimmed.empty()) return;
        else if (IsBlank(text[0])) ReplyLine(number, text);
        else EntryLine(number, text);
    }

    void End() { FinishUser(); }

private:
    void EntryLine(int number, const std::string& text) {
        FinishUser();
        size_t at = 0;
        std::string name;
        try {
            name = ReadValue(text, at);
        } catch (const ENotTaken& why) {
            NotTaken(number, text, why.what());
            skipping_ = true;
            return;
        }
        if (name == "DEFAULT") {
            NotTaken(number, text, "a DEFAULT entry, skipped: this server keeps no defaults for every user");
            skipping_ = true;
            defaultEntry_ = true;
            return;
        }
        try {
            if (name.size() > kMaxUserNameLength) throw ENotTaken("a user name longer than 128 characters");
            RefuseControlBytes(name, "the user name");
            if (database_.UserExists(name)) throw ENotTaken("the user " + name + " is in the database already");
            password_.clear();
            rows_.clear();
            TakeCheckItems(database_, ParseItems(text, at), database_.LongestPassword(), password_, rows_);
            user_ = name;
            skipping_ = false;
            defaultEntry_ = false;
        } catch (const ENotTaken& why) {
            NotTaken(number, text, why.what());
            skipping_ = true;
            defaultEntry_ = false;
        }
    }

    // A line of an entry refuses the entry; a line of reply items loses them.
    void LineTooLong(int number, const std::string& text) {
        if (!IsBlank(text[0])) {
            FinishUser();
            skipping_ = true;
            defaultEntry_ = false;
        }
        NotTaken(number, text.substr(0, kShownOfLongLine) + "...",
                 "a line longer than " + std::to_string(kLongestLine) + " characters");
    }

    void ReplyLine(int number, const std::string& text) {
        if (skipping_) {
            NotTaken(number, text, defaultEntry_ ? "part of a DEFAULT entry" : "part of an entry that was not taken");
            return;
        }
        if (user_.empty()) {
            NotTaken(number, text, "reply items before the first user");
            return;
        }
        try {
            for (const TItem& item : ParseItems(text, 0)) {
                if (item.Operator != "=" && item.Operator != ":=" && item.Operator != "+=")
                    throw ENotTaken("the reply item's operator " + item.Operator + " is not understood");
                rows_.push_back(RowOf(database_, item, false));
            }
        } catch (const ENotTaken& why) {
            NotTaken(number, text, why.what());
        }
    }

    void FinishUser() {
        if (user_.empty()) return;
        database_.AddUser(user_);
        database_.SetPassword(user_, password_);
        for (const TUserRow& row : rows_) database_.AddUserRow(user_, row);
        ++report_.UsersConverted;
        std::fill(password_.begin(), password_.end(), '\0');
        user_.clear();
    }

    void NotTaken(int number, const std::string& text, const std::string& why) {
        report_.LinesNotTaken.push_back("Line " + std::to_string(number) + ": " + Masked(rtl::Trim(text)) + " - " + why);
    }

    TUserDatabase& database_;
    TConversionReport& report_;
    std::string user_;
    std::string password_;
    std::vector<TUserRow> rows_;
    bool skipping_ = false;
    bool defaultEntry_ = false;
};

// The next line without its line end (LF or CR LF); false at the end of the
// file. Of a line longer than kLongestLine only that much is kept, and `cut`
// is set, so that no line takes more memory than that.
bool ReadLine(std::istream& in, std::string& line, bool& cut) {
    std::streambuf& file = *in.rdbuf();
    line.clear();
    int c = file.sbumpc();
    if (c == std::char_traits<char>::eof()) return false;
    size_t length = 0;
    int last = 0;
    for (; c != std::char_traits<char>::eof() && c != '\n'; c = file.sbumpc()) {
        if (line.size() <= kLongestLine) line += static_cast<char>(c);
        ++length;
        last = c;
    }
    if (last == '\r') --length;
    cut = length > kLongestLine;
    line.resize(std::min(length, kLongestLine));
    return true;
}

}  // namespace

TConversionReport ConvertUsersFile(const std::string& usersFile, TUserDatabase& database) {
    std::ifstream in(usersFile, std::ios::binary);
    if (!in) throw rtl::EInOutError(2, "Cannot open the users file " + usersFile);
    TConversionReport report;
    TConverter converter(database, report);
    std::string line;
    bool cut = false;
    for (int number = 1; ReadLine(in, line, cut); ++number) {
        // A byte-order mark that an editor put before the first line is no part of the first name.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        converter.Line(number, line, cut);
    }
    converter.End();
    return report;
}

std::string ConversionLogPath(const std::string& dbPath) { return siblings::ProgramFolderOf(dbPath) + "cvtlog.txt"; }

int16_t ConvertUsersToTables(const std::string& usersFile, const std::string& dbPath,
                             const std::string& serverPassword) {
    std::vector<std::string> log;
    bool complete = false;
    try {
        TUserDatabase database(dbPath, serverPassword);
        const TConversionReport report = ConvertUsersFile(usersFile, database);
        log = report.LinesNotTaken;
        log.push_back("Converted " + std::to_string(report.UsersConverted) + " users from " + usersFile + "; " +
                      std::to_string(report.LinesNotTaken.size()) + " lines not converted.");
        complete = report.LinesNotTaken.empty();
    } catch (const std::exception& error) {
        log.push_back(std::string("Conversion stopped: ") + error.what());
    }
    std::string text;
    // The console shows the log in its window: what comes from the file must not break its lines.
    for (const std::string& line : log) text += engine::HarmlessLine(line) + "\r\n";
    try {
        rtl::SaveFileAtomically(ConversionLogPath(dbPath), text);
    } catch (const rtl::Exception&) {
        return kNoLog;
    }
    return complete ? kAllTaken : kSomeNotTaken;
}

}  // namespace quaro
