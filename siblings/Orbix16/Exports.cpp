// The exports of the dialogs library, as the console calls them; each
// returns when its window has closed. No error leaves an export.
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/rtl/ProgramFolder.h"
#include "platform/win/Windows.h"
#include "siblings/Orbix16/Boxes.h"
#include "siblings/common/SiblingPaths.h"

namespace {

void ShowInfoBox(const std::string& caption, const std::vector<std::string>& lines) {
    try {
        auto box = std::make_unique<orbix::TInfoBox>(nullptr, caption, lines);
        box->ShowModal();
    } catch (...) {
    }
}

}  // namespace

extern "C" {

void ShowAbout(win::HWND /*owner*/) { ShowInfoBox("About", orbix::AboutLines()); }

void ShowSupport(win::HWND /*owner*/) {
    ShowInfoBox("Obtaining Technical Support", orbix::SupportLines(rtl::ProgramFolder()));
}

// The buffer is the processor's: a new text only when the operator says OK.
void GetNewMsg(win::HWND /*owner*/, char* acceptMessage, const char* /*exePath*/) {
    if (!acceptMessage) return;
    try {
        std::span<char, orbix::kAcceptMessageSize> buffer(acceptMessage, orbix::kAcceptMessageSize);
        const std::string current(acceptMessage, strnlen(acceptMessage, orbix::kAcceptMessageLength));
        auto form = std::make_unique<orbix::TAcceptMessageForm>(nullptr, current);
        if (form->ShowModal() == vcl::mrOk) orbix::StoreAcceptMessage(buffer, form->Message());
    } catch (...) {
    }
}

void GetNewPassword(win::HWND /*owner*/, uint8_t* newPassword, uint16_t capacity, const char* /*exePath*/,
                    const char* /*dbPath*/) {
    if (!newPassword) return;
    std::span<uint8_t> text(newPassword, size_t{capacity} + 1);
    try {
        auto form = std::make_unique<orbix::TNewPasswordForm>(nullptr);
        form->ShowModal();
        orbix::HandOverPassword(text, capacity, form->Outcome(), form->Password());
    } catch (...) {
        orbix::HandOverPassword(text, capacity, orbix::TNewPasswordOutcome::Cancelled, "");
    }
}

}  // extern "C"
