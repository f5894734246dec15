// The shell-link port: where a shortcut (".lnk" file) leads.
#pragma once

#include <string>
#include <string_view>

#include "core/Result.h"

namespace kestrover {

struct ShortcutTarget {
    std::string target;     // the full path the shortcut starts; empty for a shortcut to a
                            // shell item that is no file (a control panel applet, a URL)
    std::string arguments;  // the command-line arguments it passes, as stored
};

class ShellLinkPort {
public:
    virtual ~ShellLinkPort() = default;

    // Reads the shortcut file at path without resolving it further: no search for a moved
    // target, no window. NotFound when the file does not exist; InvalidData when it is no
    // shortcut.
    virtual Result<ShortcutTarget> ResolveShortcut(std::string_view path) = 0;
};

}  // namespace kestrover
