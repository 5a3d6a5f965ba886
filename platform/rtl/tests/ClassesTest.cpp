/*
 * Checks components, string lists and ini files by what can be seen from outside: the order of
 * destruction, the number of change notices and the bytes on disk. The file tests work on real
 * files in the temporary folder and remove them at their end. The last test needs a writer with
 * fewer rights than the test itself may have, so it writes from a forked child and judges by its
 * exit code.
 */
#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {
// Logs its name when destroyed. The name is still there to read, because the TComponent part is
// destroyed after this destructor's body has run.
struct Tracked : TComponent {
    Tracked(TComponent* owner, std::vector<std::string>& log, std::string name)
        : TComponent(owner), log_(log) {
        SetName(std::move(name));
    }
    ~Tracked() override { log_.push_back(Name()); }
    std::vector<std::string>& log_;
};

// The process id keeps test runs at the same time from sharing a file.
std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))).string();
}
}  // namespace

TEST(Component, OwnerDestroysWhatItOwnsAndAChildLeavesItsOwnerOnDestruction) {
    std::vector<std::string> log;
    auto* root = new Tracked(nullptr, log, "root");
    auto* a = new Tracked(root, log, "a");
    new Tracked(root, log, "b");
    new Tracked(a, log, "a1");
    // The lookup ignores case: "B" finds "b".
    EXPECT_EQ(root->FindComponent("B")->Name(), "b");
    auto* c = new Tracked(root, log, "c");
    delete c;
    // Only a and b are left; c took itself off root's list, so root does not destroy it a second
    // time.
    EXPECT_EQ(root->ComponentCount(), 2);
    delete root;
    // An owner logs before what it owns, since its own destructor body runs first. Owned
    // components go last-added first, so b comes before a, and a1 follows its owner a.
    EXPECT_EQ(log, (std::vector<std::string>{"c", "root", "b", "a", "a1"}));
}

TEST(StringList, ChangesAreReportedOnceAfterAnUpdate) {
    TStringList list;
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    list.Add("one");
    EXPECT_EQ(changes, 1);
    list.BeginUpdate();
    list.Add("two");
    list.Insert(0, "zero");
    // The list is zero, one, two at this point, so this removes "two".
    list.Delete(2);
    list.EndUpdate();
    // One notice came from the first Add and one from EndUpdate, for three changes together.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "zero");
    EXPECT_EQ(list.IndexOf("ONE"), 1);
    EXPECT_THROW(list.Get(2), Exception);
}

TEST(StringList, SavesWithCrLfAndLoadsAnyLineEnd) {
    const std::string path = TempPath("rtl_list_");
    TStringList list;
    list.Add("first");
    list.Add("");
    list.Add("third");
    list.SaveToFile(path);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "first\r\n\r\nthird\r\n");

    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the load. The last line has no line end, yet counts as a line.
    std::ofstream(path, std::ios::binary) << "a\nb\r\nc";
    TStringList loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Text(), "a\r\nb\r\nc\r\n");
    std::filesystem::remove(path);
    EXPECT_THROW(loaded.LoadFromFile(path), EInOutError);
}

TEST(IniFile, ReadsDefaultsWritesKeysInPlaceAndListsSections) {
    const std::string path = TempPath("rtl_ini_");
    std::ofstream(path) << "[UDP]\nUDPPort=1645\n\n[MISC]\nDebug=1\n";
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("udp", "udpport", 0), 1645);
    EXPECT_EQ(ini.ReadString("UDP", "Missing", "dflt"), "dflt");
    EXPECT_TRUE(ini.ReadBool("MISC", "Debug", false));
    ini.WriteInteger("UDP", "PacketLength", 1024);
    ini.WriteString("UDP", "UDPPort", "1812");
    ini.WriteString("SMTP", "Server", "mail.example");
    // A second object reads the file while the first still lives, which shows that each write has
    // already reached the disk.
    TIniFile again(path);
    EXPECT_EQ(again.ReadInteger("UDP", "UDPPort", 0), 1812);
    EXPECT_EQ(again.ReadInteger("UDP", "PacketLength", 0), 1024);
    EXPECT_EQ(again.ReadString("SMTP", "Server", ""), "mail.example");
    TStringList keys;
    again.ReadSection("UDP", keys);
    // UDPPort was rewritten after PacketLength had been added, yet keeps its place in front.
    EXPECT_EQ(keys.Text(), "UDPPort\r\nPacketLength\r\n");
    again.EraseSection("UDP");
    EXPECT_FALSE(again.SectionExists("UDP"));
    EXPECT_TRUE(again.ReadBool("MISC", "Debug", false));
    std::filesystem::remove(path);
}

// A settings file that is there but cannot be read is not written over with
// the one key: that would lose every other setting in it. The writer here is
// a user who may replace files in the folder but not read this one.
TEST(IniFile, AFileThatCannotBeReadIsNotRewrittenWithTheOneKey) {
    const std::filesystem::path folder = TempPath("rtl_ini_unreadable_");
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    const std::string path = (folder / "Radius.ini").string();
    const std::string content = "[UDP]\r\nUDPPort=1645\r\n";
    std::ofstream(path, std::ios::binary) << content;
    ::chmod(path.c_str(), S_IWUSR);
    const pid_t child = ::fork();
    if (child == 0) {
        // Root may read a file whatever its mode, so the child gives root up first. The group goes
        // before the user, as the right to change it is lost with the user id.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        try {
            TIniFile(path).WriteInteger("MISC", "LastID", 7);
        } catch (const EInOutError&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 0 means that EInOutError was raised, 1 that the write went through, and 2 that
    // root could not be given up.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
    std::filesystem::remove_all(folder);
}
