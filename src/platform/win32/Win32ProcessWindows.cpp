// Running programs by executable name (Toolhelp), their top windows (EnumWindows), and the
// system menu's Close command posted to a window.
#include "platform/win32/Win32ProcessWindows.h"

#include <algorithm>
#include <vector>

#include "core/Unicode.h"
#include "platform/win32/UniqueResource.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/WindowsApi.h"

#include <tlhelp32.h>

namespace kestrover {

namespace {

// The identifiers of the processes started from an executable of this name.
std::vector<DWORD> ProcessesOf(std::string_view executableName) {
    std::vector<DWORD> found;
    // A failed snapshot leaves the list empty, so IsRunning then reports false rather than an
    // error.
    win32::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return found;
    PROCESSENTRY32W entry{};
    // Process32FirstW needs dwSize set to the structure's size, or it fails and the loop never
    // runs.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        if (NamesEqual(win32::FromWide(entry.szExeFile), executableName)) {
            found.push_back(entry.th32ProcessID);
        }
    }
    return found;
}

// FindTopWindow and VisitWindow share this through EnumWindows' LPARAM; processes points at a
// vector that must outlive the EnumWindows call.
struct WindowSearch {
    const std::vector<DWORD>* processes;
    HWND found = nullptr;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    // Returning TRUE moves on to the next window: hidden windows and owned ones, such as dialogs,
    // are passed over.
    if (!::IsWindowVisible(window) || ::GetWindow(window, GW_OWNER) != nullptr) return TRUE;
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (std::find(search->processes->begin(), search->processes->end(), process) ==
        search->processes->end()) {
        return TRUE;
    }
    search->found = window;
    // FALSE stops the enumeration at the first match. EnumWindows then returns zero, which is why
    // its result is ignored and found decides.
    return FALSE;
}

}  // namespace

bool Win32ProcessWindows::IsRunning(std::string_view executableName) {
    return !ProcessesOf(executableName).empty();
}

std::optional<WindowHandle> Win32ProcessWindows::FindTopWindow(std::string_view executableName) {
    const std::vector<DWORD> processes = ProcessesOf(executableName);
    if (processes.empty()) return std::nullopt;
    WindowSearch search{&processes};
    ::EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return std::nullopt;
    // The HWND travels as an integer through uintptr_t; SendCloseCommand turns it back the same
    // way.
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(search.found));
}

Status Win32ProcessWindows::SendCloseCommand(WindowHandle window) {
    HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    // A handle found earlier may be stale by now, so it is checked before posting.
    if (!::IsWindow(handle)) return MakeError(ErrorCode::NotFound, "no such window");
    if (!::PostMessageW(handle, WM_SYSCOMMAND, SC_CLOSE, 0)) {
        return win32::LastWin32Error("ask a window to close");
    }
    return {};
}

}  // namespace kestrover
