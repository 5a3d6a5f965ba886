// Windows layer: libraries loaded at run time by name.
//
// A library is named as the platform named it, "Name.dll". It maps to the
// shared object "Name.so" in the program folder (or, for a name with a
// folder, in that folder, which must be absolute), loaded by its absolute
// path and from nowhere else: the system's search path is never consulted,
// so a library of the same name planted on it is never loaded. The sibling
// libraries are handed the server password, which must not reach a stranger.
#pragma once

#include <string>

namespace win {

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

// The file a library name maps to; empty when the name cannot be mapped (a
// relative folder).
std::string LibraryFileName(const std::string& name);

// Loads the library; nullptr when there is no such file or it cannot be loaded.
HINSTANCE LoadLibrary(const std::string& name);
// The address of an export, nullptr when the library has none of that name.
void* GetProcAddress(HINSTANCE library, const std::string& name);
// Releases what LoadLibrary gave; a null handle is passed over.
void FreeLibrary(HINSTANCE library);

// An export as a function of the given type; nullptr when it is missing.
template <class Function>
Function* GetProc(HINSTANCE library, const std::string& name) {
    return reinterpret_cast<Function*>(GetProcAddress(library, name));
}

// Loads a library for the life of a scope and releases it at its end.
class TLoadedLibrary {
public:
    explicit TLoadedLibrary(const std::string& name) : handle_(LoadLibrary(name)) {}
    ~TLoadedLibrary() { FreeLibrary(handle_); }
    TLoadedLibrary(const TLoadedLibrary&) = delete;
    TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // nullptr when the library did not load or has no such export.
    template <class Function>
    Function* Export(const std::string& name) const {
        return handle_ ? GetProc<Function>(handle_, name) : nullptr;
    }

private:
    HINSTANCE handle_;
};

}  // namespace win
