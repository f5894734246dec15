// The delete and export commands of the list pages.
#include "app/DeleteCommands.h"

#include <algorithm>

#include "core/Text.h"

namespace kestrover {

namespace {

// Dialog captions passed to Prompts; the service caption is used on the services and drivers
// pages.
constexpr std::string_view kConfirmationCaption = "Confirmation";
constexpr std::string_view kServiceCaption = "Kestrover : SERVICE / DRIVER";
constexpr std::string_view kNameDialogCaption = "Backup";

// Set while a command runs; the window keeps processing messages meanwhile.
class RunningFlag {
public:
    // Sets the flag for the lifetime of the object, so every return path of a command clears it
    // again, the early returns included.
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

bool IsServicePage(ActiveView view) {
    return view == ActiveView::Services || view == ActiveView::Drivers;
}

}  // namespace

// Counts the entries whose outcome equals the one given, e.g. Deleted for the summary of a delete.
std::size_t CommandReport::Count(EntryOutcome outcome) const {
    return static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(),
        [outcome](const EntryReport& entry) { return entry.outcome == outcome; }));
}

// Picks the page kind that BackupFileName uses to name the backup file in ChooseBackupPath.
BackupPage BackupPageOf(const MainWindowState& window) {
    switch (window.view) {
        case ActiveView::Services: return {BackupPageKind::Services, window.pageTitle};
        case ActiveView::Drivers: return {BackupPageKind::Drivers, window.pageTitle};
        case ActiveView::StartupEntries:
        case ActiveView::InternetExplorerAddOns:
        case ActiveView::History:
        case ActiveView::UserAssist:
            return {BackupPageKind::TitledList, window.pageTitle};
        case ActiveView::RegistryResults:
            // The scan leaves scan mode on until the next view reset; a search or an
            // inventory fills the same list without it.
            if (window.scanMode) return {BackupPageKind::RegistryCleaner, window.pageTitle};
            if (window.softwareInventory) {
                return {BackupPageKind::ApplicationSettings, window.pageTitle};
            }
            return {BackupPageKind::Other, window.pageTitle};
        default: return {BackupPageKind::Other, window.pageTitle};
    }
}

// Runs in a fixed order: create the file, let exportAll write into it, end it, compact it, then
// read it back. Only a file that reads back gives the Written outcome and contents; the callback
// never runs if the file cannot be created.
WrittenBackup WriteBackupFile(Platform& platform, RegistryContext& registry,
                              const std::string& path,
                              const std::function<void(RegExportWriter&)>& exportAll) {
    WrittenBackup written;
    FileSystemPort& fileSystem = platform.fileSystem;
    RegExportWriter writer(registry, fileSystem);
    if (!writer.BeginExportFile(path)) {
        written.outcome = BackupOutcome::CannotCreate;
        written.error = "the file cannot be created";
        return written;
    }
    exportAll(writer);
    Status ended = writer.EndExportFile();
    // A failed end removes the partial file, so no incomplete backup stays on disk.
    if (!ended) {
        written.outcome = BackupOutcome::WriteFailed;
        written.error = ended.error().Describe();
        (void)fileSystem.DeleteFile(path);
        return written;
    }
    // A failed compaction leaves the file as written, which restores the same.
    written.compacted =
        CompactExportFile(fileSystem, platform.environment.AnsiCodePage(), path).ok();
    // What decides each deletion is the file as it reads back from the disk.
    Result<BackupContents> contents = BackupContents::Read(registry, fileSystem, path);
    // The file is left on disk here, but without contents the caller deletes nothing.
    if (!contents) {
        written.outcome = BackupOutcome::WriteFailed;
        written.error = "the written file cannot be read back: " + contents.error().Describe();
        return written;
    }
    written.outcome = BackupOutcome::Written;
    written.contents = std::move(contents).value();
    return written;
}

