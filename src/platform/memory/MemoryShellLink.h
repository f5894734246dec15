// The shell-link port for tests: targets set by the test, or read from the shortcut file's
// bytes as the Linux build reads them.
#pragma once

#include <map>
#include <string>

#include "platform/ports/FileSystemPort.h"
#include "platform/ports/ShellLinkPort.h"

namespace kestrover {

class MemoryShellLink final : public ShellLinkPort {
public:
    explicit MemoryShellLink(FileSystemPort& fileSystem) : fileSystem_(fileSystem) {}

    // A target set for the path (any letter case) wins while the file exists; otherwise the
    // file is read and parsed.
    Result<ShortcutTarget> ResolveShortcut(std::string_view path) override;

    void Set(std::string_view path, ShortcutTarget target);

private:
    FileSystemPort& fileSystem_;
    std::map<std::string, ShortcutTarget> targets_;  // by upper-cased path
};

}  // namespace kestrover
