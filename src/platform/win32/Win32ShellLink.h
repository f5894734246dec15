// The shell-link port on Windows: a shortcut loaded by the shell's own IShellLinkW.
#pragma once

#include "platform/ports/ShellLinkPort.h"

namespace kestrover {

// IPersistFile::Load (read only) and IShellLinkW::GetPath with SLGP_RAWPATH, which reads the
// stored path without resolving it: no search for a moved target, no window, environment
// variables left as stored ("%ProgramFiles%\App\app.exe"). Enters a COM apartment on the
// calling thread when it is in none.
class Win32ShellLink final : public ShellLinkPort {
public:
    Result<ShortcutTarget> ResolveShortcut(std::string_view path) override;
};

}  // namespace kestrover
