// The junk-file commands: the window around a scan, the rows and totals it shows, the
// browser question, and the deletion with its two questions, its stop and the totals after it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/JunkCommands.h"
#include "support/MemoryPlatform.h"
#include "support/ScriptedPrompts.h"

namespace kestrover {
namespace {

// Data folder handed to every JunkCommands; Rules appends junkfiles.ini to it directly, so the
// trailing backslash is what puts the rules file inside the folder.
constexpr std::string_view kDataFolder = "C:\\Kestrover\\";

// Folder values the rule paths are expanded against: %windir% becomes C:\Windows and
// %localappdata% the user's Local folder, so the default rules look in C:\Windows\Temp and
// C:\Users\Ann\AppData\Local\Chrome.
PathTokenValues MachineValues() {
    PathTokenValues values;
    values.windowsFolder = "C:\\Windows";
    values.systemRoot = "C:\\Windows";
    values.systemDrive = "C:";
    values.userProfile = "C:\\Users\\Ann";
    values.localApplicationData = "C:\\Users\\Ann\\AppData\\Local";
    values.firefoxProfile = "notfound-";
    values.localFirefoxProfile = "notfound-";
    return values;
}

// Answers every question OK and runs a hook at every message pump (the stop button's click).
class PumpingPrompts final : public Prompts {
public:
    PromptAnswer Ask(std::string_view, std::string_view, PromptButtons) override {
        return PromptAnswer::Ok;
    }
    std::string AskName(std::string_view, std::string_view, std::string_view proposed) override {
        return std::string(proposed);
    }
    void PumpEvents() override {
        if (onPump) onPump(++pumps);
    }
    // Called with the pump count after it is raised, so the first pump passes 1; tests that count
    // from a later step set pumps back to 0 first.
    std::function<void(int)> onPump;
    int pumps = 0;
};

// The in-memory platform parts (files_, shell_, processWindows_, clock, platform_, memory_) come
// from the MemoryPlatformParts base; each test starts with the data folder and a two-rule file,
// where a "!" line names the group that the Other column shows for the rule under it.
class JunkCommandsTest : public ::testing::Test, protected testing::MemoryPlatformParts {
protected:
    JunkCommandsTest() {
        EXPECT_TRUE(files_.AddDirectories(kDataFolder).ok());
        Rules("!Windows : temporary files\r\n%windir%\\Temp\\*.* -recurse\r\n"
              "!Google Chrome : cache\r\n%localappdata%\\Chrome\\*.tmp\r\n");
    }
    // An ASSERT inside a void helper only returns from the helper, so a failed write is reported
    // but the calling test carries on.
    void Rules(std::string_view text) {
        ASSERT_TRUE(files_.AddFile(std::string(kDataFolder) + "junkfiles.ini", text).ok());
    }
    // Writes size bytes and sets creation, access and write times to one moment; the default
    // moment is what the Date column shows as "05/12/2026 09:04:07".
    void Add(const std::string& path, std::size_t size,
             LocalDateTime written = {2026, 12, 5, 9, 4, 7}) {
        ASSERT_TRUE(files_.AddFile(path, std::string(size, 'x')).ok()) << path;
        const std::uint64_t time = DateTimeToFileTime(written);
        ASSERT_TRUE(files_.SetFileTimes(path, time, time, time).ok());
    }
    // Builds a fresh JunkCommands on each call and keeps it in commands_, so a test can set up
    // files first or pass its own Prompts; the reference stays valid until the next call or the
    // end of the test.
    JunkCommands& Commands(Prompts& prompts) {
        commands_ = std::make_unique<JunkCommands>(platform_, window_, results_, tools_, prompts,
                                                   std::string(kDataFolder), MachineValues());
        return *commands_;
    }
    // Captions of every row AllRows returns, in list order, for comparing the list's contents in
    // one assertion.
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const ToolRow& row : tools_.AllRows()) captions.push_back(row.caption);
        return captions;
    }

