/*
 * Takes forms through showing, closing and freeing, and holds the one application and the one
 * screen object. A form's outer size includes a window frame that is a guess until FramePlaced
 * brings the real one; placed_, sizedByClient_ and framed_ record what the program chose and what
 * is already known. DoClose decides whether a form goes, and for a modal form only sets the result
 * that ends ShowModal's loop. Run keeps messages flowing until Terminate, and exceptions passed on
 * from handlers end in TApplication::HandleException.
 */
#include "platform/vcl/Forms.h"

#include "platform/vcl/Backend.h"
#include "platform/vcl/Menus.h"
#include "platform/win/EventLoop.h"

namespace vcl {

namespace {

constexpr UINT CM_RELEASE = CM_BASE + 33;

// The frame the window manager gave the last window it framed: a new
// window's frame until that window shows its own.
TRect lastFrameExtents;

bool SameRect(const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Frees the forms `owner` owns, last made first.
void DestroyOwnedForms(rtl::TComponent& owner) {
    for (int i = owner.ComponentCount() - 1; i >= 0; --i) {
        // Freeing one form can take others away from the owner, so the index is checked against
        // the current count on each turn.
        if (i >= owner.ComponentCount()) continue;
        if (auto* form = dynamic_cast<TForm*>(owner.Components(i))) form->Free();
    }
}

}  // namespace

void Abort() { throw EAbort(); }

void HandleEventException() { Application().HandleException(nullptr, std::current_exception()); }

// ---------------------------------------------------------------- TForm

TForm::TForm(rtl::TComponent* owner) : TWinControl(owner), extents_(lastFrameExtents) {
    SetBounds(0, 0, 320, 240);
    SetVisible(false);
}

TForm::~TForm() {
    DoDestroy();
    if (menu_) menu_->SetForm(nullptr);
    if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

void TForm::DoDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // Forms this one owns go first, each with its own members still whole.
    DestroyOwnedForms(*this);
    if (!OnDestroy) return;
    // This can run inside the destructor, which an exception must not leave, so a failing
    // OnDestroy is reported to the application.
    try {
        OnDestroy(this);
    } catch (...) {
        HandleEventException();
    }
}

// Runs OnDestroy before the delete, while the members of a derived form still exist. A plain
// delete reaches DoDestroy only from ~TForm, when those are gone; destroyed_ keeps the second call
// from doing anything.
void TForm::Free() {
    DoDestroy();
    delete this;
}

TForm* GetParentForm(TControl* control) {
    while (control && control->Parent()) control = control->Parent();
    return dynamic_cast<TForm*>(control);
}

TRect TForm::ClientRect() const {
    return Rect(0, 0, std::max(0, Width() - extents_.Left - extents_.Right),
                std::max(0, Height() - extents_.Top - extents_.Bottom - MenuBarHeight()));
}

void TForm::SetClientWidth(int value) {
    SetWidth(value + extents_.Left + extents_.Right);
    sizedByClient_ = true;
}

void TForm::SetClientHeight(int value) {
    SetHeight(value + extents_.Top + extents_.Bottom + MenuBarHeight());
    sizedByClient_ = true;
}

// Counts as placed even when the value is the one the form already has, which SetBounds would not
// notice.
void TForm::SetLeft(int value) {
    placed_ = true;
    TWinControl::SetLeft(value);
}

void TForm::SetTop(int value) {
    placed_ = true;
    TWinControl::SetTop(value);
}

void TForm::SetBounds(int left, int top, int width, int height) {
    // FramePlaced sets framing_ around its own call, so the window manager's placement is not
    // taken for a position or size that the program chose.
    if (!framing_) {
        if (left != Left() || top != Top()) placed_ = true;
        if (width != Width() || height != Height()) sizedByClient_ = false;
    }
    TWinControl::SetBounds(left, top, width, height);
}

void TForm::FramePlaced(const TRect& frame, const TRect& extents) {
    if (BorderStyle() != bsNone) lastFrameExtents = extents;
    const bool extentsChanged = !SameRect(extents, extents_);
    // The form was sized with a guess of its frame until the window's first
    // frame comes; later changes are the window manager's, taken as they come.
    const bool firstFrame = extentsChanged && !framed_;
    // Read before extents_ is replaced, because the client size is worked out from it.
    const int clientWidth = ClientWidth(), clientHeight = ClientHeight();
    const int oldWidth = Width(), oldHeight = Height();
    extents_ = extents;
    framed_ = framed_ || !SameRect(extents, TRect{});
    int width = frame.Width(), height = frame.Height();
    // A form given a client size keeps it: 300 wide with a guessed frame of 0 and real sides of 4
    // becomes 308 outside. A form given an outer size keeps that instead, and its client area
    // gives way.
    if (firstFrame && sizedByClient_) {
        width = clientWidth + extents.Left + extents.Right;
        height = clientHeight + extents.Top + extents.Bottom + MenuBarHeight();
    } else if (firstFrame) {
        width = oldWidth;
        height = oldHeight;
    }
    framing_ = true;
    try {
        SetBounds(frame.Left, frame.Top, width, height);
    } catch (...) {
        framing_ = false;
        throw;
    }
    framing_ = false;
    if (!extentsChanged) return;
    // The window is asked for the client area that now lies inside the frame.
    if (firstFrame && HasBackend()) Backend().ApplyBounds();
    // The outer size is the same, yet the client area differs because the frame does, so Resized
    // is called by hand.
    if (width == oldWidth && height == oldHeight) Resized();
}

int TForm::MenuBarHeight() const {
    FormBackend* native = menu_ ? NativeForm() : nullptr;
    return native ? native->MenuBarHeight() : 0;
}

// Keeps the client height while the menu bar comes or goes: with a client height of 200, gaining a
// bar 20 high makes the form 20 taller. The height is therefore measured before the menus are
// swapped. sizedByClient_ is put back afterwards, as the caller did not choose a client size here.
void TForm::SetMenu(TMainMenu* value) {
    if (value == menu_) return;
    int clientHeight = ClientHeight();
    if (menu_) menu_->SetForm(nullptr);
    menu_ = value;
    if (menu_) {
        menu_->SetForm(this);
        Backend().Widget();
    }
    if (FormBackend* native = NativeForm()) native->ApplyMenu();
    const bool sizedByClient = sizedByClient_;
    SetClientHeight(clientHeight);
    sizedByClient_ = sizedByClient;
    Realign();
}

bool TForm::IsShortCut(uint16_t key, TShiftState shift) { return menu_ && menu_->IsShortCut(key, shift); }

std::unique_ptr<ControlBackend> TForm::CreateBackend() { return MakeFormBackend(*this); }

FormBackend* TForm::NativeForm() const {
    return HasBackend() ? dynamic_cast<FormBackend*>(&const_cast<TForm*>(this)->Backend()) : nullptr;
}

void TForm::SetFormStyle(TFormStyle value) {
    formStyle_ = value;
    if (FormBackend* native = NativeForm()) native->ApplyFlags();
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
    // A window without a border gets no frame from the window manager.
    if ((value == bsNone) != (borderStyle_ == bsNone) && !Visible()) extents_ = value == bsNone ? TRect{} : lastFrameExtents;
    borderStyle_ = value;
    if (FormBackend* native = NativeForm()) native->ApplyFlags();
}

void TForm::SetBorderIcons(int value) {
    borderIcons_ = value;
    if (FormBackend* native = NativeForm()) native->ApplyFlags();
}

void TForm::SetActiveControl(TWinControl* control) {
    activeControl_ = control;
    if (control && Visible() && control->CanFocus()) control->SetFocus();
}

void TForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

// Centring happens on the first showing only, so a form that was moved stays put when shown again;
// on a 1280 by 1024 screen a 320 by 240 form goes to (480, 392). Fetching the backend at the top
// means NativeForm() has one to answer with further down. OnShow comes last, after the window is
// shown and the focus set.
void TForm::Show() {
    Backend().Widget();
    if (!shownOnce_) {
        shownOnce_ = true;
        if (position_ == poScreenCenter) {
            placed_ = true;
            SetBounds((Screen().Width() - Width()) / 2, (Screen().Height() - Height()) / 2, Width(), Height());
        }
    }
    SetVisible(true);
    NativeForm()->ShowWindow();
    if (activeControl_ && activeControl_->CanFocus()) activeControl_->SetFocus();
    if (OnShow) OnShow(this);
}

void TForm::BringToFront() {
    if (FormBackend* native = NativeForm(); native && native->HasWidget()) native->BringToFront();
}

bool TForm::CloseQuery() { return (borderIcons_ & biSystemMenu) != 0 && DoClose(); }

// True when the form closed. A modal form only gets mrCancel: its OnClose is not raised, and
// ShowModal does the hiding once its loop ends. Otherwise OnClose may change the action, and
// caNone keeps the form open. Closing the main form ends the application, so caFree releases other
// forms only.
bool TForm::DoClose() {
    if (modal_) {
        SetModalResult(mrCancel);
        return false;
    }
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return false;
    SetVisible(false);
    if (OnHide) OnHide(this);
    if (Application().MainForm() == this) Application().Terminate();
    else if (action == caFree) Release();
    return true;
}

void TForm::Close() {
    if (!DoClose()) return;
    if (FormBackend* native = NativeForm(); native && native->HasWidget()) native->HideWindow();
}

void TForm::SetModalResult(int value) {
    modalResult_ = value;
}

int TForm::ShowModal() {
    // Cleared first, so that the result of an earlier run does not end this one at once.
    // SetModalResult, called directly or through DoClose, is what ends the loop.
    modalResult_ = mrNone;
    auto& backend = dynamic_cast<FormBackend&>(Backend());
    backend.SetModal(true);
    modal_ = true;
    Show();
    win::RunNestedLoop([this] { return modalResult_ != mrNone; });
    modal_ = false;
    // Hidden first: a window's modality changes only while it is hidden, and
    // a window hidden while still modal leaves the list of modal windows.
    backend.HideWindow();
    backend.SetModal(false);
    SetVisible(false);
    if (OnHide) OnHide(this);
    return modalResult_;
}

// Freeing is left to a posted message because Close goes on using the form after DoClose has
// called this.
void TForm::Release() { win::PostMessage(Handle(), CM_RELEASE, 0, 0); }

void TForm::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_RELEASE: Free(); return;
        case CM_FOCUSCHANGED: activeControl_ = reinterpret_cast<TWinControl*>(message.LParam); return;
        case CM_DIALOGKEY:
            // Tab moves forward and Shift+Tab back, while Ctrl+Tab goes on to the base class. A
            // result of 1 reports the key as used.
            if (message.WParam == VK_TAB && !(message.LParam & ssCtrl)) {
                SelectNext(activeControl_, !(message.LParam & ssShift), true);
                message.Result = 1;
                return;
            }
            break;
        default: break;
    }
    TWinControl::Dispatch(message);
}

