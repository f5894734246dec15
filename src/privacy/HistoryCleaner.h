// The history cleaner: the most-recently-used lists and typed histories Windows and other
// programs keep below HKEY_CURRENT_USER, listed value by value in the result list (six groups,
// one of them widened by the user's "RecentFiles.ini") so that the ordinary deletion with
// backup removes them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TextCodec.h"
#include "platform/ports/FileSystemPort.h"
#include "registry/RegistryProvider.h"
#include "scanner/ScanEntrySink.h"

namespace kestrover {

class ScanDriver;

// The groups, numbered by the tag of the page button that lists them.
enum class HistoryGroup {
    Execute = 0,               // "Execute": the Run box and the Explorer address bar
    NetworkDrives = 1,         // "Map a network drive"
    FindFiles = 2,             // "Find files/computers"
    OpenFiles = 3,             // "Open files": the file dialogs, then "RecentFiles.ini"
    InternetExplorerUrls = 4,  // "Internet Explorer URLs"
    Compatibility = 5,         // "Application Compatibility"
};

struct HistoryGroupInfo {
    HistoryGroup group;
    std::string_view name;     // the command line's name ("execute", "open-files", ...)
    std::string_view caption;  // the button's English caption
    // The keys below HKEY_CURRENT_USER listed whole, in this order.
    std::vector<std::string_view> keys;
};

const std::array<HistoryGroupInfo, 6>& HistoryGroups();
const HistoryGroupInfo& HistoryGroupOf(HistoryGroup group);
// A button's tag: nothing outside 0 to 5.
std::optional<HistoryGroup> HistoryGroupFromTag(int tag);
// A command-line name, in any case.
std::optional<HistoryGroup> HistoryGroupFromName(std::string_view name);

// One line of "RecentFiles.ini". A line without a colon names a key below
// HKEY_CURRENT_USER\Software listed whole; "Subkey:Prefix:First.Last" names the string values
// Prefix0, Prefix1 ... of that key whose number lies from First to Last.
struct RecentFilesRule {
    enum class Kind { WholeKey, NumberedValues };
    Kind kind = Kind::WholeKey;
    std::string keyPath;  // below HKEY_CURRENT_USER: "Software\" and the line's subkey
    std::string prefix;
    std::uint64_t first = 0;  // a bound that is not a number counts as 0
    std::uint64_t last = 0;
};

// Nothing for a line that is empty after trimming or begins with "#".
std::optional<RecentFilesRule> ParseRecentFilesLine(std::string_view line);

// The number n when name is the prefix (any case) followed by n written in decimal as a
// number is written (no sign, no leading zero unless n is 0); nothing otherwise.
std::optional<std::uint64_t> NumberedValueNumber(std::string_view name, std::string_view prefix);

// Value data as a history row shows it, on one line: string kinds as stored (a multi-string's
// strings joined by spaces), integers in decimal, binary data as the names its shell items
// carry or else its non-zero bytes taken as characters of the code page; other kinds empty.
// Control characters become spaces and a text longer than kHistoryDataLength is cut, so that
// a row stays readable whatever the value holds.
inline constexpr std::size_t kHistoryDataLength = 512;
std::string HistoryDataText(const RegistryData& data, const TextCodec& ansiCodePage);
// The same text appended to out (a listing builds each row in one buffer).
void AppendHistoryDataText(std::string& out, const RegistryData& data,
                           const TextCodec& ansiCodePage);

struct HistoryCallbacks {
    std::function<void(std::string_view)> showStatus;
    std::function<void(std::int64_t)> setProgressMaximum;
    std::function<void(std::int64_t)> setProgressPosition;
    std::function<void(bool)> setProgressVisible;
    std::function<void()> pumpMessages;
};

class HistoryLister {
public:
    HistoryLister(RegistryContext& registry, FileSystemPort& fileSystem, ScanEntrySink& sink,
                  HistoryCallbacks callbacks = {});
    HistoryLister(const HistoryLister&) = delete;
    HistoryLister& operator=(const HistoryLister&) = delete;

    // The name rows give the default value (the language's "(default)").
    void SetDefaultValueText(std::string text) { defaultText_ = std::move(text); }
    // Whether values are read at all (the search page's "Values" or "Data" box is checked).
    void SetReadValues(bool read) { readValues_ = read; }

    // Lists every value of the group's keys and of all their subkeys, each as an entry of
    // root HKEY_CURRENT_USER; for the open-files group then the rules of recentFilesPath (a
    // missing file lists nothing more). Returns the number of entries the sink took.
    std::size_t ListGroup(HistoryGroup group, std::string_view recentFilesPath);

    // Ends the listing before its next value, subkey or rule line; safe from another thread.
    void Stop() { stopRequested_.store(true); }
    bool Stopped() const { return stopRequested_.load(); }

private:
    void ListKey(std::string_view keyPath, ScanEntrySink& sink);
    void ListNumberedValues(const RecentFilesRule& rule, ScanEntrySink& sink);
    void ListRecentFiles(std::string_view path, ScanEntrySink& sink);

    RegistryContext& registry_;
    FileSystemPort& fileSystem_;
    ScanEntrySink& sink_;
    HistoryCallbacks callbacks_;
    std::string defaultText_ = "(default)";
    bool readValues_ = true;
    std::atomic<bool> stopRequested_{false};
    ScanDriver* running_ = nullptr;
};

}  // namespace kestrover
