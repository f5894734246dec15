// The process-and-window port for tests: the processes a test says run, their windows, and
// the close requests they receive.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ports/ProcessWindowPort.h"

namespace kestrover {

class MemoryProcessWindows final : public ProcessWindowPort {
public:
    bool IsRunning(std::string_view executableName) override;
    std::optional<WindowHandle> FindTopWindow(std::string_view executableName) override;
    // Records the request; a process that closes when asked stops running.
    Status SendCloseCommand(WindowHandle window) override;

    // A running process of this executable name; with a window unless window is nothing.
    // closesWhenAsked: whether the close command ends it (a browser asking about its open tabs
    // does not). Returns the window handle given to it (0 without a window).
    WindowHandle AddProcess(std::string executableName, bool hasWindow = true,
                            bool closesWhenAsked = true);
    // The windows asked to close, in order.
    const std::vector<WindowHandle>& CloseRequests() const { return closeRequests_; }

private:
    struct Process {
        std::string executableName;
        WindowHandle window = 0;
        bool closesWhenAsked = true;
        bool running = true;
    };
    std::vector<Process> processes_;
    std::vector<WindowHandle> closeRequests_;
    WindowHandle nextWindow_ = 0x10010;
};

}  // namespace kestrover
