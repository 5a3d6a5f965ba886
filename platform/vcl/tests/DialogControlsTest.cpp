// The controls of dialogs: spin edits, list boxes, radio groups, notebooks
// with tab sets, bit buttons, check boxes, combo boxes, bevels and the
// memo's border.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Tabs.h"
#include "platform/vcl/tests/WidgetInput.h"
#include "platform/win/Attention.h"
#include "platform/win/Windows.h"

using namespace vcl;
using vcltest::Click;
using vcltest::Type;

namespace {

// Each test gets its own form, already on screen when its first control is placed, so controls are
// made and changed on a live window. Tests can therefore compare the control's state with that of
// the Qt widget behind it at any point.
class DialogControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application();
        form.SetBounds(0, 0, 400, 300);
        form.Show();
    }
    template <class Control>
    Control* Place(TWinControl* parent = nullptr) {
        // The form is the owner whatever the parent is, so tests keep plain pointers and delete
        // nothing. The parent decides only where the control stands: on the form, or on a panel or
        // notebook page passed in.
        auto* control = new Control(&form);
        control->SetParent(parent ? parent : &form);
        return control;
    }
    TForm form{nullptr};
};

rtl::TStringList Texts(std::initializer_list<const char*> texts) {
    rtl::TStringList list;
    for (const char* text : texts) list.Add(text);
    return list;
}

// Copying the lines into a vector lets one expectation compare them all, in order and number, and
// print them when they differ.
std::vector<std::string> Lines(rtl::TStrings& strings) {
    std::vector<std::string> lines;
    for (int i = 0; i < strings.Count(); ++i) lines.push_back(strings[i]);
    return lines;
}

// ---------------------------------------------------------------- spin edit

TEST_F(DialogControlsTest, ASpinEditsValueIsItsTextBroughtWithinTheBounds) {
    auto* spin = Place<TSpinEdit>();
    spin->SetMinValue(256);
    spin->SetMaxValue(4096);
    struct Case {
        const char* text;
        int value;
    };
    // The bounds apply when the value is read: "5000" reads as 4096 and "100" as 256, while the
    // bounds themselves pass unchanged. Text that is no number, "abc" or the empty string, reads
    // as the lower bound too.
    for (Case c : {Case{"5000", 4096}, Case{"100", 256}, Case{"1024", 1024}, Case{"4096", 4096}, Case{"256", 256},
                   Case{"abc", 256}, Case{"", 256}, Case{"-3", 256}}) {
        spin->SetText(c.text);
        EXPECT_EQ(spin->Value(), c.value) << c.text;
    }
    // Setting a value bounds it before it becomes text, so 9999 is never shown; the edit holds
    // "4096".
    spin->SetValue(9999);
    EXPECT_EQ(spin->Text(), "4096");

    // Equal bounds set none.
    auto* unbounded = Place<TSpinEdit>();
    // Neither bound is set here, so they keep their equal initial values, and a number far below
    // zero comes back as it was typed.
    unbounded->SetText("-70000");
    EXPECT_EQ(unbounded->Value(), -70000);
}

TEST_F(DialogControlsTest, LeavingASpinEditPutsTheValueInItsText) {
    auto* spin = Place<TSpinEdit>();
    spin->SetMinValue(1);
    spin->SetMaxValue(60);
    spin->SetText("75");
    // CM_EXIT is the message a control gets when the focus leaves it. Performing it directly
    // spares the test a second control to move the focus to.
    spin->Perform(CM_EXIT, 0, 0);
    EXPECT_EQ(spin->Text(), "60");
    // The native line edit must follow as well; otherwise the user would go on seeing 75 while the
    // program reads 60.
    EXPECT_EQ(static_cast<QLineEdit*>(spin->Backend().Widget())->text().toStdString(), "60");
}

