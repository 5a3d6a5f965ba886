// A stand-in for the dialogs library in the console's tests: its
// "GetNewPassword" answers the text of STANDIN_NEW_PASSWORD and writes what
// it was handed, one item a line, to the file STANDIN_CALL_LOG names.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern "C" __attribute__((visibility("default"))) void GetNewPassword(void* window, uint8_t* newPassword,
                                                                      uint16_t capacity, const char* exePath,
                                                                      const char* dbPath) {
    if (const char* log = std::getenv("STANDIN_CALL_LOG")) {
        std::ofstream out(log, std::ios::trunc);
        out << (window != nullptr ? "window" : "no window") << "\n"
            << static_cast<int>(newPassword[0]) << "\n"
            << capacity << "\n"
            << exePath << "\n"
            << dbPath << "\n";
    }
    const char* answer = std::getenv("STANDIN_NEW_PASSWORD");
    const size_t length = answer == nullptr ? 0 : std::strlen(answer);
    newPassword[0] = static_cast<uint8_t>(length < capacity ? length : capacity);
    if (length > 0) std::memcpy(newPassword + 1, answer, newPassword[0]);
}
