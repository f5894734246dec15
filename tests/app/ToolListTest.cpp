// The tools list model: row texts and their parsing, the filter, selection, removal, the column
// sort, the count label and the drawing colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ToolList.h"
#include "core/Text.h"

namespace kestrover {
namespace {

// Sub-items 0 to 3 hold the path, info, location and other columns; the remaining slots stay
// empty, and slot 5 is set by one test.
ToolRow Row(std::string caption, std::string path, std::string info = {},
            std::string location = {}, std::string other = {}) {
    ToolRow row;
    row.caption = std::move(caption);
    row.subItems[0] = std::move(path);
    row.subItems[1] = std::move(info);
    row.subItems[2] = std::move(location);
    row.subItems[3] = std::move(other);
    return row;
}

// Collects only the rows currently shown, in display order, because RowCount and Row follow the
// filter.
std::vector<std::string> Captions(const ToolList& list) {
    std::vector<std::string> captions;
    for (std::size_t i = 0; i < list.RowCount(); ++i) captions.push_back(list.Row(i).caption);
    return captions;
}

// The caption and six sub-items are joined with CRLF; the empty sub-item 4 gives the blank line
// between "Group" and "marker".
TEST(ToolListTest, RowTextIsCaptionAndSixSubItems) {
    ToolRow row = Row("a.tmp", "C:\\Temp", "1.50 KB", "05/12/2026 09:04:07", "Group");
    row.subItems[5] = "marker";
    EXPECT_EQ(ToolRowText(row),
              "a.tmp\r\nC:\\Temp\r\n1.50 KB\r\n05/12/2026 09:04:07\r\nGroup\r\n\r\nmarker");
    ToolList list;
    list.AddRow(row);
    // The text index holds one entry per added row, built the same way as ToolRowText.
    EXPECT_EQ(list.RowTextIndex(), (std::vector<std::string>{ToolRowText(row)}));
    EXPECT_EQ(row.ColumnText(0), "a.tmp");
    // Column 0 is the caption, and kOtherColumn reads subItems[3].
    EXPECT_EQ(row.ColumnText(kOtherColumn), "Group");
}

// rootName is compared upper-cased only when a root is expected, so the case may differ.
struct ParseCase {
    const char* name;
    std::string text;
    const char* parsedName;
    const char* data;
    const char* rootName;
    const char* keyPath;
    bool hasRoot;
};

TEST(ToolListTest, ParseToolRow) {
    // The second line is always the data. A registry location splits into an upper-cased root and
    // a key path. The add-on and Chrome rows get no root, and the service and short rows default
    // to the machine's Services key.
    const ParseCase cases[] = {
        {"registry row", "Updater\r\nC:\\u.exe\r\n[V] U v1\r\nhkey_current_user\\Software\\Run\r\nu.exe",
         "Updater", "C:\\u.exe", "HKEY_CURRENT_USER", "Software\\Run", true},
        {"add-on row", "{CLSID}\r\nC:\\a.dll\r\n\r\nBrowser Helper Objects\r\nHelper", "Helper",
         "C:\\a.dll", "Browser Helper Objects", "Browser Helper Objects", false},
        {"chrome row", "ext\r\npath\r\n\r\nChrome Extension (Default)\r\nName", "Name", "path",
         "Chrome Extensions", "Chrome Extension (Default)", false},
        {"service row", "Spooler\r\nspoolsv\r\n\r\nAutomatic\r\n", "Spooler", "spoolsv",
         "HKEY_LOCAL_MACHINE", "System\\CurrentControlSet\\Services", true},
        {"shortcut row", "C:\\Start\\a.lnk\r\nC:\\a.exe\r\n\r\nC:\\Start\\\r\na.lnk",
         "C:\\Start\\a.lnk", "C:\\a.exe", "", "System\\CurrentControlSet\\Services", false},
        {"short text", "only", "only", "", "hkey_local_machine",
         "System\\CurrentControlSet\\Services", true},
    };
    for (const ParseCase& expected : cases) {
        SCOPED_TRACE(expected.name);
        const ParsedToolRow parsed = ParseToolRow(expected.text);
        EXPECT_EQ(parsed.name, expected.parsedName);
        EXPECT_EQ(parsed.data, expected.data);
        EXPECT_EQ(parsed.keyPath, expected.keyPath);
        EXPECT_EQ(parsed.root.has_value(), expected.hasRoot);
        if (expected.hasRoot) {
            EXPECT_EQ(parsed.rootName, AsciiUpper(expected.rootName));
        } else {
            EXPECT_EQ(parsed.rootName, expected.rootName);
        }
    }
}

// Three rows shown, three counted.
TEST(ToolListTest, FilterSelectionAndCount) {
    ToolList list;
    list.AddRow(Row("alpha.tmp", "C:\\Temp"));
    list.AddRow(Row("beta.log", "C:\\Logs"));
    list.AddRow(Row("gamma.tmp", "C:\\TEMP\\Sub"));
    EXPECT_EQ(list.CountText("Items"), "Items 3");

    list.SelectAll();
    EXPECT_EQ(list.SelectAllCaption("Select all"), "Select all (3)");
    // "temp" matches neither caption, so the match comes from the paths "C:\Temp" and
    // "C:\TEMP\Sub" regardless of case.
    list.ApplyFilter("temp");  // the folder matches, in any case; the selection is cleared
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"alpha.tmp", "gamma.tmp"}));
    EXPECT_EQ(list.SelectedCount(), 0u);
    EXPECT_EQ(list.CountText("Items"), "Items 2");
    EXPECT_EQ(list.AllRowCount(), 3u);

    // A row added under a filter shows only when it passes it.
    EXPECT_FALSE(list.AddRow(Row("delta.log", "C:\\Logs")).has_value());
    // A row that fails the filter returns nullopt; eps.tmp passes and lands at shown index 2,
    // after alpha and gamma.
    EXPECT_EQ(list.AddRow(Row("eps.tmp", "C:\\temp")), std::optional<std::size_t>(2));

    list.SetSelected(0, true);
    // Of the three shown rows, inverting after selecting row 0 selects rows 1 and 2, hence "(2)";
    // with none selected the caption has no count.
    list.InvertSelection();
    EXPECT_FALSE(list.IsSelected(0));
    EXPECT_TRUE(list.IsSelected(1));
    EXPECT_EQ(list.SelectAllCaption("Select all"), "Select all (2)");
    list.UnselectAll();
    EXPECT_EQ(list.SelectAllCaption("Select all"), "Select all");

    list.ApplyFilter("");
    EXPECT_EQ(list.RowCount(), 5u);
}

