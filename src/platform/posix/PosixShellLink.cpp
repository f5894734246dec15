// Shortcut files on Linux: read through the file system, parsed by ParseShellLinkFile.
#include "platform/posix/PosixShellLink.h"

#include "platform/ports/ShellLinkFile.h"

namespace kestrover {

Result<ShortcutTarget> PosixShellLink::ResolveShortcut(std::string_view path) {
    if (!fileSystem_.FileExists(path)) {
        return MakeError(ErrorCode::NotFound, "shortcut \"" + std::string(path) + "\"");
    }
    Result<std::vector<std::uint8_t>> bytes = fileSystem_.ReadFile(path);
    if (!bytes) return bytes.error();
    return ParseShellLinkFile(*bytes);
}

}  // namespace kestrover
