// Run-time library: the program folder, where the program keeps its files
// and tables.
//
// It is the folder of the program file, unless the program was told another
// one at start (a test, or an operator running one build on several folders).
#pragma once

#include <string>

namespace rtl {

// The full path of the running program file.
std::string ProgramFileName();
// The program folder, with a trailing "/".
std::string ProgramFolder();
// Makes `folder` the program folder from now on; an empty text goes back to
// the folder of the program file.
void SetProgramFolder(const std::string& folder);

}  // namespace rtl
