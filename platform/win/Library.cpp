#include "platform/win/Library.h"

#include <dlfcn.h>

#include <filesystem>

#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/SysUtils.h"

namespace win {

namespace {

// "Name.dll" (in any letter case) and "Name" both name "Name.so".
std::string SharedObjectName(const std::string& fileName) {
    const std::filesystem::path file(fileName);
    if (rtl::UpperCase(file.extension().string()) == ".DLL") return file.stem().string() + ".so";
    return fileName + ".so";
}

}  // namespace

std::string LibraryFileName(const std::string& name) {
    // The platform's own names may come with backslashes.
    std::string slashed = name;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    const std::filesystem::path given(slashed);
    if (!given.has_filename()) return "";
    std::filesystem::path folder = given.parent_path();
    if (folder.empty()) folder = rtl::ProgramFolder();
    if (!folder.is_absolute()) return "";
    return (folder / SharedObjectName(given.filename().string())).lexically_normal().string();
}

HINSTANCE LoadLibrary(const std::string& name) {
    const std::string file = LibraryFileName(name);
    // An absolute path: dlopen takes it as it stands and searches nowhere.
    if (file.empty() || !std::filesystem::is_regular_file(file)) return nullptr;
    return static_cast<HINSTANCE>(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* GetProcAddress(HINSTANCE library, const std::string& name) {
    if (!library) return nullptr;
    return dlsym(library, name.c_str());
}

void FreeLibrary(HINSTANCE library) {
    if (library) dlclose(library);
}

}  // namespace win
