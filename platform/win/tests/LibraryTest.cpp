#include <gtest/gtest.h>

#include "platform/rtl/ProgramFolder.h"
#include "platform/win/Library.h"

namespace {

TEST(LibraryTest, APlatformNameStandsForTheSharedObjectOfThatNameInTheProgramFolder) {
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"Orbix16.dll", "/opt/ostrad/Orbix16.so"},
        {"ORBIX16.DLL", "/opt/ostrad/ORBIX16.so"},
        {"Orbix16", ""},
        {".dll", ""},
        {"../Orbix16.dll", ""},
        {"/usr/lib/Orbix16.dll", ""},
        {"sub\\Orbix16.dll", ""},
        {"C:Orbix16.dll", ""},
        {"...dll", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(win::LibraryPathIn("/opt/ostrad", c.name), c.path);
    }
}

TEST(LibraryTest, ALibraryMissingFromTheProgramFolderIsNotLoadedFromASearchPath) {
    // The C library is on every search path, never in a test's folder.
    rtl::SetProgramFolder(::testing::TempDir());
    EXPECT_EQ(win::LoadLibrary("libc.so.6.dll"), nullptr);
    EXPECT_EQ(win::LoadLibrary("libc.dll"), nullptr);
    rtl::SetProgramFolder("");
    EXPECT_EQ(win::GetProcAddress(nullptr, "GetNewPassword"), nullptr);
}

}  // namespace
