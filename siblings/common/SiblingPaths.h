// What the sibling libraries make of the paths the console hands them.
#pragma once

#include <string>

namespace siblings {

// The program folder, with a trailing "/": the folder that holds the
// database folder the console named (its "db"). The console may run on
// another folder than the program file's, so the program file's path does
// not say where its files are.
std::string ProgramFolderOf(const std::string& dbPath);

// A zero-terminated text handed over by the console; empty for none.
std::string TextOf(const char* text);

}  // namespace siblings
