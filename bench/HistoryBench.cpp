// kestrover_bench_history: the history cleaner listing all six groups of a crowded current-user
// hive into the result list, against a bare walk of the same keys measured in the same run.
// The walk does what any listing must: open every key of every group (and of the
// "RecentFiles.ini" rules) read-only through RegistryProvider, list its subkeys and read every
// value with its type and data; the key of a numbered series has its values read once.
//
// By default the hive is the memory platform's. The Windows build also runs on the real
// registry (--native): under Wine every registry call is a round trip to the wineserver, so
// there the listing is measured on the platform users run. bench/wine-history.sh runs it in a
// private Wine prefix. "RecentFiles.ini" stays in a memory file system on both platforms: it is
// one small file, read once per listing.
//
// Usage: kestrover_bench_history [--values N] [--repeat N] [--check-targets]
//                                [--native [--no-build] [--overwrite-history]]
//   --values N  values in the history keys (default 50000, at least 1000)
//   --repeat N  timed runs of each step (default 3); the median is reported
//   --native    (Windows build) the real HKEY_CURRENT_USER through the Win32 ports: the history
//               keys are deleted, then written anew through the registry API
//   --no-build  with --native: the keys are already there as this builder makes them; they
//               are only walked and listed
//   --overwrite-history  with --native outside Wine: the keys deleted and rewritten are the
//               user's own history, so the run refuses without this
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "core/Unicode.h"
#include "platform/memory/MemoryFileSystem.h"
#include "platform/memory/MemoryRegistry.h"
#include "privacy/HistoryCleaner.h"
#include "privacy/ShellItemText.h"
#include "registry/RegistryProvider.h"
#include "scanner/ResultList.h"
#include "scanner/ScanEntry.h"
#include "support/SyntheticRegistry.h"

#ifdef _WIN32
#include "platform/NativePlatform.h"
// Last: its macros (CreateFile, DeleteFile ...) would rename the ports' members above.
#include <windows.h>
#endif

