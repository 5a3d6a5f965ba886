/*
 * Exercises the server password from end to end: typing it into the modal dialog, keeping it as an
 * enciphered record in the settings, locking and unlocking the window with it, and replacing it
 * through a dialogs library. PasswordTest works the dialog and the record, NewPasswordTest adds a
 * library steered by environment variables, and StoredSecretsTest adds users whose secrets are
 * enciphered under the password. A DialogDriver is given its steps and message box answers first;
 * the menu handler then opens the dialog and the driver plays the operator. A password must be
 * stored before Start(), which puts it in force.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ciphers/Blowunit.h"
#include "ciphers/Descrypt.h"
#include "ciphers/HexText.h"
#include "console/Logonpas.h"
#include "console/tests/ConsoleTest.h"
#include "console/tests/DialogDriver.h"
#include "engine/StoredSecrets.h"
#include "engine/testing/RadiusPacket.h"
#include "install/Tables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/testing/Captions.h"

namespace consoletest {
namespace {

// LogonFrm is null when no dialog exists. Modal() is asked as well, so that a form which has been
// created but is not yet shown modally does not count.
bool DialogShowing() { return console::LogonFrm != nullptr && console::LogonFrm->Modal(); }

// Types `text` into the password dialog and presses OK.
DialogDriver::Step TypeAndPressOk(std::string text) {
    // The text is captured by value because the step runs later, when the argument is gone.
    // Returning false leaves the step waiting for the dialog; returning true lets the driver go on
    // to the next one.
    return [text] {
        if (!DialogShowing()) return false;
        console::LogonFrm->Password->SetText(text);
        console::LogonFrm->OKBtn->Click();
        return true;
    };
}

DialogDriver::Step PressCancel() {
    return [] {
        if (!DialogShowing()) return false;
        console::LogonFrm->CancelBtn->Click();
        return true;
    };
}

// Compared whole, so the double spaces and the CR LF count. Three typed characters bring
// kTooShort, while an empty text gets as far as the comparison with the stored password and brings
// kIncorrect.
const char* const kTooShort = "Password is invalid, too short.  Must\r\nbe > 7 characters. Try again?";
const char* const kIncorrect = "Password Incorrect, Try Again?";
const char* const kLocked = "Server is LOCKED. A Password MUST be supplied to Unlock Server.";

class PasswordTest : public ConsoleTest {
protected:
    // The operator's answers, then the menu command.
    void EnterPassword(DialogDriver& driver) {
        // The handler comes back only when the dialog has ended, so all steps must be queued
        // before this call. Done() afterwards catches a step whose dialog never appeared.
        form->ReEnterServerPassword1Click(form->ReEnterServerPassword1);
        EXPECT_TRUE(driver.Done());
    }
    std::string Record() { return ReadSetting("TIMESTAMP", "INTERNATIONAL"); }
    // The expected record is computed with the key of this folder's installation, so a test needs
    // no ciphertext of its own and works for any key.
    std::string RecordOf(const std::string& password) {
        return install::PasswordRecordOf(install::ReadInstallationFile(folder).PasswordRecordKey, password);
    }
    // The string serves both ways: it goes in as a mode that opens no dialog and comes back as the
    // password restored from the record.
    std::string SilentPassword() {
        std::string text = "NoShow";
        console::GetServerPassword(text, folder);
        return text;
    }
    // Locked and Unlocked each ask for two signs, the tick on the lock entry and the state of the
    // Configure menu. A window on which only one of them changed is neither, and fails both.
    bool Locked() { return form->LockServer1->Checked() && !form->Configure1->Enabled(); }
    bool Unlocked() { return !form->LockServer1->Checked() && form->Configure1->Enabled(); }
};

TEST_F(PasswordTest, TheDialogsCaptionShowsWhole) {
    console::TLogonFrm dialog(nullptr);
    EXPECT_EQ(vcltest::CutCaptions(dialog), std::vector<std::string>{});
}

TEST_F(PasswordTest, WithoutARecordTheDefaultRecordStandsForTheEmptyPassword) {
    ASSERT_TRUE(InOwnNetwork());
    Start();
    ASSERT_EQ(Record(), "<none>");
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "");
    DialogDriver driver;
    driver.Then(TypeAndPressOk(""));
    EnterPassword(driver);
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_TRUE(HasLinesInOrder({"", "Server password is zero length, user data stored in the clear.",
                                 "Server is UnLOCKED."}));
    EXPECT_TRUE(Unlocked());
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "");
    EXPECT_EQ(Record(), "<none>");
}

TEST_F(PasswordTest, AnEmptyPasswordAgainstAStoredOneAsksToTryAgainAndNoLeavesTheStoredOneInForce) {
    ASSERT_TRUE(InOwnNetwork());
    console::StoreServerPassword(folder, "Tulip#42");
    Start();
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "Tulip#42");
    DialogDriver driver;
    driver.AnswerBoxes({win::IDNO});
    driver.Then(TypeAndPressOk(""));
    EnterPassword(driver);
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text, kIncorrect);
    EXPECT_EQ(driver.boxes[0].caption, "Password Failure");
    // With a password stored, an empty text is a wrong password and not a missing one. Cancelling,
    // or declining another try after a short text, logs "No Server password supplied" instead.
    EXPECT_TRUE(HasLinesInOrder({"", "Server password Incorrect.  Using Stored Encrypted Password.", kLocked}));
    EXPECT_TRUE(Locked());
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "Tulip#42");
}

TEST_F(PasswordTest, AWrongPasswordThenYesOpensTheDialogAgainWithTheTextStillInIt) {
    ASSERT_TRUE(InOwnNetwork());
    console::StoreServerPassword(folder, "Tulip#42");
    Start();
    DialogDriver driver;
    driver.AnswerBoxes({win::IDYES});
    driver.Then(TypeAndPressOk("Tulip#43"));
    std::string shownAgainWith;
    // This step only looks. It has to stand between the two attempts, because the next step
    // overwrites the edit whose text it reads.
    driver.Then([&] {
        if (!DialogShowing()) return false;
        shownAgainWith = console::LogonFrm->Password->Text();
        return true;
    });
    driver.Then(TypeAndPressOk("Tulip#42"));
    EnterPassword(driver);
    EXPECT_EQ(shownAgainWith, "Tulip#43");
    EXPECT_EQ(driver.boxes.size(), 1u);
    EXPECT_TRUE(HasLinesInOrder({"", "Correct Password supplied.", "Server is UnLOCKED."}));
    EXPECT_TRUE(Unlocked());
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "Tulip#42");
}

// A record holds one block of eight bytes, so only the first eight of the twelve characters
// survive. Typed text counts by its first eight characters too: the second text has seventeen and
// still unlocks.
TEST_F(PasswordTest, AStoredPasswordOfTwelveCharactersOpensWithItsFirstEightAndAnythingAfter) {
    ASSERT_TRUE(InOwnNetwork());
    console::StoreServerPassword(folder, "Marigold2027");
    Start();
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "Marigold");
    for (const char* typed : {"Marigold", "Marigold-whatever"}) {
        SCOPED_TRACE(typed);
        // Locks again on every turn; otherwise the second text would meet a window already
        // unlocked by the first, and Unlocked() would prove nothing.
        form->LockServer1Click(nullptr);
        DialogDriver driver;
        driver.Then(TypeAndPressOk(typed));
        EnterPassword(driver);
        EXPECT_TRUE(driver.boxes.empty());
        EXPECT_TRUE(Unlocked());
        EXPECT_EQ(form->RadAuthenticate->ServerPassword, "Marigold");
    }
}

TEST_F(PasswordTest, AShortPasswordAsksAgainYesKeepsTheDialogOpenAndNoCancels) {
    ASSERT_TRUE(InOwnNetwork());
    console::StoreServerPassword(folder, "Tulip#42");
    Start();
    // Starts unlocked, so that Locked() at the end shows the declined retry locking the window and
    // not a lock left over from the start.
    form->UnlockServerUI();
    DialogDriver driver;
    // Used in this order: Yes for the first short text, No for the second.
    driver.AnswerBoxes({win::IDYES, win::IDNO});
    driver.Then(TypeAndPressOk("abc"));
    bool stillOpen = false;
    // Returns true whether or not the dialog is showing. Waiting for it would hide a dialog that
    // Yes had closed and opened again, which is just what this test rules out.
    driver.Then([&] {
        stillOpen = DialogShowing();
        return true;
    });
    driver.Then(TypeAndPressOk("abd"));
    EnterPassword(driver);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(driver.boxes.size(), 2u);
    for (const DialogDriver::Box& box : driver.boxes) {
        EXPECT_EQ(box.text, kTooShort);
        EXPECT_EQ(box.caption, "Password Failure");
    }
    EXPECT_TRUE(HasLinesInOrder({"", "No Server password supplied.  Using Stored Encrypted Password.", kLocked}));
    EXPECT_TRUE(Locked());
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "Tulip#42");
}

// Cancel ends as declining a retry does, with the same log lines and the window locked, but
// without a message box on the way.
TEST_F(PasswordTest, CancelLocksAndKeepsTheStoredPassword) {
    ASSERT_TRUE(InOwnNetwork());
    console::StoreServerPassword(folder, "Tulip#42");
    Start();
    form->UnlockServerUI();
    DialogDriver driver;
    driver.Then(PressCancel());
    EnterPassword(driver);
    EXPECT_TRUE(driver.boxes.empty());
    EXPECT_TRUE(HasLinesInOrder({"", "No Server password supplied.  Using Stored Encrypted Password.", kLocked}));
    EXPECT_TRUE(Locked());
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "Tulip#42");
}

TEST_F(PasswordTest, TheDialogIsGoneAndItsEditEmptyAfterTheCall) {
    ASSERT_TRUE(InOwnNetwork());
    Start();
    DialogDriver driver;
    vcl::TEdit* edit = nullptr;
    // These readings are copied out while the dialog is open, since LogonFrm is null once the call
    // returns and the edit can no longer be asked.
    std::string maskedAs;
    int maxLength = 0;
    driver.Then([&] {
        if (!DialogShowing()) return false;
        edit = console::LogonFrm->Password;
        maskedAs = std::string(1, edit->PasswordChar());
        maxLength = edit->MaxLength();
        EXPECT_EQ(console::LogonFrm->Caption(), "Server Password");
        EXPECT_EQ(console::LogonFrm->ActiveControl(), edit);
        return true;
    });
    driver.Then(TypeAndPressOk("Tulip#42"));
    // No password is stored here, so the eight characters typed are wrong, and the box that
    // follows needs an answer for the dialog to end.
    driver.AnswerBoxes({win::IDNO});
    EnterPassword(driver);
    EXPECT_EQ(maskedAs, "*");
    EXPECT_EQ(maxLength, 56);
    EXPECT_EQ(console::LogonFrm, nullptr);
}

TEST_F(PasswordTest, AModeThatDiffersFromShowInLetterCaseReadsTheRecordWithoutTheDialog) {
    // Neither a window nor a listener is started: reading the record needs only the folder, so the
    // test does not ask for its own network.
    console::StoreServerPassword(folder, "Tulip#42");
    DialogDriver driver;
    driver.Then(PressCancel());  // would end a dialog shown by mistake
    std::string text = "show";
    console::GetServerPassword(text, folder);
    EXPECT_EQ(text, "Tulip#42");
    // The Cancel step is still waiting, which proves that no dialog was opened.
    EXPECT_FALSE(driver.Done());
}

// A record made by hand: the cipher of `plain` (whole blocks) as hex digits.
std::string HandMadeRecord(const std::string& key, const std::string& plain) {
    // Blowfish works on blocks of 8 bytes, so the length of `plain` must be a multiple of 8, and
    // the cipher text is as long as the plain text. Two digits for each byte make a record of 16
    // digits from 8 characters and 32 from 16.
    std::vector<uint8_t> bytes(plain.size());
    TBlowFish cipher(nullptr);
    cipher.SetInputType(SourceByteArray);
    cipher.SetInputLength(static_cast<uint16_t>(plain.size()));
    // Both spans only refer to their memory, so `plain` and `bytes` must stay alive and unresized
    // until Encrypt has run.
    cipher.InputBuffer = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
    cipher.OutputBuffer = std::span<uint8_t>(bytes);
    cipher.SetKey(key);
    cipher.Encrypt(false);
    std::string record;
    for (uint8_t byte : bytes) record += rtl::IntToHex(byte, 2);
    return record;
}

TEST_F(PasswordTest, RecordsOfOtherLengthsAreReadWithinBoundsAndCutAtTheirFirstZeroByte) {
    const std::string key = install::ReadInstallationFile(folder).PasswordRecordKey;
    struct Case {
        const char* what;
        std::string record;
        std::string password;
    };
    const std::string sixteen = HandMadeRecord(key, "Tulip#42");
    // 128 characters are sixteen whole blocks and give 256 digits, one more than the 255 kept of
    // them below.
    const std::string longPlain(128, 'x');
    // With an odd digit, 17 digits are read as 8 bytes and the last one is ignored. Two blocks
    // come back as all sixteen characters, so the limit of eight belongs to storing and not to
    // reading. The row with the zero byte passes the length 8 explicitly, because a string built
    // from the bare literal would end after "ab".
    const Case cases[] = {
        {"an odd last digit", sixteen + "F", "Tulip#42"},
        {"two blocks", HandMadeRecord(key, "Tulip#42Marigold"), "Tulip#42Marigold"},
        {"a zero byte inside", HandMadeRecord(key, std::string("ab\0defgh", 8)), "ab"},
        {"the record of RADIUS", RecordOf(""), ""},
        {"no digits", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSetting("TIMESTAMP", "INTERNATIONAL", c.record);
        EXPECT_EQ(SilentPassword(), c.password);
    }
    // 255 digits, the most a settings text holds: the 127 bytes read fill
    // the buffer; the last block comes out garbled but within it.
    WriteSetting("TIMESTAMP", "INTERNATIONAL", HandMadeRecord(key, longPlain).substr(0, 255));
    std::string restored = SilentPassword();
    // Only an upper bound, because a garbled byte may happen to be zero and cut the text sooner.
    // The 127 bytes are fifteen whole blocks and seven bytes of a sixteenth, so 15 * 8 = 120
    // characters can be compared exactly.
    EXPECT_LE(restored.size(), 127u);
    EXPECT_EQ(restored.substr(0, 120), longPlain.substr(0, 120));
    // Longer records are read up to that bound.
    WriteSetting("TIMESTAMP", "INTERNATIONAL", HandMadeRecord(key, std::string(1024, 'y')));
    EXPECT_EQ(SilentPassword().substr(0, 120), std::string(120, 'y'));
}

TEST_F(PasswordTest, ARecordThatIsNoHexadecimalTextRaisesTheConversionError) {
    WriteSetting("TIMESTAMP", "INTERNATIONAL", "ZZ00112233445566");
    std::string text = "NoShow";
    // The error reaches the caller, and the unreadable record is left as it was instead of being
    // replaced by the default one.
    EXPECT_THROW(console::GetServerPassword(text, folder), rtl::EConvertError);
    EXPECT_EQ(Record(), "ZZ00112233445566");
}

TEST_F(PasswordTest, StoringWritesTheRecordOfTheFirstEightCharactersAndRadiusForNone) {
    for (const char* password : {"", "Tulip#42", "Marigold2027"}) {
        SCOPED_TRACE(password);
        console::StoreServerPassword(folder, password);
        // None, eight and twelve characters all give one block, that is 16 digits. The empty
        // password is stored as the record of the word RADIUS, so a record made from that word
        // reads back as no password.
        EXPECT_EQ(Record(), RecordOf(std::string(password).substr(0, 8)));
        EXPECT_EQ(Record().size(), 16u);
    }
    EXPECT_EQ(RecordOf(""), RecordOf("RADIUS"));
    EXPECT_EQ(RecordOf(""), install::ReadInstallationFile(folder).DefaultPasswordRecord);
}

// ---- the lock

struct LockCase {
    // The name is there for SCOPED_TRACE. The pointer is a TComponent because the tables mix menu
    // entries with buttons, and a menu entry is no TControl.
    const char* name;
    rtl::TComponent* control;
};

// Whatever is not a menu entry is cast to TControl unchecked, so the tables may hold only menu
// entries and controls.
bool IsEnabled(rtl::TComponent* control) {
    if (auto* item = dynamic_cast<vcl::TMenuItem*>(control)) return item->Enabled();
    return static_cast<vcl::TControl*>(control)->Enabled();
}

TEST_F(PasswordTest, TheLockSwitchesExactlyTheLockListAndTheStartOrStopButtonThatWouldChangeTheState) {
    ASSERT_TRUE(InOwnNetwork());
    console::TMgrForm& w = Start();
    // LockServer1 is on the list itself: while the window is locked, locking it again is not on
    // offer.
    const LockCase lockList[] = {
        {"View1", w.View1},
        {"Configure1", w.Configure1},
        {"mnuImport", w.mnuImport},
        {"PrintDebugWindow1", w.PrintDebugWindow1},
        {"SaveDebugWindow1", w.SaveDebugWindow1},
        {"VerifyDatabaseIntegrity1", w.VerifyDatabaseIntegrity1},
        {"LockServer1", w.LockServer1},
        {"ImportButton", w.ImportButton},
        {"LogButton", w.LogButton},
        {"ViewButton", w.ViewButton},
        {"DebugButton", w.DebugButton},
        {"UsersButton1", w.UsersButton1},
        {"AttButton", w.AttButton},
        {"BlockButton", w.BlockButton},
        {"MsgButton", w.MsgButton},
        {"Print1", w.Print1},
        {"SavetoFile1", w.SavetoFile1},
        {"Close1", w.Close1},
    };
    // Enabled in every state. ReEnterServerPassword1 has to be among them, since it is the
    // operator's way out of the lock.
    const LockCase neverLocked[] = {
        {"File1", w.File1},       {"PrinterSetup1", w.PrinterSetup1},
        {"ReEnterServerPassword1", w.ReEnterServerPassword1},
        {"mnuExit", w.mnuExit},   {"Help1", w.Help1},
        {"HelpContents", w.HelpContents}, {"HelpSearch", w.HelpSearch},
        {"HelpSupport", w.HelpSupport},   {"About1", w.About1},
        {"ExitButton", w.ExitButton},     {"HelpButton", w.HelpButton},
    };
    auto expectState = [&](bool locked, bool running) {
        for (const LockCase& c : lockList) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(IsEnabled(c.control), !locked);
        }
        for (const LockCase& c : neverLocked) {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(IsEnabled(c.control));
        }
        EXPECT_EQ(w.LockServer1->Checked(), locked);
        // The lock takes away the button that would change the listening state. Locked and running
        // gives !(true && false), so start stays enabled, and !(true && true), so stop is
        // disabled; locked and stopped is the reverse. Unlocked, both are enabled.
        EXPECT_EQ(w.GoAuthButton->Enabled(), !(locked && !running));
        EXPECT_EQ(w.StopAuthButton->Enabled(), !(locked && running));
    };
    ASSERT_TRUE(console::Running);
    // The window starts locked, so it is unlocked first; the lock command then has a change to
    // make.
    w.UnlockServerUI();
    expectState(false, true);
    w.LockServer1Click(w.LockServer1);
    expectState(true, true);
    EXPECT_TRUE(HasLinesInOrder({"", "Server is LOCKED, A Password MUST be supplied to UNLOCK the Server"}));

    w.UnlockServerUI();
    // Stopped before the lock is set, so that the lock meets the other listening state and must
    // choose the start button.
    w.StopListening();
    ASSERT_FALSE(console::Running);
    w.LockServer1Click(w.LockServer1);
    expectState(true, false);
    w.UnlockServerUI();
    expectState(false, false);
}

// ---- a new password from the dialogs library

class NewPasswordTest : public PasswordTest {
protected:
    // The environment is the channel to the library: one variable says where to log the call, the
    // other which password to answer with. Both belong to the whole process, so TearDown removes
    // them before another test can pick them up.
    void SetUp() override {
        PasswordTest::SetUp();
        callLog_ = folder + "standin-call.txt";
        setenv("STANDIN_CALL_LOG", callLog_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("STANDIN_CALL_LOG");
        unsetenv("STANDIN_NEW_PASSWORD");
        PasswordTest::TearDown();
    }
    // The library is looked for in the program folder under this name. copy_file throws when the
    // target exists, so this can be called only once for each folder.
    void InstallLibrary(const char* path) {
        std::filesystem::copy_file(path, folder + "Orbix16.so");
    }
    // The answer has to be in the environment before the handler runs, because the library is
    // called from inside it. An empty password is set as well, which is not the same as an unset
    // variable.
    void ChooseNewPassword(const std::string& password) {
        setenv("STANDIN_NEW_PASSWORD", password.c_str(), 1);
        form->ServerLogonPassword1Click(form->ServerLogonPassword1);
    }
    // A file that does not exist gives no lines, which is how a test sees that the library was
    // never called.
    std::vector<std::string> CallLog() {
        std::vector<std::string> lines;
        std::ifstream in(callLog_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string callLog_;
};

TEST_F(NewPasswordTest, TheLibraryIsHandedTheWindowAnEmptyTextItsCapacityAndBothPaths) {
    ASSERT_TRUE(InOwnNetwork());
    InstallLibrary(DIALOGS_STANDIN);
    Start();
    ChooseNewPassword("Tulip#42");
    const std::vector<std::string> call = CallLog();
    // One line for each thing handed over, the empty text appearing as its length 0. Fatal on any
    // other count, since the checks below index up to 4.
    ASSERT_EQ(call.size(), 5u);
    EXPECT_EQ(call[0], "window");
    EXPECT_EQ(call[1], "0");
    EXPECT_EQ(call[2], "255");
    EXPECT_EQ(call[3], rtl::ProgramFileName());
    EXPECT_EQ(call[4], folder + "db");
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "Tulip#42");
    EXPECT_EQ(Record(), RecordOf("Tulip#42"));
    // A cursor changed for the time of the call must have been put back by its end.
    EXPECT_EQ(vcl::Screen().Cursor(), vcl::crDefault);
}

TEST_F(NewPasswordTest, AnswersOfOneToSevenCharactersChangeNothing) {
    ASSERT_TRUE(InOwnNetwork());
    console::StoreServerPassword(folder, "Tulip#42");
    InstallLibrary(DIALOGS_STANDIN);
    Start();
    // Taken after Start(), which logs lines of its own; the same count at the end shows that a
    // refused answer is not logged either.
    const size_t linesBefore = Lines().size();
    // One and seven are the ends of the refused range. No characters and eight or more are taken,
    // as the other tests show.
    for (const char* answer : {"a", "abcde", "abcdefg"}) {
        SCOPED_TRACE(answer);
        ChooseNewPassword(answer);
        EXPECT_EQ(form->RadAuthenticate->ServerPassword, "Tulip#42");
        EXPECT_EQ(Record(), RecordOf("Tulip#42"));
    }
    EXPECT_EQ(Lines().size(), linesBefore);
}

TEST_F(NewPasswordTest, AnEmptyAnswerStoresTheRecordOfNoPasswordAndSaysSo) {
    ASSERT_TRUE(InOwnNetwork());
    console::StoreServerPassword(folder, "Tulip#42");
    InstallLibrary(DIALOGS_STANDIN);
    Start();
    // Unlike one to seven characters, an empty answer is a valid one: it removes the password.
    ChooseNewPassword("");
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "");
    EXPECT_EQ(Record(), RecordOf("RADIUS"));
    EXPECT_TRUE(HasLine("Server Password changed to nil.  User Passwords stored in the clear"));
}

// The record keeps 8 characters and the next start restores them: the
// password in force is the same 8 characters from the start.
TEST_F(NewPasswordTest, ALongerAnswerPutsItsFirstEightCharactersInForceAsTheNextStartWill) {
    ASSERT_TRUE(InOwnNetwork());
    InstallLibrary(DIALOGS_STANDIN);
    Start();
    ChooseNewPassword("Marigold2027");
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "Marigold");
    EXPECT_EQ(Record(), RecordOf("Marigold"));
    EXPECT_TRUE(HasLine("Server Password longer than 8 characters: only its first 8 characters are used."));
    EXPECT_FALSE(HasLine("Server Password changed to nil.  User Passwords stored in the clear"));
    Stop();
    Start();
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "Marigold");
}

TEST_F(NewPasswordTest, WithoutTheLibraryOrItsExportNothingChanges) {
    ASSERT_TRUE(InOwnNetwork());
    console::StoreServerPassword(folder, "Tulip#42");
    Start();
    const size_t linesBefore = Lines().size();
    // Asked first with no library in the folder, then with one that lacks the export. The empty
    // answer would clear the stored password if it were taken, so a wrong success could not go
    // unnoticed.
    ChooseNewPassword("");
    InstallLibrary(DIALOGS_STANDIN_NOEXPORT);
    ChooseNewPassword("");
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, "Tulip#42");
    EXPECT_EQ(Record(), RecordOf("Tulip#42"));
    EXPECT_EQ(Lines().size(), linesBefore);
    EXPECT_TRUE(CallLog().empty());
}

// ---- the stored user secrets follow a new password

constexpr const char* kNasSecret = "s3cret";
// Sixteen hexadecimal digits, the eight bytes of a DES key. The same text is stored as the token
// user's secret and given to the token that the test computes with, so both sides reach the same
// response.
constexpr const char* kTokenKey = "0123456789ABCDEF";

// An empty text on either side means no password, under which user secrets are stored in the
// clear.
struct PasswordChange {
    const char* from;
    const char* to;
};
// GoogleTest finds this by its name and signature; without it, a failing case would show its
// parameter as raw bytes.
void PrintTo(const PasswordChange& change, std::ostream* out) { *out << '"' << change.from << "\" to \"" << change.to << '"'; }

// A user of each kind of stored secret, stored under the password in force:
// a PAP user, a CHAP user and a token user (DES type 0, challenged and
// answered); the processor answers them directly.
class StoredSecretsTest : public NewPasswordTest, public ::testing::WithParamInterface<PasswordChange> {
protected:
    // `serverPassword` must be the password in force when the users log on, since their secrets
    // are enciphered under it here. Attributes 2 and 3 are User-Password and CHAP-Password in
    // RADIUS.
    void AddUsers(const std::string& serverPassword) {
        using namespace std::string_literals;
        // The address is the one Answer gives as the sender, 0x7F000001, so the requests fall
        // under this secret.
        AddRows("db", "NAS.DB",
                {{{"NASIPAddress", "127.0.0.1"s}, {"Secret", std::string(kNasSecret)}, {"NASVendorID", "0"s}}});
        constexpr int64_t kPrivate = install::PrivateAttributeKeyBase;
        AddUser("pap", {{2, engine::EncipherSecret("pap-password", serverPassword)}});
        AddUser("chap", {{3, engine::EncipherSecret("chap-password", serverPassword)}});
        // Only the token's key is enciphered; the other three values are stored as plain text.
        AddUser("token", {{kPrivate + 59, engine::EncipherSecret(kTokenKey, serverPassword)},
                          {kPrivate + 60, "0"},
                          {kPrivate + 61, "unset"},
                          {24, ""}});
    }
    // The attribute rows are tied to the user by name alone, so the same text goes into LOGONNAME
    // in both tables.
    void AddUser(const std::string& user, const std::vector<std::pair<int64_t, std::string>>& rows) {
        AddRows("db", "LOGONAME.DB", {{{"LOGONNAME", user}}});
        for (const auto& [attID, value] : rows)
            AddRows("db", "ATTUSEDB.DB",
                    {{{"LOGONNAME", user}, {"ATTID", attID}, {"ATTValue", value}, {"ATTRequired", int64_t{1}}}});
    }

    // Hands the request to the processor without a socket and returns the reply, or nothing if no
    // reply was sent. The callbacks refer to this call's `reply`, so they must be set again on
    // each call, and the answer must come before ProcessRadiusPacket returns. The processor is
    // taken from `form` each time, because a restart makes a new window.
    radtest::Bytes Answer(radtest::TRequestBuilder& request) {
        radtest::Bytes reply;
        auto keep = [&reply](const uint8_t* bytes, int16_t length) { reply.assign(bytes, bytes + length); };
        engine::TRad_AUTH_REQ& processor = *form->RadAuthenticate;
        processor.OnSendAccept = keep;
        processor.OnSendReject = keep;
        processor.OnSendChallenge = keep;
        processor.OnSendUnsigned = nullptr;  // the replies come here signed
        processor.SetRecvIPAddress(0x7F000001);
        processor.RecvPort = 40000;
        processor.AttDefList = console::AttDefList.get();
        const radtest::Bytes datagram = request.Build();
        // The length goes in as a signed 16-bit number, which is ample for a RADIUS packet of at
        // most 4096 bytes.
        processor.ProcessRadiusPacket(datagram.data(), static_cast<int16_t>(datagram.size()));
        return reply;
    }
    bool Accepted(radtest::TRequestBuilder& request) {
        const radtest::Bytes reply = Answer(request);
        // Code 2 is Access-Accept. No reply counts as not accepted, and must be ruled out before
        // the first byte is read.
        return !reply.empty() && reply[0] == 2;
    }
    radtest::TRequestBuilder Request(const std::string& user) {
        // Each request gets a new identifier, because RADIUS uses it to tell a new request from a
        // repeated one. The first is 1, and the byte wraps after 255.
        radtest::TRequestBuilder request(1, ++identifier_);
        request.AddText(1, user);
        return request;
    }
    // The token user is challenged and answers with what its token shows.
    bool TokenAccepted() {
        radtest::TRequestBuilder first = Request("token");
        // The password does not matter yet: this request is only to bring the challenge.
        first.AddUserPassword("anything", kNasSecret);
        const radtest::Bytes challenge = Answer(first);
        const std::string prompt = radtest::FindText(challenge, 18);
        // Code 11 is Access-Challenge and attribute 18 the Reply-Message. "Challenge:" has 10
        // characters and the challenge itself 8, so a prompt shorter than 18 could not supply the
        // part cut out below.
        if (challenge.empty() || challenge[0] != 11 || prompt.size() < 18) return false;
        TDescrypt token(nullptr);
        token.SetDESKey(kTokenKey);
        token.SetChallenge(prompt.substr(std::string("Challenge:").size(), 8));
        token.CalcResponse();
        radtest::TRequestBuilder answer = Request("token");
        // State, attribute 24, goes back just as it came, which ties this answer to the challenge
        // it belongs to.
        answer.AddUserPassword(token.Result(), kNasSecret).AddText(24, radtest::FindText(challenge, 24));
        return Accepted(answer);
    }
    void ExpectEveryUserAccepted() {
        radtest::TRequestBuilder pap = Request("pap");
        pap.AddUserPassword("pap-password", kNasSecret);
        EXPECT_TRUE(Accepted(pap));
        radtest::TRequestBuilder chap = Request("chap");
        // A CHAP response is a hash that includes the password, so the processor can check it only
        // if it can restore the stored secret to clear text.
        chap.AddChapPassword(7, "chap-password", {});
        EXPECT_TRUE(Accepted(chap));
        EXPECT_TRUE(TokenAccepted());
    }
    // The values as they lie in the table, still enciphered and in reading order, so two calls
    // with no change in between compare equal.
    std::vector<std::string> StoredValues() {
        std::vector<std::string> values;
        db::TTable table(nullptr);
        table.SetDatabaseName(folder + "db");
        table.SetTableName("ATTUSEDB.DB");
        table.Open();
        for (table.First(); !table.Eof(); table.Next()) values.push_back(table.FieldByName("ATTValue").AsString());
        return values;
    }

    uint8_t identifier_ = 0;
};

TEST_P(StoredSecretsTest, UsersAcceptedBeforeAPasswordChangeAreAcceptedAfterItAndAfterARestart) {
    ASSERT_TRUE(InOwnNetwork());
    const PasswordChange change = GetParam();
    console::StoreServerPassword(folder, change.from);
    AddUsers(change.from);
    InstallLibrary(DIALOGS_STANDIN);
    Start();
    // Holds only for parameters of at most eight characters; a longer password would be in force
    // shortened.
    ASSERT_EQ(form->RadAuthenticate->ServerPassword, change.from);
    // The same users are tried three times. This pass shows that the rows are right to begin with,
    // the next that rows and running processor changed together, and the one after the restart
    // that the stored record fits the stored rows.
    ExpectEveryUserAccepted();
    ChooseNewPassword(change.to);
    EXPECT_EQ(form->RadAuthenticate->ServerPassword, change.to);
    // The first character is zero for an empty text, whose record is that of RADIUS.
    EXPECT_EQ(Record(), RecordOf(*change.to ? change.to : "RADIUS"));
    ExpectEveryUserAccepted();
    Stop();
    Start();
    ExpectEveryUserAccepted();
}

INSTANTIATE_TEST_SUITE_P(Changes, StoredSecretsTest,
                         ::testing::Values(PasswordChange{"", "Tulip#42"}, PasswordChange{"Tulip#42", "Marigold"},
                                           PasswordChange{"Tulip#42", ""}),
                         [](const ::testing::TestParamInfo<PasswordChange>& info) {
                             // Gives ClearToPassword, PasswordToPassword and PasswordToClear.
                             // GoogleTest allows only letters, digits and underscores in these
                             // names and wants them unique, so another change of one of these
                             // three kinds would need a different name.
                             return std::string(*info.param.from ? "Password" : "Clear") + "To" +
                                    (*info.param.to ? "Password" : "Clear");
                         });

// A secret that cannot be read under the password in force, or that is too
// long to be enciphered, stops the change after the rows before it changed:
// every row, the record and the password in force stay as they were.
TEST_F(StoredSecretsTest, AChangeThatFailsHalfWayChangesNothingAndSaysWhy) {
    ASSERT_TRUE(InOwnNetwork());
    // The first secret is no hexadecimal text, so it cannot be deciphered. The second has 65
    // characters, one over the limit, and starts without a password because only then does the
    // secret lie in the table in the clear.
    const struct {
        const char* from;
        std::string badSecret;
        const char* reason;
    } cases[] = {
        {"Tulip#42", "not hexadecimal", "cannot be read under the server password in force"},
        {"", std::string(65, 'x'), "is longer than 64 characters, more than can be stored enciphered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Each turn needs a new installation, so the window is stopped before its folder is
        // removed. The folder must be laid out again before the record, the rows and the library
        // go into it.
        Stop();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        install::MakeProgramFolder(folder);
        console::StoreServerPassword(folder, c.from);
        AddUsers(c.from);
        // Added last, and last by name too, so the other users' rows come before it whether the
        // table is walked in order of entry or of name.
        AddUser("zed", {{2, c.badSecret}});
        InstallLibrary(DIALOGS_STANDIN);
        Start();
        // Read after Start(), right before the change, so that any difference later comes from the
        // failed change.
        const std::vector<std::string> before = StoredValues();
        const std::string recordBefore = Record();
        ChooseNewPassword("Marigold");
        EXPECT_TRUE(HasLine(std::string("Server Password not changed: The User-Password of user \"zed\" ") + c.reason));
        EXPECT_EQ(form->RadAuthenticate->ServerPassword, c.from);
        EXPECT_EQ(Record(), recordBefore);
        EXPECT_EQ(StoredValues(), before);
        ExpectEveryUserAccepted();
    }
}

// Writes pictures/passworddialog.png in the build tree, for a person to look at.
TEST_F(PasswordTest, ThePasswordDialogRendersWithItsLabelMaskedEditAndButtons) {
    console::TLogonFrm dialog(nullptr);
    dialog.Password->SetText("Tulip#42");
    dialog.Show();
    vcl::TBitmap picture;
    dialog.PaintTo(picture);
    // The path is relative, so the picture lands under the directory the test is run from.
    std::filesystem::create_directories("pictures");
    picture.SaveToFile("pictures/passworddialog.png");
    // The width is the one property checked here by the test itself.
    EXPECT_EQ(picture.Width(), 233);
    dialog.Password->SetText("");
}

}  // namespace
}  // namespace consoletest
