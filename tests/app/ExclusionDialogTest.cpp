// The exclusion dialog and "Add to exclusion list": rows read from "Exclude.lst", Add with its
// duplicate test, Modify, Delete, the column sort, Import with its message, OK and Cancel; the
// keys of selected result entries; and a scan that leaves out what the dialog saved.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/memory/MemoryUrlCache.h"
#include "app/ExclusionCommands.h"
#include "app/ExclusionDialog.h"
#include "app/RegistryScanCommand.h"
#include "core/FaultyFileSystem.h"
#include "platform/memory/MemoryClock.h"
#include "platform/memory/MemoryEnvironment.h"
#include "platform/memory/MemoryFileSystem.h"
#include "platform/memory/MemoryRegistry.h"
#include "platform/memory/MemorySecurity.h"
#include "platform/memory/MemoryShell.h"
#include "platform/memory/MemoryShellLink.h"
#include "platform/memory/MemoryProcessWindows.h"
#include "scanner/ScanEntry.h"
#include "support/ScriptedPrompts.h"

namespace kestrover {
namespace {

using Lines = std::vector<std::string>;

// The dialog and the exclusion file both take this folder, and the list and import paths are built
// under it, so everything the tests read and write stays in one directory of the in-memory file
// system.
constexpr const char* kDataFolder = "C:\\Program Files\\Kestrover\\";
constexpr const char* kListPath = "C:\\Program Files\\Kestrover\\Exclude.lst";
constexpr const char* kImportPath = "C:\\Program Files\\Kestrover\\Exclude.ini";
constexpr const char* kHKLM = "HKEY_LOCAL_MACHINE";
constexpr const char* kHKCU = "HKEY_CURRENT_USER";

class ExclusionDialogTest : public ::testing::Test {
protected:
    // Creates the data folder up front so that SetList, Import and Close have a directory to write
    // Exclude.lst into.
    ExclusionDialogTest() { EXPECT_TRUE(files_.AddDirectories(kDataFolder).ok()); }

    void SetList(std::string_view content) { ASSERT_TRUE(files_.AddFile(kListPath, content).ok()); }
    std::string ListText() {
        Result<std::vector<std::uint8_t>> bytes = files_.ReadFile(kListPath);
        // A failed read yields "<missing>" rather than an empty string, so a test can tell an
        // absent list from one that was saved empty.
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
    }
    // Always reopens the same dialog_ member. Tests that call SetList first and then this rely on
    // Open reloading the rows from the file each time.
    ExclusionDialog& OpenDialog(std::string_view keysCaption = "Keys") {
        dialog_.Open(keysCaption);
        return dialog_;
    }
    // Flattens each ExclusionRow into a root/entry pair so that a whole dialog can be compared
    // with one RowList literal.
    std::vector<std::pair<std::string, std::string>> Rows() const {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const ExclusionRow& row : dialog_.Rows()) rows.emplace_back(row.root, row.entry);
        return rows;
    }