namespace kestrover::bench {
namespace {

constexpr double kListingTarget = 2.0;
constexpr std::string_view kRecentFilesPath = "C:\\Program Files\\Kestrover\\RecentFiles.ini";
constexpr std::size_t kGroupCount = 6;

// The rules of "RecentFiles.ini": two whole keys (one of them missing), three numbered series
// (one over four billion names, one on a missing key).
constexpr std::string_view kEditorKey = "Software\\Vendor\\Editor\\Recent";
constexpr std::string_view kPaintKey = "Software\\Paint\\Recent";
constexpr std::string_view kBigListKey = "Software\\Big\\List";
constexpr std::uint64_t kBigListLast = 4000000000ULL;
constexpr std::string_view kRecentFiles =
    "# Programs whose recent-file lists are cleared with the file dialogs' lists\r\n"
    "Vendor\\Editor\\Recent\r\n"
    "Paint\\Recent:File:1.20\r\n"
    "\r\n"
    "Big\\List:Item:0.4000000000\r\n"
    "Vendor\\Gone\r\n"
    "Missing\\Key:File:0.9\r\n";

struct Options {
    std::size_t values = 50000;
    int repeat = 3;
    bool checkTargets = false;
    bool native = false;
    bool build = true;
    bool overwriteHistory = false;
};

// What the builder made, and what the listing must give for it.
struct BuiltHistory {
    std::size_t keys = 0;    // keys holding or leading to values, the group keys included
    std::size_t values = 0;  // every value created
    std::size_t shellItemLists = 0;
    std::size_t seriesValues = 0;   // values of the numbered series' keys
    std::size_t seriesMatches = 0;  // of which the rules list
    std::array<std::size_t, kGroupCount> expectedRows{};
};

using Bytes = std::vector<std::uint8_t>;

void AppendUint16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendUtf16(Bytes& bytes, std::string_view text) {
    const Bytes units = Utf8ToUtf16LeBytes(text, true);
    bytes.insert(bytes.end(), units.begin(), units.end());
}

// A shell item ID list as the file dialogs store it: This PC, a drive, then one entry item per
// folder and the file, each with its 8.3 name and an extension block carrying the long name.
Bytes ShellItemList(char drive, const std::vector<std::string>& names) {
    Bytes bytes;
    // This PC by its class identifier, in binary order.
    const Bytes thisPc = {0x1F, 0x50, 0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69,
                          0x10, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
    AppendUint16(bytes, static_cast<std::uint16_t>(thisPc.size() + 2));
    bytes.insert(bytes.end(), thisPc.begin(), thisPc.end());
    Bytes driveItem = {0x2F, static_cast<std::uint8_t>(drive), ':', '\\'};
    driveItem.resize(23, 0);
    AppendUint16(bytes, static_cast<std::uint16_t>(driveItem.size() + 2));
    bytes.insert(bytes.end(), driveItem.begin(), driveItem.end());
    for (std::size_t at = 0; at < names.size(); ++at) {
        const bool folder = at + 1 < names.size();
        const std::string& name = names[at];
        std::string shortName = name.substr(0, 6);
        for (char& c : shortName) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        shortName += "~1";
        Bytes item = {0, 0, static_cast<std::uint8_t>(folder ? 0x31 : 0x32), 0x00};
        item.insert(item.end(), {0x40, 0x1F, 0x00, 0x00, 0x21, 0x5A, 0x7C, 0x9E});
        AppendUint16(item, folder ? 0x10 : 0x20);
        item.insert(item.end(), shortName.begin(), shortName.end());
        item.push_back(0);
        if (item.size() % 2 != 0) item.push_back(0);
        // The extension block of Windows 8 and later: the long name at offset 46.
        const std::size_t blockStart = item.size();
        Bytes block = {0, 0, 9, 0, 0x04, 0x00, 0xEF, 0xBE};
        block.insert(block.end(), {0x21, 0x5A, 0x7C, 0x9E, 0x22, 0x5A, 0x01, 0x60});
        AppendUint16(block, 46);
        AppendUint16(block, 0);
        block.insert(block.end(), {0x31, 0x41, 0x05, 0x00, 0x00, 0x00, 0x07, 0x00});
        block.resize(block.size() + 8 + 2 + 4 + 4, 0);
        AppendUtf16(block, name);
        AppendUint16(block, static_cast<std::uint16_t>(blockStart));
        block[0] = static_cast<std::uint8_t>(block.size() & 0xFF);
        block[1] = static_cast<std::uint8_t>(block.size() >> 8);
        item.insert(item.end(), block.begin(), block.end());
        item[0] = static_cast<std::uint8_t>(item.size() & 0xFF);
        item[1] = static_cast<std::uint8_t>(item.size() >> 8);
        bytes.insert(bytes.end(), item.begin(), item.end());
    }
    AppendUint16(bytes, 0);
    return bytes;
}

// "a" to "z", then "aa", "ab" ...: the value names of the classic MRU lists.
std::string LetterName(std::size_t index) {
    std::string name;
    ++index;
    while (index > 0) {
        --index;
        name.insert(name.begin(), static_cast<char>('a' + index % 26));
        index /= 26;
    }
    return name;
}

// Fills the history keys below HKEY_CURRENT_USER with values of the kinds Windows and programs
// write there, deterministically.
class HistoryBuilder {
public:
    HistoryBuilder(RegistryPort& port, std::size_t values) : port_(port), total_(values) {}

    BuiltHistory Build() {
        const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
        const std::string compatibility =
            "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
            "Assistant";
        // Shares of the values, per mille; the typed URLs take what is left.
        const std::size_t openSave = Share(300);
        const std::size_t muiCache = Share(100);
        const std::size_t persisted = Share(80);
        const std::size_t store = Share(70);
        const std::size_t bigList = Share(70);
        const std::size_t typedPaths = Share(50);
        const std::size_t searchAssistant = Share(50);
        const std::size_t wordWheel = Share(50);
        const std::size_t runList = Share(30);
        const std::size_t networkDrives = Share(20);
        const std::size_t editor = Share(30);
        const std::size_t paint = 40;
        const std::size_t typedUrls = total_ - allotted_ - paint;

        using Group = HistoryGroup;
        FileDialogs(explorer + "\\ComDlg32\\OpenSaveMRU", openSave, Group::OpenFiles);
        Typed(explorer + "\\TypedPaths", typedPaths, Typing::Folders, Group::Execute);
        LetterList(explorer + "\\RunMRU", runList, "cmd", Group::Execute);
        LetterList(explorer + "\\Map Network Drive MRU", networkDrives, "\\\\server",
                   Group::NetworkDrives);
        SearchAssistant("Software\\Microsoft\\Search Assistant\\ACMRU", searchAssistant);
        WordWheel(explorer + "\\WordWheelQuery", wordWheel);
        Typed("Software\\Microsoft\\Internet Explorer\\TypedURLs", typedUrls, Typing::Addresses,
              Group::InternetExplorerUrls);
        Persisted(compatibility + "\\Persisted", persisted);
        Store(compatibility + "\\Store", store);
        MuiCache("Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MUICache",
                 muiCache);
        Editor(editor);
        Paint(paint);
        BigList(bigList);
        return built_;
    }

private:
    std::size_t Share(std::size_t perMille) {
        const std::size_t count = total_ * perMille / 1000;
        allotted_ += count;
        return count;
    }

    std::unique_ptr<RegistryKey> Key(const std::string& path) {
        Result<std::unique_ptr<RegistryKey>> key =
            port_.CreateKey(PredefinedKey::CurrentUser, path,
                            KeyAccess::AllAccess | KeyAccess::Wow64_64Key);
        if (!key) {
            std::fprintf(stderr, "cannot create HKEY_CURRENT_USER\\%s\n", path.c_str());
            std::exit(1);
        }
        ++built_.keys;
        return std::move(*key);
    }

    void Set(RegistryKey& key, const std::string& name, std::uint32_t type, const Bytes& bytes) {
        if (!key.SetValue(name, type, bytes).ok()) {
            std::fprintf(stderr, "cannot write the value %s\n", name.c_str());
            std::exit(1);
        }
        ++built_.values;
    }
    void String(RegistryKey& key, const std::string& name, std::string_view text,
                std::uint32_t type = RegistryType::String) {
        Set(key, name, type, Utf8ToUtf16LeBytes(text, true));
    }
    void Dword(RegistryKey& key, const std::string& name, std::uint32_t number) {
        Set(key, name, RegistryType::Dword,
            {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
             static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)});
    }

    std::string Word() {
        static const char* const kWords[] = {
            "report", "budget", "notes",  "invoice", "photos", "draft",   "summary", "plan",
            "letter", "backup", "design", "minutes", "travel", "project", "archive", "music"};
        return random_.Pick(kWords) + std::to_string(random_.Below(10000));
    }
    std::string Folder() {
        static const char* const kFolders[] = {"Documents", "Desktop", "Downloads", "Pictures",
                                               "Projects",  "Work",    "Shared",    "Clients"};
        return random_.Pick(kFolders);
    }
    std::string UserPath(std::string_view extension) {
        return "C:\\Users\\Ann\\" + Folder() + "\\" + Word() + "." + std::string(extension);
    }
    // Different for every index.
    std::string ProgramPath(std::size_t index) {
        return "C:\\Program Files\\" + Word() + "\\" + Word() + "-" + std::to_string(index) +
               ".exe";
    }
    // A list's MRUListEx: the positions as little-endian numbers, ended by 0xFFFFFFFF.
    static Bytes PositionList(std::size_t count) {
        Bytes bytes;
        for (std::size_t at = 0; at < count; ++at) {
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(std::uint8_t(at >> shift));
        }
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF});
        return bytes;
    }

