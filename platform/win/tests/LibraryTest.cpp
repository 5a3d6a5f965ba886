/*
 * Tests how library names become shared object paths and what loading a missing library yields.
 * The program folder is a process-wide setting, so each test sets it first and resets it
 * afterwards.
 */
#include "platform/win/Library.h"

#include <gtest/gtest.h>

#include "platform/rtl/ProgramFolder.h"

namespace {

TEST(LibraryTest, ALibraryNameMapsToItsSharedObjectInTheProgramFolderOrTheFolderGiven) {
    rtl::SetProgramFolder("/opt/radius");
    struct Case {
        const char* name;
        const char* file;
    };
    // The extension is replaced whatever its case, or added when absent, and backslashes count as
    // slashes. A bare name goes to the program folder and an absolute path keeps its own. A drive
    // path, a relative folder or a path without a file name gives no name.
    for (const Case& c : {Case{"Quaro16.dll", "/opt/radius/Quaro16.so"}, Case{"Orbix16.DLL", "/opt/radius/Orbix16.so"},
                          Case{"Pellan16", "/opt/radius/Pellan16.so"},
                          Case{"/srv/radius/Quaro16.dll", "/srv/radius/Quaro16.so"},
                          Case{"C:\\radius\\..\\Quaro16.dll", ""}, Case{"/srv\\radius\\Quaro16.dll", "/srv/radius/Quaro16.so"},
                          Case{"lib/Quaro16.dll", ""}, Case{"/srv/radius/", ""}}) {
        EXPECT_EQ(win::LibraryFileName(c.name), c.file) << c.name;
    }
    rtl::SetProgramFolder("");
}

TEST(LibraryTest, AMissingLibraryLoadsAsNothingAndItsExportsAreNotFound) {
    rtl::SetProgramFolder(testing::TempDir());
    win::TLoadedLibrary library("NoSuchLibrary.dll");
    EXPECT_FALSE(library.Loaded());
    // Looking up an export is allowed without a loaded library and answers null.
    EXPECT_EQ(library.Export<void()>("ShowAbout"), nullptr);
    rtl::SetProgramFolder("");
}

}  // namespace
