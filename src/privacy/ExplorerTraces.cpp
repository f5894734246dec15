// Explorer traces: shell bags, UserAssist and the cache index rows.
#include "privacy/ExplorerTraces.h"

#include <algorithm>
#include <map>
#include <optional>

#include "core/Text.h"
#include "core/TextFile.h"
#include "registry/RegRoot.h"
#include "scanner/ScanEntry.h"

namespace kestrover {

namespace {

// All of these paths are opened under HKEY_CURRENT_USER, by KeyExists, AddNumbered and
// ExportShellBagKeys.
constexpr std::string_view kStreamMruKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StreamMRU";
constexpr std::string_view kStreamsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Streams";
constexpr std::string_view kShellBagMruKey = "Software\\Microsoft\\Windows\\Shell\\BagMRU";
constexpr std::string_view kShellBagsKey = "Software\\Microsoft\\Windows\\Shell\\Bags";
constexpr std::string_view kLocalBagMruKey =
    "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\BagMRU";
constexpr std::string_view kLocalBagsKey =
    "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\Bags";
constexpr std::string_view kNoRoamBagMruKey = "Software\\Microsoft\\Windows\\ShellNoRoam\\BagMRU";
constexpr std::string_view kNoRoamBagsKey = "Software\\Microsoft\\Windows\\ShellNoRoam\\Bags";

// The number a name writes, as numbers are written (no sign, no leading zero), when it is at
// most kLastShellBagNumber.
std::optional<std::uint32_t> ShellBagNumber(std::string_view name) {
    // At most four digits keeps the value below 10000, so the sum cannot overflow. "12" gives 12,
    // while "012", "" and "12345" are refused.
    if (name.empty() || name.size() > 4 || (name.size() > 1 && name.front() == '0')) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > kLastShellBagNumber) return std::nullopt;
    return value;
}

bool KeyExists(RegistryContext& registry, std::string_view path) {
    RegistryProvider provider(registry);
    provider.SetRootKey(RegRoot::CurrentUser);
    return provider.OpenKeyReadOnly(path);
}

// The numbered names of a key's values or subkeys from start on, in number order.
void AddNumbered(RegistryContext& registry, std::string_view group, std::string_view keyPath,
                 bool values, std::uint32_t start, std::vector<ShellBagItem>& items) {
    RegistryProvider provider(registry);
    provider.SetRootKey(RegRoot::CurrentUser);
    // A key that cannot be opened adds no items.
    if (!provider.OpenKeyReadOnly(keyPath)) return;
    std::vector<std::string> names;
    if (values) {
        provider.GetValueNames(names);
    } else {
        provider.GetKeyNames(names);
    }
    // The map orders names by their number, so "9" comes before "10", where a text sort would put
    // "10" first.
    std::map<std::uint32_t, std::string> numbered;
    for (std::string& name : names) {
        std::optional<std::uint32_t> number = ShellBagNumber(name);
        // Names numbered below start are dropped; with start 2, "0" and "1" are skipped.
        if (number && *number >= start) numbered.emplace(*number, std::move(name));
    }
    for (auto& [number, name] : numbered) {
        // The path is taken as the provider holds it after the open, and values records whether
        // the name is a value or a subkey.
        items.push_back(ShellBagItem{group, provider.CurrentPath(), std::move(name), values});
    }
}

// Counts characters by UTF-8 lead bytes only, so continuation bytes stay with their character. It
// stops at the lead byte of character kCacheUrlShownLength + 1. With a limit of 3, "abcdé" gives
// "abc...".
std::string TrimmedUrlForRow(std::string_view url) {
    std::string shown;
    std::size_t count = 0;
    for (std::size_t at = 0; at < url.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(url[at]);
        if ((c & 0xC0) != 0x80 && count++ == kCacheUrlShownLength) break;
        shown += static_cast<char>(c);
    }
    return shown + "...";
}

// Row texts hold no line breaks and no "²" of their own, which would split their parts.
std::string RowSafe(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // "²" is the UTF-8 pair C2 B2; it becomes a plain '2'.
        if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xB2) {
            safe += '2';
            ++at;
            continue;
        }
        // Control bytes and DEL become spaces; bytes of 0x80 and above pass unchanged.
        safe += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    return safe;
}

}  // namespace

