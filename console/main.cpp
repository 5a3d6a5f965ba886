// ostrad [--folder DIR]: the RADIUS server and its console. The program
// folder is the folder of the program file, or DIR when given.
#include <cstdio>
#include <cstring>

#include "console/Program.h"
#include "platform/rtl/ProgramFolder.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) {
            rtl::SetProgramFolder(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--folder DIR]\n", argv[0]);
            return 2;
        }
    }
    return console::ProgramMain();
}