    MemoryFileSystem files_;
    testing::ScriptedPrompts prompts_;
    // Members are built in declaration order. The file wraps files_, and the dialog wraps file_
    // and prompts_, so both must be declared after what they use.
    ExclusionFile file_{files_, kDataFolder, Windows1252()};
    ExclusionDialog dialog_{file_, prompts_, kDataFolder};
};

using RowList = std::vector<std::pair<std::string, std::string>>;

TEST_F(ExclusionDialogTest, OpensWithTheCleanedLinesOfTheFile) {
    // The lines are cleaned in several ways. "  1|Software\Bar  " loses its blanks and lands under
    // HKEY_CURRENT_USER. "9|x" has no root at index 9 and is dropped. The empty line is dropped,
    // and the indices 3 and 0 map to HKEY_USERS and HKEY_CLASSES_ROOT.
    SetList(
        "2|Software\\Foo\r\n  1|Software\\Bar  \r\n9|x\r\n\r\n3|Software\\U\r\n"
        "0|.txt\r\n2/Software\\Slash\r\n");
    // The caption is passed as UTF-8 bytes and must come back unchanged as the second column
    // header.
    OpenDialog("Cl\xC3\xA9s");
    EXPECT_EQ(Rows(), (RowList{{kHKLM, "Software\\Foo"},
                               {kHKCU, "Software\\Bar"},
                               {"HKEY_USERS", "Software\\U"},
                               {"HKEY_CLASSES_ROOT", ".txt"},
                               // another separator: the root the scan gives the line
                               {kHKLM, "Software\\Slash"}}));
    EXPECT_EQ(dialog_.Columns(), (Lines{"ROOT", "Cl\xC3\xA9s"}));
    EXPECT_EQ(dialog_.Caption(), "Kestrover Exclusions");
    // This order fixes the combo indices used throughout the tests: 0 classes root, 1 current
    // user, 2 local machine, 3 users.
    EXPECT_EQ(ExclusionRootNames(), (Lines{"HKEY_CLASSES_ROOT", kHKCU, kHKLM, "HKEY_USERS"}));
}

TEST_F(ExclusionDialogTest, AMissingFileShowsAnEmptyList) {
    OpenDialog();
    // A list file that does not exist is not an error for Open; the dialog simply starts with no
    // rows.
    EXPECT_TRUE(dialog_.Rows().empty());
}

TEST_F(ExclusionDialogTest, AddTestsForDuplicatesIgnoringCase) {
    // root is a combo index into ExclusionRootNames, with -1 meaning nothing chosen. stored is the
    // entry text expected on the new row, or nullptr when no row may be added.
    struct Case {
        const char* name;
        int root;
        std::string path;
        bool added;
        const char* stored;
    };
    const Case cases[] = {
        {"same root and path in another case", 2, "Software\\Foo", false, nullptr},
        {"same path under another root", 1, "Software\\Foo", true, "Software\\Foo"},
        {"a new path, kept as typed", 2, "Software\\NewVendor", true, "Software\\NewVendor"},
        {"backslashes around the path go", 2, "\\Software\\Other\\", true, "Software\\Other"},
        {"the same key with a leading backslash is a duplicate", 2, "\\software\\foo", false,
         nullptr},
        {"an empty path adds nothing", 2, "", false, nullptr},
        {"only backslashes and blanks add nothing", 2, "\\ \\", false, nullptr},
        {"a line break adds nothing", 2, "Software\\A\r\n2|Software", false, nullptr},
        {"no root chosen", -1, "Software\\B", false, nullptr},
        {"current config is not in the box", 4, "Software\\B", false, nullptr},
    };
    // Each case rewrites the file and reopens the dialog, so a row added by one case never becomes
    // the duplicate for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetList("2|software\\foo\r\n");
        OpenDialog();
        // Fills the root combo index and the path text the way a user would, before pressing Add.
        dialog_.cbK = c.root;
        dialog_.enK = c.path;
        // The stored line is lower case while the cases type mixed case. For example,
        // "\\software\\foo" under index 2 loses its outer backslashes, then matches
        // "software\\foo" ignoring case, and is refused.
        EXPECT_EQ(dialog_.btExAddClick(), c.added);
        ASSERT_EQ(dialog_.Rows().size(), c.added ? 2u : 1u);
        if (!c.added) continue;
        EXPECT_EQ(dialog_.Rows().back().root, ExclusionRootNames()[c.root]);
        EXPECT_EQ(dialog_.Rows().back().entry, c.stored);
        // A successful Add appends the row at the end, here index 1, and both selects it and
        // scrolls it into view.
        EXPECT_EQ(dialog_.SelectedRow(), 1u);
        EXPECT_EQ(dialog_.VisibleRow(), 1u);
    }
}

TEST_F(ExclusionDialogTest, SelectModifyAndDelete) {
    SetList("1|Software\\A\r\n2|Software\\B\r\n");
    OpenDialog();
    // Selecting a row copies its root index and path back into the edit fields. Row 1,
    // "2|Software\B", gives index 2.
    dialog_.SelectRow(1);
    EXPECT_EQ(dialog_.cbK, 2);
    EXPECT_EQ(dialog_.enK, "Software\\B");

    // Modify has no duplicate test: the row may become a copy of another.
    dialog_.cbK = 1;
    dialog_.enK = "Software\\A";
    // Modify overwrites the selected row in place with whatever the two fields now hold.
    ASSERT_TRUE(dialog_.btExModClick());
    EXPECT_EQ(Rows(), (RowList{{kHKCU, "Software\\A"}, {kHKCU, "Software\\A"}}));

    // Delete removes the selected row and leaves nothing selected. With no selection, both Delete
    // and Modify then return false.
    ASSERT_TRUE(dialog_.btExDelClick());
    EXPECT_EQ(Rows(), (RowList{{kHKCU, "Software\\A"}}));
    EXPECT_FALSE(dialog_.SelectedRow());
    EXPECT_FALSE(dialog_.btExDelClick());
    EXPECT_FALSE(dialog_.btExModClick());
}

