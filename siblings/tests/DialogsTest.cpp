// The dialogs library: the accept message within its buffer, and the new
// server password as the console receives it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/vcl/Graphics.h"
#include "siblings/Orbix16/Boxes.h"

namespace {

using namespace orbix;

TEST(AcceptMessageTest, TheMessageKeepsItsLinesAndIsCutToWhatTheBufferHolds) {
    EXPECT_EQ(AcceptMessageOf({"Welcome", "to the network"}), "Welcome\r\nto the network");
    EXPECT_EQ(AcceptMessageOf({std::string(300, 'a')}), std::string(254, 'a'));
    // A cut never leaves half a line end.
    EXPECT_EQ(AcceptMessageOf({std::string(253, 'a'), "b"}), std::string(253, 'a'));
    std::array<char, kAcceptMessageSize> buffer;
    buffer.fill('x');
    StoreAcceptMessage(buffer, std::string(400, 'm'));
    EXPECT_EQ(std::string(buffer.data()), std::string(254, 'm'));
    StoreAcceptMessage(buffer, "short");
    EXPECT_EQ(std::string(buffer.data()), "short");
    EXPECT_EQ(buffer[254], '\0');
}

TEST(AcceptMessageTest, TheEditorShowsTheMessageLineByLineAndCountsItsCharacters) {
    vcl::Application();
    TAcceptMessageForm form(nullptr, "Welcome\r\nfrom Ostrel");
    EXPECT_EQ(form.MessageMemo->Lines().Count(), 2);
    EXPECT_EQ(form.Message(), "Welcome\r\nfrom Ostrel");
    EXPECT_EQ(form.LengthLabel->Caption(), "20 of 254 characters");
}

class NewPasswordTest : public ::testing::Test {
protected:
    void SetUp() override { vcl::Application(); }
    // What the console finds in its text after the dialog ended so.
    std::string Handed(TNewPasswordForm& form) {
        std::array<uint8_t, 256> text;
        text.fill(0xEE);
        HandOverPassword(text, 255, form.Outcome(), form.Password());
        return std::string(reinterpret_cast<const char*>(text.data() + 1), text[0]);
    }
    void Type(TNewPasswordForm& form, const std::string& first, const std::string& second) {
        form.PasswordEdit->SetText(first);
        form.ConfirmEdit->SetText(second);
        form.OKButton->Click();
    }
};

TEST_F(NewPasswordTest, TwoEqualEntriesOfEightCharactersOrMoreAreHandedOver) {
    TNewPasswordForm form(nullptr);
    Type(form, "new-server-pw", "new-server-pw");
    EXPECT_EQ(form.ModalResult(), vcl::mrOk);
    EXPECT_EQ(Handed(form), "new-server-pw");
}

TEST_F(NewPasswordTest, DifferentEntriesAndShortPasswordsKeepTheDialogOpen) {
    TNewPasswordForm form(nullptr);
    Type(form, "new-server-pw", "new-server-pX");
    EXPECT_EQ(form.ModalResult(), vcl::mrNone);
    EXPECT_EQ(form.StatusLabel->Caption(), "The two entries differ. Type the password again.");
    EXPECT_EQ(form.ConfirmEdit->Text(), "");
    Type(form, "seven77", "seven77");
    EXPECT_EQ(form.ModalResult(), vcl::mrNone);
    EXPECT_EQ(form.StatusLabel->Caption(), "Too short: a password has 8 characters or more.");
    vcl::TBitmap picture;
    form.PaintTo(picture);
    std::filesystem::create_directories("pictures");
    picture.SaveToFile("pictures/new_password.png");
}

TEST_F(NewPasswordTest, NoPasswordIsTheEmptyTextAndACancelIsATextTheConsoleIgnores) {
    TNewPasswordForm empty(nullptr);
    Type(empty, "", "");
    EXPECT_EQ(empty.ModalResult(), vcl::mrOk);
    EXPECT_EQ(Handed(empty), "");

    TNewPasswordForm cancelled(nullptr);
    cancelled.PasswordEdit->SetText("typed-but-cancelled");
    cancelled.CancelButton->Click();
    const std::string handed = Handed(cancelled);
    // One character: not empty (no password), not 8 or more (a new password).
    EXPECT_EQ(handed, std::string(1, kCancelMark));
}

TEST(InfoBoxTest, TheAboutBoxShowsItsLines) {
    vcl::Application();
    TInfoBox box(nullptr, "About", AboutLines());
    EXPECT_EQ(box.Caption(), "About");
    EXPECT_EQ(box.OKButton->ModalResult(), vcl::mrOk);
}

}  // namespace
