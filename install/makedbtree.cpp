// makedbtree <program folder>: makes the db/ tree and the installation file
// of a new installation in the program folder, leaving every file that is
// there already as it is.
#include <cstdio>

#include "install/InstallFile.h"
#include "platform/rtl/SysUtils.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    try {
        for (const std::string& path : install::MakeProgramFolder(argv[1])) std::printf("made %s\n", path.c_str());
    } catch (const rtl::Exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.Message().c_str());
        return 1;
    }
    return 0;
}