// The first field, up to the first '|', is compared as text, so "2|..." or "3|..." is skipped
// while "1|..." goes on to parsing. Entries with no root, and .lnk values with empty data, are
// skipped too.
bool SkippedByExport(std::string_view storedText) {
    const std::string_view firstField = storedText.substr(0, storedText.find('|'));
    if (firstField >= "2") return true;
    const ScanEntry entry = ParseScanEntry(storedText);
    if (!entry.root) return true;
    return EndsWithNoCase(entry.valueName, ".lnk") && entry.data.empty();
}

// Holds references to the platform, registry, window, results and prompts, which must outlive the
// object; only the backup folder is copied.
DeleteCommands::DeleteCommands(Platform& platform, RegistryContext& registry,
                               MainWindowState& window, ResultList& results, Prompts& prompts,
                               std::string backupFolder)
    : platform_(platform),
      registry_(registry),
      window_(window),
      results_(results),
      prompts_(prompts),
      backupFolder_(std::move(backupFolder)) {}

// The cache index's rows name cache entries, the junk list's and the finder's name files: their
// own commands delete them, never the registry deletion.
bool DeleteCommands::ListNamesNoRegistryEntries() const {
    return window_.view == ActiveView::CacheIndex || window_.view == ActiveView::JunkFiles ||
           window_.view == ActiveView::FoundFiles;
}

// On these pages the selection and deletion go through toolList, not through the result rows.
bool DeleteCommands::ToolListActive() const {
    switch (window_.view) {
        case ActiveView::StartupEntries:
        case ActiveView::Services:
        case ActiveView::Drivers:
        case ActiveView::InternetExplorerAddOns:
        case ActiveView::ChromeExtensions: return true;
        default: return false;
    }
}

// Chrome extensions are folders sent to the recycle bin, which keeps them.
bool DeleteCommands::BackupMade() const {
    // Needs ckBack set; on every page but the Chrome extensions one this turns the backup on.
    return ckBack && window_.view != ActiveView::ChromeExtensions;
}

// In list order; each selected row's text is parsed once and classified against the default
// value's display text.
std::vector<EntryReport> DeleteCommands::SelectedEntries() const {
    std::vector<EntryReport> entries;
    for (const ResultRow& row : results_.Rows()) {
        if (!row.selected) continue;
        EntryReport& entry = entries.emplace_back();
        entry.text = row.text;
        entry.entry = ParseScanEntry(row.text);
        entry.detail = row.detail;
        entry.deletion = ClassifyDeletion(entry.entry, texts.defaultValue);
    }
    return entries;
}

// The date and time come from one Now(), so both parts of the name match. In auto mode the free
// proposed name is used with no dialog; otherwise the edited name is made unique again, since the
// user may type a name that exists.
std::optional<std::string> DeleteCommands::ChooseBackupPath() {
    FileSystemPort& fileSystem = platform_.fileSystem;
    const LocalDateTime now = platform_.clock.Now();
    const std::string date = BackupDateText(platform_.clock, now);
    const std::string time = BackupTimeText(platform_.clock, now);
    const std::string proposed =
        BackupFileName(page ? *page : BackupPageOf(window_), date, time, backupFolder_);
    // The dialog proposes a name that is free, so that keeping it keeps the earlier backup.
    std::optional<std::string> free = UniqueBackupPath(fileSystem, proposed, date, time);
    if (!free) return std::nullopt;
    if (autoMode) return free;
    std::string edited = prompts_.AskName(kNameDialogCaption, texts.nameLabel,
                                          BackupFileNamePart(*free));
    return UniqueBackupPath(fileSystem, BackupPathFromDialog(*free, edited, backupFolder_), date,
                            time);
}

// Fills the report's backup fields and returns contents only when the file was written and read
// back; a missing free name returns nothing without touching the disk.
std::optional<BackupContents> DeleteCommands::WriteBackup(
    CommandReport& report, const std::function<void(RegExportWriter&)>& exportAll) {
    std::optional<std::string> path = ChooseBackupPath();
    if (!path) {
        report.backup = BackupOutcome::NoFreeName;
        report.backupError = "every backup file name tried exists";
        return std::nullopt;
    }
    report.backupPath = *path;
    WrittenBackup written = WriteBackupFile(platform_, registry_, *path, exportAll);
    report.backup = written.outcome;
    report.backupError = std::move(written.error);
    report.compacted = written.compacted;
    return std::move(written.contents);
}

