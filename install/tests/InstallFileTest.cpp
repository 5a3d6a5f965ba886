#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <span>

#include "ciphers/Blowunit.h"
#include "ciphers/HexText.h"
#include "install/InstallFile.h"
#include "platform/db/TableDef.h"
#include "platform/rtl/SysUtils.h"

namespace install {
namespace {

namespace fs = std::filesystem;

std::string NewFolder() {
    std::string pattern = (fs::temp_directory_path() / "install-XXXXXX").string();
    return std::string(mkdtemp(pattern.data())) + "/";
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first 8 bytes of a record deciphered under the key.
std::string Decipher(const std::string& key, const std::string& record) {
    std::array<uint8_t, 8> cipherBytes{}, plain{};
    HexToBytes(record, cipherBytes.data(), cipherBytes.size());
    TBlowFish cipher(nullptr);
    cipher.SetInputType(SourceByteArray);
    cipher.InputBuffer = std::span<const uint8_t>(cipherBytes);
    cipher.SetInputLength(8);
    cipher.OutputBuffer = std::span<uint8_t>(plain);
    cipher.SetKey(key);
    cipher.SetCipherMode(ECBMode);
    cipher.Decrypt(false);
    return std::string(plain.begin(), plain.end());
}

class InstallFileTest : public ::testing::Test {
protected:
    ~InstallFileTest() override {
        for (const std::string& folder : folders_) fs::remove_all(folder);
    }
    std::string Folder() { return folders_.emplace_back(NewFolder()); }
    std::vector<std::string> folders_;
};

TEST_F(InstallFileTest, ANewFolderGetsARandomKeyAndTheRecordOfTheEmptyPasswordUnderIt) {
    std::string first = Folder(), second = Folder();
    ASSERT_EQ(MakeInstallationFile(first), first + "Install.ini");
    ASSERT_FALSE(MakeInstallationFile(second).empty());
    TInstallationValues a = ReadInstallationFile(first), b = ReadInstallationFile(second);
    EXPECT_EQ(a.PasswordRecordKey.size(), 32u);
    EXPECT_NE(a.PasswordRecordKey, b.PasswordRecordKey);
    EXPECT_EQ(a.DefaultPasswordRecord, PasswordRecordOf(a.PasswordRecordKey, ""));
    EXPECT_EQ(Decipher(a.PasswordRecordKey, a.DefaultPasswordRecord), std::string("RADIUS\0\0", 8));
    struct stat info {};
    ASSERT_EQ(stat((first + "Install.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(InstallFileTest, AnInstallationFileThatIsThereIsNeverReplaced) {
    std::string folder = Folder();
    MakeInstallationFile(folder);
    std::string before = ReadWhole(folder + "Install.ini");
    EXPECT_EQ(MakeInstallationFile(folder), "");
    EXPECT_TRUE(MakeProgramFolder(folder).size() > 0);  // the db/ tree only
    EXPECT_EQ(ReadWhole(folder + "Install.ini"), before);
    EXPECT_FALSE(fs::exists(folder + "Install.ini.new"));
}

TEST_F(InstallFileTest, ARecordKeepsTheFirstEightCharactersOfThePassword) {
    std::string key(32, '\x07');
    EXPECT_EQ(PasswordRecordOf(key, "abcdefghXYZ"), PasswordRecordOf(key, "abcdefgh"));
    EXPECT_NE(PasswordRecordOf(key, "abcdefgh"), PasswordRecordOf(key, "abcdefgX"));
    EXPECT_EQ(PasswordRecordOf(key, ""), PasswordRecordOf(key, "RADIUS"));
    EXPECT_EQ(Decipher(key, PasswordRecordOf(key, "secret")), std::string("secret\0\0", 8));
    EXPECT_EQ(PasswordRecordOf(key, "secret").size(), 16u);
}

TEST_F(InstallFileTest, AMissingOrMalformedInstallationFileIsRefusedNamingIt) {
    std::string folder = Folder();
    EXPECT_THROW(ReadInstallationFile(folder), rtl::Exception);
    struct Case {
        const char* text;
    } cases[] = {
        {"[Installation]\r\nPasswordRecordKey=00\r\nDefaultPasswordRecord=0011223344556677\r\n"},
        {"[Installation]\r\nPasswordRecordKey="
         "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\r\nDefaultPasswordRecord=XYZ\r\n"},
    };
    for (const Case& c : cases) {
        std::ofstream(folder + "Install.ini", std::ios::binary | std::ios::trunc) << c.text;
        try {
            ReadInstallationFile(folder);
            ADD_FAILURE() << c.text;
        } catch (const rtl::Exception& error) {
            EXPECT_NE(error.Message().find("Install.ini"), std::string::npos);
        }
    }
}

TEST_F(InstallFileTest, AProgramFolderGetsItsTablesAndItsInstallationFile) {
    std::string folder = Folder();
    std::vector<std::string> made = MakeProgramFolder(folder);
    EXPECT_EQ(made.back(), folder + "Install.ini");
    EXPECT_TRUE(db::TableFileExists(folder + "db", "LOGONAME.DB"));
}

}  // namespace
}  // namespace install
