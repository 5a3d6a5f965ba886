// A status bar for the bottom of a window: its own caption is the main
// section, and two section panels inside it show the date and the time,
// refreshed by a window timer of the bar.
#pragma once

#include <cstdint>

#include "platform/vcl/ExtCtrls.h"

// The outer and inner bevel a section gets.
enum TSectionBevels : uint8_t { sbLow, sbLowest, sbHigh, sbHighest, sbIsUpDown, sbIsDownUp, sbNone };

// A panel that passes every left-button press on to its parent's window,
// with the coordinates it received (its own client coordinates).
class TMyCustomPanel : public vcl::TCustomPanel {
public:
    using vcl::TCustomPanel::TCustomPanel;
    void Dispatch(vcl::TMessage& message) override;

protected:
    void WMLButtonDown(vcl::TMessage& message);
};

class TEStatusBar : public TMyCustomPanel {
public:
    explicit TEStatusBar(rtl::TComponent* owner);

    TSectionBevels SectMainBevel() const { return sectMainBevel_; }
    void SetSectMainBevel(TSectionBevels value);
    TSectionBevels SectDateBevel() const { return sectDateBevel_; }
    void SetSectDateBevel(TSectionBevels value);
    TSectionBevels SectTimeBevel() const { return sectTimeBevel_; }
    void SetSectTimeBevel(TSectionBevels value);
    vcl::TAlign AlignTime() const { return alignTime_; }
    void SetAlignTime(vcl::TAlign value);
    vcl::TAlign AlignDate() const { return alignDate_; }
    void SetAlignDate(vcl::TAlign value);
    int16_t WidthTime() const { return widthTime_; }
    void SetWidthTime(int16_t value);
    int16_t WidthDate() const { return widthDate_; }
    void SetWidthDate(int16_t value);
    // The bar's own Enabled switches its clock; the control's enabled state
    // stays as it is, so the bar and its sections always take the mouse.
    bool Enabled() const { return clockEnabled_; }
    void SetEnabled(bool value) override;
    int16_t UpdateInterval() const { return updateInterval_; }
    void SetUpdateInterval(int16_t value);

    vcl::TNotifyEvent OnTimer;

    TMyCustomPanel* DateSection = nullptr;
    TMyCustomPanel* TimeSection = nullptr;

    void Dispatch(vcl::TMessage& message) override;

private:
    static void ApplySectionBevel(TMyCustomPanel* panel, TSectionBevels value);
    void WMTimer(vcl::TMessage& message);
    unsigned TimerId();

    TSectionBevels sectDateBevel_ = sbLow;
    TSectionBevels sectTimeBevel_ = sbLow;
    TSectionBevels sectMainBevel_ = sbLow;
    vcl::TAlign alignTime_ = vcl::alLeft;
    vcl::TAlign alignDate_ = vcl::alLeft;
    int16_t widthTime_ = 0;
    int16_t widthDate_ = 0;
    bool clockEnabled_ = false;
    int16_t updateInterval_ = 0;
};
