// The controls the sibling libraries' forms are built of, each placed on its
// parent in one call.
#pragma once

#include <functional>
#include <string>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace siblings {

vcl::TLabel* NewLabel(vcl::TWinControl* parent, int left, int top, const std::string& caption);
vcl::TEdit* NewEdit(vcl::TWinControl* parent, int left, int top, int width);
// A caption at the left edge with its edit beside it, on one row.
vcl::TEdit* NewLabeledEdit(vcl::TWinControl* parent, int top, const std::string& caption, int editLeft, int width);
vcl::TMemo* NewMemo(vcl::TWinControl* parent, int left, int top, int width, int height, bool readOnly);
vcl::TButton* NewButton(vcl::TWinControl* parent, int left, int top, int width, const std::string& caption,
                        rtl::TNotifyEvent onClick);
vcl::TGroupBox* NewGroupBox(vcl::TWinControl* parent, int left, int top, int width, int height,
                            const std::string& caption);

// A field of a secret shows it masked, on screen and in any picture of its form.
void MaskSecret(vcl::TEdit& edit);

// Empties a field that held a password, overwriting the copy it hands out.
void WipeEdit(vcl::TEdit& edit);

// Runs an edit and puts `done`, or the message of its error, in the status line.
void ShowOutcome(vcl::TLabel& status, const std::string& done, const std::function<void()>& edit);

// An event that runs a handler of the form.
template <class Form>
rtl::TNotifyEvent Bound(Form* form, void (Form::*handler)(rtl::TObject*)) {
    return [form, handler](rtl::TObject* sender) { (form->*handler)(sender); };
}

// A dialog form: fixed border, centred on the screen.
void MakeDialog(vcl::TForm& form, const std::string& caption, int clientWidth, int clientHeight);

}  // namespace siblings
