// A dialog of the settings dialog's shape (a notebook of four pages over a
// tab set, a list box, edits, spin edits, a radio group, bit buttons)
// rendered offscreen; the pictures are written to the build tree so that a
// person can look at them.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Tabs.h"

using namespace vcl;

namespace {

// The form is passed to the constructor as owner, while the parent is the panel, page or form the
// control sits in; left and top count from that parent.
template <class Control>
Control* Place(TForm& form, TWinControl* parent, int left, int top, int width, int height) {
    auto* control = new Control(&form);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

void Label(TForm& form, TWinControl* parent, int left, int top, const std::string& caption) {
    Place<TLabel>(form, parent, left, top, 0, 0)->SetCaption(caption);
}

// The range goes in before the value, so that the value is set with its final limits in force.
TSpinEdit* Spin(TForm& form, TWinControl* parent, int left, int top, int minValue, int maxValue, int value) {
    auto* spin = Place<TSpinEdit>(form, parent, left, top, 64, 25);
    spin->SetMinValue(minValue);
    spin->SetMaxValue(maxValue);
    spin->SetValue(value);
    return spin;
}

// Builds the dialog once and paints it twice, first with the first page open and then after the
// tab index has changed.
TEST(SampleDialogTest, NotebookPagesOverATabSetWithTheirControls) {
    Application();
    TForm form(nullptr);
    form.SetCaption("Blocked IP, Check Frequency, UDP");
    form.SetBorderStyle(bsDialog);
    form.SetBorderIcons(0);
    form.SetClientWidth(282);
    form.SetClientHeight(216);

    auto* buttons = Place<TPanel>(form, &form, 0, 0, 282, 37);
    buttons->SetAlign(alBottom);
    buttons->SetBevelOuter(bvNone);
    auto* ok = Place<TBitBtn>(form, buttons, 112, 6, 77, 27);
    ok->SetKind(bkOK);
    auto* cancel = Place<TBitBtn>(form, buttons, 198, 6, 77, 27);
    cancel->SetKind(bkCancel);
    auto* tabs = Place<TTabSet>(form, &form, 0, 0, 282, 21);
    tabs->SetAlign(alBottom);
    // The height of 150 is only a start value. Client alignment gives the notebook what the two
    // bottom strips leave: 216 - 37 - 21 = 158 pixels, enough for the list box, which ends at 22 +
    // 124 = 146.
    auto* notebook = Place<TNotebook>(form, &form, 0, 0, 282, 150);
    notebook->SetAlign(alClient);
    // The pages must be added before Page(0) and Page(1) are fetched below.
    for (const char* page : {"Blocked IP", "Check Frequency", "SMTP Setup", "Misc"}) notebook->Pages().Add(page);
    tabs->OnClick = [&](rtl::TObject*) { notebook->SetPageIndex(tabs->TabIndex()); };
    // The tabs take their captions from the notebook's own page list, so tab n and page n match
    // and the click handler can pass the index on unchanged.
    tabs->SetTabs(notebook->Pages());

    TPage* blocked = &notebook->Page(0);
    Label(form, blocked, 8, 6, "Blocked IP Addresses:");
    auto* list = Place<TListBox>(form, blocked, 8, 22, 140, 124);
    for (const char* address : {"10.1.1.7", "192.168.4.20", "172.16.0.3"}) list->Items().Add(address);
    list->SetItemIndex(1);
    Label(form, blocked, 160, 22, "Add IP Address:");
    Place<TEdit>(form, blocked, 160, 38, 113, 25)->SetText("0.0.0.0");
    Place<TButton>(form, blocked, 160, 72, 75, 25)->SetCaption("Add");
    Place<TButton>(form, blocked, 160, 104, 75, 25)->SetCaption("Remove");

    TPage* check = &notebook->Page(1);
    Label(form, check, 8, 10, "Check For Attack Every:");
    Spin(form, check, 150, 6, 0, 60, 5);
    Label(form, check, 220, 10, "Minutes.");
    Label(form, check, 8, 40, "Set Error Threshold to:");
    Spin(form, check, 150, 36, 0, 200, 3);
    Label(form, check, 220, 40, "Errors.");
    auto* alarm = Place<TRadioGroup>(form, check, 8, 66, 266, 60);
    alarm->SetCaption("Alarm Type");
    alarm->SetColumns(2);
    for (const char* item : {"None", "System Beep", "Flash Screen", "Flash Screen\\Beep"}) alarm->Items().Add(item);
    // Item 3 is the last of the four, "Flash Screen\Beep"; the check at the end looks for its
    // button by the same index.
    alarm->SetItemIndex(3);
    Label(form, check, 8, 134, "Send Email To:");
    Place<TEdit>(form, check, 100, 130, 174, 25)->SetText("operator@example.org");

    // The path is relative to the working directory. A directory left by an earlier run is no
    // error.
    std::filesystem::create_directories("pictures");
    TBitmap shot;
    form.PaintTo(shot);
    shot.SaveToFile("pictures/sample_dialog_blocked.png");
    // The bitmap was never given a size, so PaintTo sets it. The height is the client height
    // alone, as this form has no menu bar to add. The pixel checked next lies inside the list box,
    // which covers x 8 to 147 and y 22 to 145, and below its three short lines.
    EXPECT_EQ(shot.Height(), 216);
    // The list box's white page, its selected line in the highlight colour.
    EXPECT_EQ(shot.Canvas().Pixel(140, 120), clWhite);

    // The same bitmap is painted over for the second picture; the first is already on disk.
    tabs->SetTabIndex(1);
    form.PaintTo(shot);
    shot.SaveToFile("pictures/sample_dialog_check.png");
    // Shows that the index set on the group reached the radio button itself.
    EXPECT_TRUE(alarm->Button(3).Checked());
}

}  // namespace
