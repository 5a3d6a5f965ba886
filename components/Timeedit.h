// A one-line edit for a time of day ("5:11 PM") with a spin button inside
// its right edge. The text has three sections - hours, minutes, AM/PM - and
// one of them is active: clicking, entering or typing a separator selects
// one, and the spin button steps it with wrap-around. The value is committed
// from the typed text when the edit is left.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/vcl/Spin.h"
#include "platform/vcl/StdCtrls.h"

class TTimeEdit : public vcl::TEdit {
public:
    explicit TTimeEdit(rtl::TComponent* owner);
    ~TTimeEdit() override;

    // 0 means no value yet: the first size change puts the current date and time in.
    rtl::TDateTime TimeValue = 0;
    void SetTimeValue(rtl::TDateTime value);
    uint8_t ActiveSection() const { return activeSection_; }
    const std::string& TimeSeparator() const { return timeSeparator_; }
    vcl::TSpinButton* SpinButton = nullptr;

    virtual void UpClick(rtl::TObject* sender);
    virtual void DownClick(rtl::TObject* sender);

    void Dispatch(vcl::TMessage& message) override;

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void DoEnter() override;
    void DoExit() override;
    void KeyPress(char& key) override;

private:
    void WMSize(vcl::TMessage& message);
    int CaretPosition();
    void Select(int start, int end);
    void SelectHourSection();
    void SelectMinuteSection();
    void SelectAmPmSection();
    void SelectActiveSection();
    void StepTime(int step);
    int SeparatorPosition() const;
    int BlankPosition() const;

    uint8_t activeSection_ = 0;
    std::string timeSeparator_;
};