    void Expect(HistoryGroup group, std::size_t rows) {
        built_.expectedRows[static_cast<std::size_t>(group)] += rows;
    }

    // OpenSaveMRU\<extension>: the letters a to z with a path each and their MRUList; every
    // fourth extension holds shell item lists under numbers and an MRUListEx instead, as the
    // newer dialogs write them.
    void FileDialogs(const std::string& path, std::size_t count, HistoryGroup group) {
        static const char* const kExtensions[] = {"txt", "docx", "xlsx", "pdf",  "png",
                                                  "jpg", "zip",  "csv",  "pptx", "html"};
        std::unique_ptr<RegistryKey> top = Key(path);
        std::size_t left = count;
        for (std::size_t index = 0; left > 0; ++index) {
            const std::string extension = std::string(kExtensions[index % 10]) +
                                          (index < 10 ? "" : std::to_string(index / 10));
            std::unique_ptr<RegistryKey> key = Key(path + "\\" + extension);
            const std::size_t items = std::min<std::size_t>(26, left > 1 ? left - 1 : 1);
            const bool itemLists = index % 4 == 3;
            std::string order;
            for (std::size_t at = 0; at < items; ++at) {
                if (itemLists) {
                    Set(*key, std::to_string(at), RegistryType::Binary,
                        ShellItemList('C', {"Users", "Ann", Folder(), Word() + "." + extension}));
                    ++built_.shellItemLists;
                } else {
                    String(*key, LetterName(at), UserPath(extension));
                    order += LetterName(at);
                }
            }
            left -= items;
            if (left > 0) {
                if (itemLists) {
                    Set(*key, "MRUListEx", RegistryType::Binary, PositionList(items));
                } else {
                    String(*key, "MRUList", order);
                }
                --left;
            }
        }
        Expect(group, count);
    }

