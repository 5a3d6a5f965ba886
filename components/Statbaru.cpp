#include "components/Statbaru.h"

#include "platform/rtl/DateFormat.h"
#include "platform/rtl/DateTime.h"

using namespace vcl;

namespace {

struct BevelPair {
    TPanelBevel outer;
    TPanelBevel inner;
};

// By TSectionBevels value.
constexpr BevelPair kSectionBevels[] = {
    {bvLowered, bvNone},     // sbLow
    {bvLowered, bvLowered},  // sbLowest
    {bvRaised, bvNone},      // sbHigh
    {bvRaised, bvRaised},    // sbHighest
    {bvRaised, bvLowered},   // sbIsUpDown
    {bvLowered, bvRaised},   // sbIsDownUp
    {bvNone, bvNone},        // sbNone
};

}  // namespace

// ---------------------------------------------------------------- TMyCustomPanel

void TMyCustomPanel::Dispatch(TMessage& message) {
    if (message.Msg == WM_LBUTTONDOWN) {
        WMLButtonDown(message);
        return;
    }
    TCustomPanel::Dispatch(message);
}

void TMyCustomPanel::WMLButtonDown(TMessage& message) {
    TCustomPanel::Dispatch(message);
    if (Parent()) win::SendMessage(Parent()->Handle(), WM_LBUTTONDOWN, message.WParam, message.LParam);
}

// ---------------------------------------------------------------- TEStatusBar

TEStatusBar::TEStatusBar(rtl::TComponent* owner) : TMyCustomPanel(owner) {
    SetHeight(25);
    SetAlign(alBottom);
    for (TMyCustomPanel** section : {&DateSection, &TimeSection}) {
        *section = new TMyCustomPanel(nullptr);
        (*section)->SetParent(this);
        (*section)->SetParentFont(true);
        (*section)->SetBevelOuter(bvLowered);
        (*section)->SetBevelInner(bvNone);
    }
    SetWidthTime(100);
    SetWidthDate(100);
    SetAlignDate(alLeft);
    SetAlignTime(alLeft);
    SetSectDateBevel(sbLow);
    SetSectTimeBevel(sbLow);
    // Stored only: a bar made in code has no clock until Enabled is written.
    updateInterval_ = 1000;
}

void TEStatusBar::ApplySectionBevel(TMyCustomPanel* panel, TSectionBevels value) {
    if (static_cast<unsigned>(value) >= std::size(kSectionBevels)) return;
    panel->SetBevelOuter(kSectionBevels[value].outer);
    panel->SetBevelInner(kSectionBevels[value].inner);
}

void TEStatusBar::SetSectMainBevel(TSectionBevels value) {
    sectMainBevel_ = value;
    ApplySectionBevel(this, value);
}

void TEStatusBar::SetSectDateBevel(TSectionBevels value) {
    sectDateBevel_ = value;
    ApplySectionBevel(DateSection, value);
}

void TEStatusBar::SetSectTimeBevel(TSectionBevels value) {
    sectTimeBevel_ = value;
    ApplySectionBevel(TimeSection, value);
}

void TEStatusBar::SetAlignTime(TAlign value) {
    alignTime_ = value;
    TimeSection->SetAlign(value);
}

void TEStatusBar::SetAlignDate(TAlign value) {
    alignDate_ = value;
    DateSection->SetAlign(value);
}

void TEStatusBar::SetWidthTime(int16_t value) {
    widthTime_ = value;
    TimeSection->SetWidth(value);
}

void TEStatusBar::SetWidthDate(int16_t value) {
    widthDate_ = value;
    DateSection->SetWidth(value);
}

// The timer's id is the bar's window handle, as the handle names the bar.
unsigned TEStatusBar::TimerId() { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(Handle())); }

void TEStatusBar::SetEnabled(bool value) {
    clockEnabled_ = value;
    if (value) win::SetTimer(Handle(), TimerId(), static_cast<UINT>(updateInterval_));
    else win::KillTimer(Handle(), TimerId());
}

void TEStatusBar::SetUpdateInterval(int16_t value) {
    updateInterval_ = value;
    SetEnabled(false);
    SetEnabled(true);
}

void TEStatusBar::Dispatch(TMessage& message) {
    if (message.Msg == WM_TIMER) {
        WMTimer(message);
        return;
    }
    TMyCustomPanel::Dispatch(message);
}

void TEStatusBar::WMTimer(TMessage& message) {
    DefaultHandler(message);
    if (OnTimer) OnTimer(this);
    DateSection->SetCaption(rtl::DateToStr(rtl::Date()));
    TimeSection->SetCaption(rtl::TimeToStr(rtl::Time()));
}
