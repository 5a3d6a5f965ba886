// The dialogs library's windows: the about and support boxes, the
// accept-message editor and the new server password.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace orbix {

// A box of text lines with an OK button.
class TInfoBox : public vcl::TForm {
public:
    TInfoBox(rtl::TComponent* owner, const std::string& caption, const std::vector<std::string>& lines);
    vcl::TButton* OKButton = nullptr;
};

std::vector<std::string> AboutLines();
std::vector<std::string> SupportLines(const std::string& programFolder);

// The accept message lives in the request processor's 255-byte buffer: at
// most 254 characters and the closing zero. Its lines are joined by CR LF.
constexpr size_t kAcceptMessageSize = 255;
constexpr size_t kAcceptMessageLength = kAcceptMessageSize - 1;
// The lines as one message, cut to what the buffer holds (never in the
// middle of a line end).
std::string AcceptMessageOf(const std::vector<std::string>& lines);
void StoreAcceptMessage(std::span<char, kAcceptMessageSize> buffer, const std::string& message);

class TAcceptMessageForm : public vcl::TForm {
public:
    // Shows the message the buffer holds.
    TAcceptMessageForm(rtl::TComponent* owner, const std::string& message);
    vcl::TMemo* MessageMemo = nullptr;
    vcl::TLabel* LengthLabel = nullptr;
    vcl::TButton* OKButton = nullptr;
    vcl::TButton* CancelButton = nullptr;
    std::string Message() const;
    void MessageMemoChange(rtl::TObject* Sender);
};

// The new server password, asked twice. A password has 8 characters or
// more; none at all stores user secrets in the clear.
constexpr size_t kMinPasswordLength = 8;
constexpr size_t kMaxPasswordLength = 56;  // the password dialog takes no more

enum class TNewPasswordOutcome { Chosen, NoPassword, Cancelled };

class TNewPasswordForm : public vcl::TForm {
public:
    explicit TNewPasswordForm(rtl::TComponent* owner);
    ~TNewPasswordForm() override;
    vcl::TEdit* PasswordEdit = nullptr;
    vcl::TEdit* ConfirmEdit = nullptr;
    vcl::TLabel* StatusLabel = nullptr;
    vcl::TButton* OKButton = nullptr;
    vcl::TButton* CancelButton = nullptr;
    // Closes the dialog only for two equal entries of a password that may be taken.
    void OKButtonClick(rtl::TObject* Sender);
    TNewPasswordOutcome Outcome() const;
    std::string Password() const { return PasswordEdit->Text(); }
};

// Hands the outcome to the console in its text: a length byte and at most
// `capacity` characters. A password chosen, or the empty text for none; a
// cancel is one character (CAN, 0x18), a text the console takes for no
// change, never for "no password".
constexpr char kCancelMark = '\x18';
void HandOverPassword(std::span<uint8_t> text, size_t capacity, TNewPasswordOutcome outcome,
                      const std::string& password);

}  // namespace orbix