    // Declared before results_ because results_ is built from it and members are initialised in
    // declaration order.
    RegistryContext registry_{memory_, {true, true}, nullptr};
    MainWindowState window_;
    ResultList results_{registry_};
    ToolList tools_;
    testing::ScriptedPrompts prompts_;
    // Declared last so it is destroyed before the window, lists and prompts it holds references
    // to.
    std::unique_ptr<JunkCommands> commands_;
};

// Three files sit under the recursive Windows rule but only two rows appear, so wifi.etl is left
// out of the list.
TEST_F(JunkCommandsTest, ScanFillsTheJunkView) {
    Add("C:\\Windows\\Temp\\a.tmp", 1536);
    Add("C:\\Windows\\Temp\\Sub\\b.log", 1023, {2025, 1, 2, 3, 4, 5});
    Add("C:\\Windows\\Temp\\wifi.etl", 5);
    // A row from the registry result list must be gone after the scan, since the junk view
    // replaces that list.
    results_.AddRowText("left over");
    JunkCommands& commands = Commands(prompts_);

    const JunkScanReport report = commands.mnTempFileClick();
    EXPECT_TRUE(report.rulesFileFound);
    EXPECT_EQ(window_.view, ActiveView::JunkFiles);
    EXPECT_EQ(window_.pageTitle, "Temporary files");
    EXPECT_EQ(results_.RowCount(), 0u);
    EXPECT_FALSE(window_.busy);
    EXPECT_FALSE(window_.progressVisible);
    EXPECT_FALSE(window_.stopButtonVisible);
    EXPECT_EQ(tools_.Columns(),
              (std::array<std::string, kToolColumnCount>{"Name", "Path", "Size :", "Date", "Other"}));

    ASSERT_EQ(tools_.RowCount(), 2u);
    const ToolRow& sub = tools_.Row(0);  // subfolders first
    EXPECT_EQ(sub.caption, "b.log");
    // The Path column holds the folder without the file name or a trailing backslash, while
    // payload.path keeps the full path that deletion uses.
    EXPECT_EQ(sub.subItems[0], "C:\\Windows\\Temp\\Sub");
    EXPECT_EQ(sub.subItems[1], "1023 bytes");
    // Day and month come first: 2 January 2025 03:04:05 is written "02/01/2025 03:04:05".
    EXPECT_EQ(sub.subItems[2], "02/01/2025 03:04:05");
    EXPECT_EQ(sub.subItems[3], "Windows : temporary files");
    EXPECT_EQ(sub.payload.path, "C:\\Windows\\Temp\\Sub\\b.log");
    EXPECT_EQ(sub.icon, 1);
    const ToolRow& top = tools_.Row(1);
    // Sizes from 1024 bytes up are shown in KB with two decimals: 1536 / 1024 = 1.5 gives "1.50
    // KB", while 1023 stays "1023 bytes".
    EXPECT_EQ(top.subItems[1], "1.50 KB");
    EXPECT_EQ(top.subItems[2], "05/12/2026 09:04:07");

    // Total is 1536 + 1023 = 2559 bytes; 2559 / 1024 = 2.499... is rounded to "2.50 KB", and the
    // same text goes to both total and root.
    EXPECT_EQ(window_.total, "2 Items 2.50 KB");
    EXPECT_EQ(window_.root, "2 Items 2.50 KB");
    EXPECT_EQ(window_.status.text, "Total : 2.50 KB");
    EXPECT_EQ(commands.TotalSize(), 2559u);
    EXPECT_EQ(commands.TotalText(), "2 Items 2.50 KB");
}

