// The file finder's commands over the window's state and the result list.
#include "app/FileFinderCommands.h"

#include <algorithm>

#include "core/FormatSize.h"

namespace kestrover {

namespace {

// The command's busy flag, cleared however the command ends.
class BusyFlag {
public:
    // BusyFlag sets the flag when it is built and clears it in its destructor, so a command that
    // returns early or throws still leaves busy_ false for the next call; copying is deleted
    // because a copy would clear the flag a second time.
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
};

// The path is the text after the last "|", and a row with no "|" is returned whole:
// "12|C:\a\b.txt" gives "C:\a\b.txt".
std::string PathOfRow(std::string_view text) {
    const std::size_t last = text.rfind('|');
    return std::string(last == std::string_view::npos ? text : text.substr(last + 1));
}

}  // namespace

// The link check is on only while the box is both ticked and enabled. The duplicate order is read
// from rSize alone, so rName is not consulted: rSize false always means ByName.
FileFinderOptions FileFinderOptionsOf(const FilePanel& panel, const MainWindowState& window) {
    FileFinderOptions options;
    options.masks = window.searchText;
    options.folders = panel.FindPath;
    options.sizeFilter = panel.cSize;
    options.sizeText = panel.eSize;
    options.sizeComparison = panel.lFile;
    options.hiddenFolders = panel.cHid;
    options.systemFolders = panel.cSys;
    options.duplicates = panel.cDouble;
    options.duplicateOrder = panel.rSize ? DuplicateOrder::BySize : DuplicateOrder::ByName;
    options.byContent = panel.byContent;
    options.linkCheck = panel.cLnk && panel.cLnkEnabled;
    return options;
}

// count_if over the entries; an empty report counts 0 for every outcome.
std::size_t FileDeletionReport::Count(FileDeletionOutcome outcome) const {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(),
                      [outcome](const FileDeletionEntry& entry) { return entry.outcome == outcome; }));
}

FileFinderCommands::FileFinderCommands(Platform& platform, MainWindowState& window,
                                       ResultList& results, FilePanel& panel, Prompts& prompts)
    : platform_(platform), window_(window), results_(results), panel_(panel), prompts_(prompts) {}

// Runs the GUI's pump when one is set, then the prompts' events, then passes a pending stop to the
// finder. The stop is passed only while running_ points at a live finder.
void FileFinderCommands::Pump() {
    if (pumpMessages) pumpMessages();
    prompts_.PumpEvents();
    if (window_.stopRequested && running_) running_->Stop();
}

// The root label repeats the total text, for example "42 Items".
void FileFinderCommands::ShowCount() {
    window_.total = std::to_string(results_.RowCount()) + " " + texts.items;
    window_.root = window_.total;
}

void FileFinderCommands::btFindFiles1Click() {
    window_.ResetView();
    results_.ResetView();
    window_.page = Page::Tools;
    window_.pageTitle = texts.findFilesButton;
    window_.searchFileMode = true;
    window_.searchBoxEnabled = true;  // the masks are typed in the search box
    window_.status.text.clear();
    window_.title.clear();
}

// An index outside the preset list changes nothing. Index 3 (kShortcutPreset) fills "*.lnk" and
// enables the link check; any other preset disables it and also unticks it, so a hidden tick
// cannot turn the check on later.
void FileFinderCommands::Changetype(int index) {
    if (index < 0 || index >= static_cast<int>(kFileTypePresets.size())) return;
    panel_.cbType = index;
    window_.searchText = std::string(kFileTypePresets[static_cast<std::size_t>(index)].masks);
    panel_.cLnkEnabled = index == kShortcutPreset;
    if (!panel_.cLnkEnabled) panel_.cLnk = false;
}

void FileFinderCommands::cDoubleClick(bool checked) {
    panel_.cDouble = checked;
    panel_.rEnabled = checked;
}

void FileFinderCommands::ChooseDuplicateOrder(DuplicateOrder order) {
    panel_.rName = order == DuplicateOrder::ByName;
    panel_.rSize = order == DuplicateOrder::BySize;
}

