// Explorer traces: the window streams and shell bags Explorer keeps for every folder opened,
// the usage counters of programs started from the Start menu ("UserAssist", with names in
// ROT13), and the internet cache index with the cookies the user keeps.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TextCodec.h"
#include "platform/ports/ClockPort.h"
#include "platform/ports/FileSystemPort.h"
#include "platform/ports/UrlCachePort.h"
#include "registry/RegExportWriter.h"
#include "registry/RegistryProvider.h"

namespace kestrover {

// Each letter A-Z and a-z replaced by the letter 13 places on, wrapping round, case kept;
// every other character (every byte of a multi-byte character included) kept.
std::string DecodeRot13(std::string_view text);

// --- Streams and shell bags -----------------------------------------------------------------

// One group of shell-bag keys below HKEY_CURRENT_USER: a key of numbered entries and a key of
// numbered data subkeys, each cleaned from its own first number up to kLastShellBagNumber.
struct ShellBagGroup {
    std::string_view name;          // "Streams", "Shell", "Local settings", "No-roam"
    std::string_view numberedKey;   // StreamMRU or BagMRU
    std::string_view dataKey;       // Streams or Bags
    bool numberedValues = false;    // StreamMRU numbers values; BagMRU numbers subkeys
    std::uint32_t numberedStart = 0;
    std::uint32_t dataStart = 0;
};

inline constexpr std::uint32_t kLastShellBagNumber = 6000;

const std::array<ShellBagGroup, 4>& ShellBagGroups();

// The eight keys a clean backs up, in the order the backup holds them.
std::vector<std::string_view> ShellBagBackupKeys();

// One value or subkey a clean deletes.
struct ShellBagItem {
    std::string_view group;
    std::string keyPath;  // below HKEY_CURRENT_USER
    std::string name;     // the number
    bool isValue = false;
};

// Whether a clean runs at all: both keys of the Streams group, of the Shell group or of the
// No-roam group exist.
bool ShellBagKeysPresent(RegistryContext& registry);

// What a clean deletes, in its order (group by group, numbered key then data key, by number):
// the entries named by a decimal number (as numbers are written: no leading zero) from the
// group's first number to kLastShellBagNumber that exist now. Each key is enumerated once.
std::vector<ShellBagItem> ListShellBagItems(RegistryContext& registry);

// Writes the eight keys, whole, into an open export.
void ExportShellBagKeys(RegExportWriter& writer);

// --- UserAssist -------------------------------------------------------------------------------

inline constexpr std::string_view kUserAssistKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\UserAssist";
inline constexpr std::string_view kFolderDescriptionsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FolderDescriptions";

struct UserAssistEntry {
    std::string keyPath;    // below HKEY_CURRENT_USER: UserAssist\{GUID}\Count, or below it
    std::string valueName;  // as stored, in ROT13
    std::string display;    // decoded, a known folder's "{GUID}" replaced by its name
};

// The decoded name as shown: a leading "{GUID}" that FolderDescriptions (below
// HKEY_LOCAL_MACHINE) names is replaced by that name ("{1AC14E77-...}\notepad.exe" becomes
// "System\notepad.exe"); a key without "Name" leaves it as it is.
std::string UserAssistDisplayName(RegistryContext& registry, std::string_view decoded);

// Whether a decoded name is listed: it holds a backslash (a program path, not a shortcut
// identifier) and not "RUNCPL" (Control Panel's own counter).
bool ListedUserAssistName(std::string_view decoded);

// Every listed name below every GUID's "Count" key: for each key, the names of its subkeys
// (depth first) before its own. pump is called before each name and ends the walk when it
// returns false.
std::vector<UserAssistEntry> ListUserAssist(RegistryContext& registry,
                                            const std::function<bool()>& pump = {});

// --- Cache index and kept cookies -----------------------------------------------------------

// "mycookies.ini": one text per line, trimmed; empty lines and lines beginning with "#" are
// ignored. A cookie whose URL holds one of the texts (any case) is kept.
class CookieKeepList {
public:
    // A missing file keeps nothing.
    static CookieKeepList Load(FileSystemPort& fileSystem, std::string_view path,
                               const TextCodec& ansiCodePage);
    static CookieKeepList FromLines(const std::vector<std::string>& lines);

    // A cookie (its URL holds "cookie:", any case) whose URL holds one of the texts.
    bool Keeps(std::string_view url) const;
    const std::vector<std::string>& Texts() const { return texts_; }

private:
    std::vector<std::string> texts_;
};

// Rows of the cache index: "0|0|", the source URL, "||" and the local file when there is
// one, "²²", the last-access time, "²²²", the expiry time or "---" (or, for a kept cookie,
// the keep text). A row longer than kLongCacheRowLength shows its URL cut to
// kCacheUrlShownLength characters and "..."; the entry itself is found by its full URL.
inline constexpr std::size_t kLongCacheRowLength = 1000;
inline constexpr std::size_t kCacheUrlShownLength = 200;

struct CacheIndexRow {
    std::string text;
    std::string url;  // the full source URL
    bool keptCookie = false;
};

// A FILETIME as the system writes a date and time: its short date, a space and its time;
// "---" for no time (0).
std::string CacheTimeText(const ClockPort& clock, std::uint64_t fileTime);

CacheIndexRow MakeCacheIndexRow(const UrlCacheEntry& entry, const ClockPort& clock,
                                const CookieKeepList& keep, std::string_view keptText);

// A cache row taken apart for drawing: the URL shown, the local file, the two time texts.
struct CacheRowParts {
    std::string url;
    std::string localFile;
    std::string lastAccess;
    std::string expiry;
};
CacheRowParts ParseCacheIndexRow(std::string_view text);

// The kind of a cache URL as the list shows it, in capitals: "COOKIE", "VISITED", "HTTP"...
// (the text before its first colon), empty when it has none.
std::string CacheUrlKind(std::string_view url);

}  // namespace kestrover