// Without a rules file the scan asks nothing, reports rulesFileFound false, and still empties a
// row put in the tool list beforehand, so the totals read zero.
TEST_F(JunkCommandsTest, MissingRulesFileGivesAnEmptyList) {
    ASSERT_TRUE(files_.DeleteFile(std::string(kDataFolder) + "junkfiles.ini").ok());
    JunkCommands& commands = Commands(prompts_);
    tools_.AddRow(ToolRow{});
    EXPECT_FALSE(commands.mnTempFileClick().rulesFileFound);
    EXPECT_EQ(tools_.AllRowCount(), 0u);
    EXPECT_EQ(window_.total, "0 Items 0 bytes");
    EXPECT_EQ(window_.status.text, "Total : 0 bytes");
    EXPECT_TRUE(prompts_.Calls().empty());
}

// A running chrome.exe brings up the Confirmation question; Cancel drops only the Chrome group, so
// a.tmp is still listed, but c.tmp is not, and no close request or wait happens.
TEST_F(JunkCommandsTest, RunningChrome) {
    Add("C:\\Windows\\Temp\\a.tmp", 1);
    Add("C:\\Users\\Ann\\AppData\\Local\\Chrome\\c.tmp", 1);
    processWindows_.AddProcess("chrome.exe");
    std::vector<int> waits;
    JunkCommands& commands = Commands(prompts_);
    // Replacing wait records each delay instead of sleeping, so the test can check the pause after
    // closing the browser.
    commands.wait = [&](int milliseconds) { waits.push_back(milliseconds); };

    prompts_.QueueAnswer(PromptAnswer::Cancel);
    commands.mnTempFileClick();
    ASSERT_EQ(prompts_.Calls().size(), 1u);
    EXPECT_EQ(prompts_.Calls()[0].caption, "Confirmation");
    EXPECT_EQ(prompts_.Calls()[0].text,
              "Chrome needs to be closed to continue !\r\nClick OK to close Chrome");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a.tmp"}));
    EXPECT_TRUE(waits.empty());
    EXPECT_TRUE(processWindows_.CloseRequests().empty());

    // F5 asks again; OK closes the browser and waits for it.
    EXPECT_TRUE(commands.Refresh());
    EXPECT_EQ(processWindows_.CloseRequests().size(), 1u);
    // Closing the browser is followed by one 2000 ms wait before the Chrome group is scanned and
    // c.tmp is listed after a.tmp.
    EXPECT_EQ(waits, (std::vector<int>{2000}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a.tmp", "c.tmp"}));
}

// The process is set not to close when asked; autoMode alone still asks the browser question, and
// only leaveRunningBrowsers suppresses it, so the second scan adds no call.
TEST_F(JunkCommandsTest, AutoCleanStillAsksAboutBrowsers) {
    processWindows_.AddProcess("iexplore.exe", true, /*closesWhenAsked=*/false);
    JunkCommands& commands = Commands(prompts_);
    commands.autoMode = true;
    commands.mnTempFileClick();
    ASSERT_EQ(prompts_.Calls().size(), 1u);
    EXPECT_EQ(prompts_.Calls()[0].text,
              "Internet Explorer needs to be closed to continue !\r\nClick OK to close Internet "
              "Explorer");
    commands.leaveRunningBrowsers = true;
    commands.mnTempFileClick();
    EXPECT_EQ(prompts_.Calls().size(), 1u);
}

// Two of three files are selected and the shell refuses busy.tmp; no answers are queued, so both
// questions take ScriptedPrompts' default, which here picks the recycle bin.
TEST_F(JunkCommandsTest, DeleteToTheRecycleBin) {
    Add("C:\\Windows\\Temp\\a.tmp", 1536);
    Add("C:\\Windows\\Temp\\busy.tmp", 1023);
    Add("C:\\Windows\\Temp\\kept.tmp", 10);
    shell_.RefuseDeletion("C:\\Windows\\Temp\\busy.tmp");
    JunkCommands& commands = Commands(prompts_);
    commands.mnTempFileClick();
    ASSERT_EQ(Captions(), (std::vector<std::string>{"a.tmp", "busy.tmp", "kept.tmp"}));
    tools_.SetSelected(0, true);
    tools_.SetSelected(1, true);

    const JunkDeleteReport report = commands.DeleteSelected();
    ASSERT_EQ(prompts_.Calls().size(), 2u);
    EXPECT_EQ(prompts_.Calls()[0].caption, "Warning : File suppression !");
    EXPECT_EQ(prompts_.Calls()[0].text, "Delete all selected items ?");
    EXPECT_EQ(prompts_.Calls()[1].caption, "Warning : File suppression !");
    EXPECT_EQ(prompts_.Calls()[1].text,
              "Click OK to send to recycle bin\r\nOr Cancel to permanently delete the file(s)");
    EXPECT_TRUE(report.ran);
    EXPECT_EQ(report.how, ShellDeletion::RecycleBin);
    ASSERT_EQ(report.entries.size(), 2u);  // last selected first
    EXPECT_EQ(report.entries[0].path, "C:\\Windows\\Temp\\busy.tmp");
    EXPECT_EQ(report.entries[0].outcome, JunkDeletionOutcome::NotDeleted);
    // A refused file is reported NotDeleted with a non-empty reason and keeps its row.
    EXPECT_FALSE(report.entries[0].reason.empty());
    EXPECT_EQ(report.entries[1].outcome, JunkDeletionOutcome::Deleted);
    EXPECT_EQ(report.NotDeletedCount(), 1u);

    EXPECT_EQ(Captions(), (std::vector<std::string>{"busy.tmp", "kept.tmp"}));
    ASSERT_EQ(shell_.RecycleBin().size(), 1u);
    EXPECT_EQ(shell_.RecycleBin()[0].originalPath, "C:\\Windows\\Temp\\a.tmp");
    // The totals are those of what is left.
    EXPECT_EQ(report.remainingCount, 2u);
    // What is left is busy.tmp and kept.tmp, 1023 + 10 = 1033 bytes; 1033 / 1024 = 1.0088 is shown
    // as "1.01 KB".
    EXPECT_EQ(report.remainingSize, 1033u);
    EXPECT_EQ(window_.total, "2 Items 1.01 KB");
    EXPECT_EQ(window_.status.text, "Total : 1.01 KB");
    EXPECT_FALSE(window_.busy);
    EXPECT_FALSE(window_.progressVisible);
}

// Each case builds its own platform parts, window and lists so files and the recycle bin start
// empty; a Cancel at the first question ends the deletion without a second question, while the
// second answer picks recycle bin (OK) or permanent deletion (Cancel).
TEST_F(JunkCommandsTest, TheTwoQuestions) {
    struct Case {
        const char* name;
        std::vector<PromptAnswer> answers;
        bool deleted;
        std::size_t recycled;
    };
    const Case cases[] = {
        {"cancel", {PromptAnswer::Cancel}, false, 0},
        {"recycle bin", {PromptAnswer::Ok, PromptAnswer::Ok}, true, 1},
        {"permanent", {PromptAnswer::Ok, PromptAnswer::Cancel}, true, 0},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        testing::ScriptedPrompts prompts;
        for (PromptAnswer answer : expected.answers) prompts.QueueAnswer(answer);
        testing::MemoryPlatformParts parts;
        // A single rule line without a "!" group line still lists its file; the path is the data
        // folder's junkfiles.ini written out in full.
        ASSERT_TRUE(parts.files_.AddFile("C:\\Kestrover\\junkfiles.ini", "C:\\Temp\\*.tmp").ok());
        ASSERT_TRUE(parts.files_.AddFile("C:\\Temp\\a.tmp", "x").ok());
        MainWindowState window;
        ResultList results(registry_);
        ToolList tools;
        JunkCommands commands(parts.platform_, window, results, tools, prompts,
                              std::string(kDataFolder), MachineValues());
        commands.mnTempFileClick();
        tools.SelectAll();
        const JunkDeleteReport report = commands.DeleteSelected();
        EXPECT_EQ(report.cancelled, !expected.deleted);
        EXPECT_EQ(parts.files_.FileExists("C:\\Temp\\a.tmp"), !expected.deleted);
        EXPECT_EQ(parts.shell_.RecycleBin().size(), expected.recycled);
        EXPECT_EQ(tools.AllRowCount(), expected.deleted ? 0u : 1u);
        EXPECT_FALSE(window.busy);
    }
}

// In auto mode no question is asked, and autoCleanDeletion sets the deletion mode, here removing
// the file without going through the recycle bin.
TEST_F(JunkCommandsTest, AutoCleanAsksNothing) {
    Add("C:\\Windows\\Temp\\a.tmp", 1);
    JunkCommands& commands = Commands(prompts_);
    commands.autoMode = true;
    commands.autoCleanDeletion = ShellDeletion::Permanent;
    commands.mnTempFileClick();
    tools_.SelectAll();
    const JunkDeleteReport report = commands.DeleteSelected();
    EXPECT_TRUE(report.ran);
    EXPECT_EQ(report.how, ShellDeletion::Permanent);
    EXPECT_TRUE(prompts_.Calls().empty());
    EXPECT_FALSE(files_.FileExists("C:\\Windows\\Temp\\a.tmp"));
    EXPECT_TRUE(shell_.RecycleBin().empty());
}

TEST_F(JunkCommandsTest, NothingSelectedOrAnotherView) {
    Add("C:\\Windows\\Temp\\a.tmp", 1);
    JunkCommands& commands = Commands(prompts_);
    // Refresh before any scan has nothing to repeat and returns false.
    EXPECT_FALSE(commands.Refresh());
    commands.mnTempFileClick();
    EXPECT_FALSE(commands.DeleteSelected().ran);
    tools_.SelectAll();
    // Once another view is active, both deletion entry points do nothing even with every row
    // selected, including the one given a deletion mode directly.
    window_.view = ActiveView::History;
    EXPECT_FALSE(commands.DeleteSelected().ran);
    EXPECT_FALSE(commands.DeleteSelectedFiles(ShellDeletion::Permanent).ran);
    EXPECT_TRUE(prompts_.Calls().empty());
    EXPECT_TRUE(files_.FileExists("C:\\Windows\\Temp\\a.tmp"));
}

// A junction inside the temp folder is neither listed nor followed: only a.tmp appears, the file
// it points to survives, and the junction itself stays.
TEST_F(JunkCommandsTest, AJunctionSurvivesAClean) {
    Add("C:\\Outside\\precious.tmp", 1);
    Add("C:\\Windows\\Temp\\a.tmp", 1);
    ASSERT_TRUE(files_.AddLink("C:\\Windows\\Temp\\Junction", "C:\\Outside").ok());
    JunkCommands& commands = Commands(prompts_);
    commands.mnTempFileClick();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a.tmp"}));
    tools_.SelectAll();
    prompts_.QueueAnswer(PromptAnswer::Ok);
    prompts_.QueueAnswer(PromptAnswer::Cancel);  // for good
    commands.DeleteSelected();
    EXPECT_FALSE(files_.FileExists("C:\\Windows\\Temp\\a.tmp"));
    EXPECT_TRUE(files_.FileExists("C:\\Outside\\precious.tmp"));
    EXPECT_TRUE(files_.DirectoryExists("C:\\Windows\\Temp\\Junction"));
}

// Five files of 100 bytes; the hook stops the deletion at the third message pump.
TEST_F(JunkCommandsTest, StopEndsTheDeletionBetweenFiles) {
    for (int i = 0; i < 5; ++i) Add("C:\\Windows\\Temp\\f" + std::to_string(i) + ".tmp", 100);
    PumpingPrompts prompts;
    JunkCommands& commands = Commands(prompts);
    commands.mnTempFileClick();
    ASSERT_EQ(tools_.AllRowCount(), 5u);
    tools_.SelectAll();
    prompts.onPump = [&](int pump) {
        if (pump == 3) commands.Stop();
    };
    // The scan has already pumped, so the count starts again at zero for the deletion.
    prompts.pumps = 0;
    const JunkDeleteReport report = commands.DeleteSelected();
    EXPECT_TRUE(report.stopped);
    // Deletion runs last selected first, so f4 and f3 go before the stop, leaving f0 to f2, 3 x
    // 100 = 300 bytes, in the totals.
    EXPECT_EQ(report.entries.size(), 2u);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"f0.tmp", "f1.tmp", "f2.tmp"}));
    EXPECT_EQ(window_.total, "3 Items 300 bytes");
    EXPECT_FALSE(window_.busy);
}

