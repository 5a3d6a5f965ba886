#include "components/Alarm.h"

#include <exception>

#include "platform/rtl/DateTime.h"

namespace components {

namespace {

constexpr win::UINT AlarmTimerId = 1;
// Just under a minute, so that no minute can pass without a tick.
constexpr win::UINT AlarmTimerPeriod = 59999;

}  // namespace

TAlarm::TAlarm(rtl::TComponent* owner) : rtl::TComponent(owner) {
    FEnabled = false;
    FWindowHandle = win::AllocateHWnd([this](win::TMessage& message) { AlarmWndProc(message); });
}

TAlarm::~TAlarm() {
    FEnabled = false;
    UpdateAlarmTimer();
    win::DeallocateHWnd(FWindowHandle);
}

void TAlarm::SetAlarmEnabled(bool value) {
    FEnabled = value;
    UpdateAlarmTimer();
}

void TAlarm::SetSecond(uint16_t value) {
    FSecond = value;
    FEnabled = true;
    UpdateAlarmTimer();
}

void TAlarm::UpdateAlarmTimer() {
    win::KillTimer(FWindowHandle, AlarmTimerId);
    if (FEnabled && FOnAlarm) win::SetTimer(FWindowHandle, AlarmTimerId, AlarmTimerPeriod);
}

void TAlarm::AlarmWndProc(win::TMessage& message) {
    if (message.Msg == win::WM_TIMER)
        CheckTime();
    else
        message.Result = win::DefWindowProc(FWindowHandle, message.Msg, message.WParam, message.LParam);
}

void TAlarm::CheckTime() {
    int hour = 0, minute = 0, second = 0, msec = 0;
    rtl::DecodeTime(rtl::Time(), hour, minute, second, msec);
    if (hour != FHour || minute != FMinute) return;
    try {
        DoAlarm();
    } catch (...) {
        win::HandleApplicationException(this, std::current_exception());
    }
}

void TAlarm::DoAlarm() {
    win::KillTimer(FWindowHandle, AlarmTimerId);
    if (FOnAlarm) FOnAlarm(this);
}

}  // namespace components
