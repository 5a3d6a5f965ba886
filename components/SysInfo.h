// A label whose caption is one fact about the machine, chosen by Attribute.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"

enum TAttribute : uint8_t {
    atCompanyName,
    atCoProcessor,
    atCPU,
    atDiskSize,
    atDosVersion,
    atFreeDisk,
    atFreeGDIResources,
    atFreeMemory,
    atFreeSystemResources,
    atFreeUserResources,
    atSystemDirectory,
    atTempDisk,
    atTempDiskSize,
    atTempFreeDisk,
    atUserName,
    atWindowsDirectory,
    atWindowsDisk,
    atWindowsDiskSize,
    atWindowsFreeDisk,
    atWindowsMode,
    atWindowsVersion,
};

class TInvalidDiskException : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

using TChangeProcedure = std::function<void(rtl::TObject* sender)>;

// The text for a number of bytes: "" for -1, "N B" up to 1000, then
// "whole.rest KB" and, above a megabyte, "whole.rest MB", where rest is the
// remainder below the unit counted in the next smaller unit, its trailing
// zero digits dropped (".0" when nothing remains). Sizes are 64-bit, as
// today's drives and memory pass the 2 GB a 32-bit count holds.
std::string FormatByteSize(int64_t bytes);
// The DOS version text: "6.22", or the OS/2 forms for majors of 10 and above.
std::string DosVersionText(int major, int minor);
// The Windows version text from the low word of the version: "3.10".
std::string WindowsVersionText(uint16_t versionLowWord);
// The processor class by the flags register and the identification
// instruction: 0 8086, 1 80286, 2 386, 3 486, 4 and above the family less one.
int GetCPUClass();
std::string CPUClassName(int cpuClass);
std::string CPUClassName();

class TSystemInfo : public vcl::TCustomLabel {
public:
    explicit TSystemInfo(rtl::TComponent* owner);

    TAttribute Attribute() const { return attribute_; }
    void SetAttribute(TAttribute value);
    char Disk() const { return disk_; }
    // Raises TInvalidDiskException for a character that is not a letter.
    void SetDisk(char value);
    std::string GetInfoText() const { return Caption(); }
    void UpdateInfo();

    // Published for stored forms; never raised.
    TChangeProcedure OnChange;

private:
    std::string InfoText(bool& keepCaption) const;

    TAttribute attribute_ = atCompanyName;
    char disk_ = 'C';
};
