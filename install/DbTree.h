// Makes the db/ tree of a program folder: the working tables with their
// first rows, emptydb/ with empty reference copies of them, errordb/ for the
// check's results and logdb/ with the five long-term logs, readable by their
// owner only.
#pragma once

#include <string>
#include <vector>

namespace install {

// Creates what is missing under programFolder/db and never touches a file that
// is there already. Returns the paths of the files it made. Raises
// db::EDatabaseError (or rtl::EInOutError for a folder, "Cannot make folder
// <path>: Path not found") naming what failed.
std::vector<std::string> MakeDbTree(const std::string& programFolder);

// The tables and their side files hold secrets (NAS secrets, user secrets,
// expected token responses): the folders of the db/ tree are made mode 0700
// and its files 0600, as MakeDbTree makes them. Brings a tree made before to
// those modes; links are left as they are. Returns a text for each file or
// folder that could not be changed, naming it and why.
std::vector<std::string> KeepDbTreePrivate(const std::string& programFolder);

}  // namespace install
