// Asks for the users file to import.
#pragma once

#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace quaro {

class TImportForm : public vcl::TForm {
public:
    // The field starts with the file "users" of the program folder.
    TImportForm(rtl::TComponent* owner, const std::string& programFolder);

    vcl::TEdit* FileNameEdit = nullptr;
    vcl::TButton* OKButton = nullptr;
    vcl::TButton* CancelButton = nullptr;
};

}  // namespace quaro
