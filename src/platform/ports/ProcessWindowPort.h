// The process-and-window port: which programs run, and asking one of them to close its window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/Result.h"

namespace kestrover {

// A top-level window, as the system names it (an HWND on Windows).
using WindowHandle = std::uint64_t;

class ProcessWindowPort {
public:
    virtual ~ProcessWindowPort() = default;

    // Whether a process started from an executable of this file name ("chrome.exe", any
    // letter case) runs.
    virtual bool IsRunning(std::string_view executableName) = 0;
    // The top window of such a process: visible, top-level and without an owner. Nothing when
    // no such process runs or none of them shows a window.
    virtual std::optional<WindowHandle> FindTopWindow(std::string_view executableName) = 0;
    // Asks the window to close as its system menu's Close command does, without waiting for
    // it; the program may still ask its user or refuse.
    virtual Status SendCloseCommand(WindowHandle window) = 0;
};

}  // namespace kestrover
