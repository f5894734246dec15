/*
 * Fake processes that AddProcess appends and the queries scan in order, matching names without
 * regard to case; SendCloseCommand logs each request and may stop the matching process, after
 * which IsRunning and FindTopWindow skip it.
 */
#include "platform/memory/MemoryProcessWindows.h"

#include "core/Text.h"

namespace kestrover {

bool MemoryProcessWindows::IsRunning(std::string_view executableName) {
    for (const Process& process : processes_) {
        if (process.running && EqualsNoCase(process.executableName, executableName)) return true;
    }
    return false;
}

std::optional<WindowHandle> MemoryProcessWindows::FindTopWindow(std::string_view executableName) {
    for (const Process& process : processes_) {
        if (process.running && process.window != 0 &&
            EqualsNoCase(process.executableName, executableName)) {
            return process.window;
        }
    }
    return std::nullopt;
}

// The request is logged before the lookup, so CloseRequests also lists handles that match nothing;
// a process that ignores the close keeps running, yet the call still succeeds.
Status MemoryProcessWindows::SendCloseCommand(WindowHandle window) {
    closeRequests_.push_back(window);
    for (Process& process : processes_) {
        if (process.running && process.window == window) {
            if (process.closesWhenAsked) process.running = false;
            return {};
        }
    }
    return MakeError(ErrorCode::NotFound, "no such window");
}

WindowHandle MemoryProcessWindows::AddProcess(std::string executableName, bool hasWindow,
                                              bool closesWhenAsked) {
    Process process;
    process.executableName = std::move(executableName);
    // Handles step by 0x10 from 0x10010: the first two windowed processes get 0x10010 and 0x10020,
    // and windowless ones take none.
    process.window = hasWindow ? nextWindow_ : 0;
    if (hasWindow) nextWindow_ += 0x10;
    process.closesWhenAsked = closesWhenAsked;
    processes_.push_back(std::move(process));
    return processes_.back().window;
}

}  // namespace kestrover
