// Component library: what a control asks of its backend, the object that
// keeps the control's native widget in step with the control's state.
//
// A control keeps its state in its own fields and tells its backend when a
// part of that state changed (ApplyBounds, ApplyText, ...); the backend
// applies it to the widget once the widget exists, and turns the widget's
// events into the control's window messages. This header is the controls'
// whole view of the backend: it names no widget toolkit. The widget set in
// platform/vcl/qt implements it on Qt Widgets, one adapter per native widget.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Messages.h"

class QImage;
class QWidget;

namespace win {
class Window;
}

namespace vcl {

class TButton;
class TCheckBox;
class TComboBox;
class TControl;
class TDBGrid;
class TEdit;
class TForm;
class TListBox;
class TMemo;
class TRadioButton;
class TMenu;
class TMenuItem;
using TCursor = int;

// Hands the exception being handled to the application's exception handling;
// events from the widget set never let an exception escape into it.
void HandleEventException();

class ControlBackend {
public:
    virtual ~ControlBackend() = default;

    // The native widget, made on first use under the parent's widget.
    virtual QWidget* Widget() = 0;
    virtual bool HasWidget() const = 0;
    // Lets the window of the control's handle know its widget.
    virtual void AttachToWindow(win::Window& window) = 0;

    // The image a self-painted control's canvas draws on, at the control's size.
    virtual QImage& BackingImage() = 0;
    // Fills the backing image with a colour; -1 makes it transparent.
    virtual void EraseBackground(TColor rgb) = 0;
    // True while the control handles its paint message.
    virtual bool Painting() const = 0;
    // Shows the backing image on screen now (after drawing outside a paint message).
    virtual void ShowNow() = 0;

    virtual void ApplyParent() = 0;
    virtual void ApplyBounds() = 0;
    virtual void ApplyVisible() = 0;
    virtual void ApplyEnabled() = 0;
    virtual void ApplyText() = 0;
    virtual void ApplyFont() = 0;
    virtual void ApplyColor() = 0;
    virtual void ApplyCursor() = 0;
    // The hint, shown as the widget's tool tip while the form shows hints.
    virtual void ApplyHint() = 0;

