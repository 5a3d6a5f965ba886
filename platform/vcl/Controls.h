// Component library: the control tree.
//
// A control keeps its state in its own fields; a backend object applies that
// state to a Qt widget once the widget exists and turns the widget's events
// into the window messages the controls handle. Controls know nothing of Qt.
//
// Message handling follows the class library: WndProc hands a message to
// Dispatch, where each class picks the messages it handles and passes the rest
// to its base class; what no class picks goes to DefaultHandler (the native
// window's own handling).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

namespace vcl {

class TWinControl;
class TPopupMenu;
class ControlBackend;
using rtl::TNotifyEvent;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
// The border of a form; of a control, only bsNone and bsSingle.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
using TBorderStyle = TFormBorderStyle;

using TShiftState = int;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;
constexpr TShiftState ssRight = 16;
constexpr TShiftState ssMiddle = 32;

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crHourGlass = -11;

// Control styles.
constexpr int csCaptureMouse = 1;
constexpr int csClickEvents = 2;
constexpr int csOpaque = 4;
constexpr int csSetCaption = 8;
constexpr int csAcceptsControls = 16;

// Control states.
constexpr int csLButtonDown = 1;
constexpr int csClicked = 2;

using TMouseEvent = std::function<void(rtl::TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(rtl::TObject* sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(rtl::TObject* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(rtl::TObject* sender, char& key)>;

TShiftState KeysToShiftState(WPARAM keys);

class TControl : public rtl::TComponent {
public:
    explicit TControl(rtl::TComponent* owner);
    ~TControl() override;

    // Geometry, in the parent's client coordinates.
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    virtual void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    virtual void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    virtual void SetBounds(int left, int top, int width, int height);
    virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    TAlign Align() const { return align_; }
    void SetAlign(TAlign value);

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible here and in every parent.
    bool Showing() const;
    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool value);

    const std::string& Caption() const { return text_; }
    void SetCaption(const std::string& value) { SetText(value); }
    virtual std::string Text() const { return text_; }
    virtual void SetText(const std::string& value);

    const TFont& Font() const { return font_; }
    void SetFont(const TFont& value);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor value);
    // The hint, shown as a tool tip while ShowsHint(); of a text "short|long"
    // the tool tip shows the short part.
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& value);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool value);
    // ShowHint here, or the parent's while ParentShowHint.
    bool ShowsHint() const;
    // The menu a right click opens (when its AutoPopup is set).
    TPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(TPopupMenu* value) { popupMenu_ = value; }
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int value) { helpContext_ = value; }

    int ControlStyle() const { return controlStyle_; }
    void SetControlStyle(int value) { controlStyle_ = value; }
    int ControlState() const { return controlState_; }
    bool MouseCapture() const { return mouseCapture_; }
    void SetMouseCapture(bool value) { mouseCapture_ = value; }

    // Sends a message straight to the control.
    LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void WndProc(TMessage& message);
    virtual void Dispatch(TMessage& message);
    virtual void DefaultHandler(TMessage& message);

    // Invalidate: painted at the next paint message; Repaint: painted now.
    virtual void Invalidate();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    void Update();
    void BringToFront();

    // Renders the control as it shows on screen, children included (tests and pictures).
    void PaintTo(TBitmap& target);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // The Qt side; created on first use.
    ControlBackend& Backend();
    bool HasBackend() const { return backend_ != nullptr; }

protected:
    virtual std::unique_ptr<ControlBackend> CreateBackend();
    virtual void Click();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void ParentFontChanged();
    virtual void ParentColorChanged();
    virtual void FontChanged();
    // The hint or whether it shows changed, here or in a parent.
    virtual void HintsChanged();
    // After the size changed (the windowed controls send WM_SIZE from here).
    virtual void Resized();
    // Takes a text the native control already shows (typed by the user).
    void StoreText(const std::string& value);
    // Being edited in a form designer: the component or its owner says so.
    bool IsDesigning() const;
    void SetControlState(int value) { controlState_ = value; }

    void WMLButtonDown(TMessage& message);
    void WMLButtonUp(TMessage& message);
    void WMMouseMove(TMessage& message);
    void WMRButtonUp(TMessage& message);

    int controlStyle_ = csCaptureMouse | csClickEvents | csSetCaption;