FileSearchReport FileFinderCommands::cherche1Click() {
    FileSearchReport report;
    // A call made while another command holds busy_ returns a report with ran false and leaves the
    // view untouched.
    if (busy_) return report;
    BusyFlag busy(busy_);
    report.ran = true;

    window_.ResetView();
    results_.ResetView();
    window_.DisableAllButtons();
    window_.view = ActiveView::FoundFiles;
    window_.resultListVisible = true;
    window_.stopButtonVisible = true;
    results_.SetItemsText(texts.items);
    ShowCount();

    FileFinderCallbacks callbacks;
    callbacks.showStatus = [this](std::string_view folder) { window_.status.text = folder; };
    callbacks.beginAnalysis = [this] {
        window_.root = texts.analyzing;
        window_.status.text = texts.analyzing;
        Pump();
    };
    callbacks.pumpMessages = [this] { Pump(); };
    // A file with a nonzero duplicateGroup gets the duplicate row text and the "duplicate-file"
    // detail; any other file gets the found-file text, built with the clock, and "found-file". The
    // count label follows every added row.
    callbacks.found = [this](const FoundFile& file) {
        const bool duplicate = file.duplicateGroup != 0;
        results_.AddRowText(duplicate ? DuplicateEntryText(file)
                                      : FoundFileEntryText(file, platform_.clock),
                            FindingDetail(duplicate ? "duplicate-file" : "found-file", {},
                                          file.linkTarget));
        ShowCount();
    };
    FileFinder finder(platform_, std::move(callbacks));
    // The stop button reaches the finder only while it runs, even when the search throws.
    struct RunningFinder {
        FileFinder*& slot;
        ~RunningFinder() { slot = nullptr; }
    } running{running_};
    running_ = &finder;
    report.finder = finder.Run(FileFinderOptionsOf(panel_, window_));
    running_ = nullptr;

    ShowCount();
    window_.status.text = texts.total + " " + FormatSize(static_cast<std::int64_t>(report.finder.totalSize));
    window_.stopButtonVisible = false;
    window_.EnableAllButtons();
    return report;
}

// The stop flag is set even when no search runs. DeleteRows clears it before its loop, so a stop
// pressed earlier does not end a later deletion.
void FileFinderCommands::StopScan() {
    window_.stopRequested = true;
    if (running_) running_->Stop();
}

bool FileFinderCommands::FileMenuEnabled() const { return results_.SelectedCount() > 0; }

// The focused row is used only when it is in range and selected. Otherwise the first selected row
// from the top is used, and nullopt means no row is selected.
std::optional<std::size_t> FileFinderCommands::MenuRow(std::optional<std::size_t> focusedRow) const {
    if (focusedRow && *focusedRow < results_.RowCount() && results_.IsSelected(*focusedRow)) {
        return focusedRow;
    }
    for (std::size_t row = 0; row < results_.RowCount(); ++row) {
        if (results_.IsSelected(row)) return row;
    }
    return std::nullopt;
}

Status FileFinderCommands::mnParentDirClick(std::optional<std::size_t> focusedRow) {
    std::optional<std::size_t> row = MenuRow(focusedRow);
    // With no selected row, an error is returned and the shell is not called.
    if (!row) return MakeError(ErrorCode::NotFound, "no found file is selected");
    return platform_.shell.ExplorerSelect(PathOfRow(results_.Row(*row).text));
}

Status FileFinderCommands::mnPropertiesClick(std::optional<std::size_t> focusedRow) {
    std::optional<std::size_t> row = MenuRow(focusedRow);
    if (!row) return MakeError(ErrorCode::NotFound, "no found file is selected");
    return platform_.shell.ShowProperties(PathOfRow(results_.Row(*row).text));
}

FileDeletionReport FileFinderCommands::mnDelFileClick() {
    FileDeletionReport report;
    if (busy_ || results_.SelectedCount() == 0) return report;
    BusyFlag busy(busy_);
    report.ran = true;
    // There are two questions. Cancel on the first abandons the command. Cancel on the second does
    // not abandon it: it chooses permanent deletion, and OK chooses the recycle bin.
    if (!prompts_.Confirm(texts.fileDeletionCaption, texts.confirmDelete)) {
        report.cancelled = true;
        return report;
    }
    report.how = prompts_.Confirm(texts.fileDeletionCaption, texts.recycleQuestion)
                     ? ShellDeletion::RecycleBin
                     : ShellDeletion::Permanent;
    DeleteRows(report, false);
    return report;
}

