#include "siblings/common/FormParts.h"

#include <algorithm>

namespace siblings {

namespace {

constexpr int kEditHeight = 21;
constexpr int kButtonHeight = 25;

// Controls belong to the form they are on, which destroys them.
rtl::TComponent* OwnerOf(vcl::TWinControl* parent) {
    vcl::TForm* form = vcl::GetParentForm(parent);
    return form ? static_cast<rtl::TComponent*>(form) : parent;
}

}  // namespace

vcl::TLabel* NewLabel(vcl::TWinControl* parent, int left, int top, const std::string& caption) {
    auto* label = new vcl::TLabel(OwnerOf(parent));
    label->SetParent(parent);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetCaption(caption);
    return label;
}

vcl::TEdit* NewEdit(vcl::TWinControl* parent, int left, int top, int width) {
    auto* edit = new vcl::TEdit(OwnerOf(parent));
    edit->SetParent(parent);
    edit->SetBounds(left, top, width, kEditHeight);
    return edit;
}

vcl::TEdit* NewLabeledEdit(vcl::TWinControl* parent, int top, const std::string& caption, int editLeft, int width) {
    NewLabel(parent, 10, top + 4, caption);
    return NewEdit(parent, editLeft, top, width);
}

vcl::TMemo* NewMemo(vcl::TWinControl* parent, int left, int top, int width, int height, bool readOnly) {
    auto* memo = new vcl::TMemo(OwnerOf(parent));
    memo->SetParent(parent);
    memo->SetBounds(left, top, width, height);
    memo->SetReadOnly(readOnly);
    memo->SetWordWrap(false);
    return memo;
}

vcl::TButton* NewButton(vcl::TWinControl* parent, int left, int top, int width, const std::string& caption,
                        rtl::TNotifyEvent onClick) {
    auto* button = new vcl::TButton(OwnerOf(parent));
    button->SetParent(parent);
    button->SetBounds(left, top, width, kButtonHeight);
    button->SetCaption(caption);
    button->OnClick = std::move(onClick);
    return button;
}

vcl::TGroupBox* NewGroupBox(vcl::TWinControl* parent, int left, int top, int width, int height,
                            const std::string& caption) {
    auto* box = new vcl::TGroupBox(OwnerOf(parent));
    box->SetParent(parent);
    box->SetBounds(left, top, width, height);
    box->SetCaption(caption);
    return box;
}

void MaskSecret(vcl::TEdit& edit) { edit.SetPasswordChar('*'); }

void WipeEdit(vcl::TEdit& edit) {
    std::string text = edit.Text();
    std::fill(text.begin(), text.end(), '\0');
    edit.SetText("");
}

void ShowOutcome(vcl::TLabel& status, const std::string& done, const std::function<void()>& edit) {
    try {
        edit();
        status.SetCaption(done);
    } catch (const rtl::Exception& error) {
        status.SetCaption(error.Message());
    }
}

void MakeDialog(vcl::TForm& form, const std::string& caption, int clientWidth, int clientHeight) {
    form.SetCaption(caption);
    form.SetBorderStyle(vcl::bsDialog);
    form.SetBorderIcons(vcl::biSystemMenu);
    form.SetPosition(vcl::poScreenCenter);
    form.SetClientWidth(clientWidth);
    form.SetClientHeight(clientHeight);
}

}  // namespace siblings
