#include "components/SysInfo.h"

#include <cctype>

#include "platform/win/System.h"

namespace {

// The remainder's digits with their trailing zeros dropped; "0" for none.
std::string FractionDigits(int64_t remainder) {
    std::string digits = rtl::IntToStr(remainder);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return digits;
}

int DriveNumber(char letter) { return std::toupper(static_cast<unsigned char>(letter)) - 'A' + 1; }

std::string DriveSizeText(char letter, bool freeOnly) {
    int drive = DriveNumber(letter);
    if (drive < 1 || drive > 26) return FormatByteSize(-1);
    return FormatByteSize(freeOnly ? win::DiskFree(drive) : win::DiskSize(drive));
}

std::string WindowsMode(uint32_t flags) {
    if (flags & win::WF_ENHANCED) return "386 Enhanced";
    if (flags & win::WF_STANDARD) return "Standard";
    if (flags & win::WF_PMODE) return "Protected";
    return "Non-Protected";
}

// Directory texts hold at most 143 characters and a zero, as their buffer did.
std::string DirectoryText(const std::string& dir) { return dir.substr(0, 143); }

}  // namespace

std::string FormatByteSize(int64_t bytes) {
    if (bytes == -1) return "";
    if (bytes > 1048576)
        return rtl::IntToStr(bytes / 1048576) + "." + FractionDigits((bytes % 1048576) / 1024) + " MB";
    if (bytes > 1000) return rtl::IntToStr(bytes / 1024) + "." + FractionDigits(bytes % 1024) + " KB";
    return rtl::IntToStr(bytes) + " B";
}

std::string DosVersionText(int major, int minor) {
    if (major < 10) return rtl::IntToStr(major) + "." + rtl::IntToStr(minor);
    if (major == 20 && minor == 30) return "OS/2 Warp v3";
    return "OS/2 " + rtl::IntToStr(major / 10) + "." + rtl::IntToStr(minor);
}

std::string WindowsVersionText(uint16_t versionLowWord) {
    return rtl::IntToStr(versionLowWord & 0xFF) + "." + rtl::IntToStr(versionLowWord >> 8);
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

#if defined(__x86_64__)
using FlagsWord = uint64_t;
FlagsWord ReadFlags() {
    FlagsWord flags;
    asm volatile("pushfq; popq %0" : "=r"(flags));
    return flags;
}
void WriteFlags(FlagsWord flags) { asm volatile("pushq %0; popfq" : : "r"(flags) : "cc"); }
#else
using FlagsWord = uint32_t;
FlagsWord ReadFlags() {
    FlagsWord flags;
    asm volatile("pushfl; popl %0" : "=r"(flags));
    return flags;
}
void WriteFlags(FlagsWord flags) { asm volatile("pushl %0; popfl" : : "r"(flags) : "cc"); }
#endif

// Writes the flags, reads them back, and puts the original ones back.
FlagsWord TryFlags(FlagsWord flags) {
    FlagsWord original = ReadFlags();
    WriteFlags(flags);
    FlagsWord result = ReadFlags();
    WriteFlags(original);
    return result;
}

}  // namespace

int GetCPUClass() {
    constexpr FlagsWord kHighNibble = 0xF000;
    constexpr FlagsWord kAlignmentCheck = 1u << 18;
    constexpr FlagsWord kIdentification = 1u << 21;
    FlagsWord flags = ReadFlags();
    if ((TryFlags(flags & ~kHighNibble) & kHighNibble) == kHighNibble) return 0;
    if ((TryFlags(flags | kHighNibble) & kHighNibble) == 0) return 1;
    if (((TryFlags(flags ^ kAlignmentCheck) ^ flags) & kAlignmentCheck) == 0) return 2;
    if (((TryFlags(flags ^ kIdentification) ^ flags) & kIdentification) == 0) return 3;
    uint32_t eax = 1, ebx = 0, ecx = 0, edx = 0;
    asm volatile("cpuid" : "+a"(eax), "=b"(ebx), "+c"(ecx), "=d"(edx));
    int family = static_cast<int>((eax >> 8) & 0xF);
    return family - 1;
}
#else
// Processors without the x86 flags register: reported as the newest class
// the identification names.
int GetCPUClass() { return 4; }
#endif

