// Users added through the user editor's form and through the users-file
// import, then asked for by radclient, with and without a server password.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "siblings/Quaro16/UserEditor.h"
#include "siblings/Quaro16/UsersFile.h"
#include "tests/loop/UdpLoop.h"

namespace {

constexpr const char* kNasSecret = "testing123";

bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

#define REQUIRE_RADCLIENT()                                                               \
    if (!Installed("radclient")) {                                                        \
        if (std::getenv("CI") && std::string(std::getenv("CI")) == "true")                \
            FAIL() << "radclient is not installed";                                       \
        GTEST_SKIP() << "radclient is not installed";                                     \
    }

class SiblingClientTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        vcl::Application();
        rig.Processor->ServerPassword = GetParam();
        rig.AddNAS("127.0.0.1", kNasSecret);
    }

    std::string Ask(const std::string& items) {
        return loop.RunClient("echo '" + items + "' | radclient -x -r 1 -t 3 127.0.0.1:" + std::to_string(loop.Port()) +
                              " auth " + kNasSecret);
    }
    static bool Accepted(const std::string& output) {
        return output.find("Received Access-Accept") != std::string::npos;
    }

    radtest::TEngineRig rig;
    TUdpLoop loop{rig};
};

TEST_P(SiblingClientTest, AUserAddedInTheEditorIsAcceptedWithHisPassword) {
    REQUIRE_RADCLIENT();
    {
        quaro::TUserEditorForm form(nullptr, rig.DbFolder, GetParam());
        form.UserNameEdit->SetText("zoe");
        form.PasswordEdit->SetText("zoe-password-1");
        form.AttributesMemo->Lines().Add("Session-Timeout = 120");
        form.AttributesMemo->Lines().Add("Reply-Message = Hello Zoe");
        form.AddUserButton->Click();
        EXPECT_EQ(form.StatusLabel->Caption(), "User zoe added.");
        EXPECT_EQ(form.PasswordEdit->Text(), "");
        EXPECT_EQ(form.PasswordState->Caption(), "(one is stored)");
        if (GetParam().empty()) {
            vcl::TBitmap picture;
            form.PaintTo(picture);
            std::filesystem::create_directories("pictures");
            picture.SaveToFile("pictures/user_editor.png");
        }
    }
    const std::string accept = Ask("User-Name = zoe, User-Password = zoe-password-1");
    EXPECT_TRUE(Accepted(accept)) << accept;
    EXPECT_NE(accept.find("Session-Timeout = 120"), std::string::npos) << accept;
    EXPECT_NE(accept.find("Hello Zoe"), std::string::npos) << accept;
    EXPECT_FALSE(Accepted(Ask("User-Name = zoe, User-Password = zoe-password-2")));
}

TEST_P(SiblingClientTest, ImportedPapUsersAreAcceptedWithTheirReplyItems) {
    REQUIRE_RADCLIENT();
    const std::string usersFile = rig.Folder + "/users";
    std::ofstream(usersFile) << "# imported\n"
                                "amy   Cleartext-Password := \"amy-pw\"\n"
                                "      Session-Timeout = 900,\n"
                                "      Framed-IP-Address = 10.1.2.3\n"
                                "DEFAULT Auth-Type := Reject\n"
                                "ben   Password = \"ben-pw\" Session-Timeout = 5\n"
                                "cid   Password = \"cid-pw\"\n";
    EXPECT_EQ(quaro::ConvertUsersToTables(usersFile, rig.DbFolder, GetParam()), 5);
    const std::string amy = Ask("User-Name = amy, User-Password = amy-pw");
    EXPECT_TRUE(Accepted(amy)) << amy;
    EXPECT_NE(amy.find("Session-Timeout = 900"), std::string::npos) << amy;
    EXPECT_NE(amy.find("Framed-IP-Address = 10.1.2.3"), std::string::npos) << amy;
    EXPECT_TRUE(Accepted(Ask("User-Name = cid, User-Password = cid-pw")));
    // ben's line is broken, and a DEFAULT entry is no user.
    EXPECT_FALSE(Accepted(Ask("User-Name = ben, User-Password = ben-pw")));
    EXPECT_FALSE(Accepted(Ask("User-Name = DEFAULT, User-Password = x")));
    std::ifstream log(rig.Folder + "/cvtlog.txt");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("Line 5: DEFAULT"), std::string::npos) << text;
    EXPECT_NE(text.find("Line 6: ben"), std::string::npos) << text;
    EXPECT_EQ(text.find("ben-pw"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(ServerPassword, SiblingClientTest, ::testing::Values("", "server-pw-42"),
                         [](const auto& info) { return info.param.empty() ? "InTheClear" : "Enciphered"; });

}  // namespace
