#include "siblings/Orbix16/Boxes.h"

#include <algorithm>
#include <cstring>

#include "siblings/common/FormParts.h"

namespace orbix {

namespace {

using siblings::WipeEdit;

constexpr int kLineHeight = 18;

}  // namespace

TInfoBox::TInfoBox(rtl::TComponent* owner, const std::string& caption, const std::vector<std::string>& lines)
    : vcl::TForm(owner) {
    const int height = 60 + kLineHeight * static_cast<int>(lines.size());
    siblings::MakeDialog(*this, caption, 440, height);
    int top = 14;
    for (const std::string& line : lines) {
        siblings::NewLabel(this, 16, top, line);
        top += kLineHeight;
    }
    OKButton = siblings::NewButton(this, 344, height - 36, 80, "OK", nullptr);
    OKButton->SetModalResult(vcl::mrOk);
    OKButton->SetDefault(true);
    OKButton->SetCancel(true);
}

std::vector<std::string> AboutLines() {
    return {"Ostrel RADIUS Authentication Server",
            "and User Database Management Utility",
            "",
            "Answers RADIUS Access-Requests (PAP, CHAP and token users)",
            "and XTACACS requests from the NAS clients of its database."};
}

std::vector<std::string> SupportLines(const std::string& programFolder) {
    return {"Before you ask for help, please have at hand:",
            "  - the lines of the log window (File, Save Debug Window to File),",
            "  - the file except.txt of the program folder, which lists the errors,",
            "  - the result of File, Verify Database Integrity.",
            "The program folder is " + programFolder,
            "The help (F1) describes every window and setting of the server."};
}

// ---- the accept message

std::string AcceptMessageOf(const std::vector<std::string>& lines) {
    std::string message;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) message += "\r\n";
        message += lines[i];
    }
    if (message.size() <= kAcceptMessageLength) return message;
    message.resize(kAcceptMessageLength);
    if (message.back() == '\r') message.pop_back();
    return message;
}

void StoreAcceptMessage(std::span<char, kAcceptMessageSize> buffer, const std::string& message) {
    std::fill(buffer.begin(), buffer.end(), '\0');
    std::memcpy(buffer.data(), message.data(), std::min(message.size(), kAcceptMessageLength));
}

TAcceptMessageForm::TAcceptMessageForm(rtl::TComponent* owner, const std::string& message) : vcl::TForm(owner) {
    siblings::MakeDialog(*this, "Authentication Accept Message", 420, 230);
    siblings::NewLabel(this, 12, 10, "Sent in every Access-Accept (Reply-Message):");
    MessageMemo = siblings::NewMemo(this, 12, 30, 396, 150, false);
    MessageMemo->SetWordWrap(false);
    size_t start = 0;
    while (start <= message.size()) {
        const size_t end = message.find("\r\n", start);
        MessageMemo->Lines().Add(message.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    LengthLabel = siblings::NewLabel(this, 12, 192, "");
    OKButton = siblings::NewButton(this, 240, 192, 80, "OK", nullptr);
    OKButton->SetModalResult(vcl::mrOk);
    OKButton->SetDefault(true);
    CancelButton = siblings::NewButton(this, 328, 192, 80, "Cancel", nullptr);
    CancelButton->SetModalResult(vcl::mrCancel);
    CancelButton->SetCancel(true);
    MessageMemo->OnChange = siblings::Bound(this, &TAcceptMessageForm::MessageMemoChange);
    MessageMemoChange(this);
}

std::string TAcceptMessageForm::Message() const {
    std::vector<std::string> lines;
    rtl::TStrings& memoLines = MessageMemo->Lines();
    for (int i = 0; i < memoLines.Count(); ++i) lines.push_back(memoLines[i]);
    return AcceptMessageOf(lines);
}

void TAcceptMessageForm::MessageMemoChange(rtl::TObject* /*Sender*/) {
    std::vector<std::string> lines;
    for (int i = 0; i < MessageMemo->Lines().Count(); ++i) lines.push_back(MessageMemo->Lines()[i]);
    size_t length = 0;
    for (size_t i = 0; i < lines.size(); ++i) length += lines[i].size() + (i > 0 ? 2 : 0);
    LengthLabel->SetCaption(std::to_string(length) + " of " + std::to_string(kAcceptMessageLength) + " characters" +
                            (length > kAcceptMessageLength ? " (the rest is cut)" : ""));
}

// ---- the new server password

TNewPasswordForm::TNewPasswordForm(rtl::TComponent* owner) : vcl::TForm(owner) {
    siblings::MakeDialog(*this, "New Server Password", 380, 170);
    PasswordEdit = siblings::NewLabeledEdit(this, 12, "New password:", 130, 236);
    ConfirmEdit = siblings::NewLabeledEdit(this, 40, "Type it again:", 130, 236);
    for (vcl::TEdit* edit : {PasswordEdit, ConfirmEdit}) {
        edit->SetMaxLength(static_cast<int>(kMaxPasswordLength));
        siblings::MaskSecret(*edit);
    }
    siblings::NewLabel(this, 12, 72, "At least 8 characters. Leave both empty to store");
    siblings::NewLabel(this, 12, 88, "the user passwords and token keys in the clear.");
    StatusLabel = siblings::NewLabel(this, 12, 110, "");
    OKButton = siblings::NewButton(this, 200, 134, 80, "OK", siblings::Bound(this, &TNewPasswordForm::OKButtonClick));
    OKButton->SetDefault(true);
    CancelButton = siblings::NewButton(this, 288, 134, 80, "Cancel", nullptr);
    CancelButton->SetModalResult(vcl::mrCancel);
    CancelButton->SetCancel(true);
    SetActiveControl(PasswordEdit);
}

TNewPasswordForm::~TNewPasswordForm() {
    WipeEdit(*PasswordEdit);
    WipeEdit(*ConfirmEdit);
}

void TNewPasswordForm::OKButtonClick(rtl::TObject* /*Sender*/) {
    const std::string password = PasswordEdit->Text();
    if (password != ConfirmEdit->Text()) {
        StatusLabel->SetCaption("The two entries differ. Type the password again.");
        WipeEdit(*ConfirmEdit);
        return;
    }
    if (!password.empty() && password.size() < kMinPasswordLength) {
        StatusLabel->SetCaption("Too short: a password has 8 characters or more.");
        return;
    }
    SetModalResult(vcl::mrOk);
}

TNewPasswordOutcome TNewPasswordForm::Outcome() const {
    if (ModalResult() != vcl::mrOk) return TNewPasswordOutcome::Cancelled;
    return Password().empty() ? TNewPasswordOutcome::NoPassword : TNewPasswordOutcome::Chosen;
}

void HandOverPassword(std::span<uint8_t> text, size_t capacity, TNewPasswordOutcome outcome,
                      const std::string& password) {
    if (text.empty()) return;
    const size_t room = std::min({capacity, text.size() - 1, size_t{255}});
    std::string handed;
    if (outcome == TNewPasswordOutcome::Chosen) handed = password.substr(0, room);
    if (outcome == TNewPasswordOutcome::Cancelled) handed = std::string(1, kCancelMark);
    std::fill(text.begin(), text.end(), 0);
    text[0] = static_cast<uint8_t>(handed.size());
    std::memcpy(text.data() + 1, handed.data(), handed.size());
    std::fill(handed.begin(), handed.end(), '\0');
}

}  // namespace orbix