// Rotates only ASCII letters by 13 and keeps their case, so 'a' becomes 'n' and 'N' becomes 'A'.
// Applying it twice gives the text back.
std::string DecodeRot13(std::string_view text) {
    std::string decoded(text);
    for (char& c : decoded) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>('a' + (c - 'a' + 13) % 26);
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>('A' + (c - 'A' + 13) % 26);
        }
    }
    return decoded;
}

// Only the Streams group lists the values of its MRU key; the others list subkeys.
const std::array<ShellBagGroup, 4>& ShellBagGroups() {
    static const std::array<ShellBagGroup, 4> kGroups{{
        {"Streams", kStreamMruKey, kStreamsKey, true, 0, 0},
        {"Shell", kShellBagMruKey, kShellBagsKey, false, 2, 2},
        {"Local settings", kLocalBagMruKey, kLocalBagsKey, false, 0, 2},
        {"No-roam", kNoRoamBagMruKey, kNoRoamBagsKey, false, 0, 0},
    }};
    return kGroups;
}

// Every key ListShellBagItems reads, including the Local settings pair, which ShellBagKeysPresent
// does not check.
std::vector<std::string_view> ShellBagBackupKeys() {
    return {kStreamMruKey,    kStreamsKey,    kShellBagMruKey, kShellBagsKey,
            kNoRoamBagMruKey, kNoRoamBagsKey, kLocalBagMruKey, kLocalBagsKey};
}

// A pair counts only when both its MRU key and its data key open; any one complete pair is enough.
bool ShellBagKeysPresent(RegistryContext& registry) {
    return (KeyExists(registry, kStreamMruKey) && KeyExists(registry, kStreamsKey)) ||
           (KeyExists(registry, kShellBagMruKey) && KeyExists(registry, kShellBagsKey)) ||
           (KeyExists(registry, kNoRoamBagMruKey) && KeyExists(registry, kNoRoamBagsKey));
}

// For each group in table order, the numbered names of its MRU key come first, then the numbered
// subkeys of its data key.
std::vector<ShellBagItem> ListShellBagItems(RegistryContext& registry) {
    std::vector<ShellBagItem> items;
    for (const ShellBagGroup& group : ShellBagGroups()) {
        AddNumbered(registry, group.name, group.numberedKey, group.numberedValues,
                    group.numberedStart, items);
        AddNumbered(registry, group.name, group.dataKey, false, group.dataStart, items);
    }
    return items;
}

void ExportShellBagKeys(RegExportWriter& writer) {
    for (std::string_view key : ShellBagBackupKeys()) writer.ExportKey(RegRoot::CurrentUser, key);
}

std::string UserAssistDisplayName(RegistryContext& registry, std::string_view decoded) {
    // A name that starts with "{GUID}" has the GUID replaced by the folder's Name from the folder
    // descriptions under HKEY_LOCAL_MACHINE. If that Name is "System32", "{X}\app.exe" becomes
    // "System32\app.exe". On any failure the decoded text is returned unchanged.
    if (decoded.empty() || decoded.front() != '{') return std::string(decoded);
    const std::size_t close = decoded.find('}');
    if (close == std::string_view::npos) return std::string(decoded);
    const std::string_view guid = decoded.substr(0, close + 1);
    // A name that would leave the key ("{..\..}") names no known folder.
    if (guid.find('\\') != std::string_view::npos) return std::string(decoded);
    RegistryProvider provider(registry);
    provider.SetRootKey(RegRoot::LocalMachine);
    if (!provider.OpenKeyReadOnly(std::string(kFolderDescriptionsKey) + "\\" + std::string(guid))) {
        return std::string(decoded);
    }
    std::optional<RegistryData> name = provider.ReadRawValue("Name");
    // Only a string or expandable-string Name is used; any other type keeps the GUID.
    if (!name || (name->type != RegistryType::String && name->type != RegistryType::ExpandString)) {
        return std::string(decoded);
    }
    const std::string folder = provider.ReadString("Name");
    if (folder.empty()) return std::string(decoded);
    return folder + std::string(decoded.substr(close + 1));
}

