#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "platform/vcl/Backend.h"
#include "platform/win/EventLoop.h"

namespace vcl {

namespace {

constexpr UINT CM_RELEASE = CM_BASE + 33;

// The real message box of the windows layer: a modal Qt box whose buttons
// and icon follow the type flags.
int ShowQtMessageBox(HWND /*owner*/, const std::string& text, const std::string& caption, UINT type) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (type & win::MB_ICONMASK) {
        case win::MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
        case win::MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case win::MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case win::MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int answer;
    };
    std::vector<Choice> choices;
    switch (type & win::MB_TYPEMASK) {
        case win::MB_OKCANCEL: choices = {{QMessageBox::Ok, win::IDOK}, {QMessageBox::Cancel, win::IDCANCEL}}; break;
        case win::MB_ABORTRETRYIGNORE:
            choices = {{QMessageBox::Abort, win::IDABORT}, {QMessageBox::Retry, win::IDRETRY}, {QMessageBox::Ignore, win::IDIGNORE}};
            break;
        case win::MB_YESNOCANCEL:
            choices = {{QMessageBox::Yes, win::IDYES}, {QMessageBox::No, win::IDNO}, {QMessageBox::Cancel, win::IDCANCEL}};
            break;
        case win::MB_YESNO: choices = {{QMessageBox::Yes, win::IDYES}, {QMessageBox::No, win::IDNO}}; break;
        case win::MB_RETRYCANCEL: choices = {{QMessageBox::Retry, win::IDRETRY}, {QMessageBox::Cancel, win::IDCANCEL}}; break;
        default: choices = {{QMessageBox::Ok, win::IDOK}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& choice : choices) buttons |= choice.button;
    box.setStandardButtons(buttons);
    size_t defaultIndex = ((type & win::MB_DEFMASK) >> 8);
    if (defaultIndex < choices.size()) box.setDefaultButton(choices[defaultIndex].button);
    int pressed = box.exec();
    for (const Choice& choice : choices)
        if (choice.button == pressed) return choice.answer;
    return win::DefaultMessageBoxAnswer(type);
}

class FormBackend : public ControlBackend {
public:
    explicit FormBackend(TForm& form) : ControlBackend(form), form_(form) {}

    void ApplyText() override {
        if (widget_) widget_->setWindowTitle(QString::fromStdString(form_.Caption()));
    }
    void ApplyVisible() override {}
    bool QueryClose() override { return form_.CloseQuery(); }

    void ApplyFlags() {
        if (!widget_) return;
        bool wasVisible = widget_->isVisible();
        Qt::WindowFlags flags = Qt::Window;
        if (form_.BorderStyle() == bsNone) flags |= Qt::FramelessWindowHint;
        else if (form_.BorderStyle() == bsDialog || form_.BorderStyle() == bsSingle) flags |= Qt::MSWindowsFixedSizeDialogHint;
        if (form_.FormStyle() == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
        if (form_.BorderIcons() == 0) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        widget_->setWindowFlags(flags);
        if (wasVisible) widget_->show();
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override {
        QWidget* widget = ControlBackend::MakeWidget(parent);
        widget_ = widget;
        ApplyFlags();
        ApplyText();
        return widget;
    }

private:
    TForm& form_;
};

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

std::unique_ptr<ControlBackend> TForm::CreateBackend() { return std::make_unique<FormBackend>(*this); }

void TForm::SetFormStyle(TFormStyle value) {
    formStyle_ = value;
    if (HasBackend()) static_cast<FormBackend&>(Backend()).ApplyFlags();
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
    borderStyle_ = value;
    if (HasBackend()) static_cast<FormBackend&>(Backend()).ApplyFlags();
}

void TForm::SetBorderIcons(int value) {
    borderIcons_ = value;
    if (HasBackend()) static_cast<FormBackend&>(Backend()).ApplyFlags();
}

void TForm::SetActiveControl(TWinControl* control) {
    activeControl_ = control;
    if (control && Visible() && control->CanFocus()) control->SetFocus();
}

void TForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void TForm::Show() {
    QWidget* widget = Backend().Widget();
    if (!shownOnce_) {
        shownOnce_ = true;
        if (position_ == poScreenCenter) {
            SetBounds((Screen().Width() - Width()) / 2, (Screen().Height() - Height()) / 2, Width(), Height());
        }
    }
    SetVisible(true);
    widget->show();
    widget->activateWindow();
    QApplication::setActiveWindow(widget);
    if (activeControl_ && activeControl_->CanFocus()) activeControl_->SetFocus();
    if (OnShow) OnShow(this);
}

void TForm::BringToFront() {
    if (!HasBackend() || !Backend().HasWidget()) return;
    Backend().Widget()->raise();
    Backend().Widget()->activateWindow();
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
    if (CloseQuery() && HasBackend() && Backend().HasWidget()) Backend().Widget()->hide();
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
    win::RunNestedLoop([this] { return modalResult_ != mrNone; });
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

void InstallDisplaySurface();

TApplication::TApplication() : rtl::TComponent(nullptr) {
    win::SetMessageBoxHandler(ShowQtMessageBox);
    InstallDisplaySurface();
    win::SetApplicationExceptionHandler(
        [this](rtl::TObject* sender, std::exception_ptr error) { HandleException(sender, error); });
}

TApplication::~TApplication() {
    win::SetApplicationExceptionHandler(nullptr);
    win::SetMessageBoxHandler(nullptr);
    win::SetDisplaySurfaceFactory(nullptr);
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
    if (!terminated_) QApplication::exec();
    terminated_ = true;
}

void TApplication::Terminate() {
    terminated_ = true;
    QCoreApplication::exit(0);
}

bool TApplication::HelpContext(int context) {
    if (OnHelp) OnHelp(helpFile_, context);
    return true;
}

TApplication& Application() {
    static int argc = 1;
    static char name[] = "radius";
    static char* argv[] = {name, nullptr};
    // The Qt application lives as long as the process: widgets of objects
    // that end at exit must still find it.
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    static TApplication application;
    return application;
}

// ---------------------------------------------------------------- TScreen

void TScreen::SetCursor(TCursor value) {
    if (value == cursor_) return;
    if (cursor_ != crDefault) QGuiApplication::restoreOverrideCursor();
    cursor_ = value;
    if (value == crHourGlass) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else if (value != crDefault) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

int TScreen::Width() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

int TScreen::Height() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

TScreen& Screen() {
    Application();
    static TScreen screen;
    return screen;
}

}  // namespace vcl
