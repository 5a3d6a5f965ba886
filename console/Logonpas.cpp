#include "console/Logonpas.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "ciphers/Blowunit.h"
#include "ciphers/HexText.h"
#include "install/InstallFile.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/Windows.h"

namespace console {

TLogonFrm* LogonFrm = nullptr;

namespace {

constexpr const char* kRecordSection = "TIMESTAMP";
constexpr const char* kRecordKey = "INTERNATIONAL";
constexpr const char* kEmptyPasswordText = "RADIUS";
constexpr int kPasswordHelpContext = 24;

// The longest record read back: a settings text holds up to 255 characters,
// so a record gives at most 127 bytes, deciphered in whole 8-byte blocks.
constexpr size_t kRecordBytes = 127;
constexpr size_t kPlainBufferSize = 128 + 1;

std::string ReadRecord(const rtl::TIniFile& iniFile, const install::TInstallationValues& installation) {
    return iniFile.ReadString(kRecordSection, kRecordKey, installation.DefaultPasswordRecord);
}

// The password a record stands for: its bytes deciphered, up to the first
// zero. An odd last digit is ignored; digits beyond 254 are not read.
std::string RestorePassword(const std::string& record, const std::string& key) {
    std::array<uint8_t, kRecordBytes + 1> cipherBytes{};
    std::array<uint8_t, kPlainBufferSize> plain{};
    const size_t count = std::min(record.size() / 2, kRecordBytes);
    HexToBytes(record.substr(0, 2 * count), cipherBytes.data(), count);
    TBlowFish cipher(nullptr);
    cipher.SetInputType(SourceByteArray);
    cipher.SetInputLength(static_cast<uint16_t>(count));
    cipher.InputBuffer = std::span<const uint8_t>(cipherBytes.data(), (count + 7) / 8 * 8);
    cipher.OutputBuffer = std::span<uint8_t>(plain.data(), plain.size() - 1);
    cipher.SetKey(key);
    cipher.SetCipherMode(ECBMode);
    if (count > 0) cipher.Decrypt(false);
    plain[count] = 0;
    std::string password(reinterpret_cast<const char*>(plain.data()));
    std::fill(plain.begin(), plain.end(), 0);
    if (password == kEmptyPasswordText) {
        WipeText(password);
        password.clear();
    }
    return password;
}

// The installation's key, wiped however the call that read it ends.
class TRecordKey {
public:
    explicit TRecordKey(const std::string& programFolder)
        : values_(install::ReadInstallationFile(programFolder)) {}
    ~TRecordKey() { WipeText(values_.PasswordRecordKey); }
    TRecordKey(const TRecordKey&) = delete;
    TRecordKey& operator=(const TRecordKey&) = delete;
    const install::TInstallationValues& Values() const { return values_; }

private:
    install::TInstallationValues values_;
};

// The dialog exists for one call of GetServerPassword; its edit is wiped
// before it goes.
class TLogonFrmScope {
public:
    TLogonFrmScope() { LogonFrm = new TLogonFrm(&vcl::Application()); }
    ~TLogonFrmScope() {
        std::string typed = LogonFrm->Password->Text();
        WipeText(typed);
        LogonFrm->Password->SetText(typed);
        LogonFrm->Password->SetText("");
        LogonFrm->Free();
        LogonFrm = nullptr;
    }
    TLogonFrmScope(const TLogonFrmScope&) = delete;
    TLogonFrmScope& operator=(const TLogonFrmScope&) = delete;
};

// The dialog until the typed password matches the record, the operator gives
// up, or cancels. A typed password stays in ModeAndPassword for the moment.
TPasswordResult AskForPassword(std::string& ModeAndPassword, const rtl::TIniFile& iniFile,
                               const install::TInstallationValues& installation) {
    TPasswordResult result = prCorrect;
    bool retry = true;
    while (retry) {
        const int modalResult = LogonFrm->ShowModal();
        retry = false;
        result = prCorrect;
        if (modalResult == vcl::mrCancel) return prCancelled;
        std::string candidate = LogonFrm->Password->Text();
        if (candidate.empty()) {
            candidate = kEmptyPasswordText;
            result = prEmpty;
        } else {
            ModeAndPassword = candidate;
        }
        const bool matches = install::PasswordRecordOf(installation.PasswordRecordKey, candidate) ==
                             ReadRecord(iniFile, installation);
        WipeText(candidate);
        if (matches) return result;
        if (win::MessageBox(LogonFrm->Handle(), "Password Incorrect, Try Again?", "Password Failure",
                            win::MB_YESNO) == win::IDYES)
            retry = true;
        else
            result = prIncorrect;
    }
    return result;
}

}  // namespace

void WipeText(std::string& text) { std::fill(text.begin(), text.end(), '\0'); }

TLogonFrm::TLogonFrm(rtl::TComponent* owner) : vcl::TForm(owner) {
    SetName("LogonFrm");
    SetCaption("Server Password");
    SetTag(3);
    SetHelpContext(kPasswordHelpContext);
    SetBorderStyle(vcl::bsDialog);
    SetBorderIcons(0);
    SetPosition(vcl::poScreenCenter);
    SetClientWidth(233);
    SetClientHeight(97);

    Label1 = new vcl::TLabel(this);
    Label1->SetParent(this);
    Label1->SetBounds(16, 12, 120, 16);
    Label1->SetCaption("Enter password:");

    Password = new vcl::TEdit(this);
    Password->SetParent(this);
    Password->SetBounds(16, 30, 201, 24);
    Password->SetMaxLength(56);
    Password->SetPasswordChar('*');

    OKBtn = new vcl::TButton(this);
    OKBtn->SetParent(this);
    OKBtn->SetBounds(38, 62, 75, 25);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    OKBtn->SetHelpContext(kPasswordHelpContext);
    OKBtn->OnClick = [this](rtl::TObject* sender) { OKBtnClick(sender); };

    CancelBtn = new vcl::TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetBounds(120, 62, 75, 25);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(vcl::mrCancel);
    CancelBtn->SetHelpContext(kPasswordHelpContext);

    SetActiveControl(Password);
    OnShow = [this](rtl::TObject* sender) { FormShow(sender); };
    DoCreate();
}

void TLogonFrm::OKBtnClick(rtl::TObject* /*Sender*/) {
    const size_t length = Password->Text().size();
    if (length > 0 && length < kRecordedPasswordLength) {
        if (win::MessageBox(Handle(), "Password is invalid, too short.  Must\r\nbe > 7 characters. Try again?",
                            "Password Failure", win::MB_YESNO) != win::IDYES)
            SetModalResult(vcl::mrCancel);
        return;
    }
    SetModalResult(vcl::mrOk);
}

void TLogonFrm::FormShow(rtl::TObject* /*Sender*/) { Password->SetFocus(); }

TPasswordResult GetServerPassword(std::string& ModeAndPassword, const std::string& ProgramFolder) {
    const TRecordKey key(ProgramFolder);
    const install::TInstallationValues& installation = key.Values();
    TLogonFrmScope dialog;
    rtl::TIniFile iniFile(ProgramFolder + "Radius.ini");
    TPasswordResult result = prCorrect;
    if (ModeAndPassword == "Show") result = AskForPassword(ModeAndPassword, iniFile, installation);
    const std::string record = ReadRecord(iniFile, installation);
    WipeText(ModeAndPassword);
    ModeAndPassword = RestorePassword(record, installation.PasswordRecordKey);
    return result;
}

void StoreServerPassword(const std::string& ProgramFolder, const std::string& Password) {
    const TRecordKey key(ProgramFolder);
    rtl::TIniFile iniFile(ProgramFolder + "Radius.ini");
    iniFile.WriteString(kRecordSection, kRecordKey, install::PasswordRecordOf(key.Values().PasswordRecordKey, Password));
}

}  // namespace console
