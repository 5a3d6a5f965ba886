#include "siblings/Pellan16/LogViewer.h"

#include "siblings/common/FormParts.h"

namespace pellan {

namespace {

using siblings::NewButton;
using siblings::NewEdit;
using siblings::NewLabel;

}  // namespace

TLogViewerForm::TLogViewerForm(rtl::TComponent* owner, const std::string& dbPath)
    : vcl::TForm(owner), dbPath_(dbPath) {
    siblings::MakeDialog(*this, "Log Databases", 700, 470);
    CreateLogButtons(8, TLogTerm::ShortTerm, "Short term:");
    CreateLogButtons(38, TLogTerm::LongTerm, "Long term:");
    NewLabel(this, 10, 76, "User:");
    UserEdit = NewEdit(this, 50, 72, 110);
    NewLabel(this, 170, 76, "Address:");
    AddressEdit = NewEdit(this, 230, 72, 100);
    NewLabel(this, 340, 76, "From:");
    FromEdit = NewEdit(this, 380, 72, 110);
    NewLabel(this, 500, 76, "Until:");
    UntilEdit = NewEdit(this, 540, 72, 90);
    ApplyButton = NewButton(this, 636, 70, 56, "&Apply", siblings::Bound(this, &TLogViewerForm::ApplyButtonClick));
    ApplyButton->SetDefault(true);
    LogLabel = NewLabel(this, 10, 104, "");
    HeadingLabel = NewLabel(this, 10, 122, "");
    LogMemo = siblings::NewMemo(this, 8, 140, 684, 286, true);
    LogMemo->SetCapacity(kShownRows * 512);
    StatusLabel = NewLabel(this, 10, 442, "");
    CloseButton = NewButton(this, 612, 436, 80, "Close", nullptr);
    CloseButton->SetModalResult(vcl::mrOk);
    CloseButton->SetCancel(true);
    ShowLog(TLogKind::Requests, TLogTerm::ShortTerm);
}

void TLogViewerForm::CreateLogButtons(int top, TLogTerm term, const std::string& caption) {
    NewLabel(this, 10, top + 5, caption);
    int left = 90;
    for (TLogKind kind : {TLogKind::Requests, TLogKind::Errors, TLogKind::Challenges, TLogKind::Responses,
                          TLogKind::Accepts}) {
        const std::string name = LogCaption(kind, term);
        NewButton(this, left, top, 100, name.substr(0, name.find(' ')),
                  [this, kind, term](rtl::TObject*) { ShowLog(kind, term); });
        left += 106;
    }
}

void TLogViewerForm::ShowLog(TLogKind kind, TLogTerm term) {
    kind_ = kind;
    term_ = term;
    LogLabel->SetCaption(LogCaption(kind, term) + ": " + LogTableName(kind));
    try {
        const TLogFilter filter{UserEdit->Text(), AddressEdit->Text(), FilterTime(FromEdit->Text()),
                                FilterTime(UntilEdit->Text())};
        const TLogPage page = ReadLog(dbPath_, kind, term, filter, kShownRows);
        HeadingLabel->SetCaption(page.Heading);
        LogMemo->Lines().BeginUpdate();
        LogMemo->Lines().Clear();
        for (const std::string& line : page.Lines) LogMemo->Lines().Add(line);
        LogMemo->Lines().EndUpdate();
        StatusLabel->SetCaption(std::to_string(page.Matching) + " rows" +
                                (page.Matching > kShownRows ? ", the first " + std::to_string(kShownRows) + " shown" : ""));
    } catch (const rtl::Exception& error) {
        StatusLabel->SetCaption(error.Message());
    }
}

void TLogViewerForm::ApplyButtonClick(rtl::TObject* /*Sender*/) { ShowLog(kind_, term_); }

}  // namespace pellan
