// engine_udp_server FOLDER: the engine behind the plain UDP loop of the
// real-client tests, over a program folder's tables, with local logging on
// and debugging off. It stands in for the program where a test or the load
// comparison wants the engine alone. Prints "listening on PORT" once it
// serves; runs until it is killed.
#include <cstdio>
#include <exception>

#include "tests/loop/UdpLoop.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        radtest::TEngineRig rig(argv[1]);
        rig.Processor->Debugging = false;
        TUdpLoop loop(rig);
        std::printf("listening on %u\n", loop.Port());
        std::fflush(stdout);
        for (;;) loop.ServeOne(1000);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
}
