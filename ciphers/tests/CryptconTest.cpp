#include "ciphers/Cryptcon.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CipherTestHelpers.h"
#include "ciphers/Blowunit.h"
#include "platform/rtl/SysUtils.h"

namespace {

const std::string kKey = "a key for the mode tests";

// A component that enciphers byte arrays with TBlowFish.
class CipherModes : public ::testing::Test {
protected:
    // Runs one call over `input` in `mode` and returns the output bytes
    // (InputLength of them).
    std::vector<uint8_t> Run(TCipherMode mode, const std::vector<uint8_t>& input, bool encrypt,
                             bool continued = false, const std::string& key = kKey) {
        std::vector<uint8_t> output(input.size() + 16, 0xEE);
        cipher.SetInputType(SourceByteArray);
        cipher.SetCipherMode(mode);
        cipher.SetKey(key);
        cipher.InputBuffer = input;
        cipher.SetInputLength(static_cast<uint16_t>(input.size()));
        cipher.OutputBuffer = output;
        if (encrypt)
            cipher.Encrypt(continued);
        else
            cipher.Decrypt(continued);
        output.resize(cipher.InputLength());
        return output;
    }

    // Enciphers `plain` in `mode`, expects `cipherLength` bytes, and expects
    // deciphering them to give `plain` with zero bytes up to that length.
    // Returns the cipher bytes.
    std::vector<uint8_t> ExpectRoundTrip(TCipherMode mode, const std::vector<uint8_t>& plain, size_t cipherLength,
                                         const std::string& key = kKey) {
        const std::vector<uint8_t> cipherText = Run(mode, plain, true, false, key);
        EXPECT_EQ(cipherText.size(), cipherLength);
        std::vector<uint8_t> padded = plain;
        padded.resize(cipherLength, 0);
        EXPECT_EQ(Run(mode, cipherText, false, false, key), padded);
        return cipherText;
    }

    TBlowFish cipher{nullptr};
};

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST_F(CipherModes, InputOfNoBytesWritesNothingInEveryMode) {
    for (TCipherMode mode : {ECBMode, CBCMode, CFBMode}) {
        std::vector<uint8_t> output(8, 0xEE);
        cipher.SetInputType(SourceByteArray);
        cipher.SetCipherMode(mode);
        cipher.SetInputLength(0);
        cipher.OutputBuffer = output;
        cipher.Encrypt(false);
        EXPECT_EQ(cipher.InputLength(), 0) << int{mode};
        EXPECT_EQ(output, std::vector<uint8_t>(8, 0xEE)) << int{mode};
    }
}

TEST_F(CipherModes, TextIsPaddedWithZeroBytesToWholeBlocks) {
    struct Case {
        const char* text;
        uint16_t paddedLength;
    } cases[] = {{"12345678", 8}, {"123456789", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> output(24, 0xEE);
        cipher.SetInputType(SourceString);
        cipher.SetInputString(c.text);
        cipher.OutputBuffer = output;
        cipher.SetKey(kKey);
        cipher.Encrypt(false);
        ASSERT_EQ(cipher.InputLength(), c.paddedLength);
        std::vector<uint8_t> padded = Bytes(c.text);
        padded.resize(c.paddedLength, 0);
        std::vector<uint8_t> expected = Run(ECBMode, padded, true);
        expected.resize(output.size(), 0xEE);  // nothing written past the padded length
        EXPECT_EQ(output, expected);
    }
}

TEST_F(CipherModes, EcbRepeatsEqualBlocksAndCbcDoesNot) {
    const std::vector<uint8_t> plain = Bytes("samesamesamesame");
    const std::vector<uint8_t> ecb = Run(ECBMode, plain, true);
    EXPECT_TRUE(std::equal(ecb.begin(), ecb.begin() + 8, ecb.begin() + 8));
    cipher.SetIVector("12345678");
    const std::vector<uint8_t> cbc = Run(CBCMode, plain, true);
    EXPECT_FALSE(std::equal(cbc.begin(), cbc.begin() + 8, cbc.begin() + 8));
}

// Eric Young's chaining data: a 16-byte key, an 8-byte vector and 29 plain
// bytes, padded with zero bytes in CBC.
struct ChainingVector : CipherModes {
    void SetUp() override {
        cipher.SetIVector(BytesAsText(FromHex("FEDCBA9876543210")));
    }
    const std::string key = BytesAsText(FromHex("0123456789ABCDEFF0E1D2C3B4A59687"));
    const std::vector<uint8_t> plain = FromHex("37363534333231204E6F77206973207468652074696D6520666F722000");
};

// CBC pads the 29 bytes to 32 with zero bytes; CFB keeps their length.
TEST_F(ChainingVector, MatchesThePublishedCipherAndDeciphersBack) {
    struct Case {
        TCipherMode mode;
        const char* cipherHex;
        size_t cipherLength;
    } cases[] = {
        {CBCMode, "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC", 32},
        {CFBMode, "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3", 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.mode});
        EXPECT_EQ(ToHex(ExpectRoundTrip(c.mode, plain, c.cipherLength, key)), c.cipherHex);
    }
}

TEST_F(CipherModes, DecipheringGivesThePlainBytesAndTheZeroPaddingOfTheMode) {
    struct Case {
        TCipherMode mode;
        const char* plain;
        size_t cipherLength;
    } cases[] = {
        {ECBMode, "eleven char", 16},
        {CBCMode, "eleven char", 16},
        {CFBMode, "thirteen byte", 13},  // CFB does not pad
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.mode});
        cipher.SetIVector("vector!!");
        ExpectRoundTrip(c.mode, Bytes(c.plain), c.cipherLength);
    }
}

