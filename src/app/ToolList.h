// The tools list without its widget: the report-style list that the startup manager, services
// and drivers, browser add-ons, installed applications, processes, junk files and monitor logs
// fill. Rows, their index texts and the filter over them, selection, the column sort, the count
// label and the colours of the drawing. The window shows it as a virtual list view.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ListColumnSort.h"
#include "app/MainWindowState.h"
#include "registry/RegRoot.h"

namespace kestrover {

// Which tool fills the list; the tools are mutually exclusive. The junk view is not a tool
// mode: the window's view (ActiveView::JunkFiles) says when the list holds junk files.
enum class ToolMode {
    None,
    Startup,
    Services,
    Drivers,
    InstalledApplications,
    InternetExplorerAddOns,
    ChromeExtensions,
    Processes,
};

// A row is a caption and six sub-items; five columns show the caption and sub-items 0 to 3,
// sub-items 4 and 5 hold markers of the tools that need them.
inline constexpr std::size_t kToolSubItemCount = 6;
inline constexpr std::size_t kToolColumnCount = 5;

// The columns by position, with the startup manager's captions.
enum ToolColumn : int {
    kNameColumn = 0,     // the caption
    kPathColumn = 1,     // sub-item 0
    kInfoColumn = 2,     // sub-item 1
    kStartupColumn = 3,  // sub-item 2
    kOtherColumn = 4,    // sub-item 3
};

// What a row carries for the command that acts on it, beside what it shows.
struct ToolRowPayload {
    std::string path;         // junk files: the full path the deletion takes
    std::uint64_t size = 0;   // junk files: the size in bytes (the column shows it rounded)
    std::uint64_t time = 0;   // junk files: the last-write time, FILETIME ticks
};

struct ToolRow {
    std::string caption;
    std::array<std::string, kToolSubItemCount> subItems;
    int icon = 0;  // index in the list's image list
    ToolRowPayload payload;
    bool selected = false;

    // The text of a column: the caption for column 0, sub-item column - 1 for the others.
    const std::string& ColumnText(int column) const;
};

// The row's record in RowTextIndex, which the list filter searches: the caption, CR LF and
// the six sub-items joined by CR LF.
std::string ToolRowText(const ToolRow& row);

// A row text taken apart as the commands on registry rows need it.
struct ParsedToolRow {
    std::string name;      // line 1
    std::string data;      // line 2
    std::string keyPath;
    std::string rootName;  // upper-cased for the five registry roots
    std::optional<RegRoot> root;
};

// ParseToolRow: line 1 is the name, line 2 the data, line 4 (sub-item 2) the location. A
// location holding "hkey_" (any case) is a root name, a backslash and a key path; the add-on
// locations ("Extensions", "Browser Helper Objects", "ActiveX", "Toolbar", or one holding
// "Chrome Extension") name themselves as the root, with line 5 as the name; any other row (a
// service, a driver, a startup-folder shortcut) lives below
// "System\CurrentControlSet\Services", in HKEY_LOCAL_MACHINE unless its name holds ".lnk" or
// ".exe".
ParsedToolRow ParseToolRow(std::string_view text);

// The language texts the drawing looks for.
struct ToolListTexts {
    std::string items = "Items";                              // msgitems
    std::string fileMissing = "File or Path does not exist";  // lbFILE
    std::string disabled = "Disabled";                        // msdis
};

inline constexpr std::uint32_t kToolRowBlack = 0x000000;
inline constexpr std::uint32_t kToolRowGrey = 0x808080;
inline constexpr std::uint32_t kToolRowRed = 0x0000FF;  // Windows colour: blue in the high byte

// The text colour of a row's column: a row whose sub-items hold the missing-file text is red,
// else one whose sub-items hold the disabled text (or "Disabled") is grey, else black. Two
// columns have their own colour whatever the row's: "Other" is always grey, and "Info" is
// grey except in the installed-applications and junk views (where it holds what the user
// reads: a version, a size).
std::uint32_t ToolRowColour(const ToolRow& row, int column, ActiveView view,
                            const ToolListTexts& texts);

class ToolList {
public:
    // The common tool reset: rows and their index go, the filter and the mode are cleared.
    void Reset();

    // The five captions, set by the view that fills the list.
    void SetColumns(std::array<std::string, kToolColumnCount> captions) {
        columns_ = std::move(captions);
    }
    const std::array<std::string, kToolColumnCount>& Columns() const { return columns_; }

    // Adds a row at the end; it is shown when it passes the filter. Returns its position among
    // the shown rows, or nothing when the filter hides it.
    std::optional<std::size_t> AddRow(ToolRow row);

    // The rows shown (the filter applied), in list order.
    std::size_t RowCount() const { return shown_.size(); }
    const ToolRow& Row(std::size_t row) const { return rows_.at(shown_.at(row)); }
    // Every row, shown or hidden by the filter.
    std::size_t AllRowCount() const { return rows_.size(); }
    const std::vector<ToolRow>& AllRows() const { return rows_; }
    // RowTextIndex: every row's text, in list order.
    std::vector<std::string> RowTextIndex() const;

    // The count label ("total", copied to "TROOT"): the "Items" text, a space and the number of
    // rows.
    std::string CountText(std::string_view itemsText) const;

    // The list filter: only rows whose text (ToolRowText) holds filter, ignoring case, are
    // shown; an empty filter shows every row. The rows keep their order; the selection is
    // cleared.
    void ApplyFilter(std::string_view filter);
    const std::string& Filter() const { return filter_; }

    void SetSelected(std::size_t row, bool selected);
    bool IsSelected(std::size_t row) const { return Row(row).selected; }
    std::size_t SelectedCount() const;
    void SelectAll();
    void UnselectAll();
    void InvertSelection();
    // "base (N)" with N selected rows; base alone with none.
    std::string SelectAllCaption(std::string_view baseText) const;

    // Removes the shown rows at these positions (any order, duplicates allowed) in one pass,
    // so that removing many rows of a long list stays linear.
    void RemoveRows(const std::vector<std::size_t>& rows);

    // Two rows' order in a column, before the direction: negative when a sorts first.
    using RowComparison = std::function<int(const ToolRow& a, const ToolRow& b, int column)>;
    // The column sort (lvbColumnClick): the caption compared as text, the sub-items as sizes,
    // numbers or texts (CompareCaptions, CompareSubItems), unless compare is given.
    void Sort(const ListColumnSort& sort, const RowComparison& compare = {});

    ToolMode mode = ToolMode::None;
    // Set by the startup manager and the services and drivers views.
    bool toolsListActive = false;

private:
    // Finds the rows the filter lets through, in list order.
    void Refilter();
    ToolRow& ShownRow(std::size_t row) { return rows_.at(shown_.at(row)); }

    std::array<std::string, kToolColumnCount> columns_ = {"Name", "Path", "Info", "Startup",
                                                          "Other"};
    std::vector<ToolRow> rows_;
    std::vector<std::size_t> shown_;  // positions in rows_ of the rows the filter lets through
    std::string filter_;
};

}  // namespace kestrover