bool ListedUserAssistName(std::string_view decoded) {
    // Keeps names that contain a backslash, dropping any that contain "RUNCPL", compared in that
    // exact case.
    return decoded.find('\\') != std::string_view::npos &&
           decoded.find("RUNCPL") == std::string_view::npos;
}

std::vector<UserAssistEntry> ListUserAssist(RegistryContext& registry,
                                            const std::function<bool()>& pump) {
    std::vector<UserAssistEntry> entries;
    RegistryProvider root(registry);
    root.SetRootKey(RegRoot::CurrentUser);
    // Without the UserAssist key the list is empty.
    if (!root.OpenKeyReadOnly(kUserAssistKey)) return entries;
    std::vector<std::string> guids;
    root.GetKeyNames(guids);

    // A key's names: its subkeys' first, depth first, then its own; each with the key that
    // holds it, so that a deletion reaches the value where it is.
    struct Name {
        std::string keyPath;
        std::string valueName;
    };
    for (const std::string& guid : guids) {
        std::vector<Name> names;
        // Each GUID subkey is walked from its Count subkey; a GUID without one adds nothing.
        const std::string countPath = std::string(kUserAssistKey) + "\\" + guid + "\\Count";
        // An explicit stack of keys still to finish, so that no nesting exhausts the call stack.
        struct Frame {
            std::string path;
            std::vector<std::string> subkeys;
            std::size_t next = 0;
        };
        std::vector<Frame> stack;
        auto enter = [&](std::string path) {
            RegistryProvider provider(registry);
            provider.SetRootKey(RegRoot::CurrentUser);
            if (!provider.OpenKeyReadOnly(path)) return;
            // The opened key's own path is stored, and child paths are built from it.
            Frame frame{provider.CurrentPath(), {}, 0};
            provider.GetKeyNames(frame.subkeys);
            stack.push_back(std::move(frame));
        };
        enter(countPath);
        while (!stack.empty()) {
            // Taken afresh on each turn, because enter may grow the stack and move its frames.
            Frame& top = stack.back();
            if (top.next < top.subkeys.size()) {
                const std::string& subkey = top.subkeys[top.next++];
                // An empty subkey name would build a path that ends in a backslash, so it is
                // skipped.
                if (!subkey.empty()) enter(top.path + "\\" + subkey);
                continue;
            }
            RegistryProvider provider(registry);
            provider.SetRootKey(RegRoot::CurrentUser);
            // Values are read only after all of a key's subkeys are finished, which puts child
            // names before their parent's. A key that no longer opens adds no names.
            if (provider.OpenKeyReadOnly(top.path)) {
                std::vector<std::string> valueNames;
                provider.GetValueNames(valueNames);
                for (std::string& valueName : valueNames) {
                    names.push_back(Name{top.path, std::move(valueName)});
                }
            }
            stack.pop_back();
        }
        for (Name& name : names) {
            // pump returning false stops the whole listing, and the entries already gathered, from
            // earlier GUIDs too, are returned.
            if (pump && !pump()) return entries;
            const std::string decoded = DecodeRot13(name.valueName);
            if (!ListedUserAssistName(decoded)) continue;
            // The value name is kept as stored, encoded, so a deletion can find it; only the shown
            // name is decoded.
            entries.push_back(UserAssistEntry{std::move(name.keyPath), std::move(name.valueName),
                                              UserAssistDisplayName(registry, decoded)});
        }
    }
    return entries;
}