    // TypedURLs and TypedPaths: url1, url2 ... with an address or a folder each.
    enum class Typing { Addresses, Folders };
    void Typed(const std::string& path, std::size_t count, Typing typing, HistoryGroup group) {
        std::unique_ptr<RegistryKey> key = Key(path);
        for (std::size_t at = 0; at < count; ++at) {
            const std::string text = typing == Typing::Addresses
                                         ? "http://www." + Word() + ".example/" + Word()
                                         : "C:\\Users\\Ann\\" + Folder() + "\\" + Word();
            String(*key, "url" + std::to_string(at + 1), text);
        }
        Expect(group, count);
    }

    // RunMRU and the network drives: letters with "\1" after each command, and an MRUList.
    void LetterList(const std::string& path, std::size_t count, std::string_view start,
                    HistoryGroup group) {
        if (count == 0) return;
        std::unique_ptr<RegistryKey> key = Key(path);
        std::string order;
        for (std::size_t at = 0; at + 1 < count; ++at) {
            const std::string name = LetterName(at);
            String(*key, name, std::string(start) + "\\" + Word() + "\\1");
            if (at < 26) order += name;
        }
        String(*key, "MRUList", order);
        Expect(group, count);
    }

    // ACMRU\5603, 5604 ...: "000", "001" ... a hundred searches each.
    void SearchAssistant(const std::string& path, std::size_t count) {
        std::unique_ptr<RegistryKey> top = Key(path);
        for (std::size_t done = 0, list = 0; done < count; ++list) {
            std::unique_ptr<RegistryKey> key = Key(path + "\\" + std::to_string(5603 + list));
            for (std::size_t at = 0; at < 100 && done < count; ++at, ++done) {
                char name[8];
                std::snprintf(name, sizeof name, "%03zu", at);
                String(*key, name, Word());
            }
        }
        Expect(HistoryGroup::FindFiles, count);
    }

    // WordWheelQuery: the searches typed in Explorer as UTF-16 in binary values, and their
    // MRUListEx.
    void WordWheel(const std::string& path, std::size_t count) {
        if (count == 0) return;
        std::unique_ptr<RegistryKey> key = Key(path);
        for (std::size_t at = 0; at + 1 < count; ++at) {
            Set(*key, std::to_string(at), RegistryType::Binary,
                Utf8ToUtf16LeBytes(Word() + " " + Word(), true));
        }
        Set(*key, "MRUListEx", RegistryType::Binary,
            PositionList(std::min<std::size_t>(count, 64)));
        Expect(HistoryGroup::FindFiles, count);
    }

    // Compatibility Assistant\Persisted: a program path per value, a number as data.
    void Persisted(const std::string& path, std::size_t count) {
        std::unique_ptr<RegistryKey> key = Key(path);
        for (std::size_t at = 0; at < count; ++at) {
            Dword(*key, ProgramPath(at), 1);
        }
        Expect(HistoryGroup::Compatibility, count);
    }

    // Compatibility Assistant\Store: a program path per value, a binary record as data.
    void Store(const std::string& path, std::size_t count) {
        std::unique_ptr<RegistryKey> key = Key(path);
        for (std::size_t at = 0; at < count; ++at) {
            Bytes record(24 + random_.Below(40));
            for (std::uint8_t& byte : record) {
                byte = static_cast<std::uint8_t>(random_.Below(256));
                // The row would read back with its data cut at a separator.
                if (byte == '|') byte = 0;
            }
            Set(*key, ProgramPath(at), RegistryType::Binary, record);
        }
        Expect(HistoryGroup::Compatibility, count);
    }

