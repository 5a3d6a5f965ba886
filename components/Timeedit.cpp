#include "components/Timeedit.h"

#include <cctype>

#include "platform/rtl/DateFormat.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

using namespace vcl;

namespace {

// The order of day, month and year in the short date format: "mdy", "dmy", "ymd".
std::string DateOrder() {
    std::string order;
    for (char c : rtl::FormatSettings().ShortDateFormat) {
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((lower == 'd' || lower == 'm' || lower == 'y') && order.find(lower) == std::string::npos) order += lower;
    }
    return order.size() == 3 ? order : "mdy";
}

[[noreturn]] void NotADateTime(const std::string& text) {
    throw rtl::EConvertError("'" + text + "' is not a valid date and time");
}

class Scanner {
public:
    explicit Scanner(const std::string& text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    void SkipBlanks() {
        while (!AtEnd() && text_[pos_] == ' ') ++pos_;
    }
    bool Number(int& value) {
        size_t start = pos_;
        value = 0;
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(text_[pos_])) && pos_ - start < 4)
            value = value * 10 + (text_[pos_++] - '0');
        return pos_ > start;
    }
    bool Char(char c) {
        if (AtEnd() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    // The designator in full or by its first letter, either case.
    bool Word(const std::string& word) {
        size_t length = 0;
        while (length < word.size() && pos_ + length < text_.size() &&
               std::toupper(static_cast<unsigned char>(text_[pos_ + length])) ==
                   std::toupper(static_cast<unsigned char>(word[length])))
            ++length;
        if (length == word.size() || (length == 1 && (pos_ + 1 == text_.size() || text_[pos_ + 1] == ' '))) {
            pos_ += length;
            return true;
        }
        return false;
    }

private:
    const std::string& text_;
    size_t pos_ = 0;
};

}  // namespace

rtl::TDateTime StrToDateTime(const std::string& text) {
    const rtl::TFormatSettings& settings = rtl::FormatSettings();
    Scanner scan(text);
    scan.SkipBlanks();
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (i > 0 && !scan.Char(settings.DateSeparator)) NotADateTime(text);
        if (!scan.Number(parts[i])) NotADateTime(text);
    }
    std::string order = DateOrder();
    int day = 0, month = 0, year = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == 'd') day = parts[i];
        else if (order[i] == 'm') month = parts[i];
        else year = parts[i];
    }
    if (year < 100) {
        int thisYear, thisMonth, thisDay;
        rtl::DecodeDate(rtl::Date(), thisYear, thisMonth, thisDay);
        year += thisYear / 100 * 100;
    }
    rtl::TDateTime date;
    if (!rtl::TryEncodeDate(year, month, day, date)) NotADateTime(text);

    scan.SkipBlanks();
    int hour = 0, minute = 0, second = 0;
    if (!scan.Number(hour) || !scan.Char(settings.TimeSeparator) || !scan.Number(minute)) NotADateTime(text);
    if (scan.Char(settings.TimeSeparator) && !scan.Number(second)) NotADateTime(text);
    scan.SkipBlanks();
    if (!scan.AtEnd()) {
        bool pm = scan.Word(settings.TimePMString);
        if (!pm && !scan.Word(settings.TimeAMString)) NotADateTime(text);
        if (hour < 1 || hour > 12) NotADateTime(text);
        hour = hour % 12 + (pm ? 12 : 0);
        scan.SkipBlanks();
        if (!scan.AtEnd()) NotADateTime(text);
    }
    rtl::TDateTime time;
    if (!rtl::TryEncodeTime(hour, minute, second, 0, time)) NotADateTime(text);
    return date + time;
}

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
        std::string order = DateOrder();
        std::string format;
        for (char part : order) {
            if (!format.empty()) format += "/";
            format += part == 'd' ? "dd" : part == 'm' ? "mm" : "yy";
        }
        SetTimeValue(StrToDateTime(rtl::FormatDateTime(format, rtl::Date()) + " " + Text()));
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
