#include "platform/win/Library.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/SysUtils.h"

namespace win {

namespace {

constexpr const char* kPlatformExtension = ".dll";
constexpr const char* kSharedObjectExtension = ".so";

bool EndsWithNoCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && rtl::SameText(text.substr(text.size() - end.size()), end);
}

}  // namespace

std::string LibraryPathIn(const std::string& programFolder, const std::string& libraryName) {
    const std::string extension = kPlatformExtension;
    if (libraryName.find_first_of("/\\:") != std::string::npos) return "";
    if (!EndsWithNoCase(libraryName, extension) || libraryName.size() == extension.size()) return "";
    const std::string stem = libraryName.substr(0, libraryName.size() - extension.size());
    if (stem == "." || stem == "..") return "";
    return rtl::IncludeTrailingPathDelimiter(programFolder) + stem + kSharedObjectExtension;
}

HINSTANCE LoadLibrary(const std::string& libraryName) {
    // A path with a "/" in it is never looked up on a search path.
    const std::string path = LibraryPathIn(std::filesystem::absolute(rtl::ProgramFolder()).string(), libraryName);
    if (path.empty()) return nullptr;
    return static_cast<HINSTANCE>(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* GetProcAddress(HINSTANCE library, const std::string& exportName) {
    if (library == nullptr) return nullptr;
    return dlsym(library, exportName.c_str());
}

void FreeLibrary(HINSTANCE library) {
    if (library != nullptr) dlclose(library);
}

}  // namespace win
