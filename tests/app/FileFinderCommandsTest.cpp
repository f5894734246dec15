// The file finder's commands: the search panel in file mode and its presets, "Search !" in
// file mode filling the result list with the window following the search, the file menu, and
// the two deletions with their questions.
#include <gtest/gtest.h>

#include "app/FileFinderCommands.h"
#include "app/RegistrySearchCommand.h"
#include "support/MemoryPlatform.h"
#include "support/ScriptedPrompts.h"

namespace kestrover {
namespace {

// environment_ sets SystemRoot to C:\\Windows. In the duplicate test, the song.mp3 under
// C:\\Windows does not appear among the results even though its content matches.
class FileFinderCommandsTest : public ::testing::Test, protected testing::MemoryPlatformParts {
protected:
    FileFinderCommandsTest() { environment_.SetVariable("SystemRoot", "C:\\Windows"); }

    void Add(std::string_view path, std::string_view content = "") {
        ASSERT_TRUE(files_.AddFile(path, content).ok()) << path;
    }

    // "Find files", the masks and folders, then "Search !".
    FileSearchReport Search(std::string masks, std::string folders) {
        commands_.btFindFiles1Click();
        window_.searchText = std::move(masks);
        panel_.FindPath = std::move(folders);
        return commands_.cherche1Click();
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (const ResultRow& row : results_.Rows()) rows.push_back(row.text);
        return rows;
    }
    // Every row must parse as a found-file row here, because the parse result is dereferenced
    // directly.
    std::vector<std::string> RowPaths() const {
        std::vector<std::string> paths;
        for (const ResultRow& row : results_.Rows()) paths.push_back(ParseFoundFileRow(row.text)->path);
        return paths;
    }
    // Each row's selection is set to whether its path is in the list, so rows not named end up
    // unselected.
    void SelectPaths(const std::vector<std::string>& paths) {
        for (std::size_t row = 0; row < results_.RowCount(); ++row) {
            const std::string path = ParseFoundFileRow(results_.Row(row).text)->path;
            results_.SetSelected(row, std::find(paths.begin(), paths.end(), path) != paths.end());
        }
    }