    // MUICache: "<program path>.FriendlyAppName" and ".ApplicationCompany", and a LangID.
    void MuiCache(const std::string& path, std::size_t count) {
        if (count == 0) return;
        std::unique_ptr<RegistryKey> key = Key(path);
        Set(*key, "LangID", RegistryType::Binary, {0x09, 0x04});
        for (std::size_t at = 0; at + 1 < count; ++at) {
            const std::string program = ProgramPath(at);
            if (at % 2 == 0) {
                String(*key, program + ".FriendlyAppName", Word());
            } else {
                String(*key, program + ".ApplicationCompany", Word() + " Corporation");
            }
        }
        Expect(HistoryGroup::Compatibility, count);
    }

    // A whole key of "RecentFiles.ini" with a subkey.
    void Editor(std::size_t count) {
        if (count == 0) return;
        const std::string path(kEditorKey);
        std::unique_ptr<RegistryKey> key = Key(path);
        std::unique_ptr<RegistryKey> projects = Key(path + "\\Projects");
        Dword(*key, "Max", 10);
        for (std::size_t at = 0; at + 1 < count; ++at) {
            String(at % 3 == 0 ? *projects : *key, "File" + std::to_string(at), UserPath("txt"));
        }
        Expect(HistoryGroup::OpenFiles, count);
    }

    // "Paint\Recent:File:1.20": File0 to File29 beside names the rule does not take.
    void Paint(std::size_t count) {
        std::unique_ptr<RegistryKey> key = Key(std::string(kPaintKey));
        std::size_t matches = 0;
        for (std::size_t at = 0; at + 3 < count; ++at) {
            String(*key, "File" + std::to_string(at), UserPath("png"));
            matches += at >= 1 && at <= 20;
        }
        String(*key, "File05", UserPath("png"));  // not how 5 is written
        String(*key, "Folder1", "C:\\Users\\Ann\\Pictures");
        Dword(*key, "Count", 30);
        built_.seriesValues += count;
        built_.seriesMatches += matches;
        Expect(HistoryGroup::OpenFiles, matches);
    }

    // "Big\List:Item:0.4000000000": numbers spread up to five billion, so that a fifth of the
    // names lie past the range; beside them DWORDs, numbers with a leading zero and expand
    // strings in lower case, which match.
    void BigList(std::size_t count) {
        std::unique_ptr<RegistryKey> key = Key(std::string(kBigListKey));
        const std::uint64_t step = 5000000000ULL / std::max<std::size_t>(1, count);
        std::size_t matches = 0;
        for (std::size_t at = 0; at < count; ++at) {
            const std::uint64_t number =
                at * step +
                random_.Below(static_cast<std::uint32_t>(std::max<std::uint64_t>(1, step)));
            const std::string digits = std::to_string(number);
            const bool inRange = number <= kBigListLast;
            switch (at % 10) {
                case 7:
                    Dword(*key, "Item" + digits, 1);
                    break;
                case 8:
                    String(*key, "Item0" + digits, UserPath("log"));
                    break;
                case 9:
                    String(*key, "item" + digits, "%USERPROFILE%\\" + Word(),
                           RegistryType::ExpandString);
                    matches += inRange;
                    break;
                default:
                    String(*key, "Item" + digits, UserPath("log"));
                    matches += inRange;
                    break;
            }
        }
        built_.seriesValues += count;
        built_.seriesMatches += matches;
        Expect(HistoryGroup::OpenFiles, matches);
    }

    RegistryPort& port_;
    std::size_t total_;
    std::size_t allotted_ = 0;
    testing::SeededRandom random_{20260321};
    BuiltHistory built_;
};

struct WalkTotals {
    std::size_t keys = 0;
    std::size_t values = 0;
    std::size_t dataSize = 0;
};

// The baseline: every group key and every whole key of the rules walked with its subtree, each
// key opened read-only through its own RegistryProvider as the listing opens it, subkey names
// listed and all values read; the key of each numbered series opened and its values read once.
class BareWalk {
public:
    explicit BareWalk(RegistryContext& context) : context_(context) {}

