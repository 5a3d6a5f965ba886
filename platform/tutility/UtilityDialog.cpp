/*
 * Builds a small fixed-size window from two labels and a meter made of two nested panels, the
 * inner one widening as work proceeds. Start shows it and resets the meter through Progress;
 * Finish only hides it, so the last percentage stays readable and the window can be started again.
 */
#include "platform/tutility/UtilityDialog.h"

#include <algorithm>

namespace tutility {

namespace {

constexpr int kWidth = 340;
constexpr int kMeterLeft = 12;
constexpr int kMeterWidth = kWidth - 2 * kMeterLeft;

}  // namespace

TUtilityDialog::TUtilityDialog(rtl::TComponent* owner, const std::string& caption) : vcl::TForm(owner) {
    SetCaption(caption);
    SetBorderStyle(vcl::bsDialog);
    SetBorderIcons(0);
    SetPosition(vcl::poScreenCenter);
    SetClientWidth(kWidth);
    SetClientHeight(96);
    TableLabel = new vcl::TLabel(this);
    TableLabel->SetParent(this);
    TableLabel->SetAutoSize(false);
    TableLabel->SetBounds(kMeterLeft, 10, kMeterWidth, 17);
    StepLabel = new vcl::TLabel(this);
    StepLabel->SetParent(this);
    StepLabel->SetAutoSize(false);
    StepLabel->SetBounds(kMeterLeft, 32, kMeterWidth, 17);
    Meter = new vcl::TPanel(this);
    Meter->SetParent(this);
    Meter->SetBevelOuter(vcl::bvLowered);
    Meter->SetBounds(kMeterLeft, 58, kMeterWidth, 22);
    Meter->SetColor(vcl::clWhite);
    MeterBar = new vcl::TPanel(Meter);
    MeterBar->SetParent(Meter);
    MeterBar->SetBevelOuter(vcl::bvNone);
    MeterBar->SetColor(vcl::clNavy);
    MeterBar->SetBounds(1, 1, 0, 20);
}

void TUtilityDialog::Start(const std::string& tableName) {
    TableLabel->SetCaption(tableName);
    Show();
    Progress("", 0);
}

void TUtilityDialog::Progress(const std::string& step, int percent) {
    percent_ = std::clamp(percent, 0, 100);
    StepLabel->SetCaption(step);
    // The bar is inset one pixel on each side, so its full width is 314; at 80 percent it is 314 *
    // 80 / 100 = 251.
    MeterBar->SetWidth((kMeterWidth - 2) * percent_ / 100);
    // Handlers of waiting messages run inside this call, before Progress returns.
    vcl::Application().ProcessMessages();
}

void TUtilityDialog::Finish() { Hide(); }

}  // namespace tutility