void DeleteCommands::ShowCount() {
    // Both the total and the root display take the same count text.
    window_.total = results_.CountText();
    window_.root = results_.CountText();
}

// With a backup, an entry is deleted only if the backup holds it; otherwise its reason says
// whether it still exists or is already gone. Without a backup every entry is attempted.
// PumpEvents keeps the window processing messages between entries.
void DeleteCommands::DeleteResultEntries(CommandReport& report, const BackupContents* backup) {
    // From the last entry to the first, so that a removed row leaves the rows above in place.
    for (auto it = report.entries.rbegin(); it != report.entries.rend(); ++it) {
        prompts_.PumpEvents();
        EntryReport& entry = *it;
        if (backup != nullptr && !backup->HoldsEntry(registry_, entry.entry, texts.defaultValue)) {
            entry.reason = ResultEntryExists(registry_, entry.entry, texts.defaultValue)
                               ? NotDeletedReason::NotInBackup
                               : NotDeletedReason::Missing;
        } else {
            // Failed maps to Refused; Missing stays Missing, so the report separates vanished
            // entries from refused ones.
            switch (DeleteResultEntry(registry_, entry.entry, texts.defaultValue)) {
                case DeletionOutcome::Deleted: entry.reason = NotDeletedReason::None; break;
                case DeletionOutcome::Missing: entry.reason = NotDeletedReason::Missing; break;
                case DeletionOutcome::Failed: entry.reason = NotDeletedReason::Refused; break;
            }
        }
        const bool deleted = entry.reason == NotDeletedReason::None;
        entry.outcome = deleted ? EntryOutcome::Deleted : EntryOutcome::NotDeleted;
        // The row is found again by its text: the window may have redrawn the list meanwhile.
        if (std::optional<std::size_t> row = results_.FindRow(entry.text)) {
            if (deleted) {
                results_.RemoveRow(*row);
            } else {
                results_.MarkNotDeleted(*row);
            }
        }
        // The count is refreshed after each entry rather than once at the end, so the window shows
        // the progress.
        ShowCount();
    }
}

// The steps run in order: reentry guard, selection, confirmation, backup, deletion. Any early
// return leaves ran false unless the confirmation was passed.
CommandReport DeleteCommands::MnuDelClick() {
    CommandReport report;
    // The window processes messages while a command runs, so a second click can arrive; it gets an
    // empty report.
    if (running_) return report;
    RunningFlag running(running_);

    if (ListNamesNoRegistryEntries()) return report;
    const bool tools = ToolListActive();
    if (tools) {
        // On a tool list report.entries stays empty, since toolList holds the selection itself.
        if (toolList == nullptr || !toolList->HasSelection()) return report;
    } else {
        report.entries = SelectedEntries();
        if (report.entries.empty()) return report;
    }

    if (!autoMode) {
        const bool confirmed = IsServicePage(window_.view)
                                   ? prompts_.Confirm(kServiceCaption, texts.confirmDeleteService)
                                   : prompts_.Confirm(kConfirmationCaption, texts.confirmDelete);
        if (!confirmed) {
            report.cancelled = true;
            // Cleared so that a cancelled command reports no entries.
            report.entries.clear();
            return report;
        }
    }
    report.ran = true;

    std::optional<BackupContents> backup;
    if (BackupMade()) {
        // Sections are written either by the tool list or, for result rows, one per entry through
        // ExportResultEntry.
        backup = WriteBackup(report, [&](RegExportWriter& writer) {
            if (tools) {
                toolList->ExportSelected(writer);
                return;
            }
            // In the order the deletions run: the last entry's section comes first.
            for (auto it = report.entries.rbegin(); it != report.entries.rend(); ++it) {
                prompts_.PumpEvents();
                ExportResultEntry(writer, it->entry, texts.defaultValue);
            }
        });
        if (!backup) {
            // Nothing is deleted without its backup; the list stays as it was.
            for (EntryReport& entry : report.entries) {
                entry.outcome = EntryOutcome::NotDeleted;
                entry.reason = NotDeletedReason::BackupFailed;
            }
            return report;
        }
    }

    // Null when no backup was made, which makes the deletion skip the backup check.
    const BackupContents* contents = backup ? &*backup : nullptr;
    if (tools) {
        // The tool list deletes its own selection and gets the backup contents to check against;
        // the report then carries no entries.
        toolList->DeleteSelected(contents);
        return report;
    }
    DeleteResultEntries(report, contents);
    return report;
}