TEST_F(DialogControlsTest, TheSpinButtonAndTheArrowKeysStepWithinTheBounds) {
    auto* spin = Place<TSpinEdit>();
    spin->SetMinValue(0);
    spin->SetMaxValue(60);
    spin->SetValue(59);
    TSpinButton& button = spin->Button();
    // The height of the click chooses the direction: near the top edge steps up, near the bottom
    // edge steps down. Press and release are both sent, as for a real click.
    auto clickAt = [&](int y) {
        button.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, y));
        button.Perform(WM_LBUTTONUP, 0, MakeLParam(5, y));
    };
    clickAt(2);
    EXPECT_EQ(spin->Value(), 60);
    // From 59 the first click reached 60, the upper bound. This second one has no room left and
    // must leave the text at "60" rather than wrap round or pass it.
    clickAt(2);
    EXPECT_EQ(spin->Text(), "60");
    clickAt(button.Height() - 2);
    EXPECT_EQ(spin->Text(), "59");

    // The arrow keys go to the native edit, not to the button, and keep the same bounds: 59 goes
    // up to 60, then twice down to 58.
    QWidget* line = spin->Backend().Widget();
    Type(line, Qt::Key_Up, {});
    EXPECT_EQ(spin->Text(), "60");
    Type(line, Qt::Key_Down, {});
    Type(line, Qt::Key_Down, {});
    EXPECT_EQ(spin->Text(), "58");
    // The button stands inside the edit's right end, and the text stops before it.
    EXPECT_EQ(button.Left() + button.Width(), spin->Width() - 2);
    // The margin equals the button's width, so long text scrolls before it reaches the button
    // instead of running underneath it.
    EXPECT_EQ(static_cast<QLineEdit*>(line)->textMargins().right(), button.Width());
}

TEST_F(DialogControlsTest, ASpinEditTakesOnlyDigitsAndSignsAndBeepsAtTheRest) {
    int beeps = 0;
    // The handlers are shared by the whole process, and this one holds a reference to the local
    // counter. The previous ones are kept so that they can be put back before the counter goes out
    // of scope.
    win::AttentionHandlers previous = win::SetAttentionHandlers({[&](win::UINT) { ++beeps; }, {}});
    auto* spin = Place<TSpinEdit>();
    // Clearing the text first makes the final "12" consist of the typed keys alone, without
    // whatever a new spin edit shows.
    spin->SetText("");
    QWidget* line = spin->Backend().Widget();
    Type(line, Qt::Key_1, "1");
    // The letter is dropped with one beep and leaves the text at "1", so the next digit still
    // lands behind it.
    Type(line, Qt::Key_X, "x");
    Type(line, Qt::Key_2, "2");
    win::SetAttentionHandlers(previous);
    EXPECT_EQ(spin->Text(), "12");
    EXPECT_EQ(beeps, 1);
}

// ---------------------------------------------------------------- list box

TEST_F(DialogControlsTest, AListBoxAddsAndDeletesLinesAndItsSelectionStaysOnItsLine) {
    auto* list = Place<TListBox>();
    auto* native = static_cast<QListWidget*>(list->Backend().Widget());
    list->Items().Add("10.0.0.1");
    list->Items().Add("10.0.0.2");
    // An empty string is a line like the others: it counts in the native list and keeps its place
    // when lines around it come and go.
    list->Items().Add("");
    EXPECT_EQ(native->count(), 3);
    EXPECT_EQ(list->ItemIndex(), -1);

    list->SetItemIndex(1);
    EXPECT_EQ(native->currentRow(), 1);
    list->Items().Insert(0, "10.0.0.0");
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(list->Items()[list->ItemIndex()], "10.0.0.2");
    // Deleting the selected line leaves nothing selected; the selection does not slip to the
    // neighbour that takes over its index.
    list->Items().Delete(list->ItemIndex());
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(Lines(list->Items()), (std::vector<std::string>{"10.0.0.0", "10.0.0.1", ""}));
    EXPECT_EQ(native->count(), 3);
    EXPECT_EQ(native->item(2)->text().toStdString(), "");

    // Three lines are left, so 7 names none of them. The list box answers with no selection, not
    // with the last line and not with an exception.
    list->SetItemIndex(7);
    EXPECT_EQ(list->ItemIndex(), -1);
    // Assigning a list replaces the old lines instead of adding to them: three become two.
    list->SetItems(Texts({"a", "b"}));
    EXPECT_EQ(native->count(), 2);
    list->Clear();
    EXPECT_EQ(native->count(), 0);
}

