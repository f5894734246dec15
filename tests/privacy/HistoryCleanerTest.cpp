// The history cleaner: the groups and their keys, "RecentFiles.ini" in both line forms, the
// data texts of the rows, and bad rule files.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/Text.h"
#include "privacy/HistoryCleaner.h"
#include "scanner/ResultList.h"
#include "scanner/ScanEntry.h"
#include "support/MemoryPlatform.h"

namespace kestrover {
namespace {

using Lines = std::vector<std::string>;

constexpr std::string_view kRecentFiles = "C:\\Kestrover\\RecentFiles.ini";

// Encodes text as UTF-16 little-endian registry data, low byte first, and appends a two-byte zero
// terminator; u'A' (0x0041), for example, becomes 0x41, 0x00.
std::vector<std::uint8_t> Utf16(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The table shows how ParseRecentFilesLine reads a line. Blank lines, and lines whose first
// non-blank character is '#', give no rule. A bare path, trimmed, becomes a WholeKey rule under
// "Software\\". A "path:prefix:first.last" line becomes a NumberedValues rule.
TEST(RecentFilesLineTest, BothFormsAndWhatIsIgnored) {
    using Kind = RecentFilesRule::Kind;
    struct Case {
        std::string_view line;
        bool rule;
        Kind kind;
        std::string_view keyPath;
        std::string_view prefix;
        std::uint64_t first;
        std::uint64_t last;
    };
    // Unreadable numbers read as 0, a missing last reads as 0, and an overflowing last saturates
    // to UINT64_MAX. A first above last (5.2) is kept as written. The prefix keeps its trailing
    // space ("Item ").
    const Case cases[] = {
        {"# Vendor\\App:File:1.9", false, Kind::WholeKey, "", "", 0, 0},
        {"   #anything", false, Kind::WholeKey, "", "", 0, 0},
        {" \t ", false, Kind::WholeKey, "", "", 0, 0},
        {"", false, Kind::WholeKey, "", "", 0, 0},
        {"  Vendor\\App\\Recent  ", true, Kind::WholeKey, "Software\\Vendor\\App\\Recent", "", 0, 0},
        {"Vendor\\App:File:1.9", true, Kind::NumberedValues, "Software\\Vendor\\App", "File", 1, 9},
        {"Office\\File MRU:Item :1.100", true, Kind::NumberedValues, "Software\\Office\\File MRU",
         "Item ", 1, 100},
        {"Vendor:File:x.y", true, Kind::NumberedValues, "Software\\Vendor", "File", 0, 0},
        {"Vendor:File:5.2", true, Kind::NumberedValues, "Software\\Vendor", "File", 5, 2},
        {"Vendor:Item:0.4000000000", true, Kind::NumberedValues, "Software\\Vendor", "Item", 0,
         4000000000ULL},
        {"Vendor:File:3", true, Kind::NumberedValues, "Software\\Vendor", "File", 3, 0},
        {"Vendor:File", true, Kind::NumberedValues, "Software\\Vendor", "File", 0, 0},
        {"Vendor:File:1.99999999999999999999999", true, Kind::NumberedValues, "Software\\Vendor",
         "File", 1, UINT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line));
        const std::optional<RecentFilesRule> rule = ParseRecentFilesLine(c.line);
        // ASSERT rather than EXPECT: a mismatch ends the test, so rule is never dereferenced when
        // it is empty but was expected.
        ASSERT_EQ(rule.has_value(), c.rule);
        if (!rule) continue;
        EXPECT_EQ(rule->kind, c.kind);
        EXPECT_EQ(rule->keyPath, c.keyPath);
        EXPECT_EQ(rule->prefix, c.prefix);
        EXPECT_EQ(rule->first, c.first);
        EXPECT_EQ(rule->last, c.last);
    }
}

// NumberedValueNumber matches the prefix without regard to case ("file12" against "FILE"). The
// rest must be plain decimal with no sign, no trailing characters and no leading zero other than
// "0" itself. It must also fit in 64 bits, or the result is nullopt.
TEST(RecentFilesLineTest, NumberedValueNames) {
    struct Case {
        std::string_view name;
        std::string_view prefix;
        std::optional<std::uint64_t> number;
    };
    const Case cases[] = {
        {"File1", "File", 1},        {"file12", "FILE", 12},    {"File0", "File", 0},
        {"File01", "File", std::nullopt},  // "01" is not how 1 is written
        {"File", "File", std::nullopt},    {"File1a", "File", std::nullopt},
        {"Fil1", "File", std::nullopt},    {"Item 3", "Item ", 3},
        {"File-1", "File", std::nullopt},  {"File99999999999999999999", "File", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberedValueNumber(c.name, c.prefix), c.number) << c.name;
    }
}

// HistoryDataText renders each registry type as one line. Strings stop at their first zero unit.
// CR and LF each become a space, so "one\r\ntwo" gives two spaces. Each U+00B2 becomes '2'.
TEST(HistoryDataTextTest, EachKindOnOneLine) {
    const std::string longText(700, 'x');
    struct Case {
        const char* what;
        RegistryData data;
        std::string text;
    };
    // Number cases: the DWORD bytes 0x10, 0x27 read little-endian are 0x2710 = 10000. The
    // big-endian form reverses them. The QWORD is 1 + 2^32 = 4294967297. Data shorter than its
    // type needs gives an empty text.
    const Case cases[] = {
        {"string", {RegistryType::String, Utf16(u"notepad\\1")}, "notepad\\1"},
        {"expand string", {RegistryType::ExpandString, Utf16(u"%windir%\\x.exe")},
         "%windir%\\x.exe"},
        {"string cut at its zero", {RegistryType::String, Utf16(std::u16string_view(u"a\0b", 3))}, "a"},
        {"line breaks", {RegistryType::String, Utf16(u"one\r\ntwo")}, "one  two"},
        {"row marker", {RegistryType::String, Utf16(u"x\u00B2\u00B2y")}, "x22y"},
        {"dword", {RegistryType::Dword, {0x10, 0x27, 0, 0}}, "10000"},
        {"big-endian dword", {RegistryType::DwordBigEndian, {0, 0, 0x27, 0x10}}, "10000"},
        {"qword", {RegistryType::Qword, {1, 0, 0, 0, 1, 0, 0, 0}}, "4294967297"},
        {"short dword", {RegistryType::Dword, {1, 2}}, ""},
        {"multi-string", {RegistryType::MultiString, Utf16(std::u16string_view(u"a\0b\0", 4))}, "a b"},
        {"binary text", {RegistryType::Binary, {'a', 0, 'b', 0, 'c', 0}}, "abc"},
        {"binary control bytes", {RegistryType::Binary, {1, 'a', 9, 'b'}}, " a b"},
        {"none", {RegistryType::None, {1, 2, 3}}, ""},
        {"long", {RegistryType::String, Utf16(std::u16string(700, u'x'))},
         longText.substr(0, kHistoryDataLength) + "..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HistoryDataText(c.data, Windows1252()), c.text) << c.what;
    }
}

// Builds on the in-memory platform parts (memory_, files_). Each test writes keys and the rule
// file, then reads back the rows one group produces.
class HistoryListerTest : public ::testing::Test, protected testing::MemoryPlatformParts {
protected:
    // Keys are opened under CurrentUser with creation allowed. ASSERT in a void helper only
    // returns from the helper, so the test itself goes on after a failure.
    void SetString(std::string_view path, std::string_view name, std::string_view text) {
        RegistryProvider reg(registry_);
        reg.SetRootKey(RegRoot::CurrentUser);
        ASSERT_TRUE(reg.OpenKey("\\" + std::string(path), true)) << path;
        reg.WriteString(name, text);
    }
    void SetInteger(std::string_view path, std::string_view name, std::uint32_t value) {
        RegistryProvider reg(registry_);
        reg.SetRootKey(RegRoot::CurrentUser);
        ASSERT_TRUE(reg.OpenKey("\\" + std::string(path), true)) << path;
        reg.WriteInteger(name, value);
    }
    void WriteRecentFiles(std::string_view content) {
        ASSERT_TRUE(files_.AddFile(kRecentFiles, content).ok());
    }
    // "key [value] = data" for every row, in list order.
    Lines List(HistoryGroup group) {
        // Resets the shared result list first, so each call compares only the rows of this one
        // listing, as the exact expectations below need.
        results_.ResetView();
        HistoryLister lister(registry_, files_, results_);
        lister.ListGroup(group, kRecentFiles);
        Lines rows;
        for (const ResultRow& row : results_.Rows()) {
            const ScanEntry entry = ParseScanEntry(row.text);
            // Every helper writes under CurrentUser, so every row is expected to carry the same
            // root index, 1.
            EXPECT_EQ(entry.rootIndex, 1) << row.text;
            rows.push_back(entry.keyPath + " [" + entry.valueName + "] = " + entry.data);
        }
        return rows;
    }

    // Members are built after the base parts, so memory_ exists here. results_ is declared after
    // registry_ because it is constructed from it.
    RegistryContext registry_{memory_, {true, true}, nullptr};
    ResultList results_{registry_};
};

// Rows follow the group's own key order, not the order of writing: RunMRU is listed before
// TypedPaths although it was written second. RecentDocs belongs to no group, so it must appear in
// none of the lists.
TEST_F(HistoryListerTest, EachGroupListsItsKeysInOrder) {
    const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
    const std::string compatibility =
        "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant";
    const std::string muiCache =
        "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MUICache";
    SetString(explorer + "\\TypedPaths", "url1", "C:\\Users");
    SetString(explorer + "\\RunMRU", "a", "cmd\\1");
    SetString(explorer + "\\RunMRU", "MRUList", "a");
    SetString(explorer + "\\Map Network Drive MRU", "a", "\\\\server\\share");
    SetString("Software\\Microsoft\\Search Assistant\\ACMRU\\5603", "000", "report");
    SetString(explorer + "\\WordWheelQuery", "0", "budget");
    SetString(explorer + "\\ComDlg32\\OpenSaveMRU\\txt", "a", "C:\\notes.txt");
    SetString("Software\\Microsoft\\Internet Explorer\\TypedURLs", "url1", "http://example.com/");
    // A DWORD value shows its data in decimal ("1"). The empty string below shows as nothing after
    // "= ".
    SetInteger(compatibility + "\\Persisted", "C:\\old\\setup.exe", 1);
    SetString(compatibility + "\\Store", "C:\\old\\app.exe", "");
    SetString(muiCache, "C:\\Windows\\notepad.exe.FriendlyAppName", "Notepad");
    // Not in any group.
    SetString(explorer + "\\RecentDocs", "0", "elsewhere");

    const std::vector<std::pair<HistoryGroup, Lines>> expected = {
        {HistoryGroup::Execute,
         {explorer + "\\RunMRU [a] = cmd\\1", explorer + "\\RunMRU [MRUList] = a",
          explorer + "\\TypedPaths [url1] = C:\\Users"}},
        {HistoryGroup::NetworkDrives, {explorer + "\\Map Network Drive MRU [a] = \\\\server\\share"}},
        {HistoryGroup::FindFiles,
         {"Software\\Microsoft\\Search Assistant\\ACMRU\\5603 [000] = report",
          explorer + "\\WordWheelQuery [0] = budget"}},
        {HistoryGroup::OpenFiles, {explorer + "\\ComDlg32\\OpenSaveMRU\\txt [a] = C:\\notes.txt"}},
        {HistoryGroup::InternetExplorerUrls,
         {"Software\\Microsoft\\Internet Explorer\\TypedURLs [url1] = http://example.com/"}},
        {HistoryGroup::Compatibility,
         {compatibility + "\\Persisted [C:\\old\\setup.exe] = 1",
          compatibility + "\\Store [C:\\old\\app.exe] = ",
          muiCache + " [C:\\Windows\\notepad.exe.FriendlyAppName] = Notepad"}},
    };
    for (const auto& [group, rows] : expected) {
        EXPECT_EQ(List(group), rows) << HistoryGroupOf(group).name;
    }
    // Tags outside the known range give no group. Lookup by name accepts the hyphenated form.
    EXPECT_FALSE(HistoryGroupFromTag(6));
    EXPECT_FALSE(HistoryGroupFromTag(-1));
    EXPECT_EQ(HistoryGroupFromName("OPEN-FILES"), HistoryGroup::OpenFiles);
}

// The value with an empty name is shown as "(default)". The write-denied subkey is left out of the
// list.
TEST_F(HistoryListerTest, DefaultValueAndUnwritableKeys) {
    const std::string typedUrls = "Software\\Microsoft\\Internet Explorer\\TypedURLs";
    SetString(typedUrls, "", "default");
    SetString(typedUrls + "\\Locked", "url1", "http://locked.example/");
    memory_.SetWriteDenied(PredefinedKey::CurrentUser, typedUrls + "\\Locked", true);
    // A key the user may not change is not offered: its values could not be deleted.
    EXPECT_EQ(List(HistoryGroup::InternetExplorerUrls), Lines{typedUrls + " [(default)] = default"});
}

// Rule-file rows follow the dialog keys, in file order. A WholeKey rule also takes its subkeys
// (Docs\\Sub). For File:2.10 only File2, File3 and File10 match, in numeric order: File1 is below
// the range, File01 has a leading zero and Other1 has another prefix.
TEST_F(HistoryListerTest, RecentFilesRulesAfterTheDialogKeys) {
    SetString("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU",
              "a", "C:\\a.txt");
    SetString("Software\\Vendor\\Docs", "last", "C:\\doc.txt");
    SetString("Software\\Vendor\\Docs\\Sub", "x", "C:\\sub.txt");
    for (const char* name : {"File1", "File2", "File3", "File10", "File01", "Other1"}) {
        SetString("Software\\Paint\\Recent", name, std::string("C:\\") + name + ".png");
    }
    // The range 0.9 would take File1, but this value is a DWORD, and the rule file expects no row
    // for it.
    SetInteger("Software\\Player\\Recent", "File1", 7);
    // With range 0..4000000000, Item5 and Item3999999999 fall inside and Item4000000001 falls
    // outside. The missing key adds nothing and does not stop the rules after it.
    SetString("Software\\Big\\List", "Item5", "five");
    SetString("Software\\Big\\List", "Item3999999999", "far");
    SetString("Software\\Big\\List", "Item4000000001", "too far");
    WriteRecentFiles(
        "# a comment line\r\n"
        "   \r\n"
        "Vendor\\Docs\r\n"
        "Paint\\Recent:File:2.10\r\n"
        "Paint\\Recent:File:9.3\r\n"  // first above last: nothing
        "Player\\Recent:File:0.9\r\n"  // a DWORD series: nothing
        "Missing\\Key:File:0.9\r\n"
        "Big\\List:Item:0.4000000000\r\n");

    // Times the listing, so that walking a range by probing each possible name would fail the
    // five-second bound.
    const auto start = std::chrono::steady_clock::now();
    const Lines rows = List(HistoryGroup::OpenFiles);
    EXPECT_EQ(rows, (Lines{
                        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\"
                        "OpenSaveMRU [a] = C:\\a.txt",
                        "Software\\Vendor\\Docs [last] = C:\\doc.txt",
                        "Software\\Vendor\\Docs\\Sub [x] = C:\\sub.txt",
                        "Software\\Paint\\Recent [File2] = C:\\File2.png",
                        "Software\\Paint\\Recent [File3] = C:\\File3.png",
                        "Software\\Paint\\Recent [File10] = C:\\File10.png",
                        "Software\\Big\\List [Item5] = five",
                        "Software\\Big\\List [Item3999999999] = far",
                    }));
    // A range of four billion names is not probed name by name.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Each rule file holds bad or oversized content followed by one good line,
// "Vendor\\Docs:File:1.1". That line must still produce the File1 row, checked as the last row.
TEST_F(HistoryListerTest, BadRuleFilesListWhatTheyCan) {
    SetString("Software\\Vendor\\Docs", "File1", "C:\\one.txt");
    std::string junk;
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 256);
    const std::string longLine(100000, 'k');
    std::string manyLines;
    // The i % 7 keeps the 100000 lines to seven distinct missing keys, repeated.
    for (int i = 0; i < 100000; ++i) manyLines += "Vendor\\Nothing" + std::to_string(i % 7) + "\n";
    const std::string cases[] = {
        junk + "\r\nVendor\\Docs:File:1.1\r\n",
        longLine + "\r\nVendor\\Docs:File:1.1\r\n" + longLine + ":" + longLine + ":1.2\r\n",
        manyLines + "Vendor\\Docs:File:1.1\r\n",
        "Vendor\\Docs:File:one.two\r\nVendor\\Docs:File:-1.+5\r\nVendor\\Docs:File:1.1\r\n",
    };
    for (const std::string& content : cases) {
        WriteRecentFiles(content);
        const Lines rows = List(HistoryGroup::OpenFiles);
        // ASSERT first, so back() is never called on an empty list.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), "Software\\Vendor\\Docs [File1] = C:\\one.txt");
    }
}

}  // namespace
}  // namespace kestrover