// Goes through the same selection and naming as MnuDelClick, but asks no confirmation, writes no
// file and deletes nothing; tool lists are not planned. Outside auto mode ChooseBackupPath still
// shows the name dialog.
CommandReport DeleteCommands::PlanMnuDelClick() {
    CommandReport report;
    if (running_ || ToolListActive() || ListNamesNoRegistryEntries()) return report;
    report.entries = SelectedEntries();
    if (report.entries.empty()) return report;
    report.ran = true;
    if (BackupMade()) {
        std::optional<std::string> path = ChooseBackupPath();
        if (path) {
            report.backupPath = *path;
        } else {
            report.backup = BackupOutcome::NoFreeName;
            report.backupError = "every backup file name tried exists";
        }
    }
    return report;
}

// Always writes a file, whatever ckBack says, and deletes nothing; the file naming is the same as
// for backups.
CommandReport DeleteCommands::MnuExpClick() {
    CommandReport report;
    if (running_) return report;
    RunningFlag running(running_);
    if (ListNamesNoRegistryEntries()) return report;

    const bool tools = ToolListActive();
    if (tools) {
        if (toolList == nullptr || !toolList->HasSelection()) return report;
    } else {
        report.entries = SelectedEntries();
        if (report.entries.empty()) return report;
    }
    report.ran = true;

    FileSystemPort& fileSystem = platform_.fileSystem;
    std::optional<std::string> path = ChooseBackupPath();
    if (!path) {
        report.backup = BackupOutcome::NoFreeName;
        report.backupError = "every export file name tried exists";
        return report;
    }
    report.backupPath = *path;
    RegExportWriter writer(registry_, fileSystem);
    if (!writer.BeginExportFile(*path)) {
        report.backup = BackupOutcome::CannotCreate;
        report.backupError = "the file cannot be created";
        return report;
    }

    if (tools) {
        toolList->ExportSelected(writer);
    } else {
        const bool servicePage = IsServicePage(window_.view);
        for (EntryReport& entry : report.entries) {
            // Skipped entries stay in the report with their own outcome and write no section.
            if (SkippedByExport(entry.text)) {
                entry.outcome = EntryOutcome::Skipped;
                continue;
            }
            std::string_view valueName = entry.entry.valueName;
            // An empty value name exports the whole key: the default value's display text and
            // every row of the service pages export whole keys.
            if (valueName == texts.defaultValue || servicePage) valueName = {};
            writer.ExportKey(*entry.entry.root, entry.entry.keyPath, valueName);
            entry.outcome = EntryOutcome::Exported;
        }
    }

    Status ended = writer.EndExportFile();
    if (!ended) {
        // Not "Export Done !": the file does not hold what was asked for.
        report.backup = BackupOutcome::WriteFailed;
        report.backupError = ended.error().Describe();
        (void)fileSystem.DeleteFile(*path);
        return report;
    }
    // A failed compaction leaves the file as written and does not change the Written outcome.
    report.compacted =
        CompactExportFile(fileSystem, platform_.environment.AnsiCodePage(), *path).ok();
    report.backup = BackupOutcome::Written;
    // The confirmation is shown only after a successful end; auto mode shows none.
    if (!autoMode) prompts_.ShowMessage(kConfirmationCaption, texts.exportDone);
    return report;
}

}  // namespace kestrover