    // Members are built in declaration order, so commands_ comes after every part it takes.
    RegistryContext registry_{memory_, {true, true}, nullptr};
    MainWindowState window_;
    ResultList results_{registry_};
    FilePanel panel_;
    testing::ScriptedPrompts prompts_;
    FileFinderCommands commands_{platform_, window_, results_, panel_, prompts_};
};

// Leftover registry rows are cleared, and the view drops to None while the Tools page opens in
// file mode with the search box enabled.
TEST_F(FileFinderCommandsTest, FindFilesOpensThePanelInFileMode) {
    results_.AddRowText("0|1|Software\\Left over");
    window_.view = ActiveView::RegistryResults;
    window_.searchBoxEnabled = false;
    commands_.btFindFiles1Click();
    EXPECT_EQ(results_.RowCount(), 0u);
    EXPECT_EQ(window_.view, ActiveView::None);
    EXPECT_EQ(window_.page, Page::Tools);
    EXPECT_EQ(window_.pageTitle, "Find files");
    EXPECT_TRUE(window_.searchFileMode);
    EXPECT_TRUE(window_.searchBoxEnabled);
}

// cLnk is set to true before each preset. It stays on only for index 3, the shortcut preset, which
// also keeps the box enabled; the other presets disable it and clear it. Indices 4 and -1 change
// nothing, so the masks stay those of preset 2, the last valid one applied.
TEST_F(FileFinderCommandsTest, PresetsFillTheMasksAndSwitchTheLinkCheck) {
    struct Case {
        int index;
        const char* masks;
        bool linkCheckEnabled;
    };
    const Case cases[] = {
        {3, "*.lnk", true},
        {0, "*.tmp;*.old;*.bak;*.~*;~*.*;*.gid", false},
        {1, "*.mp3;*.mp2;*.wma;*.aac;*.ogg", false},
        {2, "*.avi;*.mpg;*.wmv;*.mov;*.mp4", false},
    };
    for (const Case& c : cases) {
        panel_.cLnk = true;
        commands_.Changetype(c.index);
        EXPECT_EQ(window_.searchText, c.masks) << c.index;
        EXPECT_EQ(panel_.cLnkEnabled, c.linkCheckEnabled) << c.index;
        EXPECT_EQ(panel_.cLnk, c.linkCheckEnabled) << c.index;  // the others clear it
        EXPECT_TRUE(SearchButtonEnabled(window_)) << c.index;
    }
    EXPECT_EQ(kFileTypePresets[0].caption, "Tmp/Old/Bak/ .~* /*.gid/~*.*");
    EXPECT_EQ(kFileTypePresets[3].caption, "Shortcuts (*.lnk)");

    commands_.Changetype(4);
    commands_.Changetype(-1);
    EXPECT_EQ(window_.searchText, "*.avi;*.mpg;*.wmv;*.mov;*.mp4");
}

// The order choice can be used only while the duplicate box is checked. BySize sets rSize and
// clears rName, and FileFinderOptionsOf reads the order back from the panel.
TEST_F(FileFinderCommandsTest, TheDuplicateBoxEnablesTheOrder) {
    EXPECT_FALSE(panel_.rEnabled);
    commands_.cDoubleClick(true);
    EXPECT_TRUE(panel_.cDouble);
    EXPECT_TRUE(panel_.rEnabled);
    commands_.ChooseDuplicateOrder(DuplicateOrder::BySize);
    EXPECT_TRUE(panel_.rSize);
    EXPECT_FALSE(panel_.rName);
    EXPECT_EQ(FileFinderOptionsOf(panel_, window_).duplicateOrder, DuplicateOrder::BySize);
    commands_.cDoubleClick(false);
    EXPECT_FALSE(panel_.rEnabled);
}

// Masks without a star still match a.tmp and b.bak, while c.txt is left out. pumpMessages runs
// during the search and records the total each time: "0 Items" and "1 Items" before the final "2
// Items". The byte total 8 is 5 for a.tmp plus 3 for b.bak.
TEST_F(FileFinderCommandsTest, SearchFillsTheListWithFoundFileEntries) {
    Add("C:\\Data\\a.tmp", "12345");
    Add("C:\\Data\\Sub\\b.bak", "123");
    Add("C:\\Data\\c.txt");
    std::vector<std::string> counts;
    bool busyThroughout = true;
    commands_.pumpMessages = [&] {
        busyThroughout = busyThroughout && window_.busy && window_.stopButtonVisible;
        counts.push_back(window_.total);
    };
    const FileSearchReport report = Search(".tmp;.bak", "C:\\Data\\");
    ASSERT_TRUE(report.ran);
    EXPECT_EQ(window_.view, ActiveView::FoundFiles);
    EXPECT_TRUE(window_.resultListVisible);
    EXPECT_EQ(RowPaths(), (std::vector<std::string>{"C:\\Data\\Sub\\b.bak", "C:\\Data\\a.tmp"}));
    // Found-file rows begin with "|3|1|", the attribute text and then the size, so a.tmp, at 5
    // bytes, starts "|3|1|----a|5|".
    for (const std::string& row : Rows()) EXPECT_EQ(row.substr(0, 11), "|3|1|----a|") << row;
    EXPECT_EQ(Rows()[1].substr(0, 13), "|3|1|----a|5|");
    EXPECT_EQ(results_.Row(0).detail.rule, "found-file");
    EXPECT_TRUE(busyThroughout);
    EXPECT_EQ(counts, (std::vector<std::string>{"0 Items", "1 Items"}));
    EXPECT_EQ(window_.total, "2 Items");
    EXPECT_EQ(window_.root, "2 Items");
    EXPECT_EQ(window_.status.text, "Total : 8 bytes");
    EXPECT_FALSE(window_.busy);
    EXPECT_FALSE(window_.stopButtonVisible);
}

// The shortcut's target is not in files_, so its row carries "|x|" before the path, and
// detail.target holds the missing target.
TEST_F(FileFinderCommandsTest, ABrokenShortcutCarriesTheLinkMark) {
    shellLink_.Set("C:\\Links\\gone.lnk", {"C:\\Program Files\\Gone\\gone.exe", ""});
    Add("C:\\Links\\gone.lnk", "L");
    commands_.btFindFiles1Click();
    commands_.Changetype(kShortcutPreset);
    panel_.cLnk = true;
    panel_.FindPath = "C:\\Links";
    commands_.cherche1Click();
    ASSERT_EQ(results_.RowCount(), 1u);
    EXPECT_NE(results_.Row(0).text.find("|x|C:\\Links\\gone.lnk"), std::string::npos)
        << results_.Row(0).text;
    EXPECT_EQ(results_.Row(0).detail.target, "C:\\Program Files\\Gone\\gone.exe");
}

// Only A and B share the content "same". Their rows read group 000001, size 4 and path. During
// analysis, a pump sees the root text "Analyzing ...". The total of 8 bytes is 4 plus 4.
TEST_F(FileFinderCommandsTest, DuplicatesAreAnalyzedAfterTheWalk) {
    Add("C:\\Data\\A\\song.mp3", "same");
    Add("C:\\Data\\B\\song.mp3", "same");
    Add("C:\\Data\\C\\song.mp3", "diff");
    Add("C:\\Windows\\song.mp3", "same");
    commands_.cDoubleClick(true);
    std::vector<std::string> roots;
    commands_.pumpMessages = [&] { roots.push_back(window_.root); };
    Search("*.mp3", "C:");
    EXPECT_NE(std::find(roots.begin(), roots.end(), "Analyzing ..."), roots.end());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"000001|4|C:\\Data\\A\\song.mp3",
                                                "000001|4|C:\\Data\\B\\song.mp3"}));
    EXPECT_EQ(results_.Row(0).detail.rule, "duplicate-file");
    EXPECT_EQ(window_.total, "2 Items");
    EXPECT_EQ(window_.status.text, "Total : 8 bytes");
}

