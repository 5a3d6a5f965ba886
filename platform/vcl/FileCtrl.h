// Component library: the file list box, which lists the files of a folder
// that match a mask.
#pragma once

#include <string>

#include "platform/vcl/Controls.h"

namespace vcl {

// The names (without folder) of the regular files in Directory that match
// Mask ("*.db"; several masks are separated by ";"), compared without regard
// to case, sorted the same way. The list follows Directory and Mask at once;
// Update reads the folder again.
class TFileListBox : public TCustomControl {
public:
    explicit TFileListBox(rtl::TComponent* owner);

    const std::string& Directory() const { return directory_; }
    void SetDirectory(const std::string& value);
    const std::string& Mask() const { return mask_; }
    void SetMask(const std::string& value);
    rtl::TStrings& Items() { return items_; }
    void Update();

protected:
    void Paint() override;

private:
    std::string directory_ = ".";
    std::string mask_ = "*.*";
    rtl::TStringList items_;
};

}  // namespace vcl
