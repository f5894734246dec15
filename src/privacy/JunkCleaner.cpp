// The junk-file scan over the rules and the shell deletion of what it found.
#include "privacy/JunkCleaner.h"

#include <optional>
#include <utility>

#include "core/Text.h"
#include "core/TextFile.h"
#include "platform/ports/FileMask.h"

namespace kestrover {

namespace {

constexpr std::string_view kProtectedNames[] = {"passwd.log", "wifi.etl", "lwtnetlog.etl"};

constexpr std::array<JunkBrowser, 4> kBrowsers = {{
    {"chrome.exe", "Chrome", "chrome"},
    {"opera.exe", "Opera", "opera"},
    {"iexplore.exe", "Internet Explorer", "internet explorer"},
    {"microsoftedge.exe", "Edge", "edge"},
}};

// A skipped line is reported with this much of its text: a line of binary junk may be long.
constexpr std::size_t kReportedLineLength = 300;

std::string ReportedLine(std::string_view line) {
    if (line.size() <= kReportedLineLength) return std::string(line);
    std::size_t cut = kReportedLineLength;
    // Never cut a UTF-8 sequence in half.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return std::string(line.substr(0, cut)) + "...";
}

// What the rules file keeps after the lines that can never be rules or headers are dropped:
// empty lines, switched-off rules ("#"), and lines that neither begin with "%" or "!" nor have
// a colon as their second character.
bool IsRuleOrHeader(std::string_view line) {
    if (line.empty() || line.front() == '#') return false;
    return line.front() == '%' || line.front() == '!' || (line.size() >= 2 && line[1] == ':');
}

bool IsBlank(std::string_view line) { return TrimView(line).empty(); }

// A header's group text: the line without its mark; one without a colon keeps the mark.
std::string GroupText(std::string_view header) {
    header = TrimView(header);
    return std::string(header.find(':') == std::string_view::npos ? header : header.substr(1));
}

// A folder the search found: its entries, and how far the walk through its subfolders got.
struct Frame {
    std::string folder;
    std::vector<FileEntry> entries;
    std::size_t nextEntry = 0;
    bool descends = false;   // its subfolders are searched (before its own files)
    bool listsFiles = true;  // false: a protected folder with a mask that matches everything
};

}  // namespace

bool IsProtectedJunkName(std::string_view name) {
    for (std::string_view protectedName : kProtectedNames) {
        if (ContainsNoCase(name, protectedName)) return true;
    }
    return false;
}

const std::array<JunkBrowser, 4>& JunkBrowsers() { return kBrowsers; }

std::string BrowserCloseQuestion(std::string_view chromeText, const JunkBrowser& browser) {
    if (browser.process == kBrowsers[0].process) return std::string(chromeText);
    return ReplaceAllNoCase(chromeText, "chrome", browser.displayName);
}

JunkScanner::JunkScanner(FileSystemPort& fileSystem, ProcessWindowPort& processes,
                         const TextCodec& ansiCodePage, PathTokenValues values,
                         JunkScanCallbacks callbacks)
    : fileSystem_(fileSystem),
      processes_(processes),
      ansiCodePage_(ansiCodePage),
      values_(std::move(values)),
      callbacks_(std::move(callbacks)),
      protectedFolders_(values_) {}

JunkScanReport JunkScanner::ScanRulesFile(std::string_view rulesPath) {
    Result<TextFile> file = ReadTextFile(fileSystem_, rulesPath, ansiCodePage_);
    if (!file) {
        // A rules file that cannot be read is no better than a missing one: nothing to search.
        JunkScanReport report;
        return report;
    }
    return ScanLines(file->lines);
}

void JunkScanner::CheckBrowsers(JunkScanReport& report,
                                std::vector<const JunkBrowser*>& skipped) {
    for (const JunkBrowser& browser : kBrowsers) {
        if (!processes_.IsRunning(browser.process)) continue;
        JunkBrowserOutcome outcome;
        outcome.displayName = std::string(browser.displayName);
        const bool close = callbacks_.askCloseBrowser && callbacks_.askCloseBrowser(browser);
        if (close) {
            outcome.closeAsked = true;
            if (std::optional<WindowHandle> window = processes_.FindTopWindow(browser.process)) {
                (void)processes_.SendCloseCommand(*window);
            }
            Pump();
            if (callbacks_.wait) callbacks_.wait(kBrowserCloseWaitMilliseconds);
            outcome.stillRunning = processes_.IsRunning(browser.process);
        } else {
            outcome.skipped = true;
            skipped.push_back(&browser);
        }
        report.browsers.push_back(std::move(outcome));
    }
}

JunkScanReport JunkScanner::ScanLines(const std::vector<std::string>& lines) {
    JunkScanReport report;
    report.rulesFileFound = true;
    listedPaths_.clear();
    std::vector<const JunkBrowser*> skippedBrowsers;
    CheckBrowsers(report, skippedBrowsers);

    std::vector<std::string_view> kept;
    std::string group;
    for (const std::string& line : lines) {
        if (IsRuleOrHeader(line)) {
            kept.emplace_back(line);
            if (line.front() == '!') group = GroupText(line);
            continue;
        }
        // A line that holds something and is not switched off was meant as a rule.
        if (!IsBlank(line) && TrimView(line).front() != '#') {
            report.skippedRules.push_back(
                {ReportedLine(line), group, "relative folder: no variable or drive"});
        }
    }

    if (callbacks_.setProgressMaximum) {
        callbacks_.setProgressMaximum(static_cast<std::int64_t>(kept.size()) - 1);
    }
    group.clear();
    for (std::size_t index = 0; index < kept.size(); ++index) {
        const std::string_view line = kept[index];
        if (IsBlank(line) || line.front() == '#') continue;
        if (Stopped()) {
            report.stopped = true;
            break;
        }
        if (line.front() == '!') group = GroupText(line);
        if (callbacks_.showStatus) callbacks_.showStatus(group);
        if (callbacks_.setProgressPosition) {
            callbacks_.setProgressPosition(static_cast<std::int64_t>(index));
        }
        if (line.front() == '!') continue;

        const JunkBrowser* runningBrowser = nullptr;
        for (const JunkBrowser* browser : skippedBrowsers) {
            if (ContainsNoCase(group, browser->groupKey)) runningBrowser = browser;
        }
        if (runningBrowser != nullptr) {
            report.skippedRules.push_back({ReportedLine(line), group,
                                           std::string(runningBrowser->displayName) +
                                               " is running and was not closed"});
            continue;
        }
        const JunkRule rule = ParseJunkRule(line, values_);
        if (!rule.Usable()) {
            report.skippedRules.push_back({ReportedLine(line), group, rule.refusal});
            continue;
        }
        SearchFolder(rule, group, report);
        if (Stopped()) {
            report.stopped = true;
            break;
        }
    }
    return report;
}

void JunkScanner::SearchFolder(const JunkRule& rule, const std::string& group,
                               JunkScanReport& report) {
    Result<std::vector<FileEntry>> listed = fileSystem_.FindFiles(rule.folder + "\\*");
    if (!listed) {
        const std::string reason = listed.code() == ErrorCode::NotFound
                                       ? "folder does not exist"
                                       : "folder cannot be listed: " + listed.error().Describe();
        report.skippedRules.push_back({ReportedLine(rule.text), group, reason});
        return;
    }
    // The search keeps one frame per folder level it is in, never a call per level, so that a
    // tree of any depth is walked in constant stack.
    std::vector<Frame> frames;
    frames.push_back({rule.folder, std::move(*listed), 0, rule.recurses, true});
    while (!frames.empty()) {
        if (Stopped()) return;
        Frame& top = frames.back();
        if (top.descends) {
            std::size_t next = top.nextEntry;
            // A junction or symbolic link leads elsewhere: the search never enters one.
            while (next < top.entries.size() &&
                   (!top.entries[next].IsDirectory() ||
                    (top.entries[next].attributes & FileAttribute::ReparsePoint) != 0)) {
                ++next;
            }
            if (next < top.entries.size()) {
                top.nextEntry = next + 1;
                std::string child = top.folder + "\\" + top.entries[next].name;
                Result<std::vector<FileEntry>> childEntries = fileSystem_.FindFiles(child + "\\*");
                if (!childEntries) {
                    // A folder that cannot be listed yields nothing; its neighbours still count.
                    if (childEntries.code() != ErrorCode::NotFound) {
                        report.unreadableFolders.push_back(std::move(child));
                    }
                    continue;
                }
                // A protected folder inside the search (a Windows folder below the rule's)
                // is treated as a rule on it would be: never entered further, and its files
                // listed only by a mask that does not take them all.
                Frame frame{std::move(child), std::move(*childEntries), 0, true, true};
                if (protectedFolders_.Contains(frame.folder)) {
                    frame.descends = false;
                    frame.listsFiles =
                        ParseJunkRule(frame.folder + "\\" + rule.mask, values_).Usable();
                }
                frames.push_back(std::move(frame));
                continue;
            }
        }
        if (top.listsFiles) ListFiles(top.folder, top.entries, rule.mask, group, report);
        frames.pop_back();
    }
}

void JunkScanner::ListFiles(const std::string& folder, const std::vector<FileEntry>& entries,
                            std::string_view mask, const std::string& group,
                            JunkScanReport& report) {
    for (const FileEntry& entry : entries) {
        if (Stopped()) return;
        if (entry.IsDirectory()) continue;
        // The system may match a mask against the short 8.3 name too ("*.log" finding
        // "data.logx" as "DATA~1.LOG"); only the long name counts.
        if (!MatchesFileMask(entry.name, mask)) continue;
        if (IsProtectedJunkName(entry.name)) continue;
        Pump();
        JunkItem item;
        item.name = entry.name;
        item.folder = folder;
        item.size = entry.size;
        item.lastWriteTime = entry.lastWriteTime;
        item.group = group;
        item.attributes = entry.attributes;
        // Two rules may reach one file (overlapping folders or masks): it is listed once.
        if (!listedPaths_.insert(AsciiUpper(item.Path())).second) continue;
        ++report.itemCount;
        report.totalSize += item.size;
        if (callbacks_.itemFound) {
            callbacks_.itemFound(item, report.itemCount, report.totalSize);
        } else {
            report.items.push_back(std::move(item));
        }
    }
}

namespace {

JunkDeletion DeletionOf(std::string path, const Status& status) {
    JunkDeletion deletion;
    deletion.path = std::move(path);
    if (status) return deletion;
    if (status.code() == ErrorCode::NotFound) {
        deletion.outcome = JunkDeletionOutcome::Missing;
        return deletion;
    }
    deletion.outcome = JunkDeletionOutcome::NotDeleted;
    deletion.reason = status.error().Describe();
    return deletion;
}

}  // namespace

JunkDeletion DeleteJunkPath(ShellPort& shell, FileSystemPort& fileSystem, std::string_view path,
                            ShellDeletion how) {
    if (path.find("*.") == std::string_view::npos) {
        return DeletionOf(std::string(path), shell.DeleteItem(path, how));
    }
    // A mask: each match in its folder, the Internet Explorer cache's own folder excepted.
    const std::size_t separator = path.find_last_of('\\');
    const std::string folder(path.substr(0, separator == std::string_view::npos ? 0 : separator));
    const std::string_view mask =
        separator == std::string_view::npos ? path : path.substr(separator + 1);
    Result<std::vector<FileEntry>> matches = fileSystem.FindFiles(path);
    if (!matches) return DeletionOf(std::string(path), matches.error());
    JunkDeletion result;
    result.path = std::string(path);
    for (const FileEntry& entry : *matches) {
        if (!MatchesFileMask(entry.name, mask)) continue;
        if (entry.IsDirectory() && EqualsNoCase(entry.name, "content.ie5")) continue;
        const std::string itemPath = folder + "\\" + entry.name;
        JunkDeletion one = DeletionOf(itemPath, shell.DeleteItem(itemPath, how));
        if (one.outcome == JunkDeletionOutcome::NotDeleted &&
            result.outcome != JunkDeletionOutcome::NotDeleted) {
            result.outcome = JunkDeletionOutcome::NotDeleted;
            result.reason = std::move(one.reason);
        }
    }
    return result;
}

}  // namespace kestrover