TEST_F(ExclusionDialogTest, ColumnClicksSortAndRememberTheirState) {
    SetList("0|b\r\n1|C\r\n2|a\r\n3|d\r\n");
    OpenDialog();
    // A freshly opened dialog sorts on column 0 with Ascending false, so the first click on column
    // 0 turns it to ascending.
    EXPECT_EQ(dialog_.SortState().Column(), 0);
    EXPECT_FALSE(dialog_.SortState().Ascending());
    // The selection should stay on the row "a" through every re-sort, which the loop checks after
    // each click.
    dialog_.SelectRow(2);  // HKLM\a

    struct Step {
        int column;
        bool ascending;
        Lines entries;
    };
    // Column 0 sorts by root name: CLASSES_ROOT b, CURRENT_USER C, LOCAL_MACHINE a, USERS d.
    // Column 1 sorts the entries ignoring case, so ascending gives a, b, C, d.
    const Step steps[] = {
        {0, true, {"b", "C", "a", "d"}},   // the first column again: reversed to ascending
        {0, false, {"d", "a", "C", "b"}},  // and back
        {1, false, {"d", "C", "b", "a"}},  // the other column keeps the direction
        {1, true, {"a", "b", "C", "d"}},
    };
    for (const Step& step : steps) {
        dialog_.EXLColumnClick(step.column);
        EXPECT_EQ(dialog_.SortState().Column(), step.column);
        EXPECT_EQ(dialog_.SortState().Ascending(), step.ascending);
        Lines entries;
        for (const ExclusionRow& row : dialog_.Rows()) entries.push_back(row.entry);
        EXPECT_EQ(entries, step.entries);
        ASSERT_TRUE(dialog_.SelectedRow());
        EXPECT_EQ(dialog_.Rows()[*dialog_.SelectedRow()].entry, "a");
    }
}

TEST_F(ExclusionDialogTest, OkWritesTheRowsSorted) {
    SetList("2|Software\\B\r\n");
    OpenDialog();
    dialog_.cbK = 0;
    dialog_.enK = ".zzz";
    ASSERT_TRUE(dialog_.btExAddClick());
    dialog_.cbK = 2;
    dialog_.enK = "Software\\A";
    ASSERT_TRUE(dialog_.btExAddClick());
    dialog_.EXLColumnClick(1);  // the shown order does not matter to the file
    ASSERT_TRUE(dialog_.Close(DialogResult::Ok).ok());
    // Saving sorts the line texts, so "0|.zzz" comes before "2|...", and each line ends in CRLF.
    // file_.Lines() afterwards reflects exactly what was written.
    EXPECT_EQ(ListText(), "0|.zzz\r\n2|Software\\A\r\n2|Software\\B\r\n");
    EXPECT_EQ(file_.Lines(), (Lines{"0|.zzz", "2|Software\\A", "2|Software\\B"}));
}

TEST_F(ExclusionDialogTest, CancelKeepsTheFileButSortsAndSavesItBack) {
    // Sorting the raw texts "2|b", "9|x", "1|a" gives 1|a, 2|b, 9|x, which is what Cancel writes
    // back.
    SetList("2|b\r\n9|x\r\n1|a\r\n");
    OpenDialog();
    dialog_.cbK = 2;
    dialog_.enK = "Software\\New";
    ASSERT_TRUE(dialog_.btExAddClick());
    ASSERT_TRUE(dialog_.Close(DialogResult::Cancel).ok());
    // Sorted, nothing added, and (without the clean-up) nothing dropped.
    EXPECT_EQ(ListText(), "1|a\r\n2|b\r\n9|x\r\n");
}

