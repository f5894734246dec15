// The Win32 process-and-window port on this test's own process: found by its executable name
// in any letter case, its window found and closed through the system menu's command.
#include <gtest/gtest.h>

#include "platform/win32/Win32ProcessWindows.h"
#include "platform/win32/WindowsApi.h"

namespace kestrover {
namespace {

TEST(Win32ProcessWindows, FindsProcessesByExecutableName) {
    Win32ProcessWindows processes;
    EXPECT_TRUE(processes.IsRunning("kestrover_tests.exe"));
    EXPECT_TRUE(processes.IsRunning("KESTROVER_TESTS.EXE"));
    EXPECT_FALSE(processes.IsRunning("kestrover_tests"));
    EXPECT_FALSE(processes.IsRunning("no-such-program-here.exe"));
    EXPECT_FALSE(processes.FindTopWindow("no-such-program-here.exe").has_value());
    EXPECT_EQ(processes.SendCloseCommand(0).code(), ErrorCode::NotFound);
}

TEST(Win32ProcessWindows, ClosesTheTopWindowOfAProcess) {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"Kestrover test window",
                                    WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!window) GTEST_SKIP() << "no display to create a window on";
    // An owned window is no top window of its own.
    HWND owned = ::CreateWindowExW(0, L"STATIC", L"owned", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50,
                                   50, window, nullptr, ::GetModuleHandleW(nullptr), nullptr);

    Win32ProcessWindows processes;
    std::optional<WindowHandle> found = processes.FindTopWindow("Kestrover_Tests.exe");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, reinterpret_cast<std::uintptr_t>(window));

    ASSERT_TRUE(processes.SendCloseCommand(*found).ok());
    MSG message;
    for (int round = 0; round < 100 && ::IsWindow(window); ++round) {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
        ::Sleep(10);
    }
    EXPECT_FALSE(::IsWindow(window)) << "the window did not close";
    if (::IsWindow(owned)) ::DestroyWindow(owned);
    if (::IsWindow(window)) ::DestroyWindow(window);
    EXPECT_EQ(processes.SendCloseCommand(*found).code(), ErrorCode::NotFound);
}

}  // namespace
}  // namespace kestrover