void TForm::Resized() {
    TWinControl::Resized();
    if (OnResize) OnResize(this);
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication() : rtl::TComponent(nullptr) {
    widgetset::InstallServices();
    win::SetApplicationExceptionHandler(
        [this](rtl::TObject* sender, std::exception_ptr error) { HandleException(sender, error); });
}

void TApplication::DestroyForms() { DestroyOwnedForms(*this); }

TApplication::~TApplication() {
    // Forms go while the exception handler and the widget services are still installed, since
    // freeing them runs their OnDestroy handlers.
    DestroyForms();
    win::SetApplicationExceptionHandler(nullptr);
    widgetset::RemoveServices();
}

void TApplication::HandleException(rtl::TObject* sender) { HandleException(sender, std::current_exception()); }

// OnException takes an rtl::Exception, so other errors are wrapped in one first, with a fixed text
// when the thrown object has no message to ask for. A null pointer, which std::current_exception
// gives outside a catch block, is ignored.
void TApplication::HandleException(rtl::TObject* sender, std::exception_ptr error) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        // The silent exception ends here.
    } catch (const rtl::Exception& e) {
        if (OnException) OnException(sender, e);
        else ShowException(e);
    } catch (const std::exception& e) {
        rtl::Exception wrapped(e.what());
        if (OnException) OnException(sender, wrapped);
        else ShowException(wrapped);
    } catch (...) {
        rtl::Exception wrapped("Unknown exception");
        if (OnException) OnException(sender, wrapped);
        else ShowException(wrapped);
    }
}

