// The junk-file cleaner: the rules of "junkfiles.ini" applied to the disk (after the running
// browsers whose files the rules name were closed or left alone), and the deletion of the
// files the user chose, to the recycle bin or for good.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/TextCodec.h"
#include "platform/ports/FileSystemPort.h"
#include "platform/ports/ProcessWindowPort.h"
#include "platform/ports/ShellPort.h"
#include "privacy/JunkRule.h"

namespace kestrover {

// A file a rule found.
struct JunkItem {
    std::string name;    // the long name, as stored
    std::string folder;  // without a trailing backslash ("C:\Windows\Temp"; "C:" for a root)
    std::uint64_t size = 0;
    std::uint64_t lastWriteTime = 0;  // FILETIME ticks
    std::string group;                // the text of the rule's group
    std::uint32_t attributes = 0;

    std::string Path() const { return folder + "\\" + name; }
};

// The files named "passwd.log", "wifi.etl" or "lwtnetlog.etl" (anywhere in the name, any letter
// case) are never listed: the system keeps them for itself.
bool IsProtectedJunkName(std::string_view name);

// A browser whose files some rules name: while it runs it holds them open.
struct JunkBrowser {
    std::string_view process;      // "chrome.exe"
    std::string_view displayName;  // put in place of "Chrome" in the question
    std::string_view groupKey;     // a group whose text holds it belongs to the browser
};

// Chrome, Opera, Internet Explorer and Edge, in the order they are asked about.
const std::array<JunkBrowser, 4>& JunkBrowsers();

// The question for one browser: the text written for Chrome, with every "Chrome" (any case)
// replaced by the browser's name.
std::string BrowserCloseQuestion(std::string_view chromeText, const JunkBrowser& browser);

// A rule line the scan did not search, and why.
struct SkippedJunkRule {
    std::string line;
    std::string group;
    std::string reason;
};

// What became of a running browser.
struct JunkBrowserOutcome {
    std::string displayName;  // "Chrome" for chrome.exe
    bool closeAsked = false;  // OK: its window was asked to close
    bool skipped = false;     // Cancel: its groups' rules were not searched
    bool stillRunning = false;  // it ran on after the wait (its files may be held open)
};

struct JunkScanReport {
    bool rulesFileFound = false;
    bool stopped = false;
    std::size_t itemCount = 0;
    std::uint64_t totalSize = 0;
    // The items in the order found, unless the callbacks take them one by one (itemFound).
    std::vector<JunkItem> items;
    std::vector<SkippedJunkRule> skippedRules;
    std::vector<JunkBrowserOutcome> browsers;  // only the browsers that were running
    // Folders below a rule's folder that could not be listed: the scan went on without them.
    std::vector<std::string> unreadableFolders;
};

struct JunkScanCallbacks {
    // OK to close the running browser (true) or Cancel to leave its rules out (false). Unset,
    // every running browser is left alone.
    std::function<bool(const JunkBrowser&)> askCloseBrowser;
    // Waits so long after a browser was asked to close. Unset, the scan does not wait.
    std::function<void(int milliseconds)> wait;
    std::function<void()> pumpMessages;
    std::function<void(std::string_view)> showStatus;  // the current group's text
    std::function<void(std::int64_t)> setProgressMaximum;
    std::function<void(std::int64_t)> setProgressPosition;
    // Each listed item with the totals so far; when set, the report keeps no items.
    std::function<void(const JunkItem&, std::size_t count, std::uint64_t totalSize)> itemFound;
};

// How long the scan leaves a browser to close its window.
inline constexpr int kBrowserCloseWaitMilliseconds = 2000;

class JunkScanner {
public:
    JunkScanner(FileSystemPort& fileSystem, ProcessWindowPort& processes,
                const TextCodec& ansiCodePage, PathTokenValues values,
                JunkScanCallbacks callbacks = {});
    JunkScanner(const JunkScanner&) = delete;
    JunkScanner& operator=(const JunkScanner&) = delete;

    // The whole scan of a rules file: the running browsers first, then every rule that is
    // switched on, in file order. A missing file lists nothing (and asks about no browser).
    JunkScanReport ScanRulesFile(std::string_view rulesPath);
    // The same over lines already read (the browsers are asked about here too).
    JunkScanReport ScanLines(const std::vector<std::string>& lines);

    // Ends the scan before its next line, folder or file; safe from another thread.
    void Stop() { stopRequested_.store(true); }
    bool Stopped() const { return stopRequested_.load(); }

private:
    void CheckBrowsers(JunkScanReport& report, std::vector<const JunkBrowser*>& skipped);
    // Searches the rule's folder: subfolders first, depth first, when the rule recurses.
    void SearchFolder(const JunkRule& rule, const std::string& group, JunkScanReport& report);
    void ListFiles(const std::string& folder, const std::vector<FileEntry>& entries,
                   std::string_view mask, const std::string& group, JunkScanReport& report);
    void Pump() {
        if (callbacks_.pumpMessages) callbacks_.pumpMessages();
    }

    FileSystemPort& fileSystem_;
    ProcessWindowPort& processes_;
    const TextCodec& ansiCodePage_;
    PathTokenValues values_;
    JunkScanCallbacks callbacks_;
    std::atomic<bool> stopRequested_{false};
    // Upper-cased paths listed so far: a file two rules match is listed (and counted) once.
    std::unordered_set<std::string> listedPaths_;
    ProtectedFolders protectedFolders_;
};

// What the deletion of one item did.
enum class JunkDeletionOutcome {
    Deleted,
    Missing,     // nothing was there any more: as good as deleted
    NotDeleted,  // the shell refused (in use, protected); the item stays
};

struct JunkDeletion {
    std::string path;
    JunkDeletionOutcome outcome = JunkDeletionOutcome::Deleted;
    std::string reason;  // why it was not deleted; empty otherwise
};

// The shell deletion of one junk path, silently, to the recycle bin or for good. A path
// holding "*." is a mask: every match of it in its folder is deleted (a junction or link as
// itself), except a folder named "content.ie5"; the outcome is the first failure, if any.
JunkDeletion DeleteJunkPath(ShellPort& shell, FileSystemPort& fileSystem, std::string_view path,
                            ShellDeletion how);

}  // namespace kestrover
