#include "siblings/Quaro16/ImportForm.h"

#include "siblings/common/FormParts.h"

namespace quaro {

TImportForm::TImportForm(rtl::TComponent* owner, const std::string& programFolder) : vcl::TForm(owner) {
    siblings::MakeDialog(*this, "Import UNIX User File", 420, 110);
    siblings::NewLabel(this, 12, 14, "UNIX RADIUS users file to import:");
    FileNameEdit = siblings::NewEdit(this, 12, 34, 396);
    FileNameEdit->SetText(programFolder + "users");
    siblings::NewLabel(this, 12, 60, "Lines that cannot be taken are listed in cvtlog.txt.");
    OKButton = siblings::NewButton(this, 240, 78, 80, "OK", nullptr);
    OKButton->SetModalResult(vcl::mrOk);
    OKButton->SetDefault(true);
    CancelButton = siblings::NewButton(this, 328, 78, 80, "Cancel", nullptr);
    CancelButton->SetModalResult(vcl::mrCancel);
    CancelButton->SetCancel(true);
    SetActiveControl(FileNameEdit);
}

}  // namespace quaro
