/*
 * Checks the text helpers for sizes, versions and processor classes, and then the label that shows
 * one chosen system fact as its caption. The helpers are tested with fixed inputs. The label is
 * tested against the same platform calls and helpers, because the real values depend on the
 * machine. Several tests write a marker caption by hand to find out whether a setter recomputed
 * it.
 */
#include "components/SysInfo.h"

#include <cstdlib>

#include "components/tests/ComponentTestSupport.h"
#include "platform/win/System.h"

namespace {

// The digits after the point count the next smaller unit and are no decimal fraction: 1536 is 1 KB
// and 512 bytes, hence 1.512, and 1001 is 0 KB and 1001 bytes. Bytes are used up to 1000 and KB up
// to and including 1048576. Above that MB is the largest unit, so 5 GB reads 5120.0 MB. Of the two
// negative inputs, -1 gives an empty text while -5 is printed as it is.
TEST(ByteSizeTest, TextsByUnit) {
    struct Case {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {-1, ""},          {0, "0 B"},
        {1000, "1000 B"},  {1001, "0.1001 KB"},
        {1536, "1.512 KB"}, {1048576, "1024.0 KB"},
        {1048577, "1.0 MB"}, {1150976, "1.1 MB"},  // 1 MB and 100 KB
        {1126400, "1.76 MB"},
        {-5, "-5 B"},      {5368709120, "5120.0 MB"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

TEST(VersionTextTest, DosAndWindowsVersions) {
    EXPECT_EQ(DosVersionText(6, 22), "6.22");
    EXPECT_EQ(DosVersionText(6, 0), "6.0");
    // Major version 20 stands for OS/2: it is shown as 2 with the minor number kept, except that
    // 20.30 has a name of its own.
    EXPECT_EQ(DosVersionText(20, 30), "OS/2 Warp v3");
    EXPECT_EQ(DosVersionText(20, 40), "OS/2 2.40");
    EXPECT_EQ(DosVersionText(20, 10), "OS/2 2.10");
    // The major version is in the low byte and the minor one in the high byte: 0x0A03 is 3 and 10,
    // giving 3.10.
    EXPECT_EQ(WindowsVersionText(0x0A03), "3.10");
    EXPECT_EQ(WindowsVersionText(0x0B03), "3.11");
}

TEST(ProcessorTest, ClassNames) {
    const char* names[] = {"8086", "80286", "386", "486", "Pentium", "P5", "P14"};
    // Classes 0 to 4 have names of their own. For 5, as for 14 below, the text is P followed by
    // the number.
    for (int cpuClass = 0; cpuClass < 6; ++cpuClass) EXPECT_EQ(CPUClassName(cpuClass), names[cpuClass]);
    EXPECT_EQ(CPUClassName(14), "P14");
}

#if defined(__x86_64__) || defined(__i386__)
// Only the x86 build probes the flags register; elsewhere the class is fixed.
TEST(ProcessorTest, FlagProbesFindTheIdentificationInstructionOfThisProcessor) {
    EXPECT_GE(GetCPUClass(), 4);
}
#endif

class SystemInfoTest : public componenttest::ComponentTest {};

TEST_F(SystemInfoTest, ANewLabelShowsTheRegisteredCompany) {
    ::setenv("ORGANIZATION", "Ostrel Test Lab", 1);
    // The constructor already fills the caption, so the variable has to be set before the label is
    // made.
    TSystemInfo withCompany(nullptr);
    EXPECT_EQ(withCompany.Caption(), "Ostrel Test Lab");
    SavePicture(withCompany, "SystemInfo");
    // Without a registered company the caption keeps what it had.
    ::unsetenv("ORGANIZATION");
    // Setting an attribute that is already current does nothing, so the test goes by way of atCPU
    // to force a new reading of the company.
    withCompany.SetAttribute(atCPU);
    withCompany.SetCaption("kept");
    withCompany.SetAttribute(atCompanyName);
    EXPECT_EQ(withCompany.Caption(), "kept");
}

TEST_F(SystemInfoTest, DiskLettersAreUpperCaseAndOnlyLetters) {
    TSystemInfo info(nullptr);
    info.SetDisk('d');
    EXPECT_EQ(info.Disk(), 'D');
    try {
        info.SetDisk('1');
        // Reached only if SetDisk accepted the digit; without it a missing exception would pass
        // unnoticed.
        FAIL() << "no exception";
    } catch (const TInvalidDiskException& e) {
        EXPECT_EQ(e.Message(), "1 is not a valid disk letter");
    }
    EXPECT_EQ(info.Disk(), 'D');
}

TEST_F(SystemInfoTest, TheCaptionIsRecomputedOnlyWhenItsInputChanges) {
    TSystemInfo info(nullptr);
    info.SetAttribute(atFreeMemory);
    info.SetCaption("marker");
    info.SetDisk('E');                // not a disk attribute
    info.SetAttribute(atFreeMemory);  // the same attribute
    EXPECT_EQ(info.Caption(), "marker");
    info.SetAttribute(atDiskSize);
    info.SetCaption("marker");
    // The disk is still E from above, so C is a real change, and with a disk attribute selected it
    // replaces the marker.
    info.SetDisk('C');
    EXPECT_NE(info.Caption(), "marker");
}

TEST_F(SystemInfoTest, AttributeTexts) {
    TSystemInfo info(nullptr);
    struct Case {
        TAttribute attribute;
        std::string text;
    } cases[] = {
        {atCoProcessor, "Present"},
        {atWindowsMode, "386 Enhanced"},
        {atTempDisk, "C:"},
        {atSystemDirectory, win::GetSystemDirectory()},
        {atWindowsDirectory, win::GetWindowsDirectory()},
        {atCPU, CPUClassName()},
        {atDiskSize, FormatByteSize(win::DiskSize(3))},
        {atWindowsDisk, "C:"},  // the Windows directory lies on drive C, the root of the one tree
        {atWindowsDiskSize, FormatByteSize(win::DiskSize(3))},
        {atTempDiskSize, FormatByteSize(win::DiskSize(3))},
    };
    for (const Case& c : cases) {
        info.SetAttribute(c.attribute);
        EXPECT_EQ(info.GetInfoText(), c.text) << int(c.attribute);
    }
    // Free memory changes from one reading to the next: the share is read
    // once, and must be a percentage.
    for (TAttribute share : {atFreeGDIResources, atFreeSystemResources}) {
        info.SetAttribute(share);
        const int percent = rtl::StrToInt(info.GetInfoText());
        EXPECT_GE(percent, 0) << int(share);
        EXPECT_LE(percent, 100) << int(share);
    }
    info.SetAttribute(atDiskSize);
    info.SetDisk('Q');  // no such drive
    EXPECT_EQ(info.GetInfoText(), "");
    // A value that stands for no attribute gives an empty text and raises nothing.
    info.SetAttribute(static_cast<TAttribute>(21));
    EXPECT_EQ(info.GetInfoText(), "");
}

}  // namespace