// SearchButtonClick returns true and runs the finder only in file mode. After btRechClick turns
// file mode off, it returns false and the view is RegistryResults.
TEST_F(FileFinderCommandsTest, SearchButtonRunsTheFinderOnlyInFileMode) {
    Add("C:\\Data\\run.txt");
    SearchPage page;
    SavedTextList history;
    RegistrySearchCommand registrySearch(platform_, registry_, window_, results_, page, history,
                                         "C:\\history.txt");
    commands_.btFindFiles1Click();
    window_.searchText = "run.txt";
    panel_.FindPath = "C:\\Data";
    EXPECT_TRUE(SearchButtonClick(window_, registrySearch, commands_));
    EXPECT_EQ(window_.view, ActiveView::FoundFiles);
    EXPECT_EQ(results_.RowCount(), 1u);

    registrySearch.btRechClick();
    EXPECT_FALSE(window_.searchFileMode);
    EXPECT_FALSE(SearchButtonClick(window_, registrySearch, commands_));
    EXPECT_EQ(window_.view, ActiveView::RegistryResults);
}

// StopScan is called from the pump once four rows exist. The report is marked stopped, those four
// rows stay, and busy is cleared.
TEST_F(FileFinderCommandsTest, StopKeepsWhatWasFound) {
    for (int i = 0; i < 10; ++i) Add("C:\\Data\\f" + std::to_string(i) + ".txt");
    commands_.pumpMessages = [&] {
        if (results_.RowCount() == 4) commands_.StopScan();
    };
    const FileSearchReport report = Search("*.txt", "C:\\Data");
    EXPECT_TRUE(report.finder.stopped);
    EXPECT_EQ(results_.RowCount(), 4u);
    EXPECT_FALSE(window_.busy);
}