    WalkTotals Run() {
        totals_ = {};
        for (const HistoryGroupInfo& info : HistoryGroups()) {
            for (std::string_view key : info.keys) Walk(std::string(key));
        }
        Walk(std::string(kEditorKey));
        Walk("Software\\Vendor\\Gone");
        for (std::string_view key :
             {kPaintKey, kBigListKey, std::string_view("Software\\Missing\\Key")}) {
            RegistryProvider provider(context_);
            provider.SetRootKey(RegRoot::CurrentUser);
            if (!provider.OpenKeyReadOnly(key)) continue;
            ++totals_.keys;
            Read(provider);
        }
        return totals_;
    }

private:
    void Walk(const std::string& path) {
        std::vector<std::string> subkeys;
        {
            RegistryProvider provider(context_);
            provider.SetRootKey(RegRoot::CurrentUser);
            if (!provider.OpenKeyReadOnly(path)) return;
            ++totals_.keys;
            provider.GetKeyNames(subkeys);
            Read(provider);
        }
        for (const std::string& name : subkeys) Walk(path + "\\" + name);
    }

    void Read(RegistryProvider& provider) {
        values_.clear();
        (void)provider.ReadAllValues(values_);
        totals_.values += values_.size();
        for (const RegistryValue& value : values_) totals_.dataSize += value.data.bytes.size();
    }

    RegistryContext& context_;
    std::vector<RegistryValue> values_;
    WalkTotals totals_;
};

struct ListingRun {
    double seconds = 0;
    std::array<std::size_t, kGroupCount> rows{};  // as ListGroup counted them
    std::size_t listed = 0;                       // rows in the result list
    std::size_t shellItemRows = 0;                // rows whose data a shell item list gave
};

// The six groups listed one after the other into one result list, as the history page's
// "all groups" does.
ListingRun ListAllGroups(RegistryContext& context, MemoryFileSystem& files) {
    ListingRun run;
    ResultList results(context);
    // As the history page lists: one write test per key, not one per value.
    results.SetWriteTestReuse(true);
    Stopwatch watch;
    for (const HistoryGroupInfo& info : HistoryGroups()) {
        HistoryLister lister(context, files, results);
        run.rows[static_cast<std::size_t>(info.group)] =
            lister.ListGroup(info.group, kRecentFilesPath);
    }
    run.seconds = watch.Seconds();
    run.listed = results.RowCount();
    for (const ResultRow& row : results.Rows()) {
        const ScanEntry entry = ParseScanEntry(row.text);
        if (entry.hasData && entry.data.starts_with("C:\\Users\\Ann\\") &&
            entry.keyPath.find("OpenSaveMRU") != std::string::npos && !entry.valueName.empty() &&
            entry.valueName[0] >= '0' && entry.valueName[0] <= '9') {
            ++run.shellItemRows;
        }
    }
    return run;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (Arguments arguments(argc, argv); arguments.Next();) {
        if (arguments.Is("--values") && arguments.Number(options.values) &&
            options.values >= 1000) {
            continue;
        }
        std::size_t repeat = 0;
        if (arguments.Is("--repeat") && arguments.Number(repeat) && repeat > 0) {
            options.repeat = static_cast<int>(repeat);
            continue;
        }
        if (arguments.Is("--check-targets")) {
            options.checkTargets = true;
            continue;
        }
#ifdef _WIN32
        if (arguments.Is("--native")) {
            options.native = true;
            continue;
        }
        if (arguments.Is("--no-build")) {
            options.build = false;
            continue;
        }
        if (arguments.Is("--overwrite-history")) {
            options.overwriteHistory = true;
            continue;
        }
#endif
        std::fprintf(stderr,
                     "usage: kestrover_bench_history [--values N (at least 1000)] [--repeat N] "
                     "[--check-targets]"
#ifdef _WIN32
                     " [--native [--no-build] [--overwrite-history]]"
#endif
                     "\n");
        return false;
    }
    if (!options.build && !options.native) {
        std::fprintf(stderr, "--no-build goes with --native\n");
        return false;
    }
    return true;
}

void PrintBuilt(const BuiltHistory& built, const char* how, double seconds) {
    std::size_t expected = 0;
    for (std::size_t rows : built.expectedRows) expected += rows;
    std::printf(
        "History keys below HKEY_CURRENT_USER: %s keys, %s values (%s shell item lists), "
        "%s of them in numbered series of which the rules take %s; %s rows expected; %s",
        Grouped(built.keys).c_str(), Grouped(built.values).c_str(),
        Grouped(built.shellItemLists).c_str(), Grouped(built.seriesValues).c_str(),
        Grouped(built.seriesMatches).c_str(), Grouped(expected).c_str(), how);
    if (seconds >= 0) std::printf(" in %.1f s", seconds);
    std::printf("\n");
    std::fflush(stdout);
}