TEST_F(CipherModes, EmptyVectorIsMadeAtRandomFromPrintableCharactersAndKept) {
    for (TCipherMode mode : {CBCMode, CFBMode}) {
        cipher.SetIVector("");
        const std::vector<uint8_t> first = Run(mode, Bytes("sixteen bytes..."), true);
        const std::string vector = cipher.IVector();
        ASSERT_EQ(vector.size(), 8u);
        for (char c : vector) {
            EXPECT_GE(c, 33);
            EXPECT_LE(c, 125);
        }
        EXPECT_EQ(Run(mode, Bytes("sixteen bytes..."), true), first);
        EXPECT_EQ(cipher.IVector(), vector);
    }
}

TEST_F(CipherModes, OnlyTheFirstBlockOfALongVectorCounts) {
    cipher.SetIVector("12345678");
    const std::vector<uint8_t> exact = Run(CBCMode, Bytes("plain text block"), true);
    cipher.SetIVector("12345678 and more");
    EXPECT_EQ(Run(CBCMode, Bytes("plain text block"), true), exact);
}

TEST_F(CipherModes, ShortVectorIsCompletedWithZeroBytes) {
    cipher.SetIVector(std::string("abc\0\0\0\0\0", 8));
    const std::vector<uint8_t> completed = Run(CBCMode, Bytes("plain text block"), true);
    cipher.SetIVector("abcdefghij");  // a longer value must not show through
    cipher.SetIVector("abc");
    EXPECT_EQ(Run(CBCMode, Bytes("plain text block"), true), completed);
}

TEST_F(CipherModes, ContinuedCallsCarryTheChainOn) {
    for (TCipherMode mode : {CBCMode, CFBMode}) {
        cipher.SetIVector("12345678");
        const std::vector<uint8_t> whole = Run(mode, Bytes("first 8.second 8"), true);
        std::vector<uint8_t> parts = Run(mode, Bytes("first 8."), true, false);
        const std::vector<uint8_t> second = Run(mode, Bytes("second 8"), true, true);
        parts.insert(parts.end(), second.begin(), second.end());
        EXPECT_EQ(parts, whole) << int{mode};
    }
}

TEST_F(CipherModes, ContinuedCallOnAFreshComponentPreparesKeyAndRegister) {
    cipher.SetIVector("12345678");
    const std::vector<uint8_t> prepared = Run(CBCMode, Bytes("plain text block"), true, false);
    TBlowFish fresh(nullptr);
    std::vector<uint8_t> input = Bytes("plain text block"), output(16);
    fresh.SetInputType(SourceByteArray);
    fresh.SetCipherMode(CBCMode);
    fresh.SetIVector("12345678");
    fresh.SetKey(kKey);
    fresh.InputBuffer = input;
    fresh.SetInputLength(16);
    fresh.OutputBuffer = output;
    fresh.Encrypt(true);
    EXPECT_EQ(output, prepared);
}

