/*
 * Checks block-wise file access and the atomic replacement of whole files, on real files in the
 * temporary folder. Failures are provoked with missing paths, a read-only file and a limit on the
 * file size, and are judged by the code or text of the EInOutError raised. The tests of atomic
 * saving also count the folder's entries, to show that no helper file stays behind.
 */
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/testing/FileSizeLimit.h"

using namespace rtl;

namespace {
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))).string();
}
}  // namespace

TEST(UntypedFile, WritesAndReadsBackInBlocks) {
    const std::string path = TempPath("rtl_file_");
    TUntypedFile out;
    out.Assign(path);
    out.Rewrite();
    EXPECT_EQ(out.BlockWrite("abcdef", 6), 6u);
    // Closed before the second object opens the same path, so that it finds all six bytes.
    out.Close();

    TUntypedFile in;
    in.Assign(path);
    in.Reset();
    char buffer[4] = {};
    EXPECT_EQ(in.BlockRead(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    // Six bytes read in blocks of four come as 4, 2 and 0: a short count is no error, and 0 marks
    // the end of the file.
    EXPECT_EQ(in.BlockRead(buffer, 4), 2u);
    EXPECT_EQ(in.BlockRead(buffer, 4), 0u);
    in.Close();
    std::filesystem::remove(path);
}

TEST(UntypedFile, FailuresRaiseInOutErrorsWithThePlatformTexts) {
    TUntypedFile file;
    file.Assign(TempPath("rtl_missing_"));
    try {
        file.Reset();
        // Reached only if Reset did not raise; FAIL also leaves the test at once.
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 2);
        EXPECT_EQ(e.Message(), "File not found");
    }
    EXPECT_THROW(file.Close(), EInOutError);  // not open

    if (::geteuid() != 0) {  // root may open anything
        const std::string path = TempPath("rtl_ro_");
        TUntypedFile created;
        created.Assign(path);
        created.Rewrite();
        created.Close();
        ::chmod(path.c_str(), 0444);
        TUntypedFile readOnly;
        readOnly.Assign(path);
        try {
            // Reset on a file with mode 0444 is refused even though reading is allowed, so it asks
            // for more than read access.
            readOnly.Reset();
            FAIL();
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), "File access denied");
        }
        std::filesystem::remove(path);
    }
}

TEST(UntypedFile, FailedOpenNamesWhatIsMissing) {
    const std::string folder = TempPath("rtl_open_");
    std::filesystem::create_directory(folder);
    // A missing file is tried with Reset alone, as Rewrite would create it. A missing folder stops
    // both, and is told apart from a missing file by code 3 instead of 2.
    const struct {
        bool create;
        std::string path;
        int code;
        const char* message;
    } kCases[] = {
        {false, folder + "/missing", 2, "File not found"},
        {false, folder + "/no folder/file", 3, "Path not found"},
        {true, folder + "/no folder/file", 3, "Path not found"},
    };
    for (const auto& c : kCases) {
        TUntypedFile file;
        file.Assign(c.path);
        try {
            c.create ? file.Rewrite() : file.Reset();
            ADD_FAILURE() << "opened " << c.path;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, c.code) << c.path;
            EXPECT_EQ(e.Message(), c.message) << c.path;
        }
    }
    std::filesystem::remove_all(folder);
}

namespace {
// A file that cannot be opened gives an empty text, not an error.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

TEST(SaveFileAtomically, ReplacesTheWholeFileKeepingItsModeAndLeavesNothingBeside) {
    const std::string folder = TempPath("rtl_atomic_");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/Radius.ini";
    std::ofstream(path, std::ios::binary) << "a much longer old content\r\n";
    ::chmod(path.c_str(), 0600);
    SaveFileAtomically(path, "new\r\n");
    // Comparing the whole content shows that no tail of the longer old text is left.
    EXPECT_EQ(FileText(path), "new\r\n");
    struct stat status{};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type from st_mode and leaves the permission bits.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    SaveFileAtomically(folder + "/fresh.txt", "");
    EXPECT_TRUE(std::filesystem::exists(folder + "/fresh.txt"));
    // Radius.ini and fresh.txt; a temporary file left behind would make it three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
    std::filesystem::remove_all(folder);
}

TEST(SaveFileAtomically, AFailedWriteLeavesTheOldFileWholeAndSaysWhy) {
    const std::string folder = TempPath("rtl_atomic_full_");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/AMSG.TXT";
    std::ofstream(path, std::ios::binary) << "old\r\n";
    const struct {
        std::string path;
        size_t length;
        const char* message;
    } kCases[] = {
        {path, 100, "Disk write error"},  // more than the disk takes
        {folder + "/no folder/AMSG.TXT", 1, "Path not found"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.path);
        // Files may grow to 16 bytes while this object lives, so the 100-byte text fails partway.
        // The second case writes a single byte and fails on its path instead. The limit is lifted
        // at the end of each round.
        rtl::testing::TFileSizeLimit fullDisk(16);
        try {
            SaveFileAtomically(c.path, std::string(c.length, 'n'));
            ADD_FAILURE() << "written";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_EQ(FileText(path), "old\r\n");
    // Just AMSG.TXT: neither a half-written file nor the missing folder has been created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    std::filesystem::remove_all(folder);
}