// The walk and the listing, interleaved, on whatever registry the context reaches; the figures,
// the ratio and the checks of what was walked and listed. afterStep runs after each timed step.
int Measure(const Options& options, RegistryContext& context, MemoryFileSystem& files,
            const BuiltHistory& built, const std::function<void()>& afterStep) {
    std::size_t expected = 0;
    for (std::size_t rows : built.expectedRows) expected += rows;

    std::vector<double> walkTimes;
    std::vector<double> listingTimes;
    WalkTotals walked;
    ListingRun listed;
    for (int run = 0; run < options.repeat; ++run) {
        {
            BareWalk walk(context);
            Stopwatch watch;
            walked = walk.Run();
            walkTimes.push_back(watch.Seconds());
        }
        afterStep();
        listed = ListAllGroups(context, files);
        listingTimes.push_back(listed.seconds);
        afterStep();
    }

    bool correct = true;
    if (walked.keys != built.keys || walked.values != built.values) {
        std::fprintf(stderr, "the walk saw %zu keys and %zu values of %zu and %zu\n", walked.keys,
                     walked.values, built.keys, built.values);
        correct = false;
    }
    std::printf("Walked: %s keys, %s values, %s of value data\n", Grouped(walked.keys).c_str(),
                Grouped(walked.values).c_str(),
                Megabytes(static_cast<double>(walked.dataSize)).c_str());
    std::printf("Rows: %s of %s expected (", Grouped(listed.listed).c_str(),
                Grouped(expected).c_str());
    std::size_t counted = 0;
    for (const HistoryGroupInfo& info : HistoryGroups()) {
        const std::size_t group = static_cast<std::size_t>(info.group);
        std::printf("%s%s %s", group == 0 ? "" : ", ", std::string(info.name).c_str(),
                    Grouped(listed.rows[group]).c_str());
        counted += listed.rows[group];
        if (listed.rows[group] != built.expectedRows[group]) {
            std::fprintf(stderr, "group %s listed %zu rows, %zu expected\n",
                         std::string(info.name).c_str(), listed.rows[group],
                         built.expectedRows[group]);
            correct = false;
        }
    }
    std::printf("); shell item lists shown as their path: %s\n",
                Grouped(listed.shellItemRows).c_str());
    if (listed.listed != expected || counted != expected) {
        std::fprintf(stderr, "the listing gave %zu rows (%zu counted), %zu expected\n",
                     listed.listed, counted, expected);
        correct = false;
    }
    if (listed.shellItemRows != built.shellItemLists) {
        std::fprintf(stderr, "%zu of %zu shell item lists were shown as their path\n",
                     listed.shellItemRows, built.shellItemLists);
        correct = false;
    }

    std::printf("Median of %d runs:\n", options.repeat);
    PrintTiming("bare walk (baseline)", walkTimes, walked.keys, walked.values, 0);
    PrintTiming("history, all six groups", listingTimes, walked.keys, walked.values, 0);
    std::printf("Ratios:\n");
    const bool met = PrintRatio("history listing / bare walk", Median(listingTimes),
                                Median(walkTimes), kListingTarget);
    std::fflush(stdout);
    if (!correct) return 1;
    return options.checkTargets && !met ? 2 : 0;
}

#ifdef _WIN32
// Every key the builder makes values in or below, as the walk reaches them: deleted before the
// real registry is built on, so that the keys hold nothing but what the builder writes.
std::vector<std::string> BuiltTopKeys() {
    std::vector<std::string> keys;
    for (const HistoryGroupInfo& info : HistoryGroups()) {
        for (std::string_view key : info.keys) keys.emplace_back(key);
    }
    for (std::string_view key : {kEditorKey, std::string_view("Software\\Vendor\\Gone"), kPaintKey,
                                 kBigListKey, std::string_view("Software\\Missing\\Key")}) {
        keys.emplace_back(key);
    }
    return keys;
}

