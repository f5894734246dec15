// The shortcut file format (".lnk"), read without the shell: the target path from the link's
// location information or its item ID list, and the arguments. Used where there is no shell
// to ask (the Linux build, the memory platform) and to make shortcuts for tests and demos.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/Result.h"
#include "platform/ports/ShellLinkPort.h"

namespace kestrover {

// InvalidData when the bytes are no shortcut (wrong header size or class ID, or a structure
// that runs past the end).
Result<ShortcutTarget> ParseShellLinkFile(std::span<const std::uint8_t> bytes);

// A shortcut to a local path ("C:\Program Files\App\app.exe") with its arguments: the header,
// the location information with the local base path (ANSI and Unicode) and the arguments
// string, as the shell writes them.
std::vector<std::uint8_t> BuildShellLinkFile(const ShortcutTarget& target);

}  // namespace kestrover