// With nothing selected, the file menu is disabled and the parent-folder command without a row
// returns false.
TEST_F(FileFinderCommandsTest, TheFileMenuActsOnTheFocusedOrFirstSelectedRow) {
    Add("C:\\Data\\a.txt");
    Add("C:\\Data\\b.txt");
    Search("*.txt", "C:\\Data");
    EXPECT_FALSE(commands_.FileMenuEnabled());
    EXPECT_FALSE(commands_.mnParentDirClick());
    SelectPaths({"C:\\Data\\b.txt"});
    EXPECT_TRUE(commands_.FileMenuEnabled());
    EXPECT_TRUE(commands_.mnParentDirClick(0));  // row 0 is not selected: the selected row
    EXPECT_TRUE(commands_.mnPropertiesClick());
    SelectPaths({"C:\\Data\\a.txt", "C:\\Data\\b.txt"});
    // With both rows selected, focused row 1, b.txt, is used, so both explorer selections name
    // b.txt. Properties also took b.txt, the only selected row at that point.
    EXPECT_TRUE(commands_.mnParentDirClick(1));
    EXPECT_EQ(shell_.ExplorerSelections(),
              (std::vector<std::string>{"C:\\Data\\b.txt", "C:\\Data\\b.txt"}));
    EXPECT_EQ(shell_.PropertiesShown(), std::vector<std::string>{"C:\\Data\\b.txt"});
}

// The first question confirms the deletion. The second chooses between OK for the bin and Cancel
// for permanent deletion. A Cancel at the first question asks nothing more and leaves both the
// file and its row.
TEST_F(FileFinderCommandsTest, DeleteSelectedFilesAsksTwiceAndTheSecondAnswerChoosesTheBin) {
    struct Case {
        PromptAnswer first;
        PromptAnswer second;
        bool deleted;
        bool toBin;
    };
    const Case cases[] = {
        {PromptAnswer::Ok, PromptAnswer::Ok, true, true},
        {PromptAnswer::Ok, PromptAnswer::Cancel, true, false},
        {PromptAnswer::Cancel, PromptAnswer::Ok, false, false},
    };
    // Each pass gets fresh prompts and commands but shares results_ and files_. A file that
    // survives is removed at the end of its pass, so every pass starts without it.
    for (const Case& c : cases) {
        testing::ScriptedPrompts prompts;
        FileFinderCommands commands(platform_, window_, results_, panel_, prompts);
        Add("C:\\Data\\old.tmp", "x");
        commands.btFindFiles1Click();
        window_.searchText = "*.tmp";
        panel_.FindPath = "C:\\Data";
        commands.cherche1Click();
        results_.SelectAll();
        const std::size_t binBefore = shell_.RecycleBin().size();
        prompts.QueueAnswer(c.first);
        prompts.QueueAnswer(c.second);
        const FileDeletionReport report = commands.mnDelFileClick();
        EXPECT_TRUE(report.ran);
        EXPECT_EQ(report.cancelled, !c.deleted);
        EXPECT_EQ(files_.FileExists("C:\\Data\\old.tmp"), !c.deleted);
        EXPECT_EQ(shell_.RecycleBin().size() - binBefore, c.toBin ? 1u : 0u);
        EXPECT_EQ(results_.RowCount(), c.deleted ? 0u : 1u);
        ASSERT_EQ(prompts.Calls().size(), c.deleted ? 2u : 1u);
        EXPECT_EQ(prompts.Calls()[0].caption, "Warning : File suppression !");
        EXPECT_EQ(prompts.Calls()[0].text, "Delete all selected items ?");
        if (c.deleted) {
            EXPECT_EQ(prompts.Calls()[1].text,
                      "Click OK to send to recycle bin\r\nOr Cancel to permanently delete the "
                      "file(s)");
            EXPECT_EQ(window_.total, "0 Items");
        }
        if (!c.deleted) {
            ASSERT_TRUE(files_.DeleteFile("C:\\Data\\old.tmp").ok());
        }
    }
}

