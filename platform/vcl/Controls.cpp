#include "platform/vcl/Controls.h"

#include <algorithm>
#include <cctype>

#include "platform/vcl/Backend.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace vcl {

TShiftState KeysToShiftState(WPARAM keys) {
    TShiftState shift = 0;
    if (keys & MK_SHIFT) shift |= ssShift;
    if (keys & MK_CONTROL) shift |= ssCtrl;
    if (keys & MK_LBUTTON) shift |= ssLeft;
    if (keys & MK_RBUTTON) shift |= ssRight;
    if (keys & MK_MBUTTON) shift |= ssMiddle;
    return shift;
}

// ---------------------------------------------------------------- TControl

TControl::TControl(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TControl::~TControl() {
    if (parent_) parent_->RemoveControl(this);
    backend_.reset();
}

ControlBackend& TControl::Backend() {
    if (!backend_) backend_ = CreateBackend();
    return *backend_;
}

std::unique_ptr<ControlBackend> TControl::CreateBackend() { return MakeControlBackend(*this); }

void TControl::SetBounds(int left, int top, int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    bool moved = left != left_ || top != top_;
    bool sized = width != width_ || height != height_;
    if (!moved && !sized) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (backend_) backend_->ApplyBounds();
    if (sized) Resized();
    if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::Resized() {
    if (backend_) backend_->Invalidate();
}

bool TControl::IsDesigning() const {
    if (ComponentState() & rtl::csDesigning) return true;
    return Owner() && (Owner()->ComponentState() & rtl::csDesigning);
}

void TControl::SetAlign(TAlign value) {
    if (value == align_) return;
    align_ = value;
    if (parent_) parent_->Realign();
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

void TControl::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    if (backend_) backend_->ApplyVisible();
    if (parent_ && align_ != alNone) parent_->Realign();
}

bool TControl::Showing() const {
    for (const TControl* control = this; control; control = control->parent_)
        if (!control->visible_) return false;
    return true;
}

void TControl::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    if (backend_) backend_->ApplyEnabled();
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetText(const std::string& value) {
    if (value == text_) return;
    text_ = value;
    if (backend_) backend_->ApplyText();
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::StoreText(const std::string& value) {
    if (value == text_) return;
    text_ = value;
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetFont(const TFont& value) {
    parentFont_ = false;
    if (value == font_) return;
    font_ = value;
    FontChanged();
}

void TControl::FontChanged() {
    if (backend_) backend_->ApplyFont();
    Invalidate();
}

void TControl::SetParentFont(bool value) {
    parentFont_ = value;
    if (value) ApplyParentFont();
}

void TControl::ApplyParentFont() {
    if (!parentFont_ || !parent_) return;
    if (parent_->font_ == font_) return;
    font_ = parent_->font_;
    FontChanged();
}

void TControl::ParentFontChanged() { ApplyParentFont(); }

void TControl::SetColor(TColor value) {
    parentColor_ = false;
    if (value == color_) return;
    color_ = value;
    if (backend_) backend_->ApplyColor();
}

void TControl::SetParentColor(bool value) {
    parentColor_ = value;
    if (value) ApplyParentColor();
}

void TControl::ApplyParentColor() {
    if (!parentColor_ || !parent_ || parent_->color_ == color_) return;
    color_ = parent_->color_;
    if (backend_) backend_->ApplyColor();
}

void TControl::ParentColorChanged() { ApplyParentColor(); }

void TControl::SetHint(const std::string& value) {
    hint_ = value;
    HintsChanged();
}

void TControl::SetShowHint(bool value) {
    showHint_ = value;
    parentShowHint_ = false;
    HintsChanged();
}

void TControl::SetParentShowHint(bool value) {
    parentShowHint_ = value;
    HintsChanged();
}

bool TControl::ShowsHint() const { return parentShowHint_ && parent_ ? parent_->ShowsHint() : showHint_; }

void TControl::HintsChanged() {
    if (backend_) backend_->ApplyHint();
}

void TControl::SetCursor(TCursor value) {
    cursor_ = value;
    if (backend_) backend_->ApplyCursor();
}

LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
    TMessage message{msg, wParam, lParam, 0};
    WndProc(message);
    return message.Result;
}

void TControl::WndProc(TMessage& message) { Dispatch(message); }

void TControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_LBUTTONDOWN: WMLButtonDown(message); return;
        case WM_LBUTTONUP: WMLButtonUp(message); return;
        case WM_MOUSEMOVE: WMMouseMove(message); return;
        case WM_RBUTTONDOWN:
            MouseDown(mbRight, KeysToShiftState(message.WParam), MouseX(message.LParam), MouseY(message.LParam));
            return;
        case WM_RBUTTONUP: WMRButtonUp(message); return;
        default: DefaultHandler(message);
    }
}

void TControl::DefaultHandler(TMessage& message) {
    // A windowed control erases to its colour; a graphic control lets its
    // parent show through.
    if (message.Msg == WM_ERASEBKGND && HasBackend()) {
        bool windowed = dynamic_cast<TWinControl*>(this) != nullptr;
        Backend().EraseBackground(windowed ? ColorToRGB(Color()) : -1);
        message.Result = 1;
    }
}

void TControl::WMLButtonDown(TMessage& message) {
    if (controlStyle_ & csCaptureMouse) mouseCapture_ = true;
    if (controlStyle_ & csClickEvents) controlState_ |= csClicked;
    controlState_ |= csLButtonDown;
    DefaultHandler(message);
    MouseDown(mbLeft, KeysToShiftState(message.WParam), MouseX(message.LParam), MouseY(message.LParam));
}

void TControl::WMLButtonUp(TMessage& message) {
    DefaultHandler(message);
    if (controlStyle_ & csCaptureMouse) mouseCapture_ = false;
    int x = MouseX(message.LParam), y = MouseY(message.LParam);
    if (controlState_ & csClicked) {
        controlState_ &= ~csClicked;
        if (ClientRect().Contains(x, y)) Click();
    }
    controlState_ &= ~csLButtonDown;
    MouseUp(mbLeft, KeysToShiftState(message.WParam), x, y);
}

void TControl::WMMouseMove(TMessage& message) {
    DefaultHandler(message);
    MouseMove(KeysToShiftState(message.WParam), MouseX(message.LParam), MouseY(message.LParam));
}

// After the button's release the control's pop-up menu opens where the mouse is.
void TControl::WMRButtonUp(TMessage& message) {
    int x = MouseX(message.LParam), y = MouseY(message.LParam);
    MouseUp(mbRight, KeysToShiftState(message.WParam), x, y);
    if (!popupMenu_ || !popupMenu_->AutoPopup()) return;
    popupMenu_->SetPopupComponent(this);
    TPoint screen = Backend().ClientToScreen(TPoint{x, y});
    popupMenu_->Popup(screen.X, screen.Y);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::Invalidate() {
    if (backend_) backend_->Invalidate();
}

void TControl::Repaint() { Backend().Repaint(); }

void TControl::Update() {
    if (backend_) backend_->ShowNow();
}

void TControl::BringToFront() {
    if (backend_) backend_->Raise();
}

void TControl::PaintTo(TBitmap& target) { Backend().PaintTo(target); }

bool IsAccel(char character, const std::string& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::toupper(static_cast<unsigned char>(caption[i + 1])) == std::toupper(static_cast<unsigned char>(character));
    }
    return false;
}

std::string GetShortHint(const std::string& hint) { return hint.substr(0, hint.find('|')); }

void BindControlCanvas(TControl& control, TCanvas& canvas) {
    ControlBackend& backend = control.Backend();
    canvas.SetTarget(&backend.BackingImage(), [&backend] {
        if (!backend.Painting()) backend.ShowNow();
    });
}

namespace {

// A paint message starts with the control's font and colour on its canvas.
void PrepareToPaint(TCanvas& canvas, const TControl& control) {
    canvas.SetFont(control.Font());
    canvas.Brush().Color = control.Color();
}

}  // namespace

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(rtl::TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    // A windowed control takes its child controls with it.
    while (!controls_.empty()) delete controls_.back();
    // Messages still queued for the window and its timers go with it.
    if (handle_) win::DeallocateHWnd(handle_);
}

HWND TWinControl::Handle() {
    if (!handle_) {
        handle_ = win::AllocateHWnd([this](TMessage& message) { WndProc(message); });
        if (HasBackend() && Backend().HasWidget()) Backend().AttachToWindow(*win::FindWindowObject(handle_));
    }
    return handle_;
}

void TWinControl::InsertControl(TControl* control) {
    controls_.push_back(control);
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) tabList_.push_back(windowed);
    control->parent_ = this;
    if (control->HasBackend() && control->Backend().HasWidget()) control->Backend().ApplyParent();
    else if (HasBackend() && Backend().HasWidget()) control->Backend().Widget();
    control->ApplyParentFont();
    control->ApplyParentColor();
    if (control->Align() != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(controls_.begin(), controls_.end(), control);
    if (it == controls_.end()) return;
    controls_.erase(it);
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
    control->parent_ = nullptr;
    if (control->HasBackend()) control->Backend().ApplyParent();
    if (control->Align() != alNone) Realign();
}

bool TWinControl::CanFocus() const {
    for (const TControl* control = this; control; control = control->Parent())
        if (!control->Visible() || !control->Enabled()) return false;
    return true;
}

bool TWinControl::Focused() const {
    return HasBackend() && const_cast<TWinControl*>(this)->Backend().HasFocus();
}

void TWinControl::SetFocus() { Backend().SetFocus(); }

int TWinControl::TabOrder() const {
    if (!Parent()) return -1;
    const std::vector<TWinControl*>& list = Parent()->tabList_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int value) {
    if (!Parent()) return;
    std::vector<TWinControl*>& list = Parent()->tabList_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    value = std::clamp(value, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + value, this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
    for (TWinControl* control : tabList_) {
        list.push_back(control);
        control->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop, bool checkParent) const {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    if (!forward) std::reverse(list.begin(), list.end());
    auto start = std::find(list.begin(), list.end(), current);
    size_t first = start == list.end() ? 0 : static_cast<size_t>(start - list.begin()) + 1;
    for (size_t step = 0; step < list.size(); ++step) {
        TWinControl* candidate = list[(first + step) % list.size()];
        if (candidate == current) continue;
        if (checkTabStop && !candidate->TabStop()) continue;
        if (checkParent && candidate->Parent() != this) continue;
        if (candidate->CanFocus()) return candidate;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
    if (TWinControl* next = FindNextControl(current, forward, checkTabStop, false)) next->SetFocus();
}

void TWinControl::Broadcast(TMessage& message) {
    for (size_t i = 0; i < controls_.size(); ++i) {
        controls_[i]->WndProc(message);
        if (message.Result != 0) return;
    }
}

bool TWinControl::CNKeyDown(uint16_t key, TShiftState shift) {
    for (TControl* control = this; control; control = control->Parent())
        if (control->PopupMenu() && control->PopupMenu()->IsShortCut(key, shift)) return true;
    TForm* form = GetParentForm(this);
    if (form && form->IsShortCut(key, shift)) return true;
    // F1 that no menu takes opens the help of the focused control's topic.
    if (key == VK_F1 && (shift & (ssShift | ssCtrl | ssAlt)) == 0 && ShowHelpOf(this)) return true;
    LRESULT wanted = 0;
    switch (key) {
        case VK_TAB: wanted = DLGC_WANTTAB; break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: wanted = DLGC_WANTARROWS; break;
        case VK_RETURN:
        case VK_ESCAPE: wanted = DLGC_WANTALLKEYS; break;
        default: return false;
    }
    if (Perform(WM_GETDLGCODE, 0, 0) & wanted) return false;
    return form && form->Perform(CM_DIALOGKEY, key, shift) != 0;
}

bool TWinControl::CNChar(char character, TShiftState shift) {
    if (static_cast<unsigned char>(character) < 0x20) return false;
    bool alt = (shift & ssAlt) && !(shift & ssCtrl);
    if (!alt && (Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS)) return false;
    TForm* form = GetParentForm(this);
    return form && form->Perform(CM_DIALOGCHAR, static_cast<unsigned char>(character), shift) != 0;
}

// The form learns which of its controls has the focus.
void TWinControl::WndProc(TMessage& message) {
    if (message.Msg == WM_SETFOCUS) {
        TForm* form = GetParentForm(this);
        if (form && form != this) form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(this));
    }
    TControl::WndProc(message);
}

const TCreateParams& TWinControl::Params() {
    if (!paramsMade_) {
        params_ = TCreateParams{};
        CreateParams(params_);
        paramsMade_ = true;
    }
    return params_;
}

void TWinControl::CreateParams(TCreateParams& params) { (void)params; }

void TWinControl::SetBounds(int left, int top, int width, int height) {
    TControl::SetBounds(left, top, width, height);
}

void TWinControl::Resized() {
    TControl::Resized();
    Perform(WM_SIZE, 0, MakeLParam(ClientWidth(), ClientHeight()));
}

void TWinControl::Realign() {
    static thread_local int depth = 0;
    if (depth > 8) return;
    ++depth;
    TRect rect = ClientRect();
    AdjustClientRect(rect);
    auto place = [&](TAlign align) {
        std::vector<TControl*> group;
        for (TControl* control : controls_)
            if (control->Align() == align && control->Visible()) group.push_back(control);
        std::stable_sort(group.begin(), group.end(), [align](TControl* a, TControl* b) {
            switch (align) {
                case alTop: return a->Top() < b->Top();
                case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
                case alLeft: return a->Left() < b->Left();
                case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
                default: return false;
            }
        });
        for (TControl* control : group) {
            int w = control->Width(), h = control->Height();
            switch (align) {
                case alTop:
                    control->TControl::SetBounds(rect.Left, rect.Top, rect.Width(), h);
                    rect.Top += h;
                    break;
                case alBottom:
                    control->TControl::SetBounds(rect.Left, rect.Bottom - h, rect.Width(), h);
                    rect.Bottom -= h;
                    break;
                case alLeft:
                    control->TControl::SetBounds(rect.Left, rect.Top, w, rect.Height());
                    rect.Left += w;
                    break;
                case alRight:
                    control->TControl::SetBounds(rect.Right - w, rect.Top, w, rect.Height());
                    rect.Right -= w;
                    break;
                case alClient:
                    control->TControl::SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
                    break;
                case alNone: break;
            }
        }
    };
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) place(align);
    --depth;
}

void TWinControl::AdjustClientRect(TRect& rect) { (void)rect; }

void TWinControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_KEYDOWN: WMKeyDown(message); return;
        case WM_KEYUP: WMKeyUp(message); return;
        case WM_CHAR: WMChar(message); return;
        case WM_SIZE:
            Realign();
            DefaultHandler(message);
            return;
        case CM_ENTER: DoEnter(); return;
        case CM_EXIT: DoExit(); return;
        case CN_KEYDOWN:
            message.Result = CNKeyDown(static_cast<uint16_t>(message.WParam), static_cast<TShiftState>(message.LParam));
            return;
        case CN_CHAR:
            message.Result = CNChar(static_cast<char>(message.WParam), static_cast<TShiftState>(message.LParam));
            return;
        case WM_GETDLGCODE: message.Result = DialogCode(); return;
        case CM_DIALOGKEY:
        case CM_DIALOGCHAR: Broadcast(message); return;
        default: TControl::Dispatch(message);
    }
}

