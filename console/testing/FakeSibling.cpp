// A stand-in for the three sibling libraries in the console's tests: every
// export of theirs, each recording its call and answering what the test asks.
//
// The test names a folder in FAKE_SIBLING_FOLDER. Each call appends a line
// to "calls.txt" there: the library's variant, the export and its texts;
// unloading the library appends "<variant> released". A result is read from
// "results.txt" there, one "Export=number" a line (0 when none is given).
// GetNewMsg writes the text of "newmsg.txt" into the accept message buffer.
// During a call that shows a window, the test program's own
// FakeSiblingDuringCall(export) runs when the program exports one, as a
// window's modal loop would let the program's events run.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#ifndef FAKE_VARIANT
#define FAKE_VARIANT "fake"
#endif

namespace {

std::string Folder() {
    const char* folder = std::getenv("FAKE_SIBLING_FOLDER");
    return folder ? std::string(folder) + "/" : std::string();
}

void Record(const std::string& line) {
    if (Folder().empty()) return;
    std::ofstream(Folder() + "calls.txt", std::ios::app) << FAKE_VARIANT << " " << line << "\n";
}

int16_t ResultOf(const std::string& exportName) {
    std::ifstream results(Folder() + "results.txt");
    std::string line;
    while (std::getline(results, line))
        if (line.rfind(exportName + "=", 0) == 0) return static_cast<int16_t>(std::atoi(line.c_str() + exportName.size() + 1));
    return 0;
}

void RunProgramEvents(const char* exportName) {
    using Hook = void(const char*);
    if (auto* hook = reinterpret_cast<Hook*>(dlsym(RTLD_DEFAULT, "FakeSiblingDuringCall"))) hook(exportName);
}

std::string Text(const char* text) { return text ? text : "<null>"; }

struct ReleaseRecorder {
    ~ReleaseRecorder() { Record("released"); }
} releaseRecorder;

int16_t Call(const std::string& exportName, const std::string& arguments) {
    Record(exportName + arguments);
    RunProgramEvents(exportName.c_str());
    return ResultOf(exportName);
}

}  // namespace

extern "C" {

void ShowAbout(void* /*owner*/) { Call("ShowAbout", ""); }
void ShowSupport(void* /*owner*/) { Call("ShowSupport", ""); }

void GetNewMsg(void* /*owner*/, char* acceptMessage, const char* exePath) {
    Call("GetNewMsg", " " + Text(exePath) + " " + Text(acceptMessage));
    std::ifstream in(Folder() + "newmsg.txt", std::ios::binary);
    if (!in) return;
    std::string message((std::istreambuf_iterator<char>(in)), {});
    message.resize(std::min<size_t>(message.size(), 254));
    std::memcpy(acceptMessage, message.c_str(), message.size() + 1);
}

void ShowLogForm(void* /*owner*/, const char* exePath, const char* dbPath) {
    Call("ShowLogForm", " " + Text(exePath) + " " + Text(dbPath));
}

#ifndef FAKE_WITHOUT_USEDLL
int16_t UseDLL() { return Call("UseDLL", ""); }
#endif

void ExitDLL() { Call("ExitDLL", ""); }

int16_t ShowUsers(void* /*owner*/, const char* exePath, const char* dbPath, char* serverPwd) {
    return Call("ShowUsers", " " + Text(exePath) + " " + Text(dbPath) + " [" + Text(serverPwd) + "]");
}

int16_t EditAttributes(void* /*owner*/, const char* exePath, const char* dbPath) {
    return Call("EditAttributes", " " + Text(exePath) + " " + Text(dbPath));
}

int16_t ConvertUsers(void* /*owner*/, const char* exePath, const char* dbPath, char* serverPwd) {
    return Call("ConvertUsers", " " + Text(exePath) + " " + Text(dbPath) + " [" + Text(serverPwd) + "]");
}

}  // extern "C"
