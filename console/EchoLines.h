// The log window's lines with a copy of each new line on standard output, for
// a console that runs without a screen.
#pragma once

#include <string>

#include "platform/rtl/Classes.h"

namespace console {

class TEchoLines : public rtl::TStrings {
public:
    explicit TEchoLines(rtl::TStrings& lines) : lines_(lines) {}

    int Count() const override { return lines_.Count(); }
    std::string Get(int index) const override { return lines_.Get(index); }
    void Put(int index, const std::string& text) override;
    void Insert(int index, const std::string& text) override;
    void Delete(int index) override { lines_.Delete(index); }
    void Clear() override { lines_.Clear(); }

protected:
    void SetUpdateState(bool updating) override;

private:
    static void Echo(const std::string& text);
    rtl::TStrings& lines_;
};

}  // namespace console