CookieKeepList CookieKeepList::Load(FileSystemPort& fileSystem, std::string_view path,
                                    const TextCodec& ansiCodePage) {
    Result<TextFile> file = ReadTextFile(fileSystem, path, ansiCodePage);
    // A file that cannot be read gives an empty list, which keeps no cookies.
    if (!file) return {};
    return FromLines(file->lines);
}

CookieKeepList CookieKeepList::FromLines(const std::vector<std::string>& lines) {
    CookieKeepList list;
    for (const std::string& line : lines) {
        std::string text = Trim(line);
        // Lines are trimmed, and blank lines and lines that start with '#' are skipped.
        if (text.empty() || text.front() == '#') continue;
        list.texts_.push_back(std::move(text));
    }
    return list;
}

bool CookieKeepList::Keeps(std::string_view url) const {
    if (!ContainsNoCase(url, "cookie:")) return false;
    return std::any_of(texts_.begin(), texts_.end(),
                       [&](const std::string& text) { return ContainsNoCase(url, text); });
}

std::string CacheTimeText(const ClockPort& clock, std::uint64_t fileTime) {
    // A zero time means none was recorded and is shown as "---".
    if (fileTime == 0) return "---";
    const LocalDateTime time = clock.ToLocal(fileTime);
    return clock.ShortDateText(time) + " " + clock.TimeText(time);
}

CacheIndexRow MakeCacheIndexRow(const UrlCacheEntry& entry, const ClockPort& clock,
                                const CookieKeepList& keep, std::string_view keptText) {
    CacheIndexRow row;
    row.url = entry.sourceUrl;
    row.keptCookie = keep.Keeps(entry.sourceUrl);
    const std::string localFile = RowSafe(entry.localFile);
    // A kept cookie shows keptText where its expiry would go.
    const std::string expiry = row.keptCookie ? std::string(keptText)
                                              : CacheTimeText(clock, entry.expireTime);
    auto build = [&](std::string_view url) {
        // Row layout: "0|0|", the URL, then "||" and the local file when there is one, "²²" and
        // the last access, "²²²" and the expiry. ParseCacheIndexRow splits it at the same marks.
        std::string text = "0|0|" + RowSafe(url);
        if (!localFile.empty()) text += "||" + localFile;
        text += "²²" + CacheTimeText(clock, entry.lastAccessTime) + "²²²" + expiry;
        return text;
    };
    row.text = build(entry.sourceUrl);
    // A long entry is listed, never deleted for its length: the row shows its URL cut short.
    if (row.text.size() >= kLongCacheRowLength) row.text = build(TrimmedUrlForRow(entry.sourceUrl));
    return row;
}

CacheRowParts ParseCacheIndexRow(std::string_view text) {
    CacheRowParts parts;
    // The URL starts after the second '|'; with fewer than two bars the whole text is parsed.
    std::size_t bar = text.find('|');
    if (bar != std::string_view::npos) bar = text.find('|', bar + 1);
    std::string_view rest = bar == std::string_view::npos ? text : text.substr(bar + 1);
    const std::size_t marker = rest.find("²²");
    std::string_view head = rest.substr(0, marker);
    if (marker != std::string_view::npos) {
        std::string_view times = rest.substr(marker + 4);  // "²²" is four bytes
        const std::size_t second = times.find("²²²");
        parts.lastAccess = std::string(times.substr(0, second));
        // "²²²" is six bytes.
        if (second != std::string_view::npos) parts.expiry = std::string(times.substr(second + 6));
    }
    // The first "||" separates the URL from the local file; without one the whole head is the URL.
    const std::size_t file = head.find("||");
    parts.url = std::string(head.substr(0, file));
    if (file != std::string_view::npos) parts.localFile = std::string(head.substr(file + 2));
    return parts;
}

std::string CacheUrlKind(std::string_view url) {
    // The part before the first colon, in capitals: "Cookie:x" gives "COOKIE". No colon, or a
    // colon at the start, gives an empty text.
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    return AsciiUpper(url.substr(0, colon));
}

}  // namespace kestrover