TEST_F(CipherModes, DecipheringATextInputOnlyPreparesTheKey) {
    std::vector<uint8_t> output(16, 0xEE);
    cipher.SetInputType(SourceString);
    cipher.SetInputString("some text");
    cipher.SetInputLength(3);
    cipher.OutputBuffer = output;
    cipher.Decrypt(false);
    EXPECT_EQ(output, std::vector<uint8_t>(16, 0xEE));
    EXPECT_EQ(cipher.InputLength(), 3);
}

TEST_F(CipherModes, InputLengthBeyondTheInputBufferRaises) {
    std::vector<uint8_t> input(8), output(16);
    cipher.SetInputType(SourceByteArray);
    cipher.InputBuffer = input;
    cipher.OutputBuffer = output;
    cipher.SetInputLength(9);
    EXPECT_THROW(cipher.Encrypt(false), rtl::Exception);
}

TEST_F(CipherModes, InputLengthBeyondTheWorkBufferRaises) {
    std::vector<uint8_t> input(4097), output(4104);
    cipher.SetInputType(SourceByteArray);
    cipher.InputBuffer = input;
    cipher.OutputBuffer = output;
    cipher.SetInputLength(4097);
    EXPECT_THROW(cipher.Encrypt(false), rtl::Exception);
    cipher.SetInputLength(4096);
    EXPECT_NO_THROW(cipher.Encrypt(false));
    EXPECT_EQ(cipher.InputLength(), 4096);
}

TEST_F(CipherModes, OutputBufferShorterThanThePaddedLengthRaisesAndWritesNothing) {
    std::vector<uint8_t> input(9, 'x'), output(15, 0xEE);
    cipher.SetInputType(SourceByteArray);
    cipher.InputBuffer = input;
    cipher.OutputBuffer = output;
    cipher.SetInputLength(9);
    EXPECT_THROW(cipher.Encrypt(false), rtl::Exception);
    EXPECT_EQ(output, std::vector<uint8_t>(15, 0xEE));
    EXPECT_EQ(cipher.InputLength(), 9);
    // CFB does not pad, so nine bytes fit.
    cipher.SetCipherMode(CFBMode);
    EXPECT_NO_THROW(cipher.Encrypt(false));
}

// A cipher of 65-byte blocks, the largest block the component carries.
class WideBlockCipher : public TCrypto {
public:
    WideBlockCipher() : TCrypto(nullptr) { BlockSize = 65; }

protected:
    void EncryptBlock() override {
        for (size_t i = 0; i < BlockSize; ++i) BlockBuffer[i] ^= 0x5A;
    }
    void DecryptBlock() override { EncryptBlock(); }
};

TEST(TCrypto, PaddingBeyondTheWorkBufferRaises) {
    WideBlockCipher cipher;
    std::vector<uint8_t> input(4096), output(4160);
    cipher.SetInputType(SourceByteArray);
    cipher.InputBuffer = input;
    cipher.OutputBuffer = output;
    cipher.SetInputLength(4096);
    EXPECT_THROW(cipher.Encrypt(false), rtl::Exception);
    cipher.SetInputLength(4030);  // 62 blocks of 65 bytes
    EXPECT_NO_THROW(cipher.Encrypt(false));
    EXPECT_EQ(cipher.InputLength(), 4030);
}

// File mode over real files in a fresh temporary folder.
class FileMode : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "cryptcon-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string PathOf(const std::string& name) const { return folder + "/" + name; }

    static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static std::vector<uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<uint8_t> Pattern(size_t size) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
        return bytes;
    }

    void RunFile(TCipherMode mode, const std::string& from, const std::string& to, bool encrypt) {
        cipher.SetInputType(SourceFile);
        cipher.SetCipherMode(mode);
        cipher.SetKey(kKey);
        cipher.SetInputFilePath(from);
        cipher.SetOutputFilePath(to);
        if (encrypt)
            cipher.Encrypt(false);
        else
            cipher.Decrypt(false);
    }

    static int OpenDescriptors() {
        int count = 0;
        DIR* dir = opendir("/proc/self/fd");
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
        return count;
    }

    std::string folder;
    TBlowFish cipher{nullptr};
};

