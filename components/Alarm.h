// Time-of-day alarm: calls OnAlarm once when the clock reaches Hour:Minute.
//
// A hidden window's timer ticks every 59 999 ms while the alarm is armed; a
// tick in the matching minute stops the timer and raises the event. The
// owner arms the alarm again by writing AlarmEnabled (or Second).
#pragma once

#include <cstdint>
#include <utility>

#include "platform/rtl/Classes.h"
#include "platform/win/Windows.h"

namespace components {

class TAlarm : public rtl::TComponent {
public:
    explicit TAlarm(rtl::TComponent* owner);
    ~TAlarm() override;

    // Published properties, in the order a stored form applies them.
    bool AlarmEnabled() const { return FEnabled; }
    void SetAlarmEnabled(bool value);
    uint16_t Hour() const { return FHour; }
    void SetHour(uint16_t value) { FHour = value; }
    uint16_t Minute() const { return FMinute; }
    void SetMinute(uint16_t value) { FMinute = value; }
    // Stored and streamed, never compared; writing it arms the alarm.
    uint16_t Second() const { return FSecond; }
    void SetSecond(uint16_t value);
    // Stores the handler only: the timer is neither started nor stopped.
    const rtl::TNotifyEvent& OnAlarm() const { return FOnAlarm; }
    void SetOnAlarm(rtl::TNotifyEvent value) { FOnAlarm = std::move(value); }

protected:
    // Stops the timer, then raises OnAlarm when assigned.
    virtual void DoAlarm();

private:
    void UpdateAlarmTimer();
    void AlarmWndProc(win::TMessage& message);
    void CheckTime();

    uint16_t FHour = 0;
    uint16_t FMinute = 0;
    uint16_t FSecond = 0;
    bool FEnabled = false;
    win::HWND FWindowHandle = nullptr;
    rtl::TNotifyEvent FOnAlarm;
};

}  // namespace components
