// The auto-clean settings ("autoclean.ini" in the data folder): which cleaning steps an
// auto-clean runs, how many registry passes, and where the junk files go.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "core/TextCodec.h"
#include "platform/ports/FileSystemPort.h"

namespace kestrover {

inline constexpr std::string_view kAutoCleanFileName = "autoclean.ini";

// At first start nothing is set and one registry pass is asked for.
struct AutoCleanSettings {
    bool registry = false;       // Registry: run registry scan-and-delete passes
    int passCount = 1;           // nbpass
    bool activeX = false;        // active: the scan's ActiveX/COM option during the passes
    bool selectAll = false;      // select: delete every result (else only the green ones)
    bool index = false;          // Index: the URL cache index
    bool execute = false;        // Exec: history group 0
    bool networkDrives = false;  // Map: history group 1
    bool findFiles = false;      // Find: history group 2
    bool compatibility = false;  // Compat: history group 5
    bool urls = false;           // URL: history group 4
    bool openFiles = false;      // Files: history group 3
    bool junk = false;           // Junk: the junk files
    bool notToBin = false;       // NotToBin: junk files deleted for good, not to the recycle bin
    bool startMenu = false;      // Start: old Start-menu items
    bool streams = false;        // Stream: Explorer window streams

    friend bool operator==(const AutoCleanSettings&, const AutoCleanSettings&) = default;
};

// Reads the file as the settings readers do: a key is found by the first line that begins
// with it in any letter case, and is set only when its value is exactly "1"; the pass count
// ("NbPass") counts as 1 when it is missing or not a whole number. NotFound when there is no
// file (the caller then keeps the values it holds); the port's error when it cannot be read.
// Like every settings file read this way, the file is tidied on disk first.
Result<AutoCleanSettings> ReadAutoCleanSettings(FileSystemPort& fileSystem, std::string_view path,
                                                const TextCodec& ansiCodePage);

// The lines of the file, in their fixed order: "Registry=", "nbpass=", "active=", "select=",
// "Index=", "Exec=", "Map=", "Find=", "Compat=", "URL=", "Files=", "Junk=", "NotToBin=",
// "Start=", "Stream=", each followed by 1 or 0 (the pass count by its number).
std::vector<std::string> AutoCleanSettingsLines(const AutoCleanSettings& settings);

// Replaces the file, whole, with those lines (CR LF), atomically.
Status WriteAutoCleanSettings(FileSystemPort& fileSystem, std::string_view path,
                              const AutoCleanSettings& settings, const TextCodec& ansiCodePage);

}  // namespace kestrover
