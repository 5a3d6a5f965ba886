// Text from outside (a datagram's user name, a line of a users file) put
// into a line of the log window, a debug line or the alarm mail.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// The text with each byte or character that could end its line or begin
// another shown as "?": the control bytes (below 0x20, and DEL) and the
// UTF-8 forms of NEL (C2 85), LINE SEPARATOR (E2 80 A8) and PARAGRAPH
// SEPARATOR (E2 80 A9), at which the log window breaks lines too. It works on
// bytes: any other byte, valid UTF-8 or not, is kept as it is.
inline std::string HarmlessLine(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const auto code = static_cast<unsigned char>(text[at]);
        size_t breakLength = 0;
        if (code < 0x20 || code == 0x7F) breakLength = 1;
        else if (text.substr(at, 2) == "\xC2\x85") breakLength = 2;
        else if (text.substr(at, 3) == "\xE2\x80\xA8" || text.substr(at, 3) == "\xE2\x80\xA9") breakLength = 3;
        if (breakLength == 0) {
            shown += text[at];
            continue;
        }
        shown += '?';
        at += breakLength - 1;
    }
    return shown;
}

}  // namespace engine
