// The process-and-window port on Linux: no Windows program ever runs here.
#pragma once

#include "platform/ports/ProcessWindowPort.h"

namespace kestrover {

// The Linux build works on a registry kept in a file and folders mapped as drives: no Windows
// program runs beside them, so none can hold their files. Host processes are not Windows
// programs (a host "chrome" keeps its data in the host's folders, not in a mapped profile),
// and closing them would be no business of this build.
class PosixProcessWindows final : public ProcessWindowPort {
public:
    bool IsRunning(std::string_view) override { return false; }
    std::optional<WindowHandle> FindTopWindow(std::string_view) override { return std::nullopt; }
    Status SendCloseCommand(WindowHandle) override {
        return MakeError(ErrorCode::NotFound, "no such window");
    }
};

}  // namespace kestrover