    // Invalidate: painted at the next paint event; Repaint: painted now when shown.
    virtual void Invalidate() = 0;
    virtual void Repaint() = 0;
    virtual void SetFocus() = 0;
    virtual bool HasFocus() const = 0;
    virtual void Raise() = 0;
    // The control as it shows, children included.
    virtual void PaintTo(TBitmap& target) = 0;
    // A point of the control's client area in screen coordinates.
    virtual TPoint ClientToScreen(TPoint point) = 0;
};

// A one-line edit's native widget.
class EditBackend : public virtual ControlBackend {
public:
    // Read-only state, maximum length, password character and text margin.
    virtual void ApplyOptions() = 0;
    virtual void ApplySelection(int start, int end) = 0;
    // The selection as the user left it; false while there is no widget.
    virtual bool ReadSelection(int& start, int& end) = 0;
};

// A memo's native widget.
class MemoBackend : public virtual ControlBackend {
public:
    // Read-only state, word wrap and border.
    virtual void ApplyOptions() = 0;
    // The memo's lines, of which those before `firstChanged` are as the
    // widget shows them already.
    virtual void ApplyLines(const std::vector<std::string>& lines, size_t firstChanged) = 0;
    virtual void ApplySelection(int start, int length) = 0;
    virtual bool ReadSelection(int& start, int& length) = 0;
};

// The native widget of a control that shows a list of texts (a list box,
// a combo box).
class ItemsBackend : public virtual ControlBackend {
public:
    // The items changed: shows the control's items and its selected one.
    virtual void ApplyItems() = 0;
    virtual void ApplyItemIndex() = 0;
};

// A check box's or radio button's native widget.
class CheckBackend : public virtual ControlBackend {
public:
    virtual void ApplyChecked() = 0;
};

// A grid's scroll bar: placed on `place` of the control, scrolling through
// `maximum` + 1 positions of which `page` show at once.
class GridBackend : public virtual ControlBackend {
public:
    virtual void ApplyScrollBar(const TRect& place, int maximum, int page, int position, bool visible) = 0;
};

// A form's top-level window.
class FormBackend : public virtual ControlBackend {
public:
    // Border style, border icons and form style.
    virtual void ApplyFlags() = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual void BringToFront() = 0;
    // A modal form blocks input to every other window while it shows.
    virtual void SetModal(bool modal) = 0;
    // Shows the form's main menu as its menu bar (or takes the bar away).
    virtual void ApplyMenu() = 0;
    virtual int MenuBarHeight() = 0;
};

// A menu's native menu (a form's menu bar, or a pop-up).
class MenuBackend {
public:
    virtual ~MenuBackend() = default;
    // Caption, shortcut, check mark, enabled state or visibility of an item changed.
    virtual void ItemChanged(TMenuItem& item) = 0;
    // Items were added, removed or turned into separators.
    virtual void StructureChanged() = 0;
    virtual void Popup(int x, int y) = 0;
};

// The printer's print system.
class PrinterBackend {
public:
    virtual ~PrinterBackend() = default;
    // Starts a job to the printer, or to a PDF file when `pdfFile` is not
    // empty; false when it cannot start.
    virtual bool BeginDoc(const std::string& title, const std::string& pdfFile) = 0;
    virtual bool NewPage() = 0;
    // Ends the job; false when the output could not be written.
    virtual bool EndDoc() = 0;
    virtual void Abort() = 0;
    virtual int PageWidth() = 0;
    virtual int PageHeight() = 0;
    virtual int LineHeight(const TFont& font) = 0;
    virtual void TextOut(int x, int y, const std::string& text, const TFont& font) = 0;
    // True when the system has a printer installed.
    virtual bool HasPrinters() = 0;
    // The print and printer set-up dialogs; a print-to-file choice in the
    // print dialog comes back in `pdfFile`.
    virtual bool RunPrintDialog(std::string& pdfFile) = 0;
    virtual bool RunPrinterSetupDialog() = 0;
};

class TSaveDialog;

// The widget set: the backend of each kind of control.
std::unique_ptr<ControlBackend> MakeControlBackend(TControl& control);
std::unique_ptr<ControlBackend> MakeEditBackend(TEdit& edit);
std::unique_ptr<ControlBackend> MakeButtonBackend(TButton& button);
std::unique_ptr<ControlBackend> MakeMemoBackend(TMemo& memo);
std::unique_ptr<ControlBackend> MakeListBoxBackend(TListBox& listBox);
std::unique_ptr<ControlBackend> MakeComboBoxBackend(TComboBox& comboBox);
std::unique_ptr<ControlBackend> MakeCheckBoxBackend(TCheckBox& checkBox);
std::unique_ptr<ControlBackend> MakeRadioButtonBackend(TRadioButton& radioButton);
std::unique_ptr<ControlBackend> MakeGridBackend(TDBGrid& grid);
std::unique_ptr<ControlBackend> MakeFormBackend(TForm& form);
std::unique_ptr<MenuBackend> MakeMenuBackend(TMenu& menu);
std::unique_ptr<PrinterBackend> MakePrinterBackend();
// The save dialog; the chosen name comes back in the dialog's FileName.
bool RunSaveDialog(TSaveDialog& dialog);

// What the widget set does for the program as a whole.
namespace widgetset {
// Makes the toolkit's application object when there is none yet.
void EnsureApplication();
// Puts the toolkit's message box and screen surface in the windows layer's
// seams, and takes them out again.
void InstallServices();
void RemoveServices();
// The cursor over every window of the program; crDefault lets each control's own show.
void SetOverrideCursor(TCursor cursor);
TRect ScreenRect();
}  // namespace widgetset

}  // namespace vcl