// A stop at the second pump ends the scan with two rows listed, and the totals cover just those
// two 1-byte files.
TEST_F(JunkCommandsTest, StopEndsTheScan) {
    for (int i = 0; i < 5; ++i) Add("C:\\Windows\\Temp\\f" + std::to_string(i) + ".tmp", 1);
    PumpingPrompts prompts;
    JunkCommands& commands = Commands(prompts);
    prompts.onPump = [&](int pump) {
        if (pump == 2) commands.Stop();
    };
    EXPECT_TRUE(commands.mnTempFileClick().stopped);
    EXPECT_EQ(tools_.AllRowCount(), 2u);
    EXPECT_EQ(window_.total, "2 Items 2 bytes");
    EXPECT_FALSE(window_.busy);
}

// The filter hides b.log, so selecting all selects only a.tmp; the hidden row is kept and still
// counts in the total of 200 bytes.
TEST_F(JunkCommandsTest, FilteredRowsAreNotDeletedButCount) {
    Add("C:\\Windows\\Temp\\a.tmp", 100);
    Add("C:\\Windows\\Temp\\b.log", 200);
    JunkCommands& commands = Commands(prompts_);
    commands.mnTempFileClick();
    tools_.ApplyFilter(".tmp");
    tools_.SelectAll();
    commands.DeleteSelected();
    EXPECT_FALSE(files_.FileExists("C:\\Windows\\Temp\\a.tmp"));
    EXPECT_TRUE(files_.FileExists("C:\\Windows\\Temp\\b.log"));
    EXPECT_EQ(window_.total, "1 Items 200 bytes");
}

