// Makes the db/ tree of a program folder: the working tables with their
// first rows, emptydb/ with empty reference copies of them, errordb/ for the
// check's results and logdb/ with the five long-term logs.
#pragma once

#include <string>
#include <vector>

namespace install {

// Creates what is missing under programFolder/db and never touches a file that
// is there already. Returns the paths of the files it made. Raises
// db::EDatabaseError (or rtl::EInOutError for a folder, "Cannot make folder
// <path>: Path not found") naming what failed.
std::vector<std::string> MakeDbTree(const std::string& programFolder);

}  // namespace install
