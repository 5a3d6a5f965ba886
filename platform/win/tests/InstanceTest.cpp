/*
 * Tests that one running instance per folder can be found and asked to show itself, and that the
 * open file limit can be raised. Both touch state of the whole process, so each test undoes its
 * change.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>

#include "platform/win/Instance.h"
#include "platform/win/testing/TestApplication.h"

namespace {

TEST(InstanceTest, ALaterStartFindsTheFoldersInstanceAndAsksItToShow) {
    wintest::EnsureQtApplication();
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "instance_test_folder";
    std::filesystem::create_directories(folder);
    // Another spelling of the same folder; it must give the same name, or a second start could
    // miss the first.
    std::string spelling = folder.string() + "/./";
    EXPECT_EQ(win::InstanceSocketName(folder.string()), win::InstanceSocketName(spelling));
    EXPECT_NE(win::InstanceSocketName(folder.string()), win::InstanceSocketName(folder.parent_path().string()));

    // Nobody listens yet, so there is nothing to activate.
    EXPECT_FALSE(win::ActivatePreviousInstance(folder.string()));
    int shown = 0;
    ASSERT_TRUE(win::ListenForLaterInstances(folder.string(), [&] { ++shown; }));
    // The name is held: a second listener on the same folder cannot have it.
    EXPECT_FALSE(win::ListenForLaterInstances(spelling, [] {}));

    EXPECT_TRUE(win::ActivatePreviousInstance(spelling));
    // The request reaches the listener through the event loop, which therefore has to run before
    // the count changes.
    EXPECT_TRUE(wintest::RunUntil([&] { return shown == 1; }));
    EXPECT_FALSE(win::ActivatePreviousInstance(folder.parent_path().string()));
    win::StopListeningForLaterInstances();
    EXPECT_FALSE(win::ActivatePreviousInstance(folder.string()));
}

TEST(InstanceTest, HandleCountRaisesTheSoftOpenFileLimitUpToTheHardOne) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    unsigned granted = win::SetHandleCount(100);
    rlimit after{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(granted, after.rlim_cur);
    // The raise is relative and capped: a soft limit of 1024 becomes 1124, but stays at 1100 if
    // that is the hard limit.
    rlim_t expected = before.rlim_cur + 100;
    if (before.rlim_max != RLIM_INFINITY) expected = std::min(expected, before.rlim_max);
    EXPECT_EQ(after.rlim_cur, expected);
    setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace
