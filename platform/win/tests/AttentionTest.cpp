/*
 * Checks caption flashing and beeps through replaceable handlers that record the calls instead of
 * acting on a screen. The handlers are shared by the process, so the test puts the previous ones
 * back before its recording lists go out of scope.
 */
#include "platform/win/Attention.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(AttentionTest, FlashingWithInvertAlternatesTheCaptionAndWithoutItRestoresIt) {
    std::vector<std::pair<win::HWND, bool>> flashes;
    std::vector<win::UINT> beeps;
    win::AttentionHandlers previous = win::SetAttentionHandlers(
        {[&](win::UINT type) { beeps.push_back(type); }, [&](win::HWND window, bool flashed) { flashes.push_back({window, flashed}); }});
    win::HWND window = win::AllocateHWnd([](win::TMessage&) {});

    // Each call answers the state before it. Starting unflashed, three inverting calls answer
    // false, true, false and leave the caption flashed, so the first restoring call answers true
    // and the second false.
    EXPECT_FALSE(win::FlashWindow(window, true));
    EXPECT_TRUE(win::FlashWindow(window, true));
    EXPECT_FALSE(win::FlashWindow(window, true));
    EXPECT_TRUE(win::FlashWindow(window, false));
    EXPECT_FALSE(win::FlashWindow(window, false));
    EXPECT_TRUE(win::MessageBeep(win::MB_ICONEXCLAMATION));
    win::DeallocateHWnd(window);
    // A handle that names no window flashes nothing.
    EXPECT_FALSE(win::FlashWindow(window, true));
    win::SetAttentionHandlers(previous);

    // Five entries for the five calls on the live window: restoring an already plain caption is
    // still reported, while the call on the dead handle adds nothing.
    std::vector<std::pair<win::HWND, bool>> expected{{window, true}, {window, false}, {window, true}, {window, false}, {window, false}};
    EXPECT_EQ(flashes, expected);
    EXPECT_EQ(beeps, std::vector<win::UINT>{win::MB_ICONEXCLAMATION});
}

}  // namespace
