// The junk-file commands of the computer-cleaning page: "Temporary files" (mnTempFileClick)
// with its refresh and stop, and the deletion of the selected junk files, asked for by the
// Delete command or run by auto-clean without questions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/ListColumnSort.h"
#include "app/MainWindowState.h"
#include "app/Prompts.h"
#include "app/ToolList.h"
#include "platform/ports/Platform.h"
#include "privacy/JunkCleaner.h"
#include "scanner/ResultList.h"

namespace kestrover {

// Language texts the commands show, with their built-in defaults.
struct JunkTexts {
    std::string caption = "Temporary files";  // mnTempFiles: the page title
    std::string items = "Items";              // msgitems
    // Name, Path, Size, Date, Other (colName, colPath, ckSize, lbDATE, colOther): the junk
    // view shows the size in the startup view's "Info" column and the date in its "Startup"
    // column.
    std::array<std::string, kToolColumnCount> columns = {"Name", "Path", "Size :", "Date",
                                                         "Other"};
    std::string total = "Total :";
    std::string confirmationCaption = "Confirmation";
    std::string browserRunning =  // msrunning
        "Chrome needs to be closed to continue !\r\nClick OK to close Chrome";
    std::string deleteCaption = "Warning : File suppression !";  // dbDeleteFile
    std::string confirmDelete = "Delete all selected items ?";    // dbConfirmDelete
    std::string recycleQuestion =                                 // mstobin
        "Click OK to send to recycle bin\r\nOr Cancel to permanently delete the file(s)";
};

// A file time as the junk list's "Date" column writes it: day/month/year hours:minutes:seconds,
// every part but the year in two digits ("05/12/2026 09:04:07").
std::string JunkDateText(const LocalDateTime& time);

// A junk item as a tools-list row: the name as caption; folder, size (FormatSize), date and
// group as sub-items 0 to 3; the full path, size and time as its payload.
ToolRow MakeJunkRow(const JunkItem& item, const ClockPort& clock, ShellPort& shell);

// What a deletion of the selected junk files did.
struct JunkDeleteReport {
    bool ran = false;        // false: nothing selected, not the junk view, or cancelled
    bool cancelled = false;  // the first question was answered Cancel
    bool stopped = false;    // the stop button ended the walk
    ShellDeletion how = ShellDeletion::RecycleBin;
    std::vector<JunkDeletion> entries;  // in the order handled: the last selected row first
    // What the list holds afterwards.
    std::size_t remainingCount = 0;
    std::uint64_t remainingSize = 0;

    std::size_t NotDeletedCount() const;
};

class JunkCommands {
public:
    // dataFolder ends with a backslash; "junkfiles.ini" is read from it.
    JunkCommands(Platform& platform, MainWindowState& window, ResultList& results,
                 ToolList& tools, Prompts& prompts, std::string dataFolder,
                 PathTokenValues pathValues);

    // mnTempFileClick: resets the view, asks about the running browsers, applies every rule
    // that is switched on and lists what it finds in the tools list, with the totals.
    JunkScanReport mnTempFileClick();
    // F5 and the refresh button while the junk view is shown: the scan again. False outside it.
    bool Refresh();
    // The stop button: ends a scan or a deletion before its next file.
    void Stop();

    // The Delete command in the junk view: asks whether to delete and then whether to use the
    // recycle bin (OK) or delete for good (Cancel), then deletes the selected files. During
    // auto-clean nothing is asked and autoCleanDeletion decides.
    JunkDeleteReport DeleteSelected();
    // The deletion itself, without any question: from the last selected row to the first,
    // each file through the shell. Rows of files that are gone leave the list; the others stay.
    JunkDeleteReport DeleteSelectedFiles(ShellDeletion how);

    // The column sort of the junk view: sizes and dates by their values, the texts as text.
    void SortRows(const ListColumnSort& sort);

    // The totals of the rows the list holds (hidden by the filter or not).
    std::uint64_t TotalSize() const;
    // "N Items 1.50 KB": the total and root labels.
    std::string TotalText() const;

    std::string RulesPath() const { return dataFolder_ + "junkfiles.ini"; }

    bool autoMode = false;  // auto-clean: the deletion asks nothing
    // Running browsers are not asked about and their groups' rules are left out (the command
    // line with --yes, or without a terminal: a browser is never closed unasked).
    bool leaveRunningBrowsers = false;
    // Auto-clean's "NotToBin" setting: how its deletion goes.
    ShellDeletion autoCleanDeletion = ShellDeletion::RecycleBin;
    JunkTexts texts;
    // Waits after a browser was asked to close (the window keeps processing messages while it
    // waits). Unset, the scan goes straight on.
    std::function<void(int milliseconds)> wait;

private:
    void ShowTotals(std::size_t count, std::uint64_t size);

    Platform& platform_;
    MainWindowState& window_;
    ResultList& results_;
    ToolList& tools_;
    Prompts& prompts_;
    std::string dataFolder_;
    PathTokenValues pathValues_;
    JunkScanner* running_ = nullptr;
    bool stopRequested_ = false;
};

}  // namespace kestrover