TEST_F(ExclusionDialogTest, ClosingWithoutAFileCreatesIt) {
    for (DialogResult result : {DialogResult::Cancel, DialogResult::Ok}) {
        // The first pass has no file to delete, so either a successful delete or an already absent
        // file is accepted.
        ASSERT_TRUE(files_.DeleteFile(kListPath).ok() || !files_.FileExists(kListPath));
        OpenDialog();
        ASSERT_TRUE(dialog_.Close(result).ok());
        // After either result the file exists and is empty (not "<missing>"), even though it did
        // not exist before Open.
        EXPECT_EQ(ListText(), "");
    }
}

TEST_F(ExclusionDialogTest, TheButtonRunsTheDialogAndAppliesItsResult) {
    SetList("2|b\r\n1|a\r\n");
    for (DialogResult result : {DialogResult::Cancel, DialogResult::Ok}) {
        SCOPED_TRACE(result == DialogResult::Ok ? "OK" : "Cancel");
        // The lambda takes the place of the modal run. It adds ".new" as a user would and returns
        // the chosen result, and btexclude1Click then closes the dialog with it.
        ASSERT_TRUE(btexclude1Click(dialog_, "Keys", [result](ExclusionDialog& dialog) {
                        dialog.cbK = 0;
                        dialog.enK = ".new";
                        EXPECT_TRUE(dialog.btExAddClick());
                        return result;
                    }).ok());
        // The Cancel pass runs first and leaves the file sorted. The OK pass then reads that
        // sorted file and adds ".new" in front.
        EXPECT_EQ(ListText(),
                  result == DialogResult::Ok ? "0|.new\r\n1|a\r\n2|b\r\n" : "1|a\r\n2|b\r\n");
    }
}

TEST_F(ExclusionDialogTest, OkDoesNotEmptyAFileItCouldNotRead) {
    SetList("2|Software\\Keep\r\n");
    // Wraps the real in-memory files so every read fails with AccessDenied, while the list itself
    // stays on disk to be checked afterwards.
    testing_support::FaultyFileSystem faulty(files_);
    faulty.FailReads(ErrorCode::AccessDenied);
    ExclusionFile file(faulty, kDataFolder, Windows1252());
    ExclusionDialog dialog(file, prompts_, kDataFolder);
    dialog.Open();
    EXPECT_TRUE(dialog.Rows().empty());
    // Because the load failed, both OK and Cancel report an error instead of saving, and the file
    // keeps its line rather than being replaced by the empty rows.
    EXPECT_FALSE(dialog.Close(DialogResult::Ok).ok());
    EXPECT_FALSE(dialog.Close(DialogResult::Cancel).ok());
    EXPECT_EQ(ListText(), "2|Software\\Keep\r\n");
}

TEST_F(ExclusionDialogTest, DoubleClickOpensTheRowsKey) {
    SetList("2|Software\\Foo\r\n");
    OpenDialog();
    std::vector<std::pair<std::string, std::string>> opened;
    dialog_.openInRegistryEditor = [&](std::string_view root, std::string_view path) {
        opened.emplace_back(root, path);
    };
    dialog_.EXLDblClick(0);
    // Index 5 is beyond the single row, so the double click is ignored and the callback is not
    // called.
    dialog_.EXLDblClick(5);
    EXPECT_EQ(opened, (RowList{{kHKLM, "Software\\Foo"}}));
}

