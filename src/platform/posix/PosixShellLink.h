// The shell-link port on Linux: a shortcut file read through the mapped drives and parsed
// byte by byte, since there is no shell to load it.
#pragma once

#include "platform/ports/FileSystemPort.h"
#include "platform/ports/ShellLinkPort.h"

namespace kestrover {

// The target is the path the shortcut stores (its location information, else its
// environment-variable target), as written on the Windows side that made it; a shortcut
// to a shell item that is no file gives an empty target.
class PosixShellLink final : public ShellLinkPort {
public:
    explicit PosixShellLink(FileSystemPort& fileSystem) : fileSystem_(fileSystem) {}

    Result<ShortcutTarget> ResolveShortcut(std::string_view path) override;

private:
    FileSystemPort& fileSystem_;
};

}  // namespace kestrover
