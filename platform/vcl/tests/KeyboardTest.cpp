// The keyboard model of forms, driven by Qt key events on the focused widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/qt/QtMenus.h"

using namespace vcl;

namespace {

// Sends press and release directly to the widget, and both are handled before this returns. The
// text is separate from the key code because edits insert the text, while shortcuts and navigation
// go by the key and its modifiers. A null widget fails the test and ends only this helper.
void Press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    ASSERT_NE(widget, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

// A key as the user types it: to the widget that has the focus.
void Type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    // The focus is looked up anew for every key, so after a Tab the next key already goes to the
    // newly focused control.
    Press(QApplication::focusWidget(), key, modifiers, text);
}

// The item is made without an owner and joins the menu through Add. A caption of "-" gives a
// separator.
TMenuItem* AddItem(TMenuItem& parent, const std::string& caption, TShortCut shortCut = scNone) {
    auto* item = new TMenuItem(nullptr);
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    parent.Add(item);
    return item;
}

// The form is created on the heap and released with Free, the way programs dispose of forms. It is
// not shown here, so tests can build menus and controls first and then show it.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application();
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override { form->Free(); }

    // Keeps the control's own default size and sets just the position. The order of these calls is
    // also the initial tab order.
    template <class Control>
    Control* Add(int left, int top) {
        auto* control = new Control(form);
        control->SetParent(form);
        control->SetBounds(left, top, control->Width(), control->Height());
        return control;
    }

    TForm* form = nullptr;
};

TEST_F(KeyboardTest, ShortCutTextsRoundTrip) {
    struct Case {
        TShortCut shortCut;
        const char* text;
    } cases[] = {
        {ShortCut('I', ssCtrl), "Ctrl+I"},
        {ShortCut(VK_F1, 0), "F1"},
        {ShortCut(VK_DELETE, ssShift | ssCtrl), "Shift+Ctrl+Del"},
        {ShortCut('X', ssAlt), "Alt+X"},
    };
    // Both directions are checked for each case, so the modifier order must be fixed: Shift comes
    // before Ctrl, whatever order the flags were combined in.
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutToText(c.shortCut), c.text);
        EXPECT_EQ(TextToShortCut(c.text), c.shortCut);
    }
    EXPECT_EQ(ShortCutToText(scNone), "");
    // A known modifier does not rescue an unknown key name: the whole text yields scNone, not a
    // bare Ctrl.
    EXPECT_EQ(TextToShortCut("Ctrl+Nothing"), scNone);
}

TEST_F(KeyboardTest, AShortCutShownTwiceReachesTheFirstItemInMenuOrder) {
    auto* menu = new TMainMenu(form);
    TMenuItem* file = AddItem(menu->Items(), "&File");
    TMenuItem* import = AddItem(*file, "&Import UNIX User File", ShortCut('I', ssCtrl));
    AddItem(*file, "-");
    TMenuItem* verify = AddItem(*file, "&Verify Database Integrity", ShortCut('I', ssCtrl));
    int imports = 0, verifies = 0;
    import->OnClick = [&](rtl::TObject*) { ++imports; };
    verify->OnClick = [&](rtl::TObject*) { ++verifies; };
    form->SetMenu(menu);
    TMemo* memo = Add<TMemo>(0, 0);
    memo->SetReadOnly(true);
    form->Show();
    memo->SetFocus();

    Type(Qt::Key_I, Qt::ControlModifier, QString(QChar(9)));
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(verifies, 0);
    // A disabled first item keeps the key; the second is not reached.
    import->SetEnabled(false);
    Type(Qt::Key_I, Qt::ControlModifier, QString(QChar(9)));
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(verifies, 0);
    // The memo is still empty after both presses, so the key was consumed even when the disabled
    // item did nothing with it.
    EXPECT_EQ(memo->Lines().Count(), 0);
}