TEST_F(ExclusionDialogTest, ImportShowsTheCountAndKeepsUnconfirmedChanges) {
    SetList("2|Software\\A\r\n2|Software\\B\r\n");
    // The first import line repeats "Software\A" in another case and is not counted. Only
    // "1|Software\New" is new, which gives the count of 1.
    ASSERT_TRUE(files_.AddFile(kImportPath, "2|software\\a\r\n1|Software\\New\r\n").ok());
    OpenDialog();
    // Changes not yet confirmed by OK: one row added, one deleted.
    dialog_.cbK = 0;
    dialog_.enK = ".typed";
    ASSERT_TRUE(dialog_.btExAddClick());
    dialog_.SelectRow(1);
    // After the Add, the rows are A, B, .typed. Deleting row 1 removes B.
    ASSERT_TRUE(dialog_.btExDelClick());

    std::optional<ImportFileRequest> asked;
    dialog_.chooseImportFile = [&](const ImportFileRequest& request) {
        asked = request;
        return std::optional<std::string>(kImportPath);
    };
    // The return value is the number of imported lines that were new. The request fields are what
    // the file chooser is shown.
    EXPECT_EQ(dialog_.btEximpClick(), 1u);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, "Exclusion list");
    EXPECT_EQ(asked->filterName, "Exclusion file (exclude.ini)");
    EXPECT_EQ(asked->filterMask, "*.ini");
    EXPECT_EQ(asked->proposedPath, kImportPath);
    ASSERT_EQ(prompts_.Calls().size(), 1u);
    EXPECT_EQ(prompts_.Calls()[0].text, "1 items imported");
    EXPECT_EQ(prompts_.Calls()[0].buttons, PromptButtons::Ok);

    // The file holds the merge at once; the rows keep the add and the delete, and gain the
    // imported line.
    EXPECT_EQ(ListText(), "1|Software\\New\r\n2|Software\\A\r\n2|Software\\B\r\n");
    // The merge goes into the file's own lines, so B is still in the file, while the rows keep the
    // unconfirmed add and delete and have only the new import appended.
    EXPECT_EQ(Rows(), (RowList{{kHKLM, "Software\\A"},
                               {"HKEY_CLASSES_ROOT", ".typed"},
                               {kHKCU, "Software\\New"}}));
    ASSERT_TRUE(dialog_.Close(DialogResult::Ok).ok());
    // OK then writes the rows, not the merged file, so B is finally gone.
    EXPECT_EQ(ListText(), "0|.typed\r\n1|Software\\New\r\n2|Software\\A\r\n");
}

TEST_F(ExclusionDialogTest, ImportOfNothingNewReportsZeroAndChangesNothing) {
    SetList("2|Software\\A\r\n");
    // This line differs from the list only in case, so it is not new; the count is 0 and the file
    // text stays byte for byte the same.
    ASSERT_TRUE(files_.AddFile(kImportPath, "2|SOFTWARE\\a\r\n").ok());
    OpenDialog();
    dialog_.chooseImportFile = [](const ImportFileRequest&) {
        return std::optional<std::string>(kImportPath);
    };
    EXPECT_EQ(dialog_.btEximpClick(), 0u);
    ASSERT_EQ(prompts_.Calls().size(), 1u);
    EXPECT_EQ(prompts_.Calls()[0].text, "0 items imported");
    EXPECT_EQ(ListText(), "2|Software\\A\r\n");

    // No file chosen: no merge and no message.
    dialog_.chooseImportFile = [](const ImportFileRequest&) {
        return std::optional<std::string>();
    };
    // An empty optional from the chooser stands for no file being chosen.
    EXPECT_EQ(dialog_.btEximpClick(), 0u);
    EXPECT_EQ(prompts_.Calls().size(), 1u);
}

TEST_F(ExclusionDialogTest, AHugeFileOpensAndEditsQuickly) {
    std::string list;
    // 100000 short lines plus one line whose path is 100000 characters long.
    for (int i = 0; i < 100000; ++i) list += "2|Software\\Vendor" + std::to_string(i) + "\r\n";
    list += "1|" + std::string(100000, 'x') + "\r\n";
    SetList(list);
    const auto start = std::chrono::steady_clock::now();
    OpenDialog();
    for (int i = 0; i < 20; ++i) {
        dialog_.cbK = 2;
        // Each typed path is an upper-case copy of an existing line, so all twenty Adds must fail
        // the duplicate test.
        dialog_.enK = "SOFTWARE\\VENDOR" + std::to_string(i * 5000);
        EXPECT_FALSE(dialog_.btExAddClick());
    }
    dialog_.EXLColumnClick(1);
    ASSERT_TRUE(dialog_.Close(DialogResult::Ok).ok());
    // One bound covers Open, twenty duplicate tests, one sort and the save together.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // 100000 vendor lines plus the long line: nothing was dropped and nothing was added.
    EXPECT_EQ(file_.Lines().size(), 100001u);
}

