// The user library's editor forms as they show: secrets masked, captions whole.
#include <gtest/gtest.h>

#include <vector>

#include "engine/testing/EngineRig.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/testing/Captions.h"
#include "siblings/Orbix16/Boxes.h"
#include "siblings/Quaro16/AttributeEditor.h"
#include "siblings/Quaro16/UserDatabase.h"
#include "siblings/Quaro16/UserEditor.h"

namespace {

// The control's pixels as it shows, row by row.
std::vector<vcl::TColor> Picture(vcl::TControl& control) {
    vcl::TBitmap bitmap;
    control.PaintTo(bitmap);
    std::vector<vcl::TColor> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Canvas().Pixel(x, y));
    return pixels;
}

class EditorFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::Application();
        quaro::TUserDatabase(rig.DbFolder, "").SaveNas({"127.0.0.1", "secret-one", "0", "loopback"});
    }

    radtest::TEngineRig rig;
};

// Two secrets of one length look alike: no picture of the form tells them apart.
TEST_F(EditorFormsTest, TheNasSecretTheUsersSecretsAndANewServerPasswordShowMasked) {
    quaro::TUserEditorForm form(nullptr, rig.DbFolder, "");
    orbix::TNewPasswordForm passwordForm(nullptr);
    ASSERT_EQ(form.NasSecretEdit->Text(), "secret-one");
    for (vcl::TEdit* edit : {form.NasSecretEdit, form.PasswordEdit, form.TokenKeyEdit, form.TokenKey2Edit,
                             passwordForm.PasswordEdit, passwordForm.ConfirmEdit}) {
        EXPECT_EQ(edit->PasswordChar(), '*');
        edit->SetText("secret-one");
        const std::vector<vcl::TColor> first = Picture(*edit);
        edit->SetText("other-text");
        EXPECT_EQ(Picture(*edit), first);
    }
    // The pictures are of the text: shown in the clear, the two differ.
    form.NasSecretEdit->SetPasswordChar(0);
    const std::vector<vcl::TColor> clear = Picture(*form.NasSecretEdit);
    form.NasSecretEdit->SetText("secret-one");
    EXPECT_NE(Picture(*form.NasSecretEdit), clear);
}

TEST_F(EditorFormsTest, EveryCaptionOfTheEditorsShowsWhole) {
    quaro::TUserEditorForm users(nullptr, rig.DbFolder, "");
    EXPECT_EQ(vcltest::CutCaptions(users), std::vector<std::string>{});
    quaro::TAttributeEditorForm attributes(nullptr, rig.DbFolder);
    EXPECT_EQ(vcltest::CutCaptions(attributes), std::vector<std::string>{});
}

}  // namespace