std::string CPUClassName(int cpuClass) {
    switch (cpuClass) {
        case 0: return "8086";
        case 1: return "80286";
        case 2: return "386";
        case 3: return "486";
        case 4: return "Pentium";
        default: return rtl::Format("P%d", cpuClass);
    }
}

std::string CPUClassName() { return CPUClassName(GetCPUClass()); }

// ---------------------------------------------------------------- TSystemInfo

TSystemInfo::TSystemInfo(rtl::TComponent* owner) : vcl::TCustomLabel(owner) { UpdateInfo(); }

void TSystemInfo::SetAttribute(TAttribute value) {
    if (value == attribute_) return;
    attribute_ = value;
    UpdateInfo();
}

void TSystemInfo::SetDisk(char value) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(value)));
    if (letter < 'A' || letter > 'Z') throw TInvalidDiskException(std::string(1, letter) + " is not a valid disk letter");
    if (letter == disk_) return;
    disk_ = letter;
    if (attribute_ == atDiskSize || attribute_ == atFreeDisk) UpdateInfo();
}

void TSystemInfo::UpdateInfo() {
    bool keepCaption = false;
    std::string text = InfoText(keepCaption);
    if (!keepCaption) SetCaption(text.substr(0, 255));
}

std::string TSystemInfo::InfoText(bool& keepCaption) const {
    uint32_t version = win::GetVersion();
    std::string windowsDir = DirectoryText(win::GetWindowsDirectory());
    // The drive of the Windows directory: this system's paths carry no drive
    // letter in their first characters, so the letter comes from the layer.
    char windowsDrive = win::DriveOfDirectory(windowsDir);
    switch (attribute_) {
        case atCompanyName:
        case atUserName: {
            // The registered names: an empty one leaves the caption as it was.
            std::string name = attribute_ == atUserName ? win::RegisteredUserName() : win::RegisteredCompanyName();
            keepCaption = name.empty();
            return name.substr(0, 143);
        }
        case atCoProcessor: return (win::GetWinFlags() & win::WF_80x87) ? "Present" : "Absent";
        case atCPU: return CPUClassName();
        case atDiskSize: return DriveSizeText(disk_, false);
        case atDosVersion: return DosVersionText((version >> 24) & 0xFF, (version >> 16) & 0xFF);
        case atFreeDisk: return DriveSizeText(disk_, true);
        case atFreeGDIResources: return rtl::IntToStr(win::GetFreeSystemResources(win::GFSR_GDIRESOURCES));
        case atFreeMemory: return FormatByteSize(static_cast<int64_t>(win::GetFreeSpace(0)));
        case atFreeSystemResources: return rtl::IntToStr(win::GetFreeSystemResources(win::GFSR_SYSTEMRESOURCES));
        case atFreeUserResources: return rtl::IntToStr(win::GetFreeSystemResources(win::GFSR_USERRESOURCES));
        case atSystemDirectory: return DirectoryText(win::GetSystemDirectory());
        case atTempDisk: return std::string(1, win::GetTempDrive()) + ":";
        case atTempDiskSize: return DriveSizeText(win::GetTempDrive(), false);
        case atTempFreeDisk: return DriveSizeText(win::GetTempDrive(), true);
        case atWindowsDirectory: return windowsDir;
        case atWindowsDisk: return windowsDir.empty() ? "" : std::string(1, windowsDrive) + ":";
        case atWindowsDiskSize: return windowsDir.empty() ? "" : DriveSizeText(windowsDrive, false);
        case atWindowsFreeDisk: return windowsDir.empty() ? "" : DriveSizeText(windowsDrive, true);
        case atWindowsMode: return WindowsMode(win::GetWinFlags());
        case atWindowsVersion: return WindowsVersionText(static_cast<uint16_t>(version & 0xFFFF));
    }
    return "";
}
