// The program's help, shown by the help window: the Windows help calls on
// HTML pages.
//
// The help file the application names ("ostrad10.hlp") is the table of the
// help's topics, one a line: the context number, a tab, the page (an HTML
// file, relative to the help file's folder), a tab, the topic's title. Lines
// that are empty or begin with ";" are passed over. The first topic is the
// contents. The window lists the topics, shows one page at a time (its links
// lead to the others) and searches the pages' text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Windows.h"

namespace vcl {

// Help commands.
constexpr win::UINT HELP_CONTEXT = 0x0001;     // data: the context number
constexpr win::UINT HELP_QUIT = 0x0002;        // closes the help window
constexpr win::UINT HELP_CONTENTS = 0x0003;    // the contents topic
constexpr win::UINT HELP_PARTIALKEY = 0x0105;  // data: a zero-terminated key text; opens the search

struct THelpTopic {
    int Context = 0;
    std::string Page;   // path of the page file
    std::string Title;
};

// The topics of a help file; raises rtl::EInOutError naming the file when it
// cannot be read.
std::vector<THelpTopic> ReadHelpTopics(const std::string& helpFile);
// The topics whose page holds every word of `key` (letter case aside; the
// page's markup is not searched); an empty key finds every topic.
std::vector<THelpTopic> SearchHelpTopics(const std::string& helpFile, const std::string& key);

// Carries out a help command on the help file; false when the file cannot be
// read (nothing is shown then). A context without a topic shows the contents.
bool WinHelp(win::HWND owner, const std::string& helpFile, win::UINT command, uintptr_t data);

// What the help window shows.
struct THelpWindowState {
    bool Visible = false;
    std::string Title;         // the topic shown
    bool SearchShown = false;  // the search page is in front
    std::vector<std::string> Found;  // titles the last search found
    std::string Above;         // caption of the window it belongs to and stands above
    bool Blocked = false;      // a modal window takes its input away
    bool StaysOnTop = false;   // kept above the windows that are not on top
};
THelpWindowState HelpWindowState();
// The help window's picture as a PNG file.
bool SaveHelpWindowImage(const std::string& path);

}  // namespace vcl
