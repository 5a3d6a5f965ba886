// Component library: forms, the application object and the screen.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"

namespace vcl {

class FormBackend;
class TMainMenu;

// The silent exception: it ends what is being done without a message.
class EAbort : public rtl::Exception {
public:
    EAbort() : rtl::Exception("Operation aborted") {}
    using rtl::Exception::Exception;
};
[[noreturn]] void Abort();

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
// A set of border icons.
constexpr int biSystemMenu = 1;
constexpr int biMinimize = 2;
constexpr int biMaximize = 4;

using TCloseEvent = std::function<void(rtl::TObject* sender, TCloseAction& action)>;

// A form. Its OnDestroy runs before the members of a derived form are
// destroyed when the form is destroyed through Free, Release, closing with
// caFree, or by the application or a form that owns it (DestroyForms); a
// plain `delete` can only run it from this class's destructor, after them.
class TForm : public TWinControl {
public:
    explicit TForm(rtl::TComponent* owner);
    ~TForm() override;
    // Runs OnDestroy, then destroys the form.
    void Free();

    TPosition Position() const { return position_; }
    void SetPosition(TPosition value) { position_ = value; }
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle value);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    int BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(int value);
    // Left, Top, Width and Height are the outer frame's, title bar and
    // borders included; the client area lies inside the frame, below the
    // menu bar. A form whose position the program never sets (Left, Top,
    // poScreenCenter) opens where the window manager puts it.
    TRect ClientRect() const override;
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    void SetLeft(int value) override;
    void SetTop(int value) override;
    void SetBounds(int left, int top, int width, int height) override;
    bool Placed() const { return placed_; }
    // How far the frame reaches out of the client area on each side: the
    // window manager's frame as the window has it, or, before it shows, as
    // the last window shown had it (none without a window manager).
    const TRect& FrameExtents() const { return extents_; }
    // The backend reports the window's frame: where the window manager put
    // it and how wide it is. A form sized by its client area keeps that
    // size when the frame's width becomes known; one sized as a whole keeps
    // its outer size.
    void FramePlaced(const TRect& frame, const TRect& extents);
    // The control that has (or last had) the focus.
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    // The menu bar; setting it keeps the client area's size.
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* value);
    int MenuBarHeight() const;
    // A key of the main menu: clicks the first item with its shortcut.
    bool IsShortCut(uint16_t key, TShiftState shift);

    // Runs the creation handler; a form built in code calls it once its
    // stored properties are in place.
    void DoCreate();
    void Show();
    void Close();
    // Shows the form and runs a nested message loop until ModalResult is set.
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int value);
    bool Modal() const { return modal_; }
    // Destroys the form once the messages already queued have been handled.
    void Release();
    void BringToFront();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnResize;
    TNotifyEvent OnActivate;
    TCloseEvent OnClose;

    void Dispatch(TMessage& message) override;

protected:
    std::unique_ptr<ControlBackend> CreateBackend() override;
    void Resized() override;

private:
    FormBackend* NativeForm() const;
    // Runs OnDestroy once.
    void DoDestroy();

public:
    // The window manager's close box: a form without a system menu (no
    // border icons) has none and stays; otherwise as Close. True when the
    // form closed.
    bool CloseQuery();

private:
    // Close: asks OnClose and hides (or frees) the form; a modal form ends
    // its modal run with mrCancel instead.
    bool DoClose();

    TPosition position_ = poDesigned;
    TFormStyle formStyle_ = fsNormal;
    TFormBorderStyle borderStyle_ = bsSizeable;
    int borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TWinControl* activeControl_ = nullptr;
    TMainMenu* menu_ = nullptr;
    TRect extents_;
    bool placed_ = false;
    bool sizedByClient_ = false;
    // The window has had its frame from the window manager.
    bool framed_ = false;
    bool framing_ = false;
    bool destroyed_ = false;
    int modalResult_ = mrNone;
    bool modal_ = false;
    bool shownOnce_ = false;
};

// The form a control is on; nullptr when it is on none.
TForm* GetParentForm(TControl* control);

using TExceptionEvent = std::function<void(rtl::TObject* sender, const rtl::Exception& error)>;
using THelpEvent = std::function<void(const std::string& helpFile, int context)>;

class TApplication : public rtl::TComponent {
public:
    TApplication();
    ~TApplication() override;

    // The title shown in the task bar and on the standard exception box.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& value) { title_ = value; }
    const std::string& HelpFile() const { return helpFile_; }
    void SetHelpFile(const std::string& value) { helpFile_ = value; }
    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* form) { mainForm_ = form; }
    // Makes a form owned by the application; the first one becomes the main form.
    template <class Form>
    void CreateForm(Form*& reference) {
        reference = new Form(this);
        if (!mainForm_) mainForm_ = reference;
    }
    // Destroys the forms the application owns, last made first, each after
    // its OnDestroy (the program calls it once its message loop has ended).
    void DestroyForms();
    bool Terminated() const { return terminated_; }

    // The exception being handled (call inside a catch block) goes to
    // OnException when set, else to the standard exception box; EAbort is
    // dropped without a call.
    void HandleException(rtl::TObject* sender);
    void HandleException(rtl::TObject* sender, std::exception_ptr error);
    // The standard exception box: the message and a full stop, captioned
    // with the first 63 characters of the title, stop icon, OK button.
    void ShowException(const rtl::Exception& error);

    void ProcessMessages();
    // Runs the message loop until Terminate or until the main form closes.
    void Run();
    void Terminate();
    // Opens a topic of the help file.
    bool HelpContext(int context);

    TExceptionEvent OnException;
    // How help is shown; without it a help request does nothing.
    THelpEvent OnHelp;

private:
    std::string title_;
    std::string helpFile_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

// Opens the help topic of the control, or of its nearest parent with a help
// context; false when none has one.
bool ShowHelpOf(TControl* control);

// The application object; the first call makes it, and with it the Qt
// application when there is none yet.
TApplication& Application();

class TScreen {
public:
    TCursor Cursor() const { return cursor_; }
    // The cursor shown over every window of the program.
    void SetCursor(TCursor value);
    // The size of the display in pixels.
    int Width() const;
    int Height() const;

private:
    TCursor cursor_ = crDefault;
};

TScreen& Screen();

}  // namespace vcl
