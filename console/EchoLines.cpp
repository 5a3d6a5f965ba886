#include "console/EchoLines.h"

#include <cstdio>

namespace console {

void TEchoLines::Put(int index, const std::string& text) {
    lines_.Put(index, text);
    Echo(text);
}

void TEchoLines::Insert(int index, const std::string& text) {
    lines_.Insert(index, text);
    Echo(text);
}

void TEchoLines::SetUpdateState(bool updating) {
    if (updating) lines_.BeginUpdate();
    else lines_.EndUpdate();
}

// A line at a time, so that a reader on a pipe sees each line as it comes.
void TEchoLines::Echo(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace console
