// The tools list's rows, filter, selection, sort and colours.
#include "app/ToolList.h"

#include <algorithm>

#include "core/Text.h"

namespace kestrover {

namespace {

// Rows are split on CR LF only, the same separator ToolRowText writes, so a lone CR or LF stays
// inside a line.
constexpr std::string_view kLineBreak = "\r\n";

// The lines of a row text; a missing line is empty.
std::vector<std::string_view> RowLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(kLineBreak, start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + kLineBreak.size();
    }
}

std::string_view LineOf(const std::vector<std::string_view>& lines, std::size_t number) {
    return number - 1 < lines.size() ? lines[number - 1] : std::string_view{};
}

// Finds the text anywhere inside any sub-item, case-sensitively; the caption is not searched. An
// empty text is rejected first because find("") matches at 0, so without the check every row would
// match.
bool SubItemsHold(const ToolRow& row, std::string_view text) {
    if (text.empty()) return false;
    for (const std::string& subItem : row.subItems) {
        if (subItem.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// Column 0 and any negative column give the caption. Column c gives sub-item c - 1 through
// std::array::at, so a column above 6 throws std::out_of_range.
const std::string& ToolRow::ColumnText(int column) const {
    if (column <= 0) return caption;
    return subItems.at(static_cast<std::size_t>(column - 1));
}

std::string ToolRowText(const ToolRow& row) {
    // Sizes the buffer before joining: the caption plus, for each of the six sub-items, two
    // separator bytes and its length. A caption "a" with empty sub-items needs 1 + 6 * 2 = 13
    // bytes.
    std::size_t size = row.caption.size();
    for (const std::string& subItem : row.subItems) size += kLineBreak.size() + subItem.size();
    std::string text;
    text.reserve(size);
    text += row.caption;
    for (const std::string& subItem : row.subItems) {
        text += kLineBreak;
        text += subItem;
    }
    return text;
}

ParsedToolRow ParseToolRow(std::string_view text) {
    const std::vector<std::string_view> lines = RowLines(text);
    ParsedToolRow parsed;
    parsed.name = std::string(LineOf(lines, 1));
    parsed.data = std::string(LineOf(lines, 2));
    const std::string_view location = LineOf(lines, 4);

    // Example: "HKEY_CURRENT_USER\Software\Run" gives rootName "HKEY_CURRENT_USER" and keyPath
    // "Software\Run". Without a backslash, the whole location becomes rootName and keyPath stays
    // empty.
    if (ContainsNoCase(location, "hkey_")) {
        const std::size_t separator = location.find('\\');
        parsed.rootName = std::string(location.substr(0, separator));
        if (separator != std::string_view::npos) {
            parsed.keyPath = std::string(location.substr(separator + 1));
        }
    } else if (location == "Extensions" || location == "Browser Helper Objects" ||
               location == "ActiveX" || location == "Toolbar" ||
               location.find("Chrome Extension") != std::string_view::npos) {
        parsed.rootName = location.find("Chrome Extension") != std::string_view::npos
                              ? "Chrome Extensions"
                              : std::string(location);
        parsed.name = std::string(LineOf(lines, 5));
        parsed.keyPath = std::string(location);
    } else {
        // A service, a driver or a startup-folder shortcut.
        if (!ContainsNoCase(parsed.name, ".lnk") && !ContainsNoCase(parsed.name, ".exe")) {
            // A name holding ".lnk" or ".exe" leaves rootName empty while keyPath is still set.
            parsed.rootName = "hkey_local_machine";
        }
        parsed.keyPath = "System\\CurrentControlSet\\Services";
    }
    parsed.root = RootFromFullName(parsed.rootName);
    // Only a name that RootFromFullName recognises is upper-cased; the add-on names keep their
    // case.
    if (parsed.root) parsed.rootName = AsciiUpper(parsed.rootName);
    return parsed;
}

std::uint32_t ToolRowColour(const ToolRow& row, int column, ActiveView view,
                            const ToolListTexts& texts) {
    // The column checks come before the row checks, so these columns ignore the missing-file and
    // disabled markers.
    if (column == kOtherColumn) return kToolRowGrey;
    if (column == kInfoColumn && view != ActiveView::InstalledApplications &&
        view != ActiveView::JunkFiles) {
        return kToolRowGrey;
    }
    // Red is checked first, so a row holding both the missing-file and the disabled text is red.
    if (SubItemsHold(row, texts.fileMissing)) return kToolRowRed;
    if (SubItemsHold(row, texts.disabled) || SubItemsHold(row, "Disabled")) return kToolRowGrey;
    return kToolRowBlack;
}

void ToolList::Reset() {
    rows_.clear();
    shown_.clear();
    filter_.clear();
    mode = ToolMode::None;
    toolsListActive = false;
}

// The text is matched before the row is moved into rows_. Because both vectors only grow at the
// end, the new shown position is shown_.size() - 1.
std::optional<std::size_t> ToolList::AddRow(ToolRow row) {
    const bool shown = filter_.empty() || ContainsNoCase(ToolRowText(row), filter_);
    rows_.push_back(std::move(row));
    if (!shown) return std::nullopt;
    shown_.push_back(rows_.size() - 1);
    return shown_.size() - 1;
}

std::vector<std::string> ToolList::RowTextIndex() const {
    std::vector<std::string> texts;
    texts.reserve(rows_.size());
    for (const ToolRow& row : rows_) texts.push_back(ToolRowText(row));
    return texts;
}

std::string ToolList::CountText(std::string_view itemsText) const {
    // Counts the shown rows, so an active filter lowers the number.
    return std::string(itemsText) + " " + std::to_string(shown_.size());
}

void ToolList::Refilter() {
    // With no filter, shown_ becomes the identity map 0..n-1 without building any row text.
    if (filter_.empty()) {
        shown_.resize(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) shown_[i] = i;
        return;
    }
    shown_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (ContainsNoCase(ToolRowText(rows_[i]), filter_)) shown_.push_back(i);
    }
}

void ToolList::ApplyFilter(std::string_view filter) {
    filter_ = std::string(filter);
    // Every row is unselected, hidden ones too, so a row the new filter reveals never arrives
    // already selected.
    for (ToolRow& row : rows_) row.selected = false;
    Refilter();
}

// row is a position among the shown rows, not an index in rows_.
void ToolList::SetSelected(std::size_t row, bool selected) { ShownRow(row).selected = selected; }

std::size_t ToolList::SelectedCount() const {
    std::size_t count = 0;
    // Selection is counted only over shown rows; hidden rows are also left alone by SelectAll,
    // UnselectAll and InvertSelection.
    for (std::size_t position : shown_) count += rows_[position].selected ? 1 : 0;
    return count;
}

void ToolList::SelectAll() {
    for (std::size_t position : shown_) rows_[position].selected = true;
}

void ToolList::UnselectAll() {
    for (std::size_t position : shown_) rows_[position].selected = false;
}

void ToolList::InvertSelection() {
    for (std::size_t position : shown_) rows_[position].selected = !rows_[position].selected;
}

std::string ToolList::SelectAllCaption(std::string_view baseText) const {
    const std::size_t selected = SelectedCount();
    // Example: with 3 selected, "Select all" becomes "Select all (3)".
    if (selected == 0) return std::string(baseText);
    return std::string(baseText) + " (" + std::to_string(selected) + ")";
}

void ToolList::RemoveRows(const std::vector<std::size_t>& rows) {
    if (rows.empty()) return;
    std::vector<bool> removed(rows_.size(), false);
    // Any out-of-range position throws here, before anything is moved, so the list stays
    // unchanged. A duplicate just marks the same row again.
    for (std::size_t row : rows) removed.at(shown_.at(row)) = true;
    std::vector<std::size_t> newPosition(rows_.size(), 0);
    std::size_t kept = 0;
    // Compacts rows_ in place and records each surviving row's new index. Example: with shown_
    // {0,2,3}, removing shown row 1 drops rows_[2]; row 3 moves to index 2, and shown_ becomes
    // {0,2}.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (removed[i]) continue;
        newPosition[i] = kept;
        if (kept != i) rows_[kept] = std::move(rows_[i]);
        ++kept;
    }
    rows_.resize(kept);
    std::size_t shownKept = 0;
    // shownKept never passes the read position, so shown_ can be rewritten in place.
    for (std::size_t position : shown_) {
        if (!removed[position]) shown_[shownKept++] = newPosition[position];
    }
    shown_.resize(shownKept);
}

void ToolList::Sort(const ListColumnSort& sort, const RowComparison& compare) {
    // Without a sort column, the rows and shown_ stay untouched.
    if (sort.Column() == ListColumnSort::kNoColumn) return;
    const int column = sort.Column();
    // All rows are sorted, hidden ones too, and the stable sort keeps equal rows in their old
    // order. Selection travels with each row because it is stored in ToolRow.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const ToolRow& a, const ToolRow& b) {
        const int order = compare ? compare(a, b, column)
                                  : (column == kNameColumn
                                         ? CompareCaptions(a.caption, b.caption)
                                         : CompareSubItems(a.ColumnText(column),
                                                           b.ColumnText(column)));
        return sort.Directed(order) < 0;
    });
    // The filter still holds: the shown rows are found again in the new order.
    Refilter();
}

}  // namespace kestrover
