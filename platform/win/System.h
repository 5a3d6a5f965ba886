// Windows layer: facts about the machine - free resources and memory, the
// system's versions and flags, its directories, the registered user and
// company, and drive sizes - each mapped to this system's own equivalent.
#pragma once

#include <cstdint>
#include <string>

namespace win {

// Free resources in per cent. The platform counted three heaps; here:
// - GFSR_GDIRESOURCES: the share of memory still available to programs
//   (MemAvailable of MemTotal in /proc/meminfo), as drawing objects lived in
//   memory;
// - GFSR_USERRESOURCES: the share of this process's open-file limit still
//   free, as windows and menus were handles of a fixed table;
// - GFSR_SYSTEMRESOURCES: the lower of the two.
constexpr int GFSR_SYSTEMRESOURCES = 0;
constexpr int GFSR_GDIRESOURCES = 1;
constexpr int GFSR_USERRESOURCES = 2;
int GetFreeSystemResources(int kind);

// Bytes of memory still available to programs (MemAvailable); flag unused.
uint64_t GetFreeSpace(int flag);

// Low word: the system version, major in the low byte, minor in the high
// byte; here the kernel's release (uname). High word: the base system's
// version, major in the high byte, minor in the low byte; here the C
// library's version (2.36 for glibc 2.36).
uint32_t GetVersion();

// Flags of the running mode: protected mode and the enhanced mode (this
// system always runs with paging and memory protection), a maths coprocessor
// (the processors this system runs on have one built in) and the processor
// class.
constexpr uint32_t WF_PMODE = 0x0001;
constexpr uint32_t WF_CPU286 = 0x0002;
constexpr uint32_t WF_CPU386 = 0x0004;
constexpr uint32_t WF_CPU486 = 0x0008;
constexpr uint32_t WF_STANDARD = 0x0010;
constexpr uint32_t WF_ENHANCED = 0x0020;
constexpr uint32_t WF_80x87 = 0x0400;
uint32_t GetWinFlags();

// The directories: the system directory is that of the shared libraries
// ("/usr/lib"), the Windows directory that of the system's settings ("/etc").
std::string GetSystemDirectory();
std::string GetWindowsDirectory();
// The temporary directory (TMPDIR, else "/tmp").
std::string GetTempDirectory();

// Drive letters: this system has one tree of files, and the letter C names
// it (its root, "/"). DriveOfDirectory answers the drive a directory lies on:
// C for a path of that tree, 0 for an empty text. GetTempDrive answers the
// letter of the temporary directory's drive. Drive numbers count A as 1; 0 is
// the current drive (C).
char DriveOfDirectory(const std::string& directory);
char GetTempDrive();
// Total and free bytes of a drive; -1 for a drive that does not exist.
int64_t DiskSize(int drive);
int64_t DiskFree(int drive);

// The registered user and company, as the platform kept them in string
// resources 514 and 515 of its USER module: here the full name of the
// account running the program (the first field of its passwd comment, else
// its login name) and the organisation in the environment (ORGANIZATION),
// empty when there is none.
std::string RegisteredUserName();
std::string RegisteredCompanyName();

}  // namespace win
