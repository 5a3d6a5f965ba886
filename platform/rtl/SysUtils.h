// Run-time library: exceptions and text/number conversions.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rtl {

// Base of every exception the system raises; carries a message text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};
class EIntOverflow : public Exception {
public:
    EIntOverflow() : Exception("Integer overflow") {}
    using Exception::Exception;
};
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// Input-output failure of the run-time library's file routines; ErrorCode is
// the DOS error number (2 file not found, 3 path not found, 5 access denied, ...).
class EInOutError : public Exception {
public:
    EInOutError(int errorCode, std::string message)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

// Text to integer: optional blanks-free sign, decimal digits, or "$" followed by
// hexadecimal digits of either case. Anything else raises EConvertError with
// "'<text>' is not a valid integer value". Values outside 32 bits raise too.
int32_t StrToInt(const std::string& text);
// As StrToInt, but returns fallback instead of raising.
int32_t StrToIntDef(const std::string& text, int32_t fallback);
// As StrToInt, for 64-bit values.
int64_t StrToInt64(const std::string& text);

std::string IntToStr(int64_t value);
// Upper-case hexadecimal, at least `digits` digits.
std::string IntToHex(uint64_t value, int digits);

std::string UpperCase(const std::string& text);
std::string LowerCase(const std::string& text);
// Case-insensitive (ASCII) comparison; 0 when equal.
int CompareText(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);
// Removes leading and trailing blanks and control characters.
std::string Trim(const std::string& text);

// Overflow-checked arithmetic for the program's own counters: raises EIntOverflow.
int32_t CheckedAdd(int32_t a, int32_t b);
int32_t CheckedMul(int32_t a, int32_t b);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Files and folders.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool DeleteFile(const std::string& path);
// Folder of the running program, with a trailing "/".
std::string ExtractFilePath(const std::string& path);
std::string ExtractFileName(const std::string& path);
std::string IncludeTrailingPathDelimiter(const std::string& path);

}  // namespace rtl
