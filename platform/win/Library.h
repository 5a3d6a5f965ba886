// Windows layer: libraries loaded at run time.
//
// A library is asked for by its platform name ("Orbix16.dll") and found as
// the shared object of that name in the program folder ("Orbix16.so"), loaded
// by its absolute path and from nowhere else: a library found on a search
// path could have been planted there, and some are handed the server
// password.
#pragma once

#include <string>

namespace win {

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

// The path of the shared object that stands for `libraryName` in
// `programFolder`; empty for a name that holds a path or is not "Name.dll".
std::string LibraryPathIn(const std::string& programFolder, const std::string& libraryName);

// Loads the library from the program folder; nullptr when it is missing or
// cannot be loaded.
HINSTANCE LoadLibrary(const std::string& libraryName);
// The address of an export; nullptr when the library has none of that name.
void* GetProcAddress(HINSTANCE library, const std::string& exportName);
void FreeLibrary(HINSTANCE library);

}  // namespace win
