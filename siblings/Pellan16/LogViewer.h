// The log viewer: one of the ten logs at a time, its rows filtered by user,
// address and time.
#pragma once

#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "siblings/Pellan16/LogReader.h"

namespace pellan {

// The most rows the window shows at once; the status line tells how many matched.
constexpr int kShownRows = 2000;

class TLogViewerForm : public vcl::TForm {
public:
    TLogViewerForm(rtl::TComponent* owner, const std::string& dbPath);

    vcl::TEdit* UserEdit = nullptr;
    vcl::TEdit* AddressEdit = nullptr;
    vcl::TEdit* FromEdit = nullptr;
    vcl::TEdit* UntilEdit = nullptr;
    vcl::TButton* ApplyButton = nullptr;
    vcl::TLabel* LogLabel = nullptr;
    vcl::TLabel* HeadingLabel = nullptr;
    vcl::TMemo* LogMemo = nullptr;
    vcl::TLabel* StatusLabel = nullptr;
    vcl::TButton* CloseButton = nullptr;

    // Shows that log with the filter of the fields.
    void ShowLog(TLogKind kind, TLogTerm term);
    void ApplyButtonClick(rtl::TObject* Sender);

private:
    void CreateLogButtons(int top, TLogTerm term, const std::string& caption);

    std::string dbPath_;
    TLogKind kind_ = TLogKind::Requests;
    TLogTerm term_ = TLogTerm::ShortTerm;
};

}  // namespace pellan
