// The history and Explorer-trace commands.
#include "app/PrivacyCommands.h"

#include "core/Text.h"
#include "registry/RegRoot.h"
#include "repair/BackupContents.h"
#include "repair/BackupFileName.h"
#include "repair/ResultEntryDeletion.h"
#include "scanner/ScanEntry.h"

namespace kestrover {

namespace {

// This is the caption of both yes/no questions, the shell-bag clean's and the cache deletion's.
constexpr std::string_view kConfirmationCaption = "Confirmation";
// This root index goes with RegRoot::CurrentUser in every entry built here and in the Start-menu
// rows; the two must agree.
constexpr int kCurrentUserIndex = 1;

// A shell-bag item as the entry a deletion reads.
ScanEntry EntryOf(const ShellBagItem& item) {
    // Value items keep their key and name the value. For key items the name is joined to the key
    // path, so key "A\B" with name "C" becomes "A\B\C".
    ScanEntry entry;
    entry.root = RegRoot::CurrentUser;
    entry.rootIndex = kCurrentUserIndex;
    entry.rootName = std::string(RootFullName(RegRoot::CurrentUser));
    if (item.isValue) {
        entry.keyPath = item.keyPath;
        entry.hasValue = true;
        entry.valueName = item.name;
    } else {
        entry.keyPath = item.keyPath + "\\" + item.name;
    }
    return entry;
}

}  // namespace

PrivacyCommands::PrivacyCommands(Platform& platform, RegistryContext& registry,
                                 MainWindowState& window, ResultList& results, Prompts& prompts,
                                 std::string dataFolder, std::string backupFolder)
    : platform_(platform),
      registry_(registry),
      window_(window),
      results_(results),
      prompts_(prompts),
      dataFolder_(std::move(dataFolder)),
      backupFolder_(std::move(backupFolder)) {}

// For example, 3 rows with texts.items "Items" give "3 Items".
std::string PrivacyCommands::CountText() const {
    return std::to_string(results_.RowCount()) + " " + texts.items;
}

void PrivacyCommands::ShowCount() {
    window_.total = CountText();
    window_.root = CountText();
}

void PrivacyCommands::Stop() {
    stopRequested_ = true;
    window_.stopRequested = true;
    if (runningHistory_ != nullptr) runningHistory_->Stop();
}

// An unknown tag returns 0 before anything is reset, so the current view stays as it was.
std::size_t PrivacyCommands::MRU1Click(int tag) {
    const std::optional<HistoryGroup> group = HistoryGroupFromTag(tag);
    if (!group) return 0;
    window_.ResetView();
    results_.ResetView();
    stopRequested_ = false;
    window_.searchText.clear();
    window_.resultListVisible = true;
    window_.stopButtonVisible = true;
    window_.DisableAllButtons();
    window_.view = ActiveView::History;
    window_.historyTag = tag;
    window_.pageTitle = texts.historyCaptions[static_cast<std::size_t>(tag)];
    // The hive name is shown only while the group is listed; ShowCount at the end puts the count
    // on the root label instead.
    if (*group == HistoryGroup::OpenFiles) window_.root = "HKEY_CURRENT_USER";

    HistoryCallbacks callbacks;
    callbacks.showStatus = [this](std::string_view text) { window_.status.text = text; };
    callbacks.setProgressMaximum = [this](std::int64_t value) { window_.progressMaximum = value; };
    callbacks.setProgressPosition = [this](std::int64_t value) { window_.progressPosition = value; };
    callbacks.setProgressVisible = [this](bool visible) { window_.progressVisible = visible; };
    // Pumping messages during the walk is what lets the stop button reach Stop while the lister
    // runs.
    callbacks.pumpMessages = [this] { prompts_.PumpEvents(); };
    HistoryLister lister(registry_, platform_.fileSystem, results_, callbacks);
    lister.SetDefaultValueText(texts.defaultValue);
    lister.SetReadValues(readValues);
    // The pointer refers to the local lister and is cleared before the lister leaves scope, so
    // Stop only forwards to a lister that still exists.
    runningHistory_ = &lister;
    results_.SetWriteTestReuse(true);
    const std::size_t listed = lister.ListGroup(*group, RecentFilesPath());
    results_.SetWriteTestReuse(false);
    runningHistory_ = nullptr;

    window_.status.text.clear();
    window_.progressVisible = false;
    window_.EnableAllButtons();
    window_.stopButtonVisible = false;
    ShowCount();
    return listed;
}

std::size_t PrivacyCommands::mnStartClick() {
    window_.ResetView();
    results_.ResetView();
    stopRequested_ = false;
    window_.searchText.clear();
    window_.pageTitle = texts.startMenuCaption;
    window_.resultListVisible = true;
    window_.stopButtonVisible = true;
    window_.view = ActiveView::UserAssist;
    window_.progressVisible = true;
    window_.progressPosition = 0;
    // The walk processes messages: the other commands wait until it ends.
    window_.DisableAllButtons();

    // Each walk step raises the position by one. Once the walk ends, the maximum is set to the
    // final count, so the bar ends full. The callback returns false once Stop was pressed, which
    // ends the walk early.
    std::int64_t position = 0;
    const std::vector<UserAssistEntry> entries = ListUserAssist(registry_, [&] {
        window_.progressPosition = ++position;
        prompts_.PumpEvents();
        return !stopRequested_;
    });
    window_.progressMaximum = position;
    std::size_t listed = 0;
    for (const UserAssistEntry& entry : entries) {
        // AddDisplayEntry can refuse a row; only the rows it accepts are counted.
        if (results_.AddDisplayEntry(MakeEntryText(entry.keyPath, entry.valueName),
                                     kCurrentUserIndex, entry.display)) {
            ++listed;
        }
    }
    window_.progressVisible = false;
    window_.stopButtonVisible = false;
    window_.EnableAllButtons();
    window_.status.text = texts.ready;
    ShowCount();
    return listed;
}

std::size_t PrivacyCommands::mnIndexClick() {
    // ResetView does not touch pageTitle, so setting the title before the reset is not lost.
    window_.pageTitle = texts.cacheIndexCaption;
    window_.ResetView();
    results_.ResetView();
    stopRequested_ = false;
    window_.searchText.clear();
    window_.DisableAllButtons();
    window_.resultListVisible = true;
    window_.stopButtonVisible = true;
    // The keep list is loaded again on every listing, so a refresh picks up changes to the cookies
    // file.
    keepList_ = CookieKeepList::Load(platform_.fileSystem, CookiesPath(),
                                     platform_.environment.AnsiCodePage());
    window_.root = texts.refresh;
    window_.view = ActiveView::CacheIndex;
    // The map holds only this listing's entries, keyed by source URL. A URL listed twice adds two
    // rows but keeps only the later entry in the map.
    cacheEntries_.clear();

    std::size_t listed = 0;
    Status enumerated = platform_.urlCache.EnumerateEntries([&](const UrlCacheEntry& entry) {
        // Entries without a source URL are skipped, but they still pump messages and still check
        // the stop flag.
        if (!entry.sourceUrl.empty()) {
            CacheIndexRow row =
                MakeCacheIndexRow(entry, platform_.clock, keepList_, texts.cookieKept);
            FindingDetail detail;
            detail.target = entry.sourceUrl;
            results_.AddRowText(std::move(row.text), std::move(detail));
            cacheEntries_[entry.sourceUrl] = entry;
            ++listed;
            window_.total = CountText();
        }
        prompts_.PumpEvents();
        return !stopRequested_;
    });
    (void)enumerated;  // a cache that cannot be read lists nothing, like an empty one

    window_.stopButtonVisible = false;
    window_.EnableAllButtons();
    window_.total = CountText();
    return listed;
}

// The history view is refreshed by finding the tag whose caption equals the page title; the first
// match wins. With no match, or in any other view, it returns false.
bool PrivacyCommands::Refresh() {
    if (window_.view == ActiveView::CacheIndex) {
        mnIndexClick();
        return true;
    }
    if (window_.view != ActiveView::History) return false;
    for (std::size_t tag = 0; tag < texts.historyCaptions.size(); ++tag) {
        if (texts.historyCaptions[tag] == window_.pageTitle) {
            MRU1Click(static_cast<int>(tag));
            return true;
        }
    }
    return false;
}

// This lists what a clean would remove, without asking, backing up or deleting anything.
std::vector<ShellBagItem> PrivacyCommands::PlanStreamClean() {
    if (!ShellBagKeysPresent(registry_)) return {};
    return ListShellBagItems(registry_);
}

ShellBagCleanReport PrivacyCommands::mnStreamClick() {
    ShellBagCleanReport report;
    if (!autoMode && !prompts_.Confirm(kConfirmationCaption, texts.confirmStream)) {
        report.cancelled = true;
        return report;
    }
    window_.pageTitle = texts.streamsCaption;
    // When the keys are absent, ran stays false even though the page title has already changed.
    if (!ShellBagKeysPresent(registry_)) return report;
    report.ran = true;

    // The backup carries the date and time, so that a second clean never replaces the first
    // one's backup.
    FileSystemPort& fileSystem = platform_.fileSystem;
    const LocalDateTime now = platform_.clock.Now();
    const std::string date = BackupDateText(platform_.clock, now);
    const std::string time = BackupTimeText(platform_.clock, now);
    std::string proposed =
        BackupFileName({BackupPageKind::TitledList, texts.streamsCaption}, date, time,
                       backupFolder_);
    // BackupFileName's name ends in ".reg", which is cut off so the date and time can be added:
    // "X.reg" becomes "X-<date>-<time>.reg". UniqueBackupPath then looks for a free name. If none
    // is free, nothing is deleted.
    proposed.resize(proposed.size() - 4);  // ".reg"
    proposed += "-" + date + "-" + time + ".reg";
    std::optional<std::string> path = UniqueBackupPath(fileSystem, proposed, date, time);
    if (!path) {
        report.backup = BackupOutcome::NoFreeName;
        report.backupError = "every backup file name tried exists";
        return report;
    }
    report.backupPath = *path;
    // The backup is written before anything is deleted. Without readable contents the clean stops
    // here, so every deletion can be restored.
    WrittenBackup backup = WriteBackupFile(platform_, registry_, *path, ExportShellBagKeys);
    report.backup = backup.outcome;
    report.backupError = std::move(backup.error);
    if (!backup.contents) return report;

    // Items are listed again after the backup. Each one is deleted only if the backup holds it;
    // anything not held or not deleted goes to notDeleted.
    for (ShellBagItem& item : ListShellBagItems(registry_)) {
        prompts_.PumpEvents();
        const ScanEntry entry = EntryOf(item);
        const bool held = backup.contents->HoldsEntry(registry_, entry, texts.defaultValue);
        if (held && DeleteResultEntry(registry_, entry, texts.defaultValue) ==
                        DeletionOutcome::Deleted) {
            report.deleted.push_back(std::move(item));
        } else {
            report.notDeleted.push_back(std::move(item));
        }
    }
    window_.status.text.clear();
    return report;
}

CacheDeleteReport PrivacyCommands::DeleteSelectedCacheEntries() {
    CacheDeleteReport report;
    // Outside the cache view, or with nothing selected, ran and cancelled both stay false.
    if (window_.view != ActiveView::CacheIndex || results_.SelectedCount() == 0) return report;
    if (!autoMode && !prompts_.Confirm(kConfirmationCaption, texts.confirmDelete)) {
        report.cancelled = true;
        return report;
    }
    report.ran = true;
    // The selected rows are copied first because removing rows during the loop changes the list.
    // The loop then goes from the last selected row to the first.
    std::vector<ResultRow> selected;
    for (const ResultRow& row : results_.Rows()) {
        if (row.selected) selected.push_back(row);
    }
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        prompts_.PumpEvents();
        CacheDeletion deletion;
        deletion.url = it->detail.target;
        if (auto found = cacheEntries_.find(deletion.url); found != cacheEntries_.end()) {
            deletion.localFile = found->second.localFile;
        }
        // A kept cookie is neither deleted nor removed from the list.
        if (keepList_.Keeps(deletion.url)) {
            deletion.outcome = CacheDeletionOutcome::Kept;
            report.entries.push_back(std::move(deletion));
            continue;
        }
        Status deleted = platform_.urlCache.DeleteEntry(deletion.url);
        // An entry the cache no longer has counts as gone (Missing) and is handled like a deleted
        // one.
        if (!deleted && deleted.code() != ErrorCode::NotFound) {
            // A refused entry is still in the cache: its row stays, and so does its file.
            deletion.outcome = CacheDeletionOutcome::Failed;
            deletion.error = deleted.error().Describe();
            report.entries.push_back(std::move(deletion));
            continue;
        }
        deletion.outcome = deleted ? CacheDeletionOutcome::Deleted : CacheDeletionOutcome::Missing;
        // WinINet may remove the file with its entry; what counts is that it is gone.
        if (!deletion.localFile.empty()) {
            if (platform_.fileSystem.FileExists(deletion.localFile)) {
                (void)platform_.fileSystem.DeleteFile(deletion.localFile);
            }
            // DeleteFile's result is ignored; whether the file still exists afterwards is what
            // decides localFileDeleted.
            deletion.localFileDeleted = !platform_.fileSystem.FileExists(deletion.localFile);
        }
        cacheEntries_.erase(deletion.url);
        // The row is found again by its text. If no row matches, the list keeps it, though the map
        // entry is already erased.
        if (std::optional<std::size_t> row = results_.FindRow(it->text)) results_.RemoveRow(*row);
        report.entries.push_back(std::move(deletion));
        window_.total = CountText();
    }
    window_.total = CountText();
    return report;
}

}  // namespace kestrover
