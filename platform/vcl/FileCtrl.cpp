/*
 * Reads one folder into a sorted list of file names and paints it as rows of text. Setting the
 * directory or the mask runs Update, which collects the matching names, sorts them, refills items_
 * and asks for a repaint; Paint then draws from items_ alone, without reading the folder.
 */
#include "platform/vcl/FileCtrl.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace vcl {

namespace {

// "*.db;*.txt" is tried piece by piece and the first match decides; an empty mask list yields no
// pieces and so matches nothing.
bool MatchesMask(const std::string& name, const std::string& masks) {
    std::istringstream list(masks);
    std::string mask;
    while (std::getline(list, mask, ';')) {
        // The platform's "*.*" also matched names without a dot.
        if (mask == "*.*" || fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
}

}  // namespace

TFileListBox::TFileListBox(rtl::TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 145, 97);
    SetColor(clWindow);
    SetTabStop(true);
}

void TFileListBox::SetDirectory(const std::string& value) {
    directory_ = value;
    Update();
}

void TFileListBox::SetMask(const std::string& value) {
    mask_ = value;
    Update();
}

void TFileListBox::Update() {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened sets the error code and gives an end iterator, so the list
    // becomes empty and no exception is raised for it.
    for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && MatchesMask(name, mask_)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return rtl::CompareText(a, b) < 0; });
    items_.Clear();
    for (const std::string& name : names) items_.Add(name);
    Invalidate();
}

void TFileListBox::Paint() {
    TCanvas& canvas = Canvas();
    canvas.Brush().Color = Color();
    canvas.FillRect(ClientRect());
    canvas.SetFont(Font());
    int lineHeight = canvas.TextHeight("0");
    for (int i = 0; i < items_.Count() && i * lineHeight < Height(); ++i) canvas.TextOut(2, i * lineHeight, items_[i]);
}

}  // namespace vcl