// The report has one entry for each selected row. The refused file keeps its row and a reason
// mentioning "in use", so the total drops only to "1 Items", and busy and progress are both
// cleared afterwards.
TEST_F(FileFinderCommandsTest, AFileThatCannotBeDeletedStaysWithItsReason) {
    Add("C:\\Data\\busy.log", "x");
    Add("C:\\Data\\free.log", "x");
    Search("*.log", "C:\\Data");
    shell_.RefuseDeletion("C:\\Data\\busy.log");
    results_.SelectAll();
    const FileDeletionReport report = commands_.mnDelFileClick();
    ASSERT_EQ(report.entries.size(), 2u);
    EXPECT_EQ(report.Count(FileDeletionOutcome::Deleted), 1u);
    const FileDeletionEntry& refused = report.entries[1];  // the last row is handled first
    EXPECT_EQ(refused.path, "C:\\Data\\busy.log");
    EXPECT_EQ(refused.outcome, FileDeletionOutcome::NotDeleted);
    EXPECT_NE(refused.reason.find("in use"), std::string::npos) << refused.reason;
    EXPECT_EQ(RowPaths(), std::vector<std::string>{"C:\\Data\\busy.log"});
    EXPECT_TRUE(files_.FileExists("C:\\Data\\busy.log"));
    EXPECT_EQ(window_.total, "1 Items");
    EXPECT_FALSE(window_.busy);
    EXPECT_FALSE(window_.progressVisible);
}

// The loop stops once the folder reaches 300 characters, past 260. The file is still found, and
// the second answer, Cancel, deletes it permanently.
TEST_F(FileFinderCommandsTest, PathsLongerThan260CharactersAreFoundAndDeleted) {
    std::string folder = "C:\\Long";
    while (folder.size() < 300) folder += "\\a rather long folder name";
    const std::string file = folder + "\\deep.tmp";
    Add(file, "x");
    Search("*.tmp", "C:\\Long");
    ASSERT_EQ(RowPaths(), std::vector<std::string>{file});
    results_.SelectAll();
    prompts_.QueueAnswer(PromptAnswer::Ok);
    prompts_.QueueAnswer(PromptAnswer::Cancel);  // permanently
    const FileDeletionReport report = commands_.mnDelFileClick();
    EXPECT_EQ(report.Count(FileDeletionOutcome::Deleted), 1u);
    EXPECT_FALSE(files_.FileExists(file));
}

// *.bak also matches the folder Old.bak, and the file menu deletes it through a shell deletion
// request. "C:\\" and "D:" are both skipped as drive roots, and their two rows remain.
TEST_F(FileFinderCommandsTest, DriveRootsAreNeverDeletedButFoldersAreFromTheFileMenu) {
    Add("C:\\Data\\Old.bak\\inside.txt", "x");
    Search("*.bak", "C:\\Data");
    results_.AddRowText("|3|3|d----|0|01/01/2026 00:00:00||C:\\");
    results_.AddRowText("|3|3|d----|0|01/01/2026 00:00:00||D:");
    results_.SelectAll();
    const FileDeletionReport report = commands_.mnDelFileClick();
    EXPECT_EQ(report.Count(FileDeletionOutcome::SkippedDriveRoot), 2u);
    EXPECT_EQ(report.Count(FileDeletionOutcome::Deleted), 1u);
    EXPECT_FALSE(files_.DirectoryExists("C:\\Data\\Old.bak"));
    EXPECT_EQ(shell_.DeletionRequests(), std::vector<std::string>{"C:\\Data\\Old.bak"});
    EXPECT_EQ(results_.RowCount(), 2u);
}