// "Add to exclusion list" from the result list.
class AddToExclusionsTest : public ExclusionDialogTest {
protected:
    AddToExclusionsTest() {
        // One key per root, so the entries added below name keys that exist in the in-memory
        // registry.
        for (auto [root, path] : std::initializer_list<std::pair<RegRoot, const char*>>{
                 {RegRoot::LocalMachine, "Software\\Foo"},
                 {RegRoot::Users, "S-1-5-21-1\\Software\\Foo"},
                 {RegRoot::CurrentConfig, "Software\\Cfg"},
                 {RegRoot::CurrentUser, "Software\\Stay"},
                 {RegRoot::ClassesRoot, ".old"}}) {
            EXPECT_TRUE(memory_.CreateKey(root, path, KeyAccess::AllAccess).ok());
        }
    }
    void Add(std::string_view text, int rootIndex, bool selected) {
        CategoryFlags flags;
        // The entry text holds '|'-separated fields with the key path first. rootIndex is the
        // result list's own root number, as the expected exclusion lines show.
        ASSERT_TRUE(results_.AddScanEntry(text, rootIndex, flags, {})) << text;
        // Marks the row just added, which is always the last one.
        results_.SetSelected(results_.RowCount() - 1, selected);
    }
    Lines Keys() const {
        Lines keys;
        for (const ResultRow& row : results_.Rows())
            keys.push_back(ParseScanEntry(row.text).keyPath);
        return keys;
    }

    MemoryRegistry memory_{true};
    RegistryContext registry_{memory_, {true, true}, nullptr};
    ResultList results_{registry_};
};

TEST_F(AddToExclusionsTest, WithoutTheFileTheFileIsCreated) {
    Add("Software\\Foo||Value|||C:\\x.exe", 2, true);
    AddToExclusionsReport report = MnuExClick(results_, file_, prompts_);
    EXPECT_EQ(report.outcome, AddToExclusionsOutcome::Added);
    // The selected entry was written to the list and removed from the results.
    EXPECT_EQ(results_.RowCount(), 0u);
    EXPECT_EQ(ListText(), "2|Software\\Foo\r\n");
}

TEST_F(AddToExclusionsTest, SelectedKeysGoToTheFileAndLeaveTheList) {
    SetList("2|Software\\Zed\r\n");
    Add("Software\\Foo||Value|||C:\\x.exe", 2, true);
    Add("S-1-5-21-1\\Software\\Foo||Any", 3, true);
    Add("Software\\Cfg", 4, true);
    Add("Software\\Stay||Run", 1, false);
    Add("\\.old", 0, true);

    AddToExclusionsReport report = MnuExClick(results_, file_, prompts_);
    EXPECT_EQ(report.outcome, AddToExclusionsOutcome::Added);
    // From the last entry to the first; the value name is ignored.
    EXPECT_EQ(report.lines,
              (Lines{"0|.old", "4|Software\\Cfg", "3|Software\\Foo", "2|Software\\Foo"}));
    // Four of the five rows were selected; the unselected "Stay" entry remains.
    EXPECT_EQ(report.removedEntries, 4u);
    EXPECT_EQ(prompts_.PumpCount(), 5);
    // The current-config entry left the list, but its line did not survive the clean-up.
    EXPECT_EQ(ListText(), "0|.old\r\n2|Software\\Foo\r\n2|Software\\Zed\r\n3|Software\\Foo\r\n");
    EXPECT_EQ(Keys(), (Lines{"Software\\Stay"}));
}

TEST_F(AddToExclusionsTest, AFailedSaveKeepsTheEntries) {
    SetList("2|Software\\Zed\r\n");
    Add("Software\\Foo||Value", 2, true);
    // The save fails, so the report is NotSaved, the entry stays in the results and the list keeps
    // its old text.
    files_.FailNextFileCreation();
    AddToExclusionsReport report = MnuExClick(results_, file_, prompts_);
    EXPECT_EQ(report.outcome, AddToExclusionsOutcome::NotSaved);
    EXPECT_EQ(results_.RowCount(), 1u);
    EXPECT_EQ(ListText(), "2|Software\\Zed\r\n");
}

