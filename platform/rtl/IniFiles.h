// Class library: settings files of sections and key=value lines.
//
// Every read and write goes to the file itself (written at once), as the
// platform's profile routines did, so several objects on one file agree.
#pragma once

#include <string>
#include <vector>

namespace rtl {

class TStrings;

class TIniFile {
public:
    explicit TIniFile(std::string path);
    const std::string& FileName() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    int ReadInteger(const std::string& section, const std::string& key, int fallback) const;
    bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    // Keys of a section, in file order.
    void ReadSection(const std::string& section, TStrings& keys) const;
    bool SectionExists(const std::string& section) const;
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    std::string path_;
};

}  // namespace rtl
