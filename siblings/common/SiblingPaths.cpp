#include "siblings/common/SiblingPaths.h"

#include <filesystem>

namespace siblings {

std::string ProgramFolderOf(const std::string& dbPath) {
    std::string folder = dbPath;
    for (char& c : folder)
        if (c == '\\') c = '/';
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string parent = std::filesystem::path(folder).parent_path().string();
    return parent.empty() || parent.back() == '/' ? parent : parent + "/";
}

std::string TextOf(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace siblings
