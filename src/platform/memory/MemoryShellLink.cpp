// The shell-link port for tests: targets a test set, else the shortcut file's own bytes.
#include "platform/memory/MemoryShellLink.h"

#include "core/Unicode.h"
#include "platform/ports/ShellLinkFile.h"

namespace kestrover {

Result<ShortcutTarget> MemoryShellLink::ResolveShortcut(std::string_view path) {
    Result<std::vector<std::uint8_t>> bytes = fileSystem_.ReadFile(path);
    if (!bytes) {
        if (bytes.code() == ErrorCode::NotFound) return bytes.error();
        // A folder, or a file that cannot be read, is no shortcut the shell could load.
        if (!fileSystem_.FileExists(path)) {
            return MakeError(ErrorCode::NotFound, "shortcut " + std::string(path));
        }
        return bytes.error();
    }
    auto set = targets_.find(NameUpper(path));
    if (set != targets_.end()) return set->second;
    return ParseShellLinkFile(*bytes);
}

void MemoryShellLink::Set(std::string_view path, ShortcutTarget target) {
    targets_[NameUpper(path)] = std::move(target);
}

}  // namespace kestrover