TEST_F(AddToExclusionsTest, NothingSelectedChangesNothing) {
    SetList("2|b\r\n1|a\r\n");
    Add("Software\\Foo||Value", 2, false);
    EXPECT_EQ(MnuExClick(results_, file_, prompts_).outcome, AddToExclusionsOutcome::Nothing);
    // With nothing selected, the file is not even rewritten: it keeps its unsorted order.
    EXPECT_EQ(ListText(), "2|b\r\n1|a\r\n");
    EXPECT_EQ(results_.RowCount(), 1u);
}

// The scan reads what the dialog and the result list wrote.
class ExcludedScanTest : public ExclusionDialogTest {
protected:
    ExcludedScanTest() {
        environment_.SetVariable("windir", "C:\\Windows");
        environment_.SetVariable("systemroot", "C:\\Windows");
        for (const char* key :
             {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Software\\Vendor\\Tool"}) {
            RegistryProvider reg(registry_);
            EXPECT_TRUE(reg.OpenKey(key, true));
            reg.WriteString("Gone", "C:\\Program Files\\Gone\\gone.exe");
        }
        // Filled only after the registry writes and variables above, which it reads.
        variables_ = FillPathVariables(environment_, files_, registry_);
    }

    // Builds a fresh command each time over the shared results_ and scans with default options.
    // The command is given kDataFolder, where the dialog saves the list.
    Lines ScanKeys() {
        RegistryScanCommand command(platform_, registry_, window_, results_, variables_,
                                    kDataFolder);
        ScanOptions options;
        command.GoClean(options);
        Lines keys;
        for (const ResultRow& row : results_.Rows())
            keys.push_back(ParseScanEntry(row.text).keyPath);
        return keys;
    }
    bool Reported(const Lines& keys, std::string_view key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }

    MemoryRegistry memory_{true};
    MemoryEnvironment environment_;
    MemoryClock clock_;
    MemoryShell shell_;
    MemorySecurity security_{memory_};
    MemoryUrlCache urlCache_;
    MemoryShellLink shellLink_{files_};
    MemoryProcessWindows processWindows_;
    // The platform uses the same files_ as the dialog, so the scan sees the Exclude.lst the dialog
    // wrote.
    Platform platform_{memory_,   files_,    environment_, clock_,         shell_,
                       security_, urlCache_, shellLink_,   processWindows_};
    RegistryContext registry_{memory_, {true, true}, nullptr};
    MainWindowState window_;
    ResultList results_{registry_};
    PathVariables variables_;
};

TEST_F(ExcludedScanTest, AKeyExcludedInTheDialogIsNoLongerReported) {
    const Lines before = ScanKeys();
    ASSERT_TRUE(Reported(before, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    ASSERT_TRUE(Reported(before, "Software\\Vendor\\Tool"));

    OpenDialog();
    dialog_.cbK = 1;
    // The path is typed in lower case with a leading backslash, yet the later scan must drop the
    // key.
    dialog_.enK = "\\software\\microsoft\\windows\\currentversion\\run";
    ASSERT_TRUE(dialog_.btExAddClick());
    ASSERT_TRUE(dialog_.Close(DialogResult::Ok).ok());

    const Lines after = ScanKeys();
    EXPECT_FALSE(Reported(after, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    EXPECT_TRUE(Reported(after, "Software\\Vendor\\Tool"));
}

TEST_F(ExcludedScanTest, AKeyAddedFromTheResultListIsNoLongerReported) {
    OpenDialog();
    ASSERT_TRUE(dialog_.Close(DialogResult::Cancel).ok());  // the file exists from now on
    ScanKeys();
    // Selects only the rows for the Vendor key, so only its line reaches the list.
    for (std::size_t row = 0; row < results_.RowCount(); ++row) {
        results_.SetSelected(
            row, ParseScanEntry(results_.Row(row).text).keyPath == "Software\\Vendor\\Tool");
    }
    ASSERT_EQ(MnuExClick(results_, file_, prompts_).outcome, AddToExclusionsOutcome::Added);
    // The scan reported this key under root index 1, and that index is carried into the line.
    EXPECT_EQ(ListText(), "1|Software\\Vendor\\Tool\r\n");

    const Lines after = ScanKeys();
    EXPECT_FALSE(Reported(after, "Software\\Vendor\\Tool"));
    EXPECT_TRUE(Reported(after, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
}

}  // namespace
}  // namespace kestrover
