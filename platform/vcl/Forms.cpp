#include "platform/vcl/Forms.h"

// ShowModal still runs its own Qt loop; it moves onto the windows layer's
// nested loop, and then this unit needs no Qt header.
#include <QEventLoop>
#include <QWidget>

#include "platform/vcl/Backend.h"

namespace vcl {

namespace {

constexpr UINT CM_RELEASE = CM_BASE + 33;

}  // namespace

void Abort() { throw EAbort(); }

void HandleEventException() { Application().HandleException(nullptr, std::current_exception()); }

// ---------------------------------------------------------------- TForm

TForm::TForm(rtl::TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 320, 240);
    SetVisible(false);
}

TForm::~TForm() {
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            HandleEventException();
        }
    }
    if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

std::unique_ptr<ControlBackend> TForm::CreateBackend() { return MakeFormBackend(*this); }

FormBackend* TForm::NativeForm() { return HasBackend() ? dynamic_cast<FormBackend*>(&Backend()) : nullptr; }

void TForm::SetFormStyle(TFormStyle value) {
    formStyle_ = value;
    if (FormBackend* native = NativeForm()) native->ApplyFlags();
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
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

void TForm::Show() {
    Backend().Widget();
    if (!shownOnce_) {
        shownOnce_ = true;
        if (position_ == poScreenCenter) {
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

bool TForm::CloseQuery() {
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
    if (!CloseQuery()) return;
    if (FormBackend* native = NativeForm(); native && native->HasWidget()) native->HideWindow();
}

void TForm::SetModalResult(int value) {
    modalResult_ = value;
    if (value != mrNone && quitModalLoop_) quitModalLoop_();
}

int TForm::ShowModal() {
    modalResult_ = mrNone;
    QWidget* widget = Backend().Widget();
    widget->setWindowModality(Qt::ApplicationModal);
    modal_ = true;
    Show();
    if (modalResult_ == mrNone) {
        QEventLoop loop;
        quitModalLoop_ = [&loop] { loop.quit(); };
        loop.exec();
        quitModalLoop_ = nullptr;
    }
    modal_ = false;
    widget->setWindowModality(Qt::NonModal);
    widget->hide();
    SetVisible(false);
    if (OnHide) OnHide(this);
    return modalResult_;
}

void TForm::Release() { win::PostMessage(Handle(), CM_RELEASE, 0, 0); }

void TForm::Dispatch(TMessage& message) {
    if (message.Msg == CM_RELEASE) {
        delete this;
        return;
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

TApplication::~TApplication() {
    win::SetApplicationExceptionHandler(nullptr);
    widgetset::RemoveServices();
}

void TApplication::HandleException(rtl::TObject* sender) { HandleException(sender, std::current_exception()); }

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
    if (!terminated_) widgetset::RunEventLoop();
    terminated_ = true;
}

void TApplication::Terminate() {
    terminated_ = true;
    widgetset::QuitEventLoop();
}

bool TApplication::HelpContext(int context) {
    if (OnHelp) OnHelp(helpFile_, context);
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
    Application();
    static TScreen screen;
    return screen;
}

}  // namespace vcl
