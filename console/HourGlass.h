// The hourglass cursor while a handler works, the default cursor again
// however it ends.
#pragma once

#include "platform/vcl/Forms.h"

namespace console {

class THourGlass {
public:
    THourGlass() { vcl::Screen().SetCursor(vcl::crHourGlass); }
    ~THourGlass() { vcl::Screen().SetCursor(vcl::crDefault); }
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;
};

}  // namespace console
