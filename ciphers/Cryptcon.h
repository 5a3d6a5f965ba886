// TCrypto: a block cipher run in ECB, CBC or CFB mode over a file, a byte
// array or a text. A descendant supplies the cipher: its block length, the
// block operations and the key schedule.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/rtl/Classes.h"

enum TSourceType : uint8_t { SourceFile = 0, SourceByteArray = 1, SourceString = 2 };
enum TCipherMode : uint8_t { ECBMode = 0, CBCMode = 1, CFBMode = 2 };

class TCrypto : public rtl::TComponent {
public:
    static constexpr size_t kWorkBufferSize = 4096;
    static constexpr size_t kBlockBufferSize = 65;
    static constexpr size_t kMaxTextLength = 255;

    ~TCrypto() override;

    // Continued false prepares the key again from Key and, in CBC and CFB,
    // loads the chaining register from IVector; Continued true carries on from
    // the previous call, so that one stream can be processed in several calls.
    // Afterwards InputLength holds the number of output bytes: ECB and CBC pad
    // the input with zero bytes to whole blocks, CFB does not pad.
    //
    // Raises rtl::Exception when the input or the output does not fit:
    // InputLength above the bytes of InputBuffer, the padded length above the
    // 4096-byte work buffer, or the output length above the bytes of
    // OutputBuffer. File mode raises rtl::EInOutError; both files are closed.
    void Encrypt(bool continued);
    // As Encrypt, in the other direction. With SourceString it only prepares
    // the key.
    void Decrypt(bool continued);

    // The cipher key, at most 255 bytes; which lengths count is up to the cipher.
    void SetKey(const std::string& key);
    TSourceType InputType() const { return FInputType; }
    void SetInputType(TSourceType inputType) { FInputType = inputType; }
    // File paths are kept whole, unlike the other texts: a path cut to 255
    // characters would name another file.
    const std::string& InputFilePath() const { return FInputFilePath; }
    void SetInputFilePath(const std::string& path) { FInputFilePath = path; }
    const std::string& OutputFilePath() const { return FOutputFilePath; }
    void SetOutputFilePath(const std::string& path) { FOutputFilePath = path; }
    const std::string& InputString() const { return FInputString; }
    void SetInputString(const std::string& text);
    uint16_t InputLength() const { return FInputLength; }
    void SetInputLength(uint16_t length) { FInputLength = length; }
    TCipherMode CipherMode() const { return FCipherMode; }
    void SetCipherMode(TCipherMode mode) { FCipherMode = mode; }
    // Initial vector of CBC and CFB; made at random when empty, then kept.
    // Only its first BlockSize characters count; a shorter one is completed
    // with zero bytes.
    const std::string& IVector() const { return FIVector; }
    void SetIVector(const std::string& vector);

    // The caller's input bytes (SourceByteArray) and output buffer.
    std::span<const uint8_t> InputBuffer;
    std::span<uint8_t> OutputBuffer;

protected:
    explicit TCrypto(rtl::TComponent* owner);

    // Encipher or decipher the first BlockSize bytes of BlockBuffer in place.
    virtual void EncryptBlock() {}
    virtual void DecryptBlock() {}
    // Run the mode of CipherMode over WorkBuffer into OutputBuffer.
    virtual void EncryptBuffer();
    virtual void DecryptBuffer();
    // The key schedule from Key.
    virtual void InitKey() {}

    // Overwrites the key with zero bytes and empties it.
    void EmptyKey();

    std::string FKey;
    // Block length in bytes (1 to 65), set by the descendant's constructor.
    uint8_t BlockSize = 0;
    std::array<uint8_t, kBlockBufferSize> BlockBuffer{};

private:
    void PrepareKey(bool continued);
    void LoadIV();
    void MakeRandomIV();
    void LoadWorkBuffer();
    // Checks that the output of the current mode fits the work buffer and the
    // output buffer, then pads the input where the mode pads.
    void PrepareBlocks();
    void EncryptECB();
    void DecryptECB();
    void EncryptCBC();
    void DecryptCBC();
    void EncryptCFB();
    void DecryptCFB();
    void ProcessFile(bool encrypt);

    std::string FIVector;
    std::unique_ptr<uint8_t[]> FeedbackRegister;
    TSourceType FInputType = SourceFile;
    TCipherMode FCipherMode = ECBMode;
    std::string FInputFilePath;
    std::string FOutputFilePath;
    std::string FInputString;
    uint16_t FInputLength = 0;
    bool FKeyPrepared = false;
    std::array<uint8_t, kWorkBufferSize> WorkBuffer{};
};
