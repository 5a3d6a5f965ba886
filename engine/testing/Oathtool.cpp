/*
 * Runs the oathtool program through a shell pipe and returns the first line it prints, stripped of
 * its line ending.
 */
#include "engine/testing/Oathtool.h"

#include <cstdio>

namespace radtest {

std::string Oathtool(const std::string& hexKey, uint64_t counter, int digits) {
    const std::string command = "oathtool --hotp -d " + std::to_string(digits) + " -c " +
                                std::to_string(counter) + " " + hexKey + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    char line[64] = {};
    std::string out = fgets(line, sizeof line, pipe) ? line : "";
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Without the program the pipe yields no line, so the result has size 0 and not 6.
bool HaveOathtool() { return Oathtool("00", 0, 6).size() == 6; }

}  // namespace radtest