private:
    friend class TWinControl;
    void ApplyParentFont();
    void ApplyParentColor();

    std::unique_ptr<ControlBackend> backend_;
    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = alNone;
    bool visible_ = true;
    bool enabled_ = true;
    std::string text_;
    TFont font_;
    bool parentFont_ = true;
    TColor color_ = clBtnFace;
    bool parentColor_ = false;
    TCursor cursor_ = crDefault;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TPopupMenu* popupMenu_ = nullptr;
    int helpContext_ = 0;
    int controlState_ = 0;
    bool mouseCapture_ = false;
};

struct TCreateParams {
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(rtl::TComponent* owner);
    ~TWinControl() override;

    // The control's window handle, made on first use: messages sent or posted
    // to it arrive in the control's WndProc.
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }

    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(index); }
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value) { tabStop_ = value; }
    // The place among the parent's windowed children in Tab order; a new
    // child comes last. Setting it moves the control there (-1: no parent).
    int TabOrder() const;
    void SetTabOrder(int value);
    // This control's windowed descendants in Tab order, each followed by its own.
    void GetTabOrderList(std::vector<TWinControl*>& list) const;
    // The next (or previous) descendant after `current` that can take the
    // focus, wrapping round; with checkTabStop only those with TabStop;
    // with checkParent only direct children.
    TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop, bool checkParent) const;
    void SelectNext(TWinControl* current, bool forward, bool checkTabStop);
    bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    // Hands a message to every child control until one answers non-zero.
    void Broadcast(TMessage& message);
    // The style bits the window is created with.
    const TCreateParams& Params();

    void SetBounds(int left, int top, int width, int height) override;
    // Lays the aligned children out in the client area.
    void Realign();

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    void WndProc(TMessage& message) override;
    void Dispatch(TMessage& message) override;

protected:
    virtual void CreateParams(TCreateParams& params);
    // The keys the control takes itself rather than leave to the form
    // (Tab, arrows, Enter and Escape; characters): a set of DLGC_ flags.
    virtual LRESULT DialogCode() const { return 0; }
    // A key is about to reach the control: menu shortcuts, then F1 (the help
    // of the control's topic), then the form's dialog keys (Tab moves the
    // focus, Enter and Escape press the default and cancel buttons). True
    // when taken.
    bool CNKeyDown(uint16_t key, TShiftState shift);
    // A character is about to reach the control: Alt+key, or any key when
    // the control takes no characters, may be a caption's accelerator.
    bool CNChar(char character, TShiftState shift);
    // The part of the client area the aligned children share.
    virtual void AdjustClientRect(TRect& rect);
    virtual void DoEnter();
    virtual void DoExit();
    virtual void KeyDown(uint16_t& key, TShiftState shift);
    virtual void KeyUp(uint16_t& key, TShiftState shift);
    virtual void KeyPress(char& key);
    void Resized() override;
    void ParentFontChanged() override;
    void ParentColorChanged() override;
    void FontChanged() override;
    void HintsChanged() override;

    void WMKeyDown(TMessage& message);
    void WMKeyUp(TMessage& message);
    void WMChar(TMessage& message);

private:
    friend class ControlBackend;
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    HWND handle_ = nullptr;
    bool tabStop_ = false;
    bool paramsMade_ = false;
    TCreateParams params_;
};

// A control that paints itself on its own canvas but has no window of its own
// to take the focus.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(rtl::TComponent* owner);
    ~TGraphicControl() override;
    TCanvas& Canvas();
    void Dispatch(TMessage& message) override;

protected:
    virtual void Paint() {}

private:
    std::unique_ptr<TCanvas> canvas_;
};

// A windowed control that paints itself on its own canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(rtl::TComponent* owner);
    ~TCustomControl() override;
    TCanvas& Canvas();
    void Dispatch(TMessage& message) override;

protected:
    virtual void Paint() {}
    // The window is being painted: paints the control.
    virtual void PaintWindow() { Paint(); }

private:
    std::unique_ptr<TCanvas> canvas_;
};

// The canvas of a control draws on the control's backing image; every
// drawing operation shows at once.
void BindControlCanvas(TControl& control, TCanvas& canvas);

// True when `caption` marks `character` (either case) as its accelerator with "&".
bool IsAccel(char character, const std::string& caption);
// The part of a hint before "|".
std::string GetShortHint(const std::string& hint);

}  // namespace vcl
