/*
 * Each dialog is answered either by an installed handler or by the widget set. Execute asks the
 * handler first and calls the class's own RunNative only when none is installed, so a handler also
 * skips what RunNative does after the dialog, such as adding the default extension or passing the
 * chosen PDF name to the printer.
 */
#include "platform/vcl/Dialogs.h"

#include "platform/vcl/Backend.h"
#include "platform/vcl/Printers.h"

namespace vcl {

namespace {

DialogHandler& CurrentHandler() {
    static DialogHandler handler;
    return handler;
}

}  // namespace

DialogHandler SetDialogHandler(DialogHandler handler) {
    DialogHandler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}

bool TCommonDialog::Execute() {
    if (CurrentHandler()) return CurrentHandler()(*this);
    return RunNative();
}

// A dot counts only after the last slash: with the extension "txt", "a.b/c" becomes "a.b/c.txt"
// while "a/c.db" stays as it is.
std::string TSaveDialog::WithDefaultExt(const std::string& name) const {
    if (defaultExt_.empty() || name.empty()) return name;
    size_t slash = name.find_last_of('/');
    size_t dot = name.find_last_of('.');
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? name : name + "." + defaultExt_;
}

bool TSaveDialog::RunNative() {
    if (!RunSaveDialog(*this)) return false;
    fileName_ = WithDefaultExt(fileName_);
    return true;
}

bool TPrintDialog::RunNative() {
    std::string pdfFile;
    if (!Printer().Backend().RunPrintDialog(pdfFile)) return false;
    Printer().SetOutputFileName(pdfFile);
    return true;
}

bool TPrinterSetupDialog::RunNative() { return Printer().Backend().RunPrinterSetupDialog(); }

}  // namespace vcl
