#include "ciphers/Cryptcon.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/Files.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string CutToTextLength(const std::string& text) { return text.substr(0, TCrypto::kMaxTextLength); }

// Overwrites a secret with zero bytes through a volatile pointer, so the
// stores are not dropped as dead before the memory is released.
void WipeText(std::string& text) {
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
}

// Block copies are short (8 bytes for Blowfish); a plain loop beats the
// string-move instructions a variable-length memcpy is expanded into.
void CopyBytes(uint8_t* destination, const uint8_t* source, size_t count) {
    for (size_t i = 0; i < count; ++i) destination[i] = source[i];
}

[[noreturn]] void RaiseDoesNotFit(const char* what, size_t length, size_t capacity) {
    throw rtl::Exception(rtl::Format("Cipher %s of %zu bytes does not fit a buffer of %zu bytes", what, length,
                                     capacity));
}

}  // namespace

TCrypto::TCrypto(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TCrypto::~TCrypto() {
    FeedbackRegister.reset();
    WipeText(FKey);
}

void TCrypto::SetKey(const std::string& key) {
    WipeText(FKey);
    FKey.assign(key, 0, kMaxTextLength);
}

void TCrypto::EmptyKey() {
    WipeText(FKey);
    FKey.clear();
}

void TCrypto::SetInputString(const std::string& text) { FInputString = CutToTextLength(text); }

void TCrypto::SetIVector(const std::string& vector) { FIVector = CutToTextLength(vector); }

void TCrypto::Encrypt(bool continued) {
    PrepareKey(continued);
    switch (FInputType) {
        case SourceFile:
            ProcessFile(true);
            break;
        case SourceByteArray:
            LoadWorkBuffer();
            EncryptBuffer();
            break;
        case SourceString:
            FInputLength = static_cast<uint16_t>(FInputString.size());
            std::memcpy(WorkBuffer.data(), FInputString.data(), FInputString.size());
            EncryptBuffer();
            break;
    }
}

void TCrypto::Decrypt(bool continued) {
    PrepareKey(continued);
    switch (FInputType) {
        case SourceFile:
            ProcessFile(false);
            break;
        case SourceByteArray:
            LoadWorkBuffer();
            DecryptBuffer();
            break;
        case SourceString:
            break;
    }
}

// A continued call on a component that was never prepared (or whose register
// was never loaded because it ran in ECB) prepares what is missing, so that it
// never runs on an unset key schedule or register.
void TCrypto::PrepareKey(bool continued) {
    if (BlockSize == 0 || BlockSize > kBlockBufferSize)
        throw rtl::Exception(rtl::Format("Cipher block size %u is not usable", unsigned{BlockSize}));
    const bool chaining = FCipherMode == CBCMode || FCipherMode == CFBMode;
    if (!continued || !FKeyPrepared) {
        InitKey();
        FKeyPrepared = true;
        if (chaining) LoadIV();
    } else if (chaining && !FeedbackRegister) {
        LoadIV();
    }
}

void TCrypto::LoadIV() {
    if (FIVector.empty()) MakeRandomIV();
    if (!FeedbackRegister) FeedbackRegister = std::make_unique<uint8_t[]>(BlockSize);
    const size_t count = std::min<size_t>(FIVector.size(), BlockSize);
    std::memset(FeedbackRegister.get(), 0, BlockSize);
    std::memcpy(FeedbackRegister.get(), FIVector.data(), count);
}

// BlockSize printable characters from "!" to "}".
void TCrypto::MakeRandomIV() {
    rtl::Randomize();
    FIVector.assign(BlockSize, ' ');
    for (char& c : FIVector) c = static_cast<char>(33 + rtl::Random(93));
}

void TCrypto::LoadWorkBuffer() {
    if (FInputLength > InputBuffer.size()) RaiseDoesNotFit("input", FInputLength, InputBuffer.size());
    if (FInputLength > WorkBuffer.size()) RaiseDoesNotFit("input", FInputLength, WorkBuffer.size());
    std::copy_n(InputBuffer.begin(), FInputLength, WorkBuffer.begin());
}

void TCrypto::PrepareBlocks() {
    size_t length = FInputLength;
    if (FCipherMode != CFBMode) length = (length + BlockSize - 1) / BlockSize * BlockSize;
    if (length > WorkBuffer.size()) RaiseDoesNotFit("input", length, WorkBuffer.size());
    if (length > OutputBuffer.size()) RaiseDoesNotFit("output", length, OutputBuffer.size());
    std::fill(WorkBuffer.begin() + FInputLength, WorkBuffer.begin() + length, uint8_t{0});
    FInputLength = static_cast<uint16_t>(length);
}

void TCrypto::EncryptBuffer() {
    PrepareBlocks();
    switch (FCipherMode) {
        case ECBMode: EncryptECB(); break;
        case CBCMode: EncryptCBC(); break;
        case CFBMode: EncryptCFB(); break;
    }
}

void TCrypto::DecryptBuffer() {
    PrepareBlocks();
    switch (FCipherMode) {
        case ECBMode: DecryptECB(); break;
        case CBCMode: DecryptCBC(); break;
        case CFBMode: DecryptCFB(); break;
    }
}

void TCrypto::EncryptECB() {
    for (size_t p = 0; p < FInputLength; p += BlockSize) {
        CopyBytes(BlockBuffer.data(), &WorkBuffer[p], BlockSize);
        EncryptBlock();
        CopyBytes(&OutputBuffer[p], BlockBuffer.data(), BlockSize);
    }
}

void TCrypto::DecryptECB() {
    for (size_t p = 0; p < FInputLength; p += BlockSize) {
        CopyBytes(BlockBuffer.data(), &WorkBuffer[p], BlockSize);
        DecryptBlock();
        CopyBytes(&OutputBuffer[p], BlockBuffer.data(), BlockSize);
    }
}

void TCrypto::EncryptCBC() {
    uint8_t* reg = FeedbackRegister.get();
    for (size_t p = 0; p < FInputLength; p += BlockSize) {
        for (size_t i = 0; i < BlockSize; ++i) BlockBuffer[i] = WorkBuffer[p + i] ^ reg[i];
        EncryptBlock();
        CopyBytes(reg, BlockBuffer.data(), BlockSize);
        CopyBytes(&OutputBuffer[p], BlockBuffer.data(), BlockSize);
    }
}

// The register takes the cipher block before the output is written, so the
// output may lie on the input.
void TCrypto::DecryptCBC() {
    uint8_t* reg = FeedbackRegister.get();
    for (size_t p = 0; p < FInputLength; p += BlockSize) {
        CopyBytes(BlockBuffer.data(), &WorkBuffer[p], BlockSize);
        DecryptBlock();
        for (size_t i = 0; i < BlockSize; ++i) BlockBuffer[i] ^= reg[i];
        CopyBytes(reg, &WorkBuffer[p], BlockSize);
        CopyBytes(&OutputBuffer[p], BlockBuffer.data(), BlockSize);
    }
}

void TCrypto::EncryptCFB() {
    uint8_t* reg = FeedbackRegister.get();
    for (size_t p = 0; p < FInputLength; p += BlockSize) {
        const size_t n = std::min<size_t>(BlockSize, FInputLength - p);
        CopyBytes(BlockBuffer.data(), reg, BlockSize);
        EncryptBlock();
        for (size_t i = 0; i < n; ++i) OutputBuffer[p + i] = BlockBuffer[i] ^ WorkBuffer[p + i];
        if (n == BlockSize) CopyBytes(reg, &OutputBuffer[p], n);
    }
}

void TCrypto::DecryptCFB() {
    uint8_t* reg = FeedbackRegister.get();
    for (size_t p = 0; p < FInputLength; p += BlockSize) {
        const size_t n = std::min<size_t>(BlockSize, FInputLength - p);
        CopyBytes(BlockBuffer.data(), reg, BlockSize);
        EncryptBlock();
        if (n == BlockSize) CopyBytes(reg, &WorkBuffer[p], n);
        for (size_t i = 0; i < n; ++i) OutputBuffer[p + i] = BlockBuffer[i] ^ WorkBuffer[p + i];
    }
}

// The file goes through in 4096-byte chunks, each transformed in place; the
// key is prepared once and the register runs on, so the file is one stream.
// A short write is reported as the disk write error it is. When a failure
// ends the run, both files are closed as their objects go out of scope; an
// output file created before the failure stays.
void TCrypto::ProcessFile(bool encrypt) {
    rtl::TUntypedFile input;
    input.Assign(FInputFilePath);
    input.Reset();
    rtl::TUntypedFile output;
    output.Assign(FOutputFilePath);
    output.Rewrite();
    bool lastChunk = false;
    while (!lastChunk) {
        const size_t count = input.BlockRead(WorkBuffer.data(), WorkBuffer.size());
        lastChunk = count < WorkBuffer.size();
        FInputLength = static_cast<uint16_t>(count);
        InputBuffer = WorkBuffer;
        OutputBuffer = WorkBuffer;
        if (encrypt)
            EncryptBuffer();
        else
            DecryptBuffer();
        if (output.BlockWrite(WorkBuffer.data(), FInputLength) < FInputLength)
            throw rtl::EInOutError(101, rtl::InOutErrorText(101));
    }
    input.Close();
    output.Close();
}
