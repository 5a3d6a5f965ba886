#include "components/Timeedit.h"

#include "platform/rtl/DateFormat.h"
#include "platform/rtl/DateParse.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

using namespace vcl;

// ---------------------------------------------------------------- TTimeEdit

TTimeEdit::TTimeEdit(rtl::TComponent* owner) : TEdit(owner) {
    SpinButton = new TSpinButton(this);
    SpinButton->SetVisible(true);
    SpinButton->SetParent(this);
    SpinButton->SetCursor(crArrow);
    SpinButton->OnUpClick = [this](rtl::TObject* sender) { UpClick(sender); };
    SpinButton->OnDownClick = [this](rtl::TObject* sender) { DownClick(sender); };
    timeSeparator_ = win::GetProfileString("intl", "sTime", ":").substr(0, 1);
    TimeValue = 0;
}

TTimeEdit::~TTimeEdit() {
    delete SpinButton;
    SpinButton = nullptr;
}

void TTimeEdit::CreateParams(TCreateParams& params) {
    TEdit::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
}

void TTimeEdit::SetTimeValue(rtl::TDateTime value) {
    if (value == TimeValue) return;
    TimeValue = value;
    SetText(rtl::FormatDateTime(rtl::FormatSettings().ShortTimeFormat, value));
}

int TTimeEdit::CaretPosition() {
    LRESULT selection = Perform(EM_GETSEL, 0, 0);
    return HiWord(static_cast<uint32_t>(selection));
}

// 1-based position of the first separator, 0 when there is none.
int TTimeEdit::SeparatorPosition() const {
    if (timeSeparator_.empty()) return 0;
    size_t found = Text().find(timeSeparator_[0]);
    return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

int TTimeEdit::BlankPosition() const {
    size_t found = Text().find(' ');
    return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

void TTimeEdit::Select(int start, int end) { Perform(EM_SETSEL, 0, MakeLParam(start, end)); }

void TTimeEdit::SelectHourSection() {
    activeSection_ = 0;
    int separator = SeparatorPosition();
    Select(0, separator > 0 ? separator - 1 : static_cast<int>(Text().size()));
}

void TTimeEdit::SelectMinuteSection() {
    activeSection_ = 1;
    int blank = BlankPosition();
    Select(SeparatorPosition(), blank > 0 ? blank - 1 : static_cast<int>(Text().size()));
}

void TTimeEdit::SelectAmPmSection() {
    activeSection_ = 2;
    int blank = BlankPosition();
    int length = static_cast<int>(Text().size());
    Select(blank > 0 ? blank : length, length);
}

void TTimeEdit::SelectActiveSection() {
    switch (activeSection_) {
        case 0: SelectHourSection(); break;
        case 1: SelectMinuteSection(); break;
        default: SelectAmPmSection(); break;
    }
}

// The section under the caret; a caret just after the separator or the blank
// still picks the section before it.
void TTimeEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    int caret = CaretPosition();
    int blank = BlankPosition();
    if (SeparatorPosition() >= caret) SelectHourSection();
    else if ((blank > 0 ? blank : static_cast<int>(Text().size())) >= caret) SelectMinuteSection();
    else SelectAmPmSection();
    TEdit::MouseUp(button, shift, x, y);
}

void TTimeEdit::DoEnter() {
    TEdit::DoEnter();
    SelectHourSection();
}

void TTimeEdit::KeyPress(char& key) {
    if (key == 8) return;
    if (!timeSeparator_.empty() && key == timeSeparator_[0]) {
        SelectMinuteSection();
        key = 0;
        return;
    }
    if (key == ' ') {
        SelectAmPmSection();
        key = 0;
        return;
    }
    if (key >= '0' && key <= '9') return;
    if (std::string("AMPamp").find(key) != std::string::npos) {
        if (activeSection_ != 2) SelectAmPmSection();
        return;
    }
    key = 0;
}

// Commits the typed text with today's date. The date is written in the
// settings' own date order, so that the parser, which reads that order,
// always takes it; unreadable text brings the previous value back.
void TTimeEdit::DoExit() {
    TEdit::DoExit();
    rtl::TDateTime previous = TimeValue;
    try {
        const std::string order = rtl::ShortDateOrder();
        std::string format;
        for (char part : order) {
            if (!format.empty()) format += "/";
            format += part == 'd' ? "dd" : part == 'm' ? "mm" : "yy";
        }
        SetTimeValue(rtl::StrToDateTime(rtl::FormatDateTime(format, rtl::Date()) + " " + Text()));
    } catch (...) {
        TimeValue = 0;
        SetTimeValue(previous);
        SetFocus();
    }
}

void TTimeEdit::StepTime(int step) {
    DoExit();
    int hour, minute, second, msec;
    rtl::DecodeTime(TimeValue, hour, minute, second, msec);
    switch (activeSection_) {
        case 0: hour += step; break;
        case 1: minute += step; break;
        default: hour += 12 * step; break;
    }
    if (minute >= 60) {
        minute -= 60;
        hour += 1;
    }
    if (hour >= 24) hour -= 24;
    if (minute < 0) {
        minute += 60;
        hour -= 1;
    }
    if (hour < 0) hour += 24;
    SetTimeValue(rtl::EncodeTime(hour, minute, 0, 0));
    SetFocus();
    SelectActiveSection();
}

void TTimeEdit::UpClick(rtl::TObject* /*sender*/) { StepTime(+1); }

void TTimeEdit::DownClick(rtl::TObject* /*sender*/) { StepTime(-1); }

void TTimeEdit::Dispatch(TMessage& message) {
    if (message.Msg == WM_SIZE) {
        WMSize(message);
        return;
    }
    TEdit::Dispatch(message);
}

void TTimeEdit::WMSize(TMessage& /*message*/) {
    SpinButton->SetHeight(Height());
    SpinButton->SetTop(0);
    SpinButton->SetWidth(Height() / 2);
    SpinButton->SetLeft(Width() - SpinButton->Width());
    SpinButton->Repaint();
    if (TimeValue == 0) SetTimeValue(rtl::Now());
}
