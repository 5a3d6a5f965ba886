// Component library: the platform's common dialogs for saving a file,
// printing and setting the printer up.
#pragma once

#include <functional>
#include <string>

#include "platform/rtl/Classes.h"

namespace vcl {

class TCommonDialog : public rtl::TComponent {
public:
    using rtl::TComponent::TComponent;
    // Runs the dialog modally; true when the user confirmed it.
    bool Execute();

protected:
    // The widget set's dialog.
    virtual bool RunNative() = 0;
};

// Tests answer the dialogs themselves (filling in what the user would have
// chosen), as they answer message boxes. Answers the handler it replaces; an
// empty handler brings back the real dialogs.
using DialogHandler = std::function<bool(TCommonDialog& dialog)>;
DialogHandler SetDialogHandler(DialogHandler handler);

// Options of the save dialog.
constexpr int ofOverwritePrompt = 2;

class TSaveDialog : public TCommonDialog {
public:
    using TCommonDialog::TCommonDialog;

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& value) { fileName_ = value; }
    // Added (after a dot) to a chosen name that has no extension.
    const std::string& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const std::string& value) { defaultExt_ = value; }
    // "Description|pattern" pairs, joined by "|": "Text files (*.TXT)|*.TXT".
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& value) { filter_ = value; }
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& value) { initialDir_ = value; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& value) { title_ = value; }
    int Options() const { return options_; }
    void SetOptions(int value) { options_ = value; }
    // The chosen name with the default extension added when it has none.
    std::string WithDefaultExt(const std::string& name) const;

protected:
    bool RunNative() override;

private:
    std::string fileName_;
    std::string defaultExt_;
    std::string filter_;
    std::string initialDir_;
    std::string title_;
    int options_ = 0;
};

// Chooses the printer (or a PDF file) that the next print job goes to.
class TPrintDialog : public TCommonDialog {
public:
    using TCommonDialog::TCommonDialog;

protected:
    bool RunNative() override;
};

class TPrinterSetupDialog : public TCommonDialog {
public:
    using TCommonDialog::TCommonDialog;

protected:
    bool RunNative() override;
};

}  // namespace vcl
