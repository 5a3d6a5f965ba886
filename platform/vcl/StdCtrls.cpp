#include "platform/vcl/StdCtrls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "platform/vcl/Backend.h"

namespace vcl {

// ---------------------------------------------------------------- TCustomLabel

TCustomLabel::TCustomLabel(rtl::TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
}

unsigned TCustomLabel::TextFormat() const {
    unsigned format = DT_EXPANDTABS;
    if (wordWrap_) format |= DT_WORDBREAK;
    if (alignment_ == taCenter) format |= DT_CENTER;
    else if (alignment_ == taRightJustify) format |= DT_RIGHT;
    if (!showAccelChar_) format |= DT_NOPREFIX;
    return format;
}

void TCustomLabel::Paint() {
    TCanvas& canvas = Canvas();
    TRect rect = ClientRect();
    if (!transparent_) {
        canvas.Brush().Style = bsSolid;
        canvas.Brush().Color = Color();
        canvas.FillRect(rect);
    }
    canvas.Brush().Style = bsClear;
    canvas.SetFont(Font());
    if (!Enabled()) canvas.Font().Color = clGrayText;
    canvas.DrawText(Caption(), rect, TextFormat());
    canvas.Brush().Style = bsSolid;
}

void TCustomLabel::AdjustBounds() {
    if (!autoSize_) return;
    TRect rect = ClientRect();
    TCanvas measure;
    measure.SetFont(Font());
    measure.DrawText(Caption().empty() ? std::string(" ") : Caption(), rect, TextFormat() | DT_CALCRECT);
    SetBounds(Left(), Top(), rect.Width(), rect.Height());
}

void TCustomLabel::SetAlignment(TAlignment value) {
    alignment_ = value;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool value) {
    autoSize_ = value;
    AdjustBounds();
}

void TCustomLabel::SetTransparent(bool value) {
    transparent_ = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
    wordWrap_ = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
    showAccelChar_ = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::FontChanged() {
    TGraphicControl::FontChanged();
    AdjustBounds();
}

void TCustomLabel::Dispatch(TMessage& message) {
    if (message.Msg == CM_TEXTCHANGED) {
        AdjustBounds();
        Invalidate();
        return;
    }
    TGraphicControl::Dispatch(message);
}

// ---------------------------------------------------------------- TEdit

namespace {

class EditWidget : public QLineEdit {
public:
    EditWidget(ControlBackend& backend, QWidget* parent) : QLineEdit(parent), backend_(backend) {
        setFrame(true);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QLineEdit::mousePressEvent(event);
        backend_.MousePress(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLineEdit::mouseReleaseEvent(event);
        backend_.MouseRelease(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        QLineEdit::mouseMoveEvent(event);
        backend_.MouseMove(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        QString replacement;
        if (backend_.KeyPress(event, replacement)) return;
        if (!replacement.isEmpty()) insert(replacement);
        else QLineEdit::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (!backend_.KeyRelease(event)) QLineEdit::keyReleaseEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        backend_.FocusIn(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        backend_.FocusOut(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QLineEdit::resizeEvent(event);
        backend_.Resized(event->size());
    }

private:
    ControlBackend& backend_;
};

}  // namespace

class EditBackend : public ControlBackend {
public:
    explicit EditBackend(TEdit& edit) : ControlBackend(edit), edit_(edit) {}

    QLineEdit* Line() { return static_cast<QLineEdit*>(Widget()); }

    void ApplyText() override {
        if (!widget_) return;
        QString text = QString::fromStdString(edit_.TControl::Text());
        if (Line()->text() != text) Line()->setText(text);
    }
    void ApplyColor() override {}
    void ApplyOptions() {
        if (!widget_) return;
        Line()->setReadOnly(edit_.readOnly_);
        Line()->setMaxLength(edit_.maxLength_ > 0 ? edit_.maxLength_ : 32767);
    }
    void ApplySelection() {
        if (!widget_) return;
        Line()->setSelection(edit_.selStart_, edit_.selEnd_ - edit_.selStart_);
        if (edit_.selEnd_ == edit_.selStart_) Line()->setCursorPosition(edit_.selStart_);
    }
    void ReadSelection() {
        if (!widget_) return;
        if (Line()->hasSelectedText()) {
            edit_.selStart_ = Line()->selectionStart();
            edit_.selEnd_ = Line()->selectionEnd();
        } else {
            edit_.selStart_ = edit_.selEnd_ = Line()->cursorPosition();
        }
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override {
        auto* widget = new EditWidget(*this, parent);
        widget_ = widget;
        QObject::connect(widget, &QLineEdit::textEdited, [this](const QString& text) {
            try {
                edit_.TextEdited(text.toStdString());
            } catch (...) {
                HandleEventException();
            }
        });
        ApplyOptions();
        ApplyText();
        ApplySelection();
        return widget;
    }

private:
    TEdit& edit_;
};

TEdit::TEdit(rtl::TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 121, 25);
    SetColor(clWindow);
    SetTabStop(true);
    controlStyle_ &= ~csSetCaption;
}

std::unique_ptr<ControlBackend> TEdit::CreateBackend() { return std::make_unique<EditBackend>(*this); }

std::string TEdit::Text() const { return TControl::Text(); }

void TEdit::TextEdited(const std::string& text) { StoreText(text); }

void TEdit::SetReadOnly(bool value) {
    readOnly_ = value;
    if (HasBackend()) static_cast<EditBackend&>(Backend()).ApplyOptions();
}

void TEdit::SetMaxLength(int value) {
    maxLength_ = value;
    if (HasBackend()) static_cast<EditBackend&>(Backend()).ApplyOptions();
}

void TEdit::Select(int start, int end) {
    int length = static_cast<int>(Text().size());
    if (end < 0 || end > length) end = length;
    if (start < 0) start = end;
    start = std::min(start, length);
    if (start > end) std::swap(start, end);
    selStart_ = start;
    selEnd_ = end;
    if (HasBackend()) static_cast<EditBackend&>(Backend()).ApplySelection();
}

int TEdit::SelStart() {
    if (HasBackend()) static_cast<EditBackend&>(Backend()).ReadSelection();
    return selStart_;
}

int TEdit::SelLength() {
    if (HasBackend()) static_cast<EditBackend&>(Backend()).ReadSelection();
    return selEnd_ - selStart_;
}

void TEdit::SetSelStart(int value) { Select(value, value); }

void TEdit::SetSelLength(int value) { Select(SelStart(), SelStart() + value); }

void TEdit::SelectAll() { Select(0, -1); }

void TEdit::Change() {
    if (OnChange) OnChange(this);
}

void TEdit::Dispatch(TMessage& message) {
    if (message.Msg == CM_TEXTCHANGED) {
        Change();
        return;
    }
    TWinControl::Dispatch(message);
}

void TEdit::DefaultHandler(TMessage& message) {
    switch (message.Msg) {
        case EM_GETSEL:
            SelStart();
            message.Result = MakeLParam(selStart_, selEnd_);
            return;
        case EM_SETSEL: {
            int end = HiWord(static_cast<uint32_t>(message.LParam));
            Select(LoWord(static_cast<uint32_t>(message.LParam)), end == 0xFFFF ? -1 : end);
            return;
        }
        default: TWinControl::DefaultHandler(message);
    }
}

// ---------------------------------------------------------------- TMemo

class MemoBackend : public ControlBackend {
public:
    explicit MemoBackend(TMemo& memo) : ControlBackend(memo), memo_(memo) {}

    QPlainTextEdit* Editor() { return static_cast<QPlainTextEdit*>(Widget()); }

    void ApplyColor() override {}
    void ApplyOptions() {
        if (!widget_) return;
        Editor()->setReadOnly(memo_.readOnly_);
        Editor()->setLineWrapMode(memo_.wordWrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }
    void ApplyLines(bool appendedLast) {
        if (!widget_) return;
        applying_ = true;
        const std::vector<std::string>& lines = memo_.lines_->lines_;
        if (appendedLast && lines.size() > 1) {
            Editor()->appendPlainText(QString::fromStdString(lines.back()));
        } else {
            QString text;
            for (size_t i = 0; i < lines.size(); ++i) {
                if (i) text += '\n';
                text += QString::fromStdString(lines[i]);
            }
            Editor()->setPlainText(text);
        }
        applying_ = false;
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override {
        auto* editor = new QPlainTextEdit(parent);
        widget_ = editor;
        QObject::connect(editor, &QPlainTextEdit::textChanged, [this] {
            if (applying_) return;
            std::vector<std::string> lines;
            QStringList parts = Editor()->toPlainText().split('\n');
            for (const QString& part : parts) lines.push_back(part.toStdString());
            if (lines.size() == 1 && lines[0].empty()) lines.clear();
            memo_.lines_->ReplaceAll(lines);
        });
        ApplyOptions();
        ApplyLines(false);
        return editor;
    }

private:
    TMemo& memo_;
    bool applying_ = false;
};

std::string TMemoStrings::Get(int index) const { return lines_.at(index); }

void TMemoStrings::Put(int index, const std::string& text) {
    const std::string& old = lines_.at(index);
    size_t length = textLength_ - old.size() + text.size();
    if (length > memo_.capacity_) throw EOutOfResources();
    lines_[index] = text;
    textLength_ = length;
    Changed(false);
}

void TMemoStrings::Insert(int index, const std::string& text) {
    if (index < 0 || index > Count()) throw rtl::Exception("List index out of bounds (" + std::to_string(index) + ")");
    size_t length = textLength_ + text.size() + 2;
    if (length > memo_.capacity_) throw EOutOfResources();
    lines_.insert(lines_.begin() + index, text);
    textLength_ = length;
    Changed(index == Count() - 1);
}

void TMemoStrings::Delete(int index) {
    textLength_ -= lines_.at(index).size() + 2;
    lines_.erase(lines_.begin() + index);
    Changed(false);
}

void TMemoStrings::Clear() {
    lines_.clear();
    textLength_ = 0;
    Changed(false);
}

void TMemoStrings::ReplaceAll(const std::vector<std::string>& lines) {
    lines_ = lines;
    textLength_ = 0;
    for (const std::string& line : lines_) textLength_ += line.size() + 2;
    if (memo_.OnChange) memo_.OnChange(&memo_);
}

void TMemoStrings::SetUpdateState(bool updating) {
    if (!updating) Changed(false);
}

void TMemoStrings::Changed(bool appendedLast) {
    if (UpdateCount() > 0) return;
    if (memo_.HasBackend()) static_cast<MemoBackend&>(memo_.Backend()).ApplyLines(appendedLast);
    if (memo_.OnChange) memo_.OnChange(&memo_);
}

TMemo::TMemo(rtl::TComponent* owner) : TWinControl(owner), lines_(std::make_unique<TMemoStrings>(*this)) {
    SetBounds(0, 0, 185, 89);
    SetColor(clWindow);
    SetTabStop(true);
    controlStyle_ &= ~csSetCaption;
}

TMemo::~TMemo() = default;

std::unique_ptr<ControlBackend> TMemo::CreateBackend() { return std::make_unique<MemoBackend>(*this); }

std::string TMemo::Text() const { return lines_->Text(); }

void TMemo::SetText(const std::string& value) { lines_->SetText(value); }

void TMemo::SetReadOnly(bool value) {
    readOnly_ = value;
    if (HasBackend()) static_cast<MemoBackend&>(Backend()).ApplyOptions();
}

void TMemo::SetWordWrap(bool value) {
    wordWrap_ = value;
    if (HasBackend()) static_cast<MemoBackend&>(Backend()).ApplyOptions();
}

}  // namespace vcl