TEST_F(KeyboardTest, TheMenuBarShowsCaptionsShortCutsCheckMarksAndStates) {
    auto* menu = new TMainMenu(form);
    TMenuItem* file = AddItem(menu->Items(), "&File");
    TMenuItem* print = AddItem(*file, "&Print Debug Window", ShortCut('P', ssCtrl));
    AddItem(*file, "-");
    TMenuItem* lock = AddItem(*file, "Lock Server");
    lock->SetChecked(true);
    lock->SetEnabled(false);
    form->SetClientHeight(200);
    form->SetMenu(menu);
    // The client height was set before the menu arrived. The bar must add to the window's height
    // instead of taking its room from the 200 pixels.
    EXPECT_EQ(form->ClientHeight(), 200);
    EXPECT_GT(form->MenuBarHeight(), 0);

    // Casting to a reference throws if the backend is not the Qt one, so the test stops there
    // instead of going on with a null pointer.
    QMenuBar* bar = dynamic_cast<QtMenus&>(menu->Backend()).MenuBar(form->Backend().Widget());
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->text().toStdString(), "&File");
    QList<QAction*> items = bar->actions()[0]->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    // Qt sets whatever follows the tab character in a menu text in the column for shortcuts.
    EXPECT_EQ(items[0]->text().toStdString(), "&Print Debug Window\tCtrl+P");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_TRUE(items[2]->isChecked());
    EXPECT_FALSE(items[2]->isEnabled());

    int prints = 0;
    print->OnClick = [&](rtl::TObject*) { ++prints; };
    items[0]->trigger();
    EXPECT_EQ(prints, 1);
    // The actions fetched earlier are used again below, so later changes to an item have to reach
    // the existing action rather than a newly built one.
    lock->SetChecked(false);
    lock->SetCaption("Unlock Server");
    EXPECT_FALSE(items[2]->isChecked());
    EXPECT_EQ(items[2]->text().toStdString(), "Unlock Server");
}

