#include "platform/rtl/IniFiles.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace {

// The file as lines; a missing file reads as no lines.
std::vector<std::string> LinesOf(std::istream& in) {
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return LinesOf(in);
}

// The file as lines, to be written back changed: a file that is there but
// cannot be read raises, since writing back what was read would lose it.
std::vector<std::string> ReadLinesToRewrite(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in && errno != ENOENT) RaiseOpenError(errno, path);
    std::vector<std::string> lines = LinesOf(in);
    if (in.bad()) RaiseInOutError(EIO);
    return lines;
}

// The whole file anew, replacing the old one only once it is written.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    TStringList list;
    for (const std::string& line : lines) list.Add(line);
    SaveFileAtomically(path, list.Text());
}

bool IsSectionHeader(const std::string& line, std::string& name) {
    const std::string trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return false;
    name = Trim(trimmed.substr(1, trimmed.size() - 2));
    return true;
}

// Index of the section's header line, or -1.
int FindSection(const std::vector<std::string>& lines, const std::string& section) {
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i)
        if (IsSectionHeader(lines[i], name) && SameText(name, section)) return static_cast<int>(i);
    return -1;
}

// End (exclusive) of the section that starts at header.
size_t SectionEnd(const std::vector<std::string>& lines, int header) {
    std::string name;
    size_t i = static_cast<size_t>(header) + 1;
    while (i < lines.size() && !IsSectionHeader(lines[i], name)) ++i;
    return i;
}

bool SplitKeyLine(const std::string& line, std::string& key, std::string& value) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(line.substr(0, eq));
    value = line.substr(eq + 1);
    return !key.empty() && key[0] != ';';
}

// Index of the key's line inside the section, or -1.
int FindKey(const std::vector<std::string>& lines, int header, const std::string& key) {
    if (header < 0) return -1;
    std::string k, v;
    for (size_t i = static_cast<size_t>(header) + 1; i < SectionEnd(lines, header); ++i)
        if (SplitKeyLine(lines[i], k, v) && SameText(k, key)) return static_cast<int>(i);
    return -1;
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    const std::vector<std::string> lines = ReadLines(path_);
    const int line = FindKey(lines, FindSection(lines, section), key);
    if (line < 0) return fallback;
    std::string k, value;
    SplitKeyLine(lines[static_cast<size_t>(line)], k, value);
    return value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int fallback) const {
    return StrToIntDef(Trim(ReadString(section, key, "")), fallback);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    std::vector<std::string> lines = ReadLinesToRewrite(path_);
    const int header = FindSection(lines, section);
    const std::string entry = key + "=" + value;
    if (header < 0) {
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    } else if (int line = FindKey(lines, header, key); line >= 0) {
        lines[static_cast<size_t>(line)] = entry;
    } else {
        // After the section's last non-blank line.
        size_t at = SectionEnd(lines, header);
        while (at > static_cast<size_t>(header) + 1 && Trim(lines[at - 1]).empty()) --at;
        lines.insert(lines.begin() + static_cast<long>(at), entry);
    }
    WriteLines(path_, lines);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::ReadSection(const std::string& section, TStrings& keys) const {
    const std::vector<std::string> lines = ReadLines(path_);
    const int header = FindSection(lines, section);
    keys.BeginUpdate();
    keys.Clear();
    if (header >= 0) {
        std::string k, v;
        for (size_t i = static_cast<size_t>(header) + 1; i < SectionEnd(lines, header); ++i)
            if (SplitKeyLine(lines[i], k, v)) keys.Add(k);
    }
    keys.EndUpdate();
}

bool TIniFile::SectionExists(const std::string& section) const {
    return FindSection(ReadLines(path_), section) >= 0;
}

void TIniFile::EraseSection(const std::string& section) {
    std::vector<std::string> lines = ReadLinesToRewrite(path_);
    const int header = FindSection(lines, section);
    if (header < 0) return;
    lines.erase(lines.begin() + header, lines.begin() + static_cast<long>(SectionEnd(lines, header)));
    WriteLines(path_, lines);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    std::vector<std::string> lines = ReadLinesToRewrite(path_);
    const int line = FindKey(lines, FindSection(lines, section), key);
    if (line < 0) return;
    lines.erase(lines.begin() + line);
    WriteLines(path_, lines);
}

}  // namespace rtl
