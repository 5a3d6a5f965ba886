#include "platform/rtl/ProgramFolder.h"

#include <filesystem>
#include <system_error>

#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace {

std::string& ChosenFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

std::string ProgramFileName() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}

std::string ProgramFolder() {
    if (!ChosenFolder().empty()) return ChosenFolder();
    const std::string program = ProgramFileName();
    return program.empty() ? std::string("./") : ExtractFilePath(program);
}

void SetProgramFolder(const std::string& folder) {
    if (folder.empty()) {
        ChosenFolder().clear();
        return;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    ChosenFolder() = IncludeTrailingPathDelimiter(error ? folder : absolute.lexically_normal().string());
}

}  // namespace rtl