// Deletes HKEY_CURRENT_USER\path with all its subkeys; true when it is gone.
bool DeleteTree(RegistryPort& port, const std::string& path) {
    constexpr std::uint32_t kAccess = KeyAccess::AllAccess | KeyAccess::Wow64_64Key;
    {
        Result<std::unique_ptr<RegistryKey>> key =
            port.OpenKey(PredefinedKey::CurrentUser, path, kAccess);
        if (!key) return key.error().code == ErrorCode::NotFound;
        Result<std::vector<std::string>> subkeys = (*key)->SubkeyNames();
        if (!subkeys) return false;
        for (const std::string& name : *subkeys) {
            if (!DeleteTree(port, path + "\\" + name)) return false;
        }
    }
    const std::size_t split = path.rfind('\\');
    const std::string parentPath = split == std::string::npos ? "" : path.substr(0, split);
    Result<std::unique_ptr<RegistryKey>> parent =
        port.OpenKey(PredefinedKey::CurrentUser, parentPath, kAccess);
    if (!parent) return false;
    return (*parent)
        ->DeleteSubkey(split == std::string::npos ? path : path.substr(split + 1),
                       KeyAccess::Wow64_64Key)
        .ok();
}

bool RunningUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// The real HKEY_CURRENT_USER through the Win32 ports.
int RunNative(const Options& options, MemoryFileSystem& files) {
    const bool wine = RunningUnderWine();
    if (options.build && !wine && !options.overwriteHistory) {
        std::fprintf(stderr,
                     "--native deletes and rewrites this user's history keys; outside Wine it "
                     "runs only with --overwrite-history\n");
        return 2;
    }
    Result<std::unique_ptr<NativePlatform>> native = CreateNativePlatform({});
    if (!native) {
        std::fprintf(stderr, "%s\n", native.error().Describe().c_str());
        return 1;
    }
    Platform ports = (*native)->Ports();
    RegistryContext context{ports.registry, {true, true}, &ports.environment.AnsiCodePage()};
    std::printf("Registry: the real HKEY_CURRENT_USER%s through the Win32 port; "
                "RecentFiles.ini in memory\n",
                wine ? " of a Wine prefix" : "");

    BuiltHistory built;
    if (options.build) {
        Stopwatch clearing;
        for (const std::string& key : BuiltTopKeys()) {
            if (!DeleteTree(ports.registry, key)) {
                std::fprintf(stderr, "cannot delete HKEY_CURRENT_USER\\%s\n", key.c_str());
                return 1;
            }
        }
        const double cleared = clearing.Seconds();
        Stopwatch building;
        built = HistoryBuilder(ports.registry, options.values).Build();
        const double seconds = building.Seconds();
        char how[96];
        std::snprintf(how, sizeof how, "old keys deleted in %.1f s, written through the registry API",
                      cleared);
        PrintBuilt(built, how, seconds);
    } else {
        // What the import wrote: the same builder, run on a memory registry for its counts.
        MemoryRegistry counts;
        built = HistoryBuilder(counts, options.values).Build();
        PrintBuilt(built, "written before this run (by an import)", -1);
    }
    return Measure(options, context, files, built, [] {});
}
#endif

int Run(const Options& options) {
    MemoryFileSystem files;
    if (!files.AddFile(kRecentFilesPath, kRecentFiles).ok()) {
        std::fprintf(stderr, "cannot write %s\n", std::string(kRecentFilesPath).c_str());
        return 1;
    }

    // The decoder must read the item lists this benchmark writes, or the timing would leave
    // out the work it is meant to include.
    const std::optional<std::string> sample =
        ShellItemText(ShellItemList('C', {"Users", "Ann", "Documents", "report.docx"}));
    if (sample != "C:\\Users\\Ann\\Documents\\report.docx") {
        std::fprintf(stderr, "a shell item list read as \"%s\"\n", sample ? sample->c_str() : "");
        return 1;
    }

#ifdef _WIN32
    if (options.native) return RunNative(options, files);
#endif

    MemoryRegistry registry;
    RegistryContext context{registry, {true, true}};
    Stopwatch building;
    const BuiltHistory built = HistoryBuilder(registry, options.values).Build();
    PrintBuilt(built, "built", building.Seconds());
    // The registry's log of every key opened is a test aid; it is kept empty between runs.
    registry.ClearAccessLog();
    return Measure(options, context, files, built, [&registry] { registry.ClearAccessLog(); });
}

}  // namespace
}  // namespace kestrover::bench

int main(int argc, char** argv) {
    kestrover::bench::Options options;
    if (!kestrover::bench::ParseOptions(argc, argv, options)) return 2;
    return kestrover::bench::Run(options);
}