TEST_F(KeyboardTest, ARightClickOnTheMemoOpensItsPopUpMenu) {
    auto* popup = new TPopupMenu(form);
    TMenuItem* start = AddItem(popup->Items(), "&Start Debugging");
    int starts = 0;
    start->OnClick = [&](rtl::TObject*) { ++starts; };
    TMemo* memo = Add<TMemo>(0, 0);
    memo->SetPopupMenu(popup);
    form->Show();

    auto* editor = static_cast<QPlainTextEdit*>(memo->Backend().Widget());
    QPointF point(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, point, editor->viewport()->mapToGlobal(point), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    // A text editor in Qt gets its mouse events on the viewport, so press and release are sent
    // there. The global position goes along because a pop-up menu is placed on the screen.
    QCoreApplication::sendEvent(editor->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, editor->viewport()->mapToGlobal(point), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor->viewport(), &release);

    QMenu* shown = dynamic_cast<QtMenus&>(popup->Backend()).PopupMenu();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    // One menu can serve several controls; PopupComponent tells a handler which of them it was
    // opened for.
    EXPECT_EQ(popup->PopupComponent(), memo);
    shown->actions()[0]->trigger();
    EXPECT_EQ(starts, 1);
    // Triggering the action from code does not close the menu as a user's choice would, so it is
    // hidden by hand.
    shown->hide();
}

TEST_F(KeyboardTest, TabFollowsTheTabOrderPastControlsThatCannotTakeTheFocus) {
    TEdit* first = Add<TEdit>(0, 0);
    TEdit* second = Add<TEdit>(0, 30);
    TEdit* skipped = Add<TEdit>(0, 60);
    TEdit* disabled = Add<TEdit>(0, 90);
    TButton* last = Add<TButton>(0, 120);
    skipped->SetTabStop(false);
    disabled->SetEnabled(false);
    second->SetTabOrder(0);  // now before `first`
    // Both edits were numbered as they were added, 0 and 1. Moving the second to 0 pushes the
    // first to 1, so the round below is second, first, last.
    EXPECT_EQ(first->TabOrder(), 1);
    form->Show();
    second->SetFocus();
    ASSERT_TRUE(second->Focused());
    EXPECT_EQ(form->ActiveControl(), second);

    Type(Qt::Key_Tab);
    EXPECT_TRUE(first->Focused());
    Type(Qt::Key_Tab);
    EXPECT_TRUE(last->Focused());
    // After the last button the focus wraps to the start of the order, and going backwards from
    // there wraps to the end again.
    Type(Qt::Key_Tab);
    EXPECT_TRUE(second->Focused());
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with Shift still among the modifiers.
    Type(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(last->Focused());
    EXPECT_EQ(form->ActiveControl(), last);
}

TEST_F(KeyboardTest, EnterPressesTheDefaultButtonAndEscapeTheCancelButton) {
    TEdit* edit = Add<TEdit>(0, 0);
    TButton* ok = Add<TButton>(0, 30);
    TButton* cancel = Add<TButton>(100, 30);
    TButton* other = Add<TButton>(200, 30);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    std::vector<std::string> clicks;
    for (TButton* button : {ok, cancel, other}) {
        // The ampersand marks the accelerator: O for "&OK" but T for "O&ther", although that
        // caption begins with O as well.
        button->SetCaption(button == ok ? "&OK" : button == cancel ? "Cancel" : "O&ther");
        button->OnClick = [&clicks, button](rtl::TObject*) { clicks.push_back(button->Caption()); };
    }
    form->Show();
    edit->SetFocus();

    Type(Qt::Key_Return);
    EXPECT_EQ(form->ModalResult(), mrOk);
    Type(Qt::Key_Escape);
    EXPECT_EQ(form->ModalResult(), mrCancel);
    // With another button focused, Enter presses that one.
    other->SetFocus();
    Type(Qt::Key_Return);
    // An accelerator presses its button: Alt+key anywhere, the plain key on a button.
    edit->SetFocus();
    EXPECT_TRUE(edit->Focused());
    Type(Qt::Key_O, Qt::AltModifier, "o");
    other->SetFocus();
    ASSERT_TRUE(other->Focused());
    Type(Qt::Key_T, Qt::NoModifier, "t");
    Type(Qt::Key_O, Qt::NoModifier, "o");
    // In order: Enter and Escape from the edit, Enter on the focused third button, Alt+O from the
    // edit, then plain T and plain O while a button has the focus.
    EXPECT_EQ(clicks, std::vector<std::string>({"&OK", "Cancel", "O&ther", "&OK", "O&ther", "&OK"}));
    // Alt+O was sent with the text "o"; the edit stays empty because the accelerator took the key
    // first.
    EXPECT_EQ(edit->Text(), "");
}

TEST_F(KeyboardTest, ALabelsAcceleratorFocusesItsControl) {
    TLabel* label = Add<TLabel>(0, 0);
    label->SetCaption("&Name:");
    TEdit* name = Add<TEdit>(60, 0);
    TEdit* other = Add<TEdit>(60, 30);
    label->SetFocusControl(name);
    form->Show();
    other->SetFocus();
    // A label cannot take the focus itself, so its accelerator passes it to the control it names.
    // The edit that had the focus gets no letter.
    Type(Qt::Key_N, Qt::AltModifier, "n");
    EXPECT_TRUE(name->Focused());
    EXPECT_EQ(other->Text(), "");
    // Typing the letter in an edit is typing.
    Type(Qt::Key_N, Qt::NoModifier, "n");
    EXPECT_EQ(name->Text(), "n");
}

TEST_F(KeyboardTest, OnDestroyRunsWhileTheDerivedFormsMembersStillStand) {
    // The handler reads a member of the derived class. C++ destroys such members before the base
    // destructor runs, so OnDestroy has to be raised before destruction starts; raised from the
    // base destructor, it would read a string that is gone.
    struct ShutdownForm : TForm {
        explicit ShutdownForm(rtl::TComponent* owner, std::vector<std::string>& seen) : TForm(owner) {
            OnDestroy = [this, &seen](rtl::TObject*) { seen.push_back(setting); };
        }
        std::string setting = "kept";
    };
    std::vector<std::string> seen;
    (new ShutdownForm(nullptr, seen))->Free();
    // Owned by another form, and by the application.
    auto* owner = new TForm(nullptr);
    // Nothing frees this form directly: releasing its owner does, and that path has to raise
    // OnDestroy in time as well.
    new ShutdownForm(owner, seen);
    owner->Free();
    new ShutdownForm(&Application(), seen);
    // The third path: the application frees the forms it owns. One "kept" from each path makes
    // three, so none skipped the handler or ran it twice.
    Application().DestroyForms();
    EXPECT_EQ(seen, std::vector<std::string>({"kept", "kept", "kept"}));
}

}  // namespace