TEST(ToolListTest, RemoveRowsKeepsTheRestInOrder) {
    ToolList list;
    for (const char* name : {"a.tmp", "b.log", "c.tmp", "d.log", "e.tmp"}) list.AddRow(Row(name, "C:\\x"));
    list.ApplyFilter(".tmp");
    // Indices refer to shown rows, and a repeated index counts once: 2 and 0 remove e.tmp and
    // a.tmp, leaving c.tmp shown and b, c and d underneath.
    list.RemoveRows({2, 0, 2});  // shown rows: a, c, e
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"c.tmp"}));
    list.ApplyFilter("");
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"b.log", "c.tmp", "d.log"}));
    list.Reset();
    EXPECT_EQ(list.AllRowCount(), 0u);
    EXPECT_TRUE(list.RowTextIndex().empty());
}

// Sorting by name ignores letter case, so "A" comes before "b". Sizes sort by value, 512 bytes <
// 2.00 KB < 1.00 MB, which reverses the plain text order of "1.00 MB", "2.00 KB", "512 bytes".
TEST(ToolListTest, ColumnSort) {
    ToolList list;
    list.AddRow(Row("b", "x", "2.00 KB"));
    list.AddRow(Row("A", "y", "512 bytes"));
    list.AddRow(Row("c", "z", "1.00 MB"));
    ListColumnSort sort;
    list.Sort(sort);  // no column clicked: nothing moves
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"b", "A", "c"}));
    sort.ColumnClick(kNameColumn);
    sort.ColumnClick(kNameColumn);
    ASSERT_TRUE(sort.Ascending());
    list.Sort(sort);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"A", "b", "c"}));
    // A first click on the info column sorts it ascending, and the second click reverses it.
    sort.ColumnClick(kInfoColumn);
    list.Sort(sort);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"A", "b", "c"}));
    sort.ColumnClick(kInfoColumn);
    list.Sort(sort);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"c", "b", "A"}));
}

struct ColourCase {
    const char* name;
    ToolRow row;
    int column;
    ActiveView view;
    std::uint32_t colour;
};

TEST(ToolListTest, Colours) {
    const ToolListTexts texts;
    const ToolRow plain = Row("Updater", "C:\\u.exe", "[V] U v1", "HKEY_CURRENT_USER\\Run", "u.exe");
    // The info text marks a missing file, and this colours the row red even in the name column.
    const ToolRow missing = Row("Gone", "C:\\gone.exe", "File or Path does not exist", "", "");
    const ToolRow disabled = Row("Off", "C:\\off.exe", "", "HKCU\\Run\\Disabled", "");
    ToolRow both = missing;
    both.subItems[2] = "Disabled";
    ToolRow captionOnly = plain;
    captionOnly.caption = "Disabled";
    // The location's "Disabled" greys the row, but red wins when the file is also missing, and a
    // caption of "Disabled" alone does not grey it. The other column is always grey, and the info
    // column is grey in the startup view but black in the junk view.
    const ColourCase cases[] = {
        {"plain path", plain, kPathColumn, ActiveView::StartupEntries, kToolRowBlack},
        {"plain name", plain, kNameColumn, ActiveView::StartupEntries, kToolRowBlack},
        {"missing file", missing, kNameColumn, ActiveView::StartupEntries, kToolRowRed},
        {"disabled", disabled, kPathColumn, ActiveView::StartupEntries, kToolRowGrey},
        {"missing wins", both, kStartupColumn, ActiveView::StartupEntries, kToolRowRed},
        {"caption alone counts not", captionOnly, kPathColumn, ActiveView::StartupEntries,
         kToolRowBlack},
        {"other column", plain, kOtherColumn, ActiveView::JunkFiles, kToolRowGrey},
        {"info column of startup", plain, kInfoColumn, ActiveView::StartupEntries, kToolRowGrey},
        {"info column of junk", plain, kInfoColumn, ActiveView::JunkFiles, kToolRowBlack},
        {"info column of applications", missing, kInfoColumn, ActiveView::InstalledApplications,
         kToolRowRed},
    };
    for (const ColourCase& expected : cases) {
        EXPECT_EQ(ToolRowColour(expected.row, expected.column, expected.view, texts),
                  expected.colour)
            << expected.name;
    }
    // The disabled marker comes from the given texts, and here it is found in the path sub-item
    // too.
    ToolListTexts french;
    french.disabled = "Désactivé";
    EXPECT_EQ(ToolRowColour(Row("x", "Désactivé"), kPathColumn, ActiveView::Services, french),
              kToolRowGrey);
}

}  // namespace
}  // namespace kestrover