void TWinControl::WMKeyDown(TMessage& message) {
    uint16_t key = static_cast<uint16_t>(message.WParam);
    KeyDown(key, static_cast<TShiftState>(message.LParam));
    if (key == 0) message.Result = 1;
    else DefaultHandler(message);
}

void TWinControl::WMKeyUp(TMessage& message) {
    uint16_t key = static_cast<uint16_t>(message.WParam);
    KeyUp(key, static_cast<TShiftState>(message.LParam));
    if (key == 0) message.Result = 1;
    else DefaultHandler(message);
}

// Result: 0 the character goes on unchanged, 1 it is dropped, otherwise
// 0x100 | the replacement character.
void TWinControl::WMChar(TMessage& message) {
    char original = static_cast<char>(message.WParam);
    char key = original;
    KeyPress(key);
    if (key == 0) message.Result = 1;
    else if (key != original) message.Result = 0x100 | static_cast<unsigned char>(key);
    else DefaultHandler(message);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

void TWinControl::ParentFontChanged() { TControl::ParentFontChanged(); }

void TWinControl::FontChanged() {
    TControl::FontChanged();
    for (TControl* control : controls_) control->ParentFontChanged();
}

void TWinControl::HintsChanged() {
    TControl::HintsChanged();
    for (TControl* control : controls_) control->HintsChanged();
}

void TWinControl::ParentColorChanged() {
    TControl::ParentColorChanged();
    for (TControl* control : controls_) control->ParentColorChanged();
}

// ---------------------------------------------------------------- TGraphicControl

TGraphicControl::TGraphicControl(rtl::TComponent* owner) : TControl(owner) {}

TGraphicControl::~TGraphicControl() = default;

TCanvas& TGraphicControl::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<TCanvas>();
    BindControlCanvas(*this, *canvas_);
    return *canvas_;
}

void TGraphicControl::Dispatch(TMessage& message) {
    if (message.Msg == WM_PAINT) {
        PrepareToPaint(Canvas(), *this);
        Paint();
        return;
    }
    TControl::Dispatch(message);
}

// ---------------------------------------------------------------- TCustomControl

TCustomControl::TCustomControl(rtl::TComponent* owner) : TWinControl(owner) {}

TCustomControl::~TCustomControl() = default;

TCanvas& TCustomControl::Canvas() {
    if (!canvas_) canvas_ = std::make_unique<TCanvas>();
    BindControlCanvas(*this, *canvas_);
    return *canvas_;
}

void TCustomControl::Dispatch(TMessage& message) {
    if (message.Msg == WM_PAINT) {
        PrepareToPaint(Canvas(), *this);
        PaintWindow();
        return;
    }
    TWinControl::Dispatch(message);
}

}  // namespace vcl
