// The junk-file commands.
#include "app/JunkCommands.h"

#include <cstdio>

#include "core/FormatSize.h"

namespace kestrover {

namespace {

// Needs only operator<: CompareValues(3, 5) is -1, CompareValues(5, 3) is 1, and equal values give
// 0.
template <class T>
int CompareValues(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Day first, then month, then a four-digit year, and the time with zero-padded two-digit fields.
// The 64-byte buffer holds the 19 characters plus the terminator.
std::string JunkDateText(const LocalDateTime& time) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", time.day, time.month,
                  time.year, time.hour, time.minute, time.second);
    return buffer;
}

// The payload keeps the raw path, size and write time that the totals, deletion and sorting use.
// The sub-items keep only display text: the folder, the formatted size, the local date and the
// group.
ToolRow MakeJunkRow(const JunkItem& item, const ClockPort& clock, ShellPort& shell) {
    ToolRow row;
    row.payload.path = item.Path();
    row.payload.size = item.size;
    row.payload.time = item.lastWriteTime;
    row.caption = item.name;
    row.subItems[0] = item.folder;
    row.subItems[1] = FormatSize(static_cast<std::int64_t>(item.size));
    row.subItems[2] = JunkDateText(clock.ToLocal(item.lastWriteTime));
    row.subItems[3] = item.group;
    row.icon = shell.SmallIconIndex(row.payload.path, item.attributes);
    return row;
}

std::size_t JunkDeleteReport::NotDeletedCount() const {
    std::size_t count = 0;
    for (const JunkDeletion& entry : entries) {
        if (entry.outcome == JunkDeletionOutcome::NotDeleted) ++count;
    }
    return count;
}

JunkCommands::JunkCommands(Platform& platform, MainWindowState& window, ResultList& results,
                           ToolList& tools, Prompts& prompts, std::string dataFolder,
                           PathTokenValues pathValues)
    : platform_(platform),
      window_(window),
      results_(results),
      tools_(tools),
      prompts_(prompts),
      dataFolder_(std::move(dataFolder)),
      pathValues_(std::move(pathValues)) {}

// Sums the sizes of AllRows, so the totals cover every row held, not only the RowCount rows that
// the deletion walks.
std::uint64_t JunkCommands::TotalSize() const {
    std::uint64_t size = 0;
    for (const ToolRow& row : tools_.AllRows()) size += row.payload.size;
    return size;
}

std::string JunkCommands::TotalText() const {
    return std::to_string(tools_.AllRowCount()) + " " + texts.items + " " +
           FormatSize(static_cast<std::int64_t>(TotalSize()));
}

void JunkCommands::ShowTotals(std::size_t count, std::uint64_t size) {
    window_.total = std::to_string(count) + " " + texts.items + " " +
                    FormatSize(static_cast<std::int64_t>(size));
    window_.root = window_.total;
}

// Sets both stop flags and stops the scanner directly when one is running.
void JunkCommands::Stop() {
    stopRequested_ = true;
    window_.stopRequested = true;
    if (running_ != nullptr) running_->Stop();
}

JunkScanReport JunkCommands::mnTempFileClick() {
    window_.ResetView();
    results_.ResetView();
    // The list is cleared in auto-clean too: rows left from an earlier view would otherwise be
    // selected and deleted with the new ones.
    tools_.Reset();
    stopRequested_ = false;
    window_.DisableAllButtons();
    window_.searchText.clear();
    window_.stopButtonVisible = true;
    window_.pageTitle = texts.caption;
    window_.view = ActiveView::JunkFiles;
    window_.progressVisible = true;
    window_.progressPosition = 0;
    window_.progressMaximum = 0;
    tools_.SetColumns(texts.columns);
    ShowTotals(0, 0);

    JunkScanCallbacks callbacks;
    // With leaveRunningBrowsers set, every close request is answered no without asking.
    callbacks.askCloseBrowser = [this](const JunkBrowser& browser) {
        // Asked in auto-clean too: closing a browser is never done behind its user's back.
        if (leaveRunningBrowsers) return false;
        return prompts_.Confirm(texts.confirmationCaption,
                                BrowserCloseQuestion(texts.browserRunning, browser));
    };
    // Forwards the wait only when the wait hook is set; otherwise the scanner's wait returns at
    // once.
    callbacks.wait = [this](int milliseconds) {
        if (wait) wait(milliseconds);
    };
    callbacks.pumpMessages = [this] { prompts_.PumpEvents(); };
    callbacks.showStatus = [this](std::string_view text) { window_.status.text = text; };
    callbacks.setProgressMaximum = [this](std::int64_t value) { window_.progressMaximum = value; };
    callbacks.setProgressPosition = [this](std::int64_t value) {
        window_.progressPosition = value;
    };
    // The count and size shown come from the scanner as it goes; the final totals are recomputed
    // from the list once the scan ends.
    callbacks.itemFound = [this](const JunkItem& item, std::size_t count, std::uint64_t size) {
        tools_.AddRow(MakeJunkRow(item, platform_.clock, platform_.shell));
        ShowTotals(count, size);
    };
    JunkScanner scanner(platform_.fileSystem, platform_.processWindows,
                        platform_.environment.AnsiCodePage(), pathValues_, std::move(callbacks));
    running_ = &scanner;
    JunkScanReport report = scanner.ScanRulesFile(RulesPath());
    running_ = nullptr;

    window_.progressVisible = false;
    window_.stopButtonVisible = false;
    window_.status.text = texts.total + " " + FormatSize(static_cast<std::int64_t>(TotalSize()));
    ShowTotals(tools_.AllRowCount(), TotalSize());
    window_.EnableAllButtons();
    return report;
}

// Rescans only while the junk view is shown, and returns false otherwise.
bool JunkCommands::Refresh() {
    if (window_.view != ActiveView::JunkFiles) return false;
    mnTempFileClick();
    return true;
}

JunkDeleteReport JunkCommands::DeleteSelected() {
    // In another view, or with nothing selected, the report is empty and ran is false. autoMode
    // skips both questions and uses autoCleanDeletion.
    if (window_.view != ActiveView::JunkFiles || tools_.SelectedCount() == 0) return {};
    if (autoMode) return DeleteSelectedFiles(autoCleanDeletion);
    window_.DisableAllButtons();
    if (!prompts_.Confirm(texts.deleteCaption, texts.confirmDelete)) {
        window_.EnableAllButtons();
        JunkDeleteReport report;
        report.cancelled = true;
        return report;
    }
    // OK on the second question sends the files to the recycle bin; Cancel deletes them
    // permanently.
    const ShellDeletion how = prompts_.Confirm(texts.deleteCaption, texts.recycleQuestion)
                                  ? ShellDeletion::RecycleBin
                                  : ShellDeletion::Permanent;
    return DeleteSelectedFiles(how);
}

JunkDeleteReport JunkCommands::DeleteSelectedFiles(ShellDeletion how) {
    JunkDeleteReport report;
    report.how = how;
    if (window_.view != ActiveView::JunkFiles) return report;
    report.ran = true;
    // A stop pressed during the scan ended the scan; it does not end this deletion too.
    stopRequested_ = false;
    window_.stopRequested = false;
    window_.DisableAllButtons();
    const std::size_t count = tools_.RowCount();
    window_.progressVisible = true;
    // With 4 rows the maximum is 3, and the walk from row 3 down to row 0 moves the position from
    // 0 to 3. With no rows the maximum becomes -1.
    window_.progressMaximum = static_cast<std::int64_t>(count) - 1;
    window_.progressPosition = 0;
    window_.stopButtonVisible = true;

    std::size_t remainingCount = tools_.AllRowCount();
    std::uint64_t remainingSize = TotalSize();
    // The rows of files that are gone leave the list together at the end of the walk, so that
    // a long list is walked in linear time; the labels follow every file.
    std::vector<std::size_t> gone;
    for (std::size_t row = count; row-- > 0;) {
        window_.progressPosition = static_cast<std::int64_t>(count - 1 - row);
        prompts_.PumpEvents();
        if (stopRequested_) {
            report.stopped = true;
            break;
        }
        const ToolRow& shown = tools_.Row(row);
        // Unselected rows and rows without a path add no entry to the report.
        if (!shown.selected || shown.payload.path.empty()) continue;
        JunkDeletion deletion =
            DeleteJunkPath(platform_.shell, platform_.fileSystem, shown.payload.path, how);
        // Any outcome other than NotDeleted counts as gone: the row is queued for removal and its
        // size is taken off the running totals.
        if (deletion.outcome != JunkDeletionOutcome::NotDeleted) {
            gone.push_back(row);
            --remainingCount;
            remainingSize -= shown.payload.size;
            ShowTotals(remainingCount, remainingSize);
        }
        report.entries.push_back(std::move(deletion));
    }
    // The rows are removed once, after the loop, even when a stop ended it, so the rows of files
    // already deleted still leave the list.
    tools_.RemoveRows(gone);

    // The reported totals are recomputed from the list after the removal rather than taken from
    // the running counters.
    report.remainingCount = tools_.AllRowCount();
    report.remainingSize = TotalSize();
    window_.progressVisible = false;
    window_.stopButtonVisible = false;
    window_.status.text =
        texts.total + " " + FormatSize(static_cast<std::int64_t>(report.remainingSize));
    ShowTotals(report.remainingCount, report.remainingSize);
    window_.EnableAllButtons();
    return report;
}

// The size and time columns compare their raw payload values; any other column compares its shown
// text.
void JunkCommands::SortRows(const ListColumnSort& sort) {
    tools_.Sort(sort, [](const ToolRow& a, const ToolRow& b, int column) {
        switch (column) {
            case kInfoColumn: return CompareValues(a.payload.size, b.payload.size);
            case kStartupColumn: return CompareValues(a.payload.time, b.payload.time);
            default: return CompareCaptions(a.ColumnText(column), b.ColumnText(column));
        }
    });
}

}  // namespace kestrover
