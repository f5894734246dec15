// The process-and-window port on Windows: running programs from a Toolhelp snapshot, their
// top windows from EnumWindows.
#pragma once

#include "platform/ports/ProcessWindowPort.h"

namespace kestrover {

// A process runs from an executable when the snapshot's executable name equals it without
// regard to case. Its top window is the first visible top-level window without an owner that
// one of those processes created. The close command is posted (WM_SYSCOMMAND, SC_CLOSE), never
// waited for.
class Win32ProcessWindows final : public ProcessWindowPort {
public:
    bool IsRunning(std::string_view executableName) override;
    std::optional<WindowHandle> FindTopWindow(std::string_view executableName) override;
    // NotFound when the window no longer exists.
    Status SendCloseCommand(WindowHandle window) override;
};

}  // namespace kestrover