// The main delete asks a single question captioned "Confirmation", and ckBin chooses between the
// bin and permanent deletion. Unlike the file menu, it skips the matched folder Folder.tmp. The
// "C:" row, despite attributes without 'd', still counts as a drive root.
TEST_F(FileFinderCommandsTest, MainDeleteAsksOnceAndFollowsTheBinBox) {
    struct Case {
        bool ckBin;
        bool toBin;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        testing::ScriptedPrompts prompts;
        FileFinderCommands commands(platform_, window_, results_, panel_, prompts);
        Add("C:\\Data\\a.tmp", "x");
        Add("C:\\Data\\Folder.tmp\\keep.txt", "x");
        panel_.ckBin = c.ckBin;
        commands.btFindFiles1Click();
        window_.searchText = "*.tmp";
        panel_.FindPath = "C:\\Data";
        commands.cherche1Click();
        results_.AddRowText("|3|3|-----|0|01/01/2026 00:00:00||C:");
        results_.SelectAll();
        const std::size_t binBefore = shell_.RecycleBin().size();
        const FileDeletionReport report = commands.DeleteSelectedFiles();
        ASSERT_EQ(prompts.Calls().size(), 1u);
        EXPECT_EQ(prompts.Calls()[0].caption, "Confirmation");
        EXPECT_EQ(prompts.Calls()[0].text, "Delete all selected items ?");
        EXPECT_EQ(report.how, c.toBin ? ShellDeletion::RecycleBin : ShellDeletion::Permanent);
        EXPECT_EQ(report.Count(FileDeletionOutcome::Deleted), 1u);
        EXPECT_EQ(report.Count(FileDeletionOutcome::SkippedFolder), 1u);
        EXPECT_EQ(report.Count(FileDeletionOutcome::SkippedDriveRoot), 1u);
        EXPECT_FALSE(files_.FileExists("C:\\Data\\a.tmp"));
        EXPECT_TRUE(files_.FileExists("C:\\Data\\Folder.tmp\\keep.txt"));
        EXPECT_EQ(shell_.RecycleBin().size() - binBefore, c.toBin ? 1u : 0u);
    }
}

// Cancel at the single question deletes nothing and sends no deletion request. With nothing
// selected, no question is asked, ran is false and the question count stays at one.
TEST_F(FileFinderCommandsTest, MainDeleteCancelledDeletesNothing) {
    Add("C:\\Data\\a.tmp", "x");
    Search("*.tmp", "C:\\Data");
    results_.SelectAll();
    prompts_.QueueAnswer(PromptAnswer::Cancel);
    const FileDeletionReport report = commands_.DeleteSelectedFiles();
    EXPECT_TRUE(report.cancelled);
    EXPECT_TRUE(files_.FileExists("C:\\Data\\a.tmp"));
    EXPECT_TRUE(shell_.DeletionRequests().empty());
    // Nothing selected: no question at all.
    results_.UnselectAll();
    EXPECT_FALSE(commands_.DeleteSelectedFiles().ran);
    EXPECT_EQ(prompts_.Calls().size(), 1u);
}

TEST_F(FileFinderCommandsTest, StopEndsADeletionBetweenFiles) {
    for (int i = 0; i < 5; ++i) Add("C:\\Data\\f" + std::to_string(i) + ".tmp", "x");
    Search("*.tmp", "C:\\Data");
    // A stop left over from the search does not end the deletion before it begins.
    window_.stopRequested = true;
    results_.SelectAll();
    int pumps = 0;
    // Stopping on the third pump leaves two files deleted and three rows in the list.
    commands_.pumpMessages = [&] {
        if (++pumps == 3) commands_.StopScan();
    };
    const FileDeletionReport report = commands_.DeleteSelectedFiles();
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.Count(FileDeletionOutcome::Deleted), 2u);
    EXPECT_EQ(results_.RowCount(), 3u);
}

}  // namespace
}  // namespace kestrover