TEST_F(DialogControlsTest, ALineTheUserSelectsBecomesTheItemIndexAndRaisesOnClick) {
    auto* list = Place<TListBox>();
    // The row height is set before the lines exist and must hold for those added later, as the
    // rectangle of the second row shows.
    list->SetItemHeight(13);
    list->SetItems(Texts({"first", "second", "third"}));
    int clicks = 0;
    list->OnClick = [&](rtl::TObject*) { ++clicks; };
    auto* native = static_cast<QListWidget*>(list->Backend().Widget());
    EXPECT_EQ(native->visualItemRect(native->item(1)).height(), 13);
    // A Qt list receives its mouse events on the viewport inside its frame, and visualItemRect
    // uses that viewport's coordinates. Taking the row's centre keeps the click independent of
    // fonts and styles.
    Click(native->viewport(), native->visualItemRect(native->item(1)).center());
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    // Set by the program, the selection raises nothing.
    list->SetItemIndex(2);
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- radio group

TEST_F(DialogControlsTest, ARadioGroupLaysItsButtonsOutInColumnsAndChecksTheItemIndex) {
    auto* group = Place<TRadioGroup>();
    group->SetBounds(10, 10, 250, 70);
    group->SetCaption("Alarm Type");
    group->SetColumns(2);
    // The group makes one button for each item. Four items in two columns give two rows, so
    // buttons 0 and 1 stand on the left, 2 and 3 on the right.
    group->SetItems(Texts({"None", "System Beep", "Flash Screen", "Flash Screen\\Beep"}));
    ASSERT_EQ(group->ControlCount(), 4);
    // Top to bottom, then left to right.
    EXPECT_EQ(group->Button(0).Left(), group->Button(1).Left());
    EXPECT_LT(group->Button(0).Top(), group->Button(1).Top());
    EXPECT_EQ(group->Button(0).Top(), group->Button(2).Top());
    // Ten pixels of the width are kept out of the columns: (250 - 10) / 2 is 120 for each, and
    // with the left inset of 8 the second column starts at 128.
    EXPECT_EQ(group->Button(2).Left(), 8 + (250 - 10) / 2);
    EXPECT_EQ(group->Button(3).Caption(), "Flash Screen\\Beep");

    int clicks = 0;
    group->OnClick = [&](rtl::TObject*) { ++clicks; };
    EXPECT_EQ(group->ItemIndex(), -1);
    // Unlike the list box, a radio group raises OnClick when the program sets the index, hence the
    // count of one without a mouse click.
    group->SetItemIndex(2);
    EXPECT_TRUE(group->Button(2).Checked());
    EXPECT_EQ(clicks, 1);
    // An index past the end is brought down to the last button: 7 becomes 3 with four items. The
    // list box turns such an index into -1 instead.
    group->SetItemIndex(7);
    EXPECT_EQ(group->ItemIndex(), 3);
    EXPECT_FALSE(group->Button(2).Checked());
    // The native buttons are compared too, because a radio group is only right if the user sees
    // exactly the button checked that the program reads.
    EXPECT_TRUE(static_cast<QRadioButton*>(group->Button(3).Backend().Widget())->isChecked());
    EXPECT_FALSE(static_cast<QRadioButton*>(group->Button(2).Backend().Widget())->isChecked());
}

TEST_F(DialogControlsTest, AButtonTheUserClicksBecomesTheGroupsItemIndex) {
    auto* group = Place<TRadioGroup>();
    group->SetBounds(10, 10, 250, 70);
    group->SetItems(Texts({"None", "System Beep"}));
    // The index is set before the handler is assigned, since setting it raises OnClick as well;
    // the count below then holds the user's click alone.
    group->SetItemIndex(0);
    int clicks = 0;
    group->OnClick = [&](rtl::TObject*) { ++clicks; };
    auto* second = static_cast<QRadioButton*>(group->Button(1).Backend().Widget());
    // The x of 5 lies near the left end, where a radio button has its indicator, and half the
    // height keeps the click on it vertically.
    Click(second, QPoint(5, second->height() / 2));
    EXPECT_EQ(group->ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(group->Button(0).Checked());
    // Clicking the checked button leaves it checked.
    Click(second, QPoint(5, second->height() / 2));
    EXPECT_TRUE(second->isChecked());
    EXPECT_EQ(group->ItemIndex(), 1);
}

// ---------------------------------------------------------------- notebook and tab set

class NotebookTest : public DialogControlsTest {
protected:
    // The base class has to run first, because Place needs its form. The tab set stays empty here,
    // so that each test decides when the tabs arrive and what has happened by then.
    void SetUp() override {
        DialogControlsTest::SetUp();
        notebook = Place<TNotebook>();
        notebook->SetAlign(alClient);
        tabs = Place<TTabSet>();
        tabs->SetAlign(alBottom);
        // This handler is the only link between the two controls. It is in place before any tab
        // exists, so it also sees the selection that taking the tabs brings about, and it records
        // every index before turning the page.
        tabs->OnClick = [this](rtl::TObject*) {
            clicks.push_back(tabs->TabIndex());
            notebook->SetPageIndex(tabs->TabIndex());
        };
        notebook->SetPages(Texts({"Blocked IP", "Check Frequency", "SMTP Setup", "Misc"}));
    }
    // One flag for each page, in page order, so a test can state at once which page shows and that
    // the others do not.
    std::vector<bool> PagesShowing() {
        std::vector<bool> showing;
        for (int i = 0; i < notebook->Pages().Count(); ++i) showing.push_back(notebook->Page(i).Visible());
        return showing;
    }
    TNotebook* notebook = nullptr;
    TTabSet* tabs = nullptr;
    std::vector<int> clicks;
};

TEST_F(NotebookTest, TakingTheNotebooksPageNamesSelectsTheFirstTabAndPage) {
    EXPECT_EQ(notebook->PageIndex(), 0);
    // Filling an empty tab set selects its first tab and raises OnClick for it, which is why the
    // record holds a single 0 although nobody clicked.
    tabs->SetTabs(notebook->Pages());
    EXPECT_EQ(tabs->TabIndex(), 0);
    EXPECT_EQ(clicks, std::vector<int>{0});
    EXPECT_EQ(PagesShowing(), (std::vector<bool>{true, false, false, false}));
    // Each page fills the notebook, which fills the form above the tabs.
    EXPECT_EQ(notebook->Page(0).Width(), notebook->Width());
    // The two heights add up to the client height only if the bottom tabs are laid out first and
    // the notebook takes exactly what remains.
    EXPECT_EQ(notebook->Height() + tabs->Height(), form.ClientHeight());
}

TEST_F(NotebookTest, SelectingATabShowsItsPageAndAClickOnATabSelectsIt) {
    tabs->SetTabs(notebook->Pages());
    // The edit is put on a page that is still hidden. It must come into view with the page,
    // without being shown itself.
    auto* edit = Place<TEdit>(&notebook->Page(3));
    tabs->SetTabIndex(3);
    EXPECT_EQ(PagesShowing(), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(notebook->ActivePage(), "Misc");
    EXPECT_TRUE(edit->Showing());
    EXPECT_TRUE(edit->Backend().Widget()->isVisible());

    // The second tab stands right of the first.
    int x = 0;
    while (x < tabs->Width() && tabs->TabAt(x, 5) != 1) ++x;
    // The search walks right until tab 1 is reported. Reaching the tab set's full width would mean
    // it was never found, and a click there would prove nothing, so the test stops.
    ASSERT_LT(x, tabs->Width());
    tabs->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x + 6, 5));
    tabs->Perform(WM_LBUTTONUP, 0, MakeLParam(x + 6, 5));
    EXPECT_EQ(tabs->TabIndex(), 1);
    EXPECT_EQ(notebook->PageIndex(), 1);
    EXPECT_FALSE(edit->Backend().Widget()->isVisible());
    // The 0 comes from taking the tabs, the 3 from the program and the 1 from the mouse: a
    // selection raises OnClick whichever way it is made.
    EXPECT_EQ(clicks, (std::vector<int>{0, 3, 1}));
    // With four tabs the last index is 3. The tab set throws for 4, whereas the notebook passes
    // over a page index it does not have.
    EXPECT_THROW(tabs->SetTabIndex(4), rtl::Exception);
}

TEST_F(NotebookTest, DeletingAPageDeletesItsControlsAndNamesUnknownAreIgnored) {
    auto* edit = Place<TEdit>(&notebook->Page(1));
    (void)edit;
    notebook->SetActivePage("SMTP Setup");
    EXPECT_EQ(notebook->PageIndex(), 2);
    // Neither an unknown name nor an index past the last page is an error; the notebook stays on
    // page 2.
    notebook->SetActivePage("Nowhere");
    notebook->SetPageIndex(9);
    EXPECT_EQ(notebook->PageIndex(), 2);
    int controls = notebook->Page(1).ControlCount();
    EXPECT_EQ(controls, 1);
    // The page removed stands before the active one, so "SMTP Setup" moves from index 2 to 1. The
    // index must drop with it for the same page to stay active.
    notebook->Pages().Delete(1);
    EXPECT_EQ(notebook->PageIndex(), 1);
    EXPECT_EQ(notebook->ActivePage(), "SMTP Setup");
    // Pages are child controls of the notebook; three left of four shows that the page itself
    // went, not just its name.
    EXPECT_EQ(notebook->ControlCount(), 3);
}

// ---------------------------------------------------------------- bit buttons

TEST_F(DialogControlsTest, ABitButtonsKindBringsItsCaptionModalResultRoleAndPicture) {
    struct Case {
        TBitBtnKind kind;
        const char* caption;
        int modalResult;
        bool isDefault, isCancel;
    };
    // Setting the kind alone must bring all of these properties. The help kind carries mrNone and
    // is neither default nor cancel button, so it answers no dialog key and ends no modal run.
    for (Case c : {Case{bkOK, "OK", mrOk, true, false}, Case{bkCancel, "Cancel", mrCancel, false, true},
                   Case{bkHelp, "&Help", mrNone, false, false}}) {
        auto* button = Place<TBitBtn>();
        button->SetKind(c.kind);
        EXPECT_EQ(button->Caption(), c.caption);
        EXPECT_EQ(button->ModalResult(), c.modalResult);
        EXPECT_EQ(button->Default(), c.isDefault);
        EXPECT_EQ(button->Cancel(), c.isCancel);
        ASSERT_NE(button->ShownGlyph(), nullptr);
        // The glyph above is the control's own; this shows that it also reached the native button
        // as an icon.
        EXPECT_FALSE(static_cast<QPushButton*>(button->Backend().Widget())->icon().isNull());
    }
}

TEST_F(DialogControlsTest, EnterAndEscapeEndAModalRunThroughTheOkAndCancelButtons) {
    auto* ok = Place<TBitBtn>();
    ok->SetKind(bkOK);
    auto* cancel = Place<TBitBtn>();
    cancel->SetKind(bkCancel);
    cancel->SetLeft(100);
    auto* edit = Place<TEdit>();
    edit->SetTop(50);
    // The focus goes to the edit so that no button holds it; Enter then has to find the default
    // button by itself.
    edit->SetFocus();
    // The key message is given straight to the form, which returns 1 when a button took it. No
    // modal loop runs, so the modal result left on the form is what can be checked.
    EXPECT_EQ(form.Perform(CM_DIALOGKEY, VK_RETURN, 0), 1);
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_EQ(form.Perform(CM_DIALOGKEY, VK_ESCAPE, 0), 1);
    EXPECT_EQ(form.ModalResult(), mrCancel);
}

TEST_F(DialogControlsTest, AHelpButtonOpensTheNearestHelpContextOrElseRunsOnClick) {
    std::vector<int> topics;
    // The handler belongs to the application and refers to a local vector, so it has to be cleared
    // before the test ends.
    Application().OnHelp = [&](const std::string&, int context) { topics.push_back(context); };
    auto* panel = Place<TPanel>();
    // The button sits in the panel, not directly on the form, so the search for a help context
    // passes the panel before it reaches the form.
    auto* help = Place<TBitBtn>(panel);
    help->SetKind(bkHelp);
    int clicks = 0;
    help->OnClick = [&](rtl::TObject*) { ++clicks; };
    help->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(topics.empty());
    // With no context anywhere the click ran OnClick. Now the form's 18 is found and opens help
    // instead; later the panel's 16, being nearer, hides it. OnClick stays at one call throughout.
    form.SetHelpContext(18);
    help->Click();
    panel->SetHelpContext(16);
    help->Click();
    Application().OnHelp = nullptr;
    EXPECT_EQ(topics, (std::vector<int>{18, 16}));
    EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- check box, combo box

TEST_F(DialogControlsTest, ACheckBoxRaisesOnClickAtEveryChangeOfChecked) {
    auto* box = Place<TCheckBox>();
    box->SetCaption("Local Logging");
    int clicks = 0;
    box->OnClick = [&](rtl::TObject*) { ++clicks; };
    box->SetChecked(true);
    // Setting the same state again is no change and raises nothing. The count of two below is made
    // of the first call and the user's click, which clears the box.
    box->SetChecked(true);
    auto* native = static_cast<QCheckBox*>(box->Backend().Widget());
    EXPECT_TRUE(native->isChecked());
    EXPECT_EQ(native->text().toStdString(), "Local Logging");
    Click(native, QPoint(5, native->height() / 2));
    EXPECT_FALSE(box->Checked());
    EXPECT_FALSE(native->isChecked());
    EXPECT_EQ(clicks, 2);
}

TEST_F(DialogControlsTest, AComboBoxTakesTheChosenItemsTextOrTheTypedOne) {
    auto* combo = Place<TComboBox>();
    combo->SetItems(Texts({"Paradox", "ASCII"}));
    std::vector<std::string> changes;
    combo->OnChange = [&](rtl::TObject*) { changes.push_back(combo->Text()); };
    // A choice made by the program sets the text but does not raise OnChange, so the record starts
    // with the user's choice further down.
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Text(), "ASCII");
    auto* native = static_cast<QComboBox*>(combo->Backend().Widget());
    EXPECT_EQ(native->currentIndex(), 1);
    native->setCurrentIndex(0);
    // Qt emits activated only when the user picks an item, not after setCurrentIndex. Both steps
    // together imitate a pick from the open list.
    emit native->activated(0);
    EXPECT_EQ(combo->ItemIndex(), 0);
    // The x is typed behind "Paradox". The text "Paradoxx" matches no item, so the index falls
    // back to -1 while OnChange reports the new text.
    Type(native->lineEdit(), Qt::Key_X, "x");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(changes, (std::vector<std::string>{"Paradox", "Paradoxx"}));

    // The style changes on a combo box already in use: the same native widget loses its edit field
    // and keeps both items.
    combo->SetStyle(csDropDownList);
    EXPECT_FALSE(native->isEditable());
    EXPECT_EQ(native->count(), 2);
}

// ---------------------------------------------------------------- bevel, memo border

TEST_F(DialogControlsTest, BevelsDrawSunkenBoxesEtchedFramesAndLines) {
    auto* bevel = Place<TBevel>();
    bevel->SetBounds(0, 0, 20, 10);
    TBitmap picture;
    // The bitmap has no size of its own here; painting gives it the bevel's, so the last pixel of
    // a 20 by 10 bevel is (19, 9).
    bevel->PaintTo(picture);
    TCanvas& canvas = picture.Canvas();
    EXPECT_EQ(canvas.Pixel(0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(canvas.Pixel(19, 9), ColorToRGB(clBtnHighlight));

    // A frame is two rectangles one pixel apart: the shadow runs from (0, 0) to (18, 8), the
    // highlight from (1, 1) to (19, 9). Together they look like a groove.
    bevel->SetShape(bsFrame);
    bevel->PaintTo(picture);
    EXPECT_EQ(canvas.Pixel(0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(canvas.Pixel(18, 8), ColorToRGB(clBtnShadow));
    EXPECT_EQ(canvas.Pixel(1, 1), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(canvas.Pixel(19, 9), ColorToRGB(clBtnHighlight));

    bevel->SetShape(bsTopLine);
    // Raised swaps the two colours, so the highlight lies in row 0 and the shadow in row 1. Row 5
    // is below the line and stays white.
    bevel->SetStyle(bsRaised);
    bevel->PaintTo(picture);
    EXPECT_EQ(canvas.Pixel(10, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(canvas.Pixel(10, 1), ColorToRGB(clBtnShadow));
    EXPECT_EQ(canvas.Pixel(10, 5), clWhite);
}

TEST_F(DialogControlsTest, AMemoWithoutBorderHasNoFrame) {
    auto* memo = Place<TMemo>();
    auto* editor = static_cast<QPlainTextEdit*>(memo->Backend().Widget());
    EXPECT_NE(editor->frameShape(), QFrame::NoFrame);
    // The native editor already exists with its frame, so the new style has to be passed on to it,
    // not just remembered for its creation.
    memo->SetBorderStyle(bsNone);
    EXPECT_EQ(editor->frameShape(), QFrame::NoFrame);
}

// ---------------------------------------------------------------- edits

TEST_F(DialogControlsTest, APasswordEditShowsItsPasswordCharacterForEachCharacter) {
    auto* edit = Place<TEdit>();
    edit->SetPasswordChar('*');
    edit->SetMaxLength(56);
    edit->SetText("secret");
    auto* line = static_cast<QLineEdit*>(edit->Backend().Widget());
    EXPECT_EQ(line->displayText().toStdString(), "******");
    EXPECT_EQ(line->maxLength(), 56);
    // A password character of 0 turns the masking off. The text itself was never altered, so
    // "secret" shows again.
    edit->SetPasswordChar(0);
    EXPECT_EQ(line->displayText().toStdString(), "secret");
}

// ---------------------------------------------------------------- forms

TEST_F(DialogControlsTest, AStayOnTopFormAsksTheDesktopToKeepItAboveTheOthers) {
    TForm page(nullptr);
    page.SetFormStyle(fsStayOnTop);
    page.SetBorderIcons(0);
    page.Show();
    EXPECT_TRUE(page.Backend().Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(page.Backend().Widget()->isVisible());
    // The hint was set before the window was first shown; here the style changes while it is up,
    // and the hint has to go from the existing window.
    page.SetFormStyle(fsNormal);
    EXPECT_FALSE(page.Backend().Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(DialogControlsTest, OnResizeFollowsTheWindowResizedByTheProgramOrTheDesktop) {
    std::vector<int> heights;
    form.OnResize = [&](rtl::TObject*) { heights.push_back(form.Height()); };
    form.SetHeight(400);
    // The desktop sizes the window's client area; the form's height is the frame's.
    form.Backend().Widget()->resize(form.ClientWidth(), 450 - (form.Height() - form.ClientHeight()));
    // Pending events are delivered before the check, so the resize made behind the form's back has
    // reached it. Each of the two resizes must add one height and no more.
    QCoreApplication::processEvents();
    EXPECT_EQ(heights, (std::vector<int>{400, 450}));
    EXPECT_EQ(form.Height(), 450);
}

TEST_F(DialogControlsTest, FlashingAFormsWindowReachesItsWidget) {
    TForm page(nullptr);
    // The handle is made before the widget, as a form's handler may do.
    win::HWND handle = page.Handle();
    page.Show();
    // A handle given out early must stay valid and lead to the widget once that exists, or calls
    // made with it would miss the window.
    EXPECT_EQ(win::FindWindowObject(handle)->Widget(), page.Backend().Widget());
    // FlashWindow returns the state from before the call: false the first time, then true, because
    // the first call left the window flashed.
    EXPECT_FALSE(win::FlashWindow(handle, true));
    EXPECT_TRUE(win::FlashWindow(handle, true));
}

}  // namespace