FileDeletionReport FileFinderCommands::DeleteSelectedFiles() {
    FileDeletionReport report;
    if (busy_ || results_.SelectedCount() == 0) return report;
    BusyFlag busy(busy_);
    report.ran = true;
    if (!prompts_.Confirm(texts.confirmationCaption, texts.confirmDelete)) {
        report.cancelled = true;
        return report;
    }
    // Only one question is asked here; ckBin chooses the recycle bin or permanent deletion, and
    // folders are skipped.
    report.how = panel_.ckBin ? ShellDeletion::RecycleBin : ShellDeletion::Permanent;
    DeleteRows(report, true);
    return report;
}

void FileFinderCommands::DeleteRows(FileDeletionReport& report, bool skipFolders) {
    // The selected rows, from the last to the first; each is found again by its text, since
    // the window may redraw or filter the list while messages are processed.
    struct Selected {
        std::size_t row;
        std::string text;
    };
    std::vector<Selected> selected;
    // The loop `row-- > 0` walks from RowCount()-1 down to 0 without unsigned wrap-around. The
    // text is stored with each index so the row can be found again after the list changes.
    for (std::size_t row = results_.RowCount(); row-- > 0;) {
        if (results_.IsSelected(row)) selected.push_back({row, results_.Row(row).text});
    }

    // A stop pressed during an earlier search must not end this loop before it begins.
    window_.stopRequested = false;
    window_.DisableAllButtons();
    window_.stopButtonVisible = true;
    window_.progressVisible = true;
    window_.progressMaximum = static_cast<std::int64_t>(selected.size());
    window_.progressPosition = 0;
    for (const Selected& item : selected) {
        Pump();
        // The pump runs before each file, so a stop ends the loop before the next deletion. Rows
        // not yet reached get no entry in the report.
        if (window_.stopRequested) {
            report.stopped = true;
            break;
        }
        ++window_.progressPosition;
        FileDeletionEntry& entry = report.entries.emplace_back();
        // A row that parses gives its parsed path. Otherwise the text after the last "|" is used,
        // and the folder check is skipped because there is no parsed row to test.
        const std::optional<FoundFileRow> parsed = ParseFoundFileRow(item.text);
        entry.path = parsed ? parsed->path : PathOfRow(item.text);
        if (IsDriveRoot(entry.path)) {
            entry.outcome = FileDeletionOutcome::SkippedDriveRoot;
            continue;
        }
        if (skipFolders && parsed && parsed->IsFolder()) {
            entry.outcome = FileDeletionOutcome::SkippedFolder;
            continue;
        }
        // When the shell refuses, the row stays in the list and the error's description is kept as
        // the reason.
        const Status deleted = platform_.shell.DeleteItem(entry.path, report.how);
        if (!deleted) {
            entry.outcome = FileDeletionOutcome::NotDeleted;
            entry.reason = deleted.error().Describe();
            continue;
        }
        entry.outcome = FileDeletionOutcome::Deleted;
        std::optional<std::size_t> row;
        // The remembered index is used only if it still shows the same text; otherwise the row is
        // looked up by its text. If neither finds it, the file is still reported Deleted but no
        // row is removed.
        if (item.row < results_.RowCount() && results_.Row(item.row).text == item.text) {
            row = item.row;
        } else {
            row = results_.FindRow(item.text);
        }
        if (row) results_.RemoveRow(*row);
        ShowCount();
    }
    window_.progressVisible = false;
    window_.progressPosition = 0;
    window_.stopButtonVisible = false;
    window_.EnableAllButtons();
}

// The mode flag alone picks the command; each command's report is discarded.
bool SearchButtonClick(MainWindowState& window, RegistrySearchCommand& registrySearch,
                       FileFinderCommands& fileFinder, ShiftKey shift) {
    if (window.searchFileMode) {
        (void)fileFinder.cherche1Click();
        return true;
    }
    (void)registrySearch.cherche1Click(shift);
    return false;
}

}  // namespace kestrover
