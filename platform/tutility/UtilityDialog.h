// The progress window of the table checker: which table it has in hand,
// the step it is at and how far it has come. The checker shows it while it
// verifies or rebuilds a table and hides it when done.
#pragma once

#include <string>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace tutility {

class TUtilityDialog : public vcl::TForm {
public:
    // `caption` is the window's title ("TUtility Verify").
    TUtilityDialog(rtl::TComponent* owner, const std::string& caption);

    // Shows the window for the table at `tableName`, at the start.
    void Start(const std::string& tableName);
    // Shows the step and how far the work has come (0 to 100), and lets the
    // window repaint.
    void Progress(const std::string& step, int percent);
    void Finish();

    vcl::TLabel* TableLabel = nullptr;
    vcl::TLabel* StepLabel = nullptr;
    vcl::TPanel* Meter = nullptr;
    vcl::TPanel* MeterBar = nullptr;
    int Percent() const { return percent_; }

private:
    int percent_ = 0;
};

}  // namespace tutility