TEST_F(FileMode, WholeChunksKeepTheLengthAndDecipherBack) {
    for (TCipherMode mode : {ECBMode, CBCMode, CFBMode}) {
        const std::vector<uint8_t> plain = Pattern(2 * 4096);
        WriteFile(PathOf("plain"), plain);
        cipher.SetIVector("12345678");
        RunFile(mode, PathOf("plain"), PathOf("cipher"), true);
        EXPECT_EQ(ReadFile(PathOf("cipher")).size(), plain.size()) << int{mode};
        RunFile(mode, PathOf("cipher"), PathOf("back"), false);
        EXPECT_EQ(ReadFile(PathOf("back")), plain) << int{mode};
    }
}

TEST_F(FileMode, ChunksFormOneStreamInCbc) {
    // The file's cipher equals that of the same bytes in two continued calls.
    const std::vector<uint8_t> plain = Pattern(4096 + 40);
    WriteFile(PathOf("plain"), plain);
    cipher.SetIVector("12345678");
    RunFile(CBCMode, PathOf("plain"), PathOf("cipher"), true);

    TBlowFish memory(nullptr);
    std::vector<uint8_t> expected(4096 + 40);
    memory.SetInputType(SourceByteArray);
    memory.SetCipherMode(CBCMode);
    memory.SetKey(kKey);
    memory.SetIVector("12345678");
    memory.InputBuffer = std::span<const uint8_t>(plain).first(4096);
    memory.OutputBuffer = std::span<uint8_t>(expected).first(4096);
    memory.SetInputLength(4096);
    memory.Encrypt(false);
    memory.InputBuffer = std::span<const uint8_t>(plain).subspan(4096);
    memory.OutputBuffer = std::span<uint8_t>(expected).subspan(4096);
    memory.SetInputLength(40);
    memory.Encrypt(true);
    EXPECT_EQ(ReadFile(PathOf("cipher")), expected);
}

TEST_F(FileMode, FileOf4100BytesGives4104BytesInEcb) {
    WriteFile(PathOf("plain"), Pattern(4100));
    RunFile(ECBMode, PathOf("plain"), PathOf("cipher"), true);
    EXPECT_EQ(ReadFile(PathOf("cipher")).size(), 4104u);
    RunFile(ECBMode, PathOf("cipher"), PathOf("back"), false);
    std::vector<uint8_t> padded = Pattern(4100);
    padded.resize(4104, 0);
    EXPECT_EQ(ReadFile(PathOf("back")), padded);
}

TEST_F(FileMode, EmptyFileGivesAnEmptyFileAndReplacesAnOldOutput) {
    WriteFile(PathOf("plain"), {});
    WriteFile(PathOf("cipher"), Pattern(100));
    RunFile(ECBMode, PathOf("plain"), PathOf("cipher"), true);
    EXPECT_TRUE(rtl::FileExists(PathOf("cipher")));
    EXPECT_EQ(ReadFile(PathOf("cipher")).size(), 0u);
}

TEST_F(FileMode, MissingInputRaisesFileNotFoundAndCreatesNoOutput) {
    try {
        RunFile(ECBMode, PathOf("missing"), PathOf("cipher"), true);
        FAIL() << "no I/O error";
    } catch (const rtl::EInOutError& e) {
        EXPECT_EQ(e.Message(), "File not found");
    }
    EXPECT_FALSE(rtl::FileExists(PathOf("cipher")));
}

TEST_F(FileMode, FailureClosesTheFilesItOpened) {
    WriteFile(PathOf("plain"), Pattern(100));
    const int before = OpenDescriptors();
    try {
        RunFile(ECBMode, PathOf("plain"), PathOf("no folder/cipher"), true);
        FAIL() << "no I/O error";
    } catch (const rtl::EInOutError& e) {
        EXPECT_EQ(e.Message(), "Path not found");
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