// kInfoColumn sorts by size and kStartupColumn by write date; sizes are 2000, 1600 and 1500 bytes,
// and the dates run the opposite way, oldest on the largest.
TEST_F(JunkCommandsTest, SortBySizeAndDate) {
    Add("C:\\Windows\\Temp\\big.tmp", 2000, {2024, 1, 1, 0, 0, 0});
    Add("C:\\Windows\\Temp\\small.tmp", 1500, {2026, 1, 1, 0, 0, 0});
    Add("C:\\Windows\\Temp\\mid.tmp", 1600, {2025, 6, 1, 0, 0, 0});
    JunkCommands& commands = Commands(prompts_);
    commands.mnTempFileClick();
    ListColumnSort sort;
    sort.SortBy(kInfoColumn);
    commands.SortRows(sort);  // direction flag clear: largest first
    EXPECT_EQ(Captions(), (std::vector<std::string>{"big.tmp", "mid.tmp", "small.tmp"}));
    sort.SortBy(kStartupColumn);
    sort.ColumnClick(kStartupColumn);  // oldest first
    commands.SortRows(sort);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"big.tmp", "mid.tmp", "small.tmp"}));
    // A second click on the same column reverses the order, newest first.
    sort.ColumnClick(kStartupColumn);
    commands.SortRows(sort);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"small.tmp", "mid.tmp", "big.tmp"}));
}

TEST(JunkDateTextTest, TwoDigitsButTheYear) {
    // Day, month, hour, minute and second are padded to two digits; the year is written as is.
    EXPECT_EQ(JunkDateText({2026, 12, 5, 9, 4, 7}), "05/12/2026 09:04:07");
    EXPECT_EQ(JunkDateText({1601, 1, 1, 0, 0, 0}), "01/01/1601 00:00:00");
}

}  // namespace
}  // namespace kestrover