void TApplication::ShowException(const rtl::Exception& error) {
    win::MessageBox(nullptr, error.Message() + ".", title_.substr(0, 63), win::MB_OK | win::MB_ICONSTOP);
}

void TApplication::ProcessMessages() { win::ProcessMessages(); }

void TApplication::Run() {
    if (mainForm_ && !mainForm_->Visible()) mainForm_->Show();
    // Terminate may already have been called while the main form was being shown; the loop is then
    // not entered.
    if (!terminated_) win::RunMessageLoop();
    terminated_ = true;
}

void TApplication::Terminate() {
    terminated_ = true;
    win::PostQuitMessage(0);
}

bool TApplication::HelpContext(int context) {
    if (OnHelp) OnHelp(helpFile_, context);
    return true;
}

// Climbs from the control to the first one with a help context of its own: a button with 0 on a
// panel with 12 shows help 12. False when none is found up to the top.
bool ShowHelpOf(TControl* control) {
    while (control && control->HelpContext() == 0) control = control->Parent();
    if (!control) return false;
    Application().HelpContext(control->HelpContext());
    return true;
}

TApplication& Application() {
    widgetset::EnsureApplication();
    static TApplication application;
    return application;
}

// ---------------------------------------------------------------- TScreen

void TScreen::SetCursor(TCursor value) {
    if (value == cursor_) return;
    cursor_ = value;
    widgetset::SetOverrideCursor(value);
}

int TScreen::Width() const { return widgetset::ScreenRect().Width(); }

int TScreen::Height() const { return widgetset::ScreenRect().Height(); }

TScreen& Screen() {
    // Making the application first means that the screen object, a later static, is destroyed
    // before it.
    Application();
    static TScreen screen;
    return screen;
}

}  // namespace vcl
