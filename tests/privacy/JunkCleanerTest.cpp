// The junk-file rules and cleaner: how a rule line is read, which folders a scan searches and
// in what order, what it never lists or enters, the running browsers, and the shell deletion.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/memory/MemoryFileSystem.h"
#include "platform/memory/MemoryProcessWindows.h"
#include "platform/memory/MemoryShell.h"
#include "platform/ports/ForwardingFileSystem.h"
#include "privacy/JunkCleaner.h"
#include "privacy/JunkRule.h"

namespace kestrover {
namespace {

// Token values of one simulated machine, shared by most tests here. Both profile tokens hold
// "notfound-", the value a missing profile leaves, so every rule built on them is refused.
PathTokenValues MachineValues() {
    PathTokenValues values;
    values.windowsFolder = "C:\\Windows";
    values.systemRoot = "C:\\Windows";
    values.systemDrive = "C:";
    values.applicationData = "C:\\Users\\Ann\\AppData\\Roaming";
    values.localApplicationData = "C:\\Users\\Ann\\AppData\\Local";
    values.userProfile = "C:\\Users\\Ann";
    values.allUsersProfile = "C:\\ProgramData";
    values.programFiles = "C:\\Program Files";
    values.programFilesX86 = "C:\\Program Files (x86)";
    values.commonProgramFiles = "C:\\Program Files\\Common Files";
    values.commonProgramFilesX86 = "C:\\Program Files (x86)\\Common Files";
    values.firefoxProfile = "notfound-";
    values.localFirefoxProfile = "notfound-";
    return values;
}

// ---------------------------------------------------------------------------------------------
// Rule lines

struct RuleCase {
    // The rule text as it would stand in a rules file, letter case and any trailing carriage
    // return included.
    const char* line;
    const char* folder;  // expected folder, when the rule is usable
    const char* mask;
    bool recursive;
    // Whether the parsed rule really descends into subfolders. The cases show it false whenever
    // the line is refused or its folder is protected, even when recursive is true.
    bool recurses;
    const char* refusal;  // empty: usable
    // A remark on a rule that stays usable, such as a protected folder being searched flat; empty
    // when there is none.
    const char* note;
};

// Each row is one line and its expected parse. Example: "%windir%\\Temp\\*.* -recurse" expands to
// "C:\\Windows\\Temp" with mask "*.*" and recursion. "%WINDIR%" and "-RECURSE" match ignoring
// case, and a trailing "\r" is dropped. "%windir%\\Temp\\..\\*.*" resolves to "C:\\Windows" and is
// refused as protected, so ".." is resolved before the protection check.
const RuleCase kRuleCases[] = {
    {"%windir%\\Temp\\*.*", "C:\\Windows\\Temp", "*.*", false, false, "", ""},
    {"%windir%\\Temp\\*.* -recurse", "C:\\Windows\\Temp", "*.*", true, true, "", ""},
    {"%WINDIR%\\Temp\\*.tmp -RECURSE", "C:\\Windows\\Temp", "*.tmp", true, true, "", ""},
    {"%localappdata%\\Temp\\*.tmp\r", "C:\\Users\\Ann\\AppData\\Local\\Temp", "*.tmp", false,
     false, "", ""},
    {"C:\\Cache\\index.dat", "C:\\Cache", "index.dat", false, false, "", ""},
    {"C:*.tmp", "C:", "*.tmp", false, false, "", ""},
    // Relative folders would be taken from wherever the program runs.
    {"Temp\\*.tmp", "", "*.tmp", false, false, "relative folder: no variable or drive", ""},
    {"\\Temp\\*.tmp", "", "*.tmp", false, false, "relative folder: no variable or drive", ""},
    {"%nosuch%\\Temp\\*.tmp", "", "*.tmp", false, false, "unknown variable", ""},
    // No Firefox profile: "notfound-" is no folder; an empty "(x86)" folder leaves "\App".
    {"%firefoxprof%\\cache2\\*.*", "", "*.*", false, false,
     "no valid absolute folder once expanded", ""},
    {"C:\\Temp\\", "", "", false, false, "no file mask", ""},
    // Protected folders: never recursed, never swept whole.
    {"%windir%\\*.*", "", "*.*", false, false, "matches everything in a protected folder", ""},
    {"%windir%\\System32\\* -recurse", "", "*", true, false,
     "matches everything in a protected folder", ""},
    {"%userprofile%\\*.*", "", "*.*", false, false, "matches everything in a protected folder", ""},
    {"%userprofile%\\..\\*", "", "*", false, false, "matches everything in a protected folder",
     ""},
    {"%windir%\\Temp\\..\\*.*", "", "*.*", false, false,
     "matches everything in a protected folder", ""},
    {"%systemdrive%\\* -recurse", "", "*", true, false, "matches everything in a protected folder",
     ""},
    {"%programfiles%\\*.*", "", "*.*", false, false, "matches everything in a protected folder",
     ""},
    {"%windir%\\*.log -recurse", "C:\\Windows", "*.log", true, false, "",
     "protected folder: searched without its subfolders"},
    {"%systemdrive%\\*.tmp", "C:", "*.tmp", false, false, "", ""},
};

TEST(JunkRuleTest, ReadsRuleLines) {
    const PathTokenValues values = MachineValues();
    for (const RuleCase& expected : kRuleCases) {
        SCOPED_TRACE(expected.line);
        const JunkRule rule = ParseJunkRule(expected.line, values);
        EXPECT_EQ(rule.refusal, expected.refusal);
        EXPECT_EQ(rule.note, expected.note);
        EXPECT_EQ(rule.mask, expected.mask);
        EXPECT_EQ(rule.recursive, expected.recursive);
        EXPECT_EQ(rule.recurses, expected.recurses);
        // The folder is checked only for usable rules; for a refused one the table leaves it empty
        // and the test expects nothing of it.
        if (rule.Usable()) {
            EXPECT_EQ(rule.folder, expected.folder);
        }
    }
}

// Clearing the x86 value keeps the token known, so the line passes the unknown-variable check.
// "%programfiles(x86)%\\App" then expands to "\\App", which has no drive and is refused as no
// valid absolute folder.
TEST(JunkRuleTest, EmptyVariableLeavesNoAbsoluteFolder) {
    PathTokenValues values = MachineValues();
    values.programFilesX86.clear();  // 32-bit Windows
    const JunkRule rule = ParseJunkRule("%programfiles(x86)%\\App\\*.log", values);
    EXPECT_EQ(rule.refusal, "no valid absolute folder once expanded");
}

// Protection ignores letter case ("c:\\windows") and a trailing backslash ("System32\\"), and any
// drive root counts, even "D:\\", which no token names. Folders below a protected one, and a
// profile folder other than the current one, are not protected.
TEST(JunkRuleTest, ProtectedFolders) {
    const PathTokenValues values = MachineValues();
    for (const char* folder : {"C:\\", "C:", "c:\\windows", "C:\\Windows\\System32\\",
                               "C:\\Windows\\SysWOW64", "C:\\Users", "C:\\Users\\Ann",
                               "C:\\ProgramData", "C:\\Program Files (x86)",
                               "C:\\Program Files\\Common Files", "D:\\"}) {
        EXPECT_TRUE(IsProtectedFolder(folder, values)) << folder;
    }
    for (const char* folder : {"C:\\Windows\\Temp", "C:\\Users\\Ann\\AppData",
                               "C:\\Program Files\\Vendor", "C:\\Users\\Bob"}) {
        EXPECT_FALSE(IsProtectedFolder(folder, values)) << folder;
    }
}

TEST(JunkRuleTest, BadLinesAreRefusedWithoutHarm) {
    const PathTokenValues values = MachineValues();
    // A name far longer than any Windows path, to show that length alone neither makes a line
    // usable nor breaks the parser.
    const std::string longName(100000, 'a');
    // The explicit length of 11 keeps the embedded NUL byte and the bytes after it, which the
    // C-string constructor would cut off.
    const std::string binary("%\x01\xff\xfe\0\x80:\\*\x7f", 11);
    const std::vector<std::string> lines = {
        "%windir%\\" + longName + "\\*.tmp",
        "C:\\Temp\\" + longName,
        "%" + longName + "%\\*.tmp",
        binary,
        std::string(100000, '%'),
    };
    for (const std::string& line : lines) {
        const JunkRule rule = ParseJunkRule(line, values);
        // Only the first 40 characters go into a failure message, since some lines run to a
        // hundred thousand.
        EXPECT_FALSE(rule.Usable()) << line.substr(0, 40);
    }
}

// ---------------------------------------------------------------------------------------------
// The scan

// A file system whose listing of some folders fails, as a folder without read access does.
class UnlistableFolders final : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    // Patterns are kept as whole strings, so a test must refuse the exact pattern the scanner
    // lists, such as "C:\\Temp\\Locked\\*".
    void Refuse(std::string pattern) { refused_.insert(std::move(pattern)); }
    // Listing a refused pattern fails with AccessDenied, as an unreadable folder would; every
    // other pattern reaches the wrapped file system unchanged.
    Result<std::vector<FileEntry>> FindFiles(std::string_view pattern) override {
        if (refused_.count(std::string(pattern)) != 0) {
            return MakeError(ErrorCode::AccessDenied, "list " + std::string(pattern), 5);
        }
        return Inner().FindFiles(pattern);
    }

private:
    std::set<std::string> refused_;
};

// Files are added straight to the memory file system while the scanner reads through the wrapper,
// so refusals affect only listing. fileSystem_ is declared after files_ because members are built
// in declaration order, and the wrapper refers to files_.
class JunkScannerTest : public ::testing::Test {
protected:
    void Add(const std::string& path, std::size_t size = 1) {
        // The file holds size bytes, so its listed size equals the given number and the totals
        // below can be summed by hand.
        ASSERT_TRUE(files_.AddFile(path, std::string(size, 'x')).ok()) << path;
    }
    // A fresh scanner is built for every call, so no scanner state carries from one scan to the
    // next; callbacks default to none.
    JunkScanReport Scan(const std::vector<std::string>& lines, JunkScanCallbacks callbacks = {}) {
        JunkScanner scanner(fileSystem_, processes_, Windows1252(), MachineValues(),
                            std::move(callbacks));
        return scanner.ScanLines(lines);
    }
    // Paths keep report order, so comparing them also checks the order in which the scan found the
    // files.
    static std::vector<std::string> Paths(const JunkScanReport& report) {
        std::vector<std::string> paths;
        for (const JunkItem& item : report.items) paths.push_back(item.Path());
        return paths;
    }

    MemoryFileSystem files_;
    UnlistableFolders fileSystem_{files_};
    MemoryProcessWindows processes_;
};

TEST_F(JunkScannerTest, WindowsTempRuleWithAndWithoutRecursion) {
    Add("C:\\Windows\\Temp\\a.tmp", 10);
    Add("C:\\Windows\\Temp\\b.log", 20);
    Add("C:\\Windows\\Temp\\Sub\\c.tmp", 30);
    Add("C:\\Windows\\Temp\\Sub\\Deeper\\d.tmp", 40);
    Add("C:\\Windows\\Temp\\Other\\e.tmp", 50);

    // Without "-recurse" only the folder's own files are taken: 10 + 20 = 30 bytes. The header's
    // "!" is dropped from the group text.
    const JunkScanReport flat = Scan({"!Windows : temporary files", "%windir%\\Temp\\*.*"});
    EXPECT_EQ(Paths(flat),
              (std::vector<std::string>{"C:\\Windows\\Temp\\a.tmp", "C:\\Windows\\Temp\\b.log"}));
    EXPECT_EQ(flat.totalSize, 30u);
    EXPECT_EQ(flat.items[0].group, "Windows : temporary files");
    EXPECT_EQ(flat.items[0].folder, "C:\\Windows\\Temp");
    EXPECT_EQ(flat.items[0].name, "a.tmp");

    // Subfolders first, depth first, then the folder's own files.
    const JunkScanReport deep = Scan({"!Windows : temporary files", "%windir%\\Temp\\*.* -recurse"});
    // Here "Other" is visited before "Sub", and "Sub\\Deeper" is finished before the files of
    // "Sub" itself.
    EXPECT_EQ(Paths(deep), (std::vector<std::string>{
                               "C:\\Windows\\Temp\\Other\\e.tmp",
                               "C:\\Windows\\Temp\\Sub\\Deeper\\d.tmp",
                               "C:\\Windows\\Temp\\Sub\\c.tmp",
                               "C:\\Windows\\Temp\\a.tmp",
                               "C:\\Windows\\Temp\\b.log",
                           }));
    EXPECT_EQ(deep.itemCount, 5u);
    // All five files: 10 + 20 + 30 + 40 + 50 = 150 bytes.
    EXPECT_EQ(deep.totalSize, 150u);
}

TEST_F(JunkScannerTest, RulesThatAreNeverUsed) {
    Add("C:\\Windows\\Temp\\a.tmp");
    const JunkScanReport report = Scan({
        "!Group : comment",
        "Temp\\*.tmp",             // relative: dropped with the lines that are no rules
        "#%windir%\\Temp\\*.tmp",  // switched off
        "",
        "   ",
        "%nosuch%\\*.tmp",
        "%windir%\\Missing\\*.tmp",
    });
    // Comment, switched-off and blank lines leave no trace. Only the three rules that could not
    // run are reported, in file order, each with the group it stood under.
    EXPECT_TRUE(report.items.empty());
    ASSERT_EQ(report.skippedRules.size(), 3u);
    EXPECT_EQ(report.skippedRules[0].line, "Temp\\*.tmp");
    EXPECT_EQ(report.skippedRules[0].group, "Group : comment");
    EXPECT_EQ(report.skippedRules[0].reason, "relative folder: no variable or drive");
    EXPECT_EQ(report.skippedRules[1].reason, "unknown variable");
    EXPECT_EQ(report.skippedRules[1].group, "Group : comment");
    // A well-formed rule whose folder does not exist is reported too, with its own reason.
    EXPECT_EQ(report.skippedRules[2].reason, "folder does not exist");
}

TEST_F(JunkScannerTest, HeaderWithoutColonKeepsItsMark) {
    Add("C:\\Cache\\a.tmp");
    // A header with no colon keeps its "!" in the group text, unlike "!Windows : temporary files"
    // above, which loses it.
    const JunkScanReport report = Scan({"!Browser", "C:\\Cache\\*.tmp"});
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_EQ(report.items[0].group, "!Browser");
}

TEST_F(JunkScannerTest, RunningBrowsers) {
    Add("C:\\Chrome\\a.tmp");
    Add("C:\\Opera\\b.tmp");
    Add("C:\\Other\\c.tmp");
    // Process names match ignoring letter case: the second browser runs under an upper-case name.
    processes_.AddProcess("chrome.exe");
    const WindowHandle opera = processes_.AddProcess("OPERA.EXE");
    std::vector<std::string> asked;
    std::vector<int> waits;
    JunkScanCallbacks callbacks;
    // Each running browser is asked about in turn. The answer is true only for the second, so the
    // first is left running.
    callbacks.askCloseBrowser = [&](const JunkBrowser& browser) {
        // The template names the first browser; BrowserCloseQuestion swaps in each browser's
        // display name, as the second expected question shows.
        asked.push_back(BrowserCloseQuestion(
            "Chrome needs to be closed to continue !\r\nClick OK to close Chrome", browser));
        return browser.groupKey == "opera";  // Cancel for Chrome, OK for Opera
    };
    callbacks.wait = [&](int milliseconds) { waits.push_back(milliseconds); };

    const JunkScanReport report = Scan({"!Google Chrome : cache", "C:\\Chrome\\*.tmp",
                                        "!Opera : cache", "C:\\Opera\\*.tmp", "!System : temp",
                                        "C:\\Other\\*.tmp"},
                                       callbacks);
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "Chrome needs to be closed to continue !\r\nClick OK to close Chrome",
                         "Opera needs to be closed to continue !\r\nClick OK to close Opera"}));
    // Only the accepted browser gets a close request, for the window handle its process was given.
    EXPECT_EQ(processes_.CloseRequests(), (std::vector<WindowHandle>{opera}));
    // One pause of 2000 milliseconds follows the close request; the declined browser causes none.
    EXPECT_EQ(waits, (std::vector<int>{2000}));
    // The declined browser's file is not listed. The accepted browser's group and the unrelated
    // group scan as usual.
    EXPECT_EQ(Paths(report),
              (std::vector<std::string>{"C:\\Opera\\b.tmp", "C:\\Other\\c.tmp"}));
    ASSERT_EQ(report.browsers.size(), 2u);
    // Browsers appear in the report in the order they were asked about, and the declined one is
    // marked skipped.
    EXPECT_TRUE(report.browsers[0].skipped);
    EXPECT_EQ(report.browsers[0].displayName, "Chrome");
    EXPECT_TRUE(report.browsers[1].closeAsked);
    EXPECT_FALSE(report.browsers[1].stillRunning);
    ASSERT_EQ(report.skippedRules.size(), 1u);
    EXPECT_EQ(report.skippedRules[0].reason, "Chrome is running and was not closed");
}

// With no askCloseBrowser callback, a running browser's rules are skipped without any close
// request, even under a header with no colon.
TEST_F(JunkScannerTest, NoOneToAskLeavesBrowsersAlone) {
    Add("C:\\Edge\\a.tmp");
    processes_.AddProcess("microsoftedge.exe");
    const JunkScanReport report = Scan({"!Microsoft Edge", "C:\\Edge\\*.tmp"});
    EXPECT_TRUE(report.items.empty());
    EXPECT_TRUE(processes_.CloseRequests().empty());
}

TEST_F(JunkScannerTest, NamesNeverListed) {
    // Both ".etl" files and both names holding "passwd" are withheld even from a "*.*" rule; only
    // keep.tmp is listed.
    for (const char* name : {"wifi.etl", "LwtNetLog.etl", "passwd.log", "old-passwd.log.1",
                             "keep.tmp"}) {
        Add(std::string("C:\\Logs\\") + name);
    }
    const JunkScanReport report = Scan({"C:\\Logs\\*.*"});
    EXPECT_EQ(Paths(report), (std::vector<std::string>{"C:\\Logs\\keep.tmp"}));
}

TEST_F(JunkScannerTest, OnlyTheLongNameMatches) {
    // Windows may find these through their 8.3 names (DATA~1.LOG, REPORT~1.TMP).
    for (const char* name : {"x.log", "x.log.keep", "data.logx", "report.tmpl", "a.tmp"}) {
        Add(std::string("C:\\Logs\\") + name);
    }
    // Masks match the long name only. "*.log" takes x.log but not x.log.keep or data.logx, and
    // "*.tmp" takes a.tmp but not report.tmpl; results follow rule order.
    EXPECT_EQ(Paths(Scan({"C:\\Logs\\*.log", "C:\\Logs\\*.tmp"})),
              (std::vector<std::string>{"C:\\Logs\\x.log", "C:\\Logs\\a.tmp"}));
}

TEST_F(JunkScannerTest, AFileTwoRulesReachIsListedOnce) {
    Add("C:\\Temp\\a.tmp", 7);
    // Three rules reach the same file, the last through another letter case. The file is counted
    // once, so its 7 bytes are counted once.
    const JunkScanReport report = Scan({"C:\\Temp\\*.tmp", "C:\\Temp\\*.* -recurse", "c:\\TEMP\\a.tmp"});
    EXPECT_EQ(report.itemCount, 1u);
    EXPECT_EQ(report.totalSize, 7u);
}

TEST_F(JunkScannerTest, NeverEntersALink) {
    Add("C:\\Outside\\precious.tmp");
    Add("C:\\Temp\\a.tmp");
    // Sub is made a real folder so that the recursive search reaches the link inside it.
    ASSERT_TRUE(files_.AddDirectories("C:\\Temp\\Sub").ok());
    ASSERT_TRUE(files_.AddLink("C:\\Temp\\Sub\\link.tmp", "C:\\Outside").ok());
    ASSERT_TRUE(files_.AddLink("C:\\Temp\\Junction", "C:\\Outside").ok());
    // link.tmp matches "*.tmp" and Junction is a subfolder, but neither link is listed or entered,
    // so precious.tmp stays out of the report.
    const JunkScanReport report = Scan({"C:\\Temp\\*.* -recurse", "C:\\Temp\\*.tmp"});
    EXPECT_EQ(Paths(report), (std::vector<std::string>{"C:\\Temp\\a.tmp"}));
}

TEST_F(JunkScannerTest, ProtectedFoldersInsideASearch) {
    // A Windows folder that is not directly below a drive root: a rule above it may recurse,
    // but never into it, and never takes all its files.
    JunkScanner scanner(fileSystem_, processes_, Windows1252(), [] {
        PathTokenValues values = MachineValues();
        values.windowsFolder = "D:\\OS\\Windows";
        values.systemRoot = "D:\\OS\\Windows";
        return values;
    }());
    files_.AddDrive('D', DriveType::Fixed);
    Add("D:\\OS\\a.log");
    Add("D:\\OS\\Windows\\win.ini");
    Add("D:\\OS\\Windows\\setup.log");
    Add("D:\\OS\\Windows\\Temp\\b.log");
    // "*.*" would take every file of the Windows folder, so the recursive search skips that folder
    // entirely and finds only a.log.
    EXPECT_EQ(Paths(scanner.ScanLines({"D:\\OS\\*.* -recurse"})),
              (std::vector<std::string>{"D:\\OS\\a.log"}));
    // With "*.log", the Windows folder's own matching file is taken, but its Temp subfolder is not
    // entered, so b.log stays out. Subfolders come first, so setup.log precedes a.log.
    EXPECT_EQ(Paths(scanner.ScanLines({"D:\\OS\\*.log -recurse"})),
              (std::vector<std::string>{"D:\\OS\\Windows\\setup.log", "D:\\OS\\a.log"}));
}

TEST_F(JunkScannerTest, ProtectedFolderRuleRunsWithoutSubfolders) {
    Add("C:\\Windows\\setup.log");
    Add("C:\\Windows\\win.ini");
    Add("C:\\Windows\\Temp\\b.log");
    // The first rule runs flat, finding setup.log but not Temp\\b.log. The second would take
    // everything in the Windows folder, so it is skipped.
    const JunkScanReport report = Scan({"%windir%\\*.log -recurse", "%windir%\\*.*"});
    EXPECT_EQ(Paths(report), (std::vector<std::string>{"C:\\Windows\\setup.log"}));
    ASSERT_EQ(report.skippedRules.size(), 1u);
    EXPECT_EQ(report.skippedRules[0].reason, "matches everything in a protected folder");
}

TEST_F(JunkScannerTest, LongPathsStayWhole) {
    std::string folder = "C:\\Temp";
    while (folder.size() < 400) folder += "\\" + std::string(40, 'n');
    Add(folder + "\\deep.tmp", 3);
    const JunkScanReport report = Scan({"C:\\Temp\\*.tmp -recurse"});
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_EQ(report.items[0].Path(), folder + "\\deep.tmp");
    // The stored path is the whole string, longer than the 260-character MAX_PATH limit.
    EXPECT_GT(report.items[0].Path().size(), 260u);
}

TEST_F(JunkScannerTest, TwoHundredLevelsDeep) {
    std::string folder = "C:\\Temp";
    // 200 nested one-letter folders: 7 + 2 × 200 = 407 characters of path before the file name.
    for (int level = 0; level < 200; ++level) folder += "\\d";
    Add(folder + "\\bottom.tmp");
    Add("C:\\Temp\\top.tmp");
    // The recursion must reach the bottom and, because subfolders come first, list bottom.tmp
    // before top.tmp.
    const JunkScanReport report = Scan({"C:\\Temp\\*.tmp -recurse"});
    EXPECT_EQ(Paths(report),
              (std::vector<std::string>{folder + "\\bottom.tmp", "C:\\Temp\\top.tmp"}));
}

TEST_F(JunkScannerTest, UnreadableFolderYieldsNothingAndTheScanGoesOn) {
    Add("C:\\Temp\\Locked\\secret.tmp");
    Add("C:\\Temp\\Open\\a.tmp");
    Add("C:\\Other\\b.tmp");
    Add("C:\\Denied\\c.tmp");
    // Refusals name the exact listing pattern the scanner uses for a folder: its path followed by
    // "\\*".
    fileSystem_.Refuse("C:\\Temp\\Locked\\*");
    fileSystem_.Refuse("C:\\Denied\\*");
    const JunkScanReport report =
        Scan({"C:\\Temp\\*.tmp -recurse", "C:\\Denied\\*.tmp", "C:\\Other\\*.tmp"});
    // The locked subfolder yields nothing, and the scan carries on to its sibling and to the later
    // rules.
    EXPECT_EQ(Paths(report),
              (std::vector<std::string>{"C:\\Temp\\Open\\a.tmp", "C:\\Other\\b.tmp"}));
    // A subfolder that cannot be listed is recorded here. When a rule's own folder cannot be
    // listed, the rule is reported as skipped instead.
    EXPECT_EQ(report.unreadableFolders, (std::vector<std::string>{"C:\\Temp\\Locked"}));
    ASSERT_EQ(report.skippedRules.size(), 1u);
    // rfind from position 0 can only match at the start, so this checks that the reason begins
    // with the phrase.
    EXPECT_EQ(report.skippedRules[0].reason.rfind("folder cannot be listed", 0), 0u);
}

TEST_F(JunkScannerTest, StopEndsTheScanAtTheNextFile) {
    for (int i = 0; i < 5; ++i) Add("C:\\Temp\\f" + std::to_string(i) + ".tmp");
    // The callback is written before the scanner exists, so it reaches the scanner through this
    // pointer, set just after construction.
    JunkScanner* running = nullptr;
    std::size_t found = 0;
    JunkScanCallbacks callbacks;
    callbacks.itemFound = [&](const JunkItem&, std::size_t count, std::uint64_t) {
        found = count;
        // No third file is ever reported, so the stop takes hold before the next file is handed
        // over, and the second rule adds nothing.
        if (count == 2) running->Stop();
    };
    JunkScanner scanner(fileSystem_, processes_, Windows1252(), MachineValues(), callbacks);
    running = &scanner;
    const JunkScanReport report = scanner.ScanLines({"C:\\Temp\\*.tmp", "C:\\Temp\\*.*"});
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(found, 2u);
    EXPECT_TRUE(report.items.empty());  // handed to itemFound instead
}

TEST_F(JunkScannerTest, ProgressAndStatus) {
    Add("C:\\Temp\\a.tmp");
    std::vector<std::int64_t> positions;
    // A value the progress callback is expected to overwrite, so the check shows the maximum was
    // really set.
    std::int64_t maximum = -5;
    std::vector<std::string> statuses;
    JunkScanCallbacks callbacks;
    callbacks.setProgressMaximum = [&](std::int64_t value) { maximum = value; };
    callbacks.setProgressPosition = [&](std::int64_t value) { positions.push_back(value); };
    callbacks.showStatus = [&](std::string_view text) { statuses.emplace_back(text); };
    Scan({"!A : one", "relative\\*.tmp", "C:\\Temp\\*.tmp", "#C:\\x\\*.tmp", "!B : two",
          "C:\\Temp\\*.tmp"},
         callbacks);
    EXPECT_EQ(maximum, 3);  // four lines remain once the others are dropped
    // One position is reported per remaining line, from 0 up to the maximum of 3.
    EXPECT_EQ(positions, (std::vector<std::int64_t>{0, 1, 2, 3}));
    // Each header's text, without its "!", is shown twice: once for the header line and once for
    // the rule under it.
    EXPECT_EQ(statuses, (std::vector<std::string>{"A : one", "A : one", "B : two", "B : two"}));
}

TEST_F(JunkScannerTest, RulesFileMissingOrBad) {
    processes_.AddProcess("chrome.exe");
    bool asked = false;
    JunkScanCallbacks callbacks;
    // The callback records that it ran and, through the assignment, answers true.
    callbacks.askCloseBrowser = [&](const JunkBrowser&) { return asked = true; };
    JunkScanner scanner(fileSystem_, processes_, Windows1252(), MachineValues(), callbacks);
    // The file does not exist yet, so the scan ends before any browser is asked about.
    const JunkScanReport missing = scanner.ScanRulesFile("C:\\Data\\junkfiles.ini");
    EXPECT_FALSE(missing.rulesFileFound);
    EXPECT_FALSE(asked);

    // Binary junk, a hundred thousand lines, lines of a hundred thousand characters.
    Add("C:\\Temp\\a.tmp", 4);
    // The file stresses the reader. It holds every byte value once (line breaks among them), then
    // a hundred thousand short lines cycling through unknown variable, switched off and junk, then
    // two lines of a hundred thousand characters, and finally a rule ended by a bare line feed.
    std::string content = "!Group : x\r\n";
    for (int i = 0; i < 256; ++i) content += static_cast<char>(i);
    content += "\r\n";
    for (int i = 0; i < 100000; ++i) {
        content += (i % 3 == 0) ? "%nosuch%\\*.tmp\r\n" : (i % 3 == 1 ? "#off\r\n" : "junk\r\n");
    }
    content += "%windir%\\" + std::string(100000, 'z') + "\\*.tmp\r\n";
    content += std::string(100000, ':') + "\r\n";
    content += "C:\\Temp\\*.tmp\n";
    // The file is stored under an upper-case name and opened in lower case, so the lookup ignores
    // letter case.
    ASSERT_TRUE(files_.AddFile("C:\\Data\\JUNKFILES.INI", content).ok());
    const JunkScanReport report = scanner.ScanRulesFile("C:\\Data\\junkfiles.ini");
    EXPECT_TRUE(report.rulesFileFound);
    EXPECT_EQ(Paths(report), (std::vector<std::string>{"C:\\Temp\\a.tmp"}));
    // Once the file is read, the running browser is asked about, though no group here names it.
    EXPECT_TRUE(asked);
    for (const SkippedJunkRule& rule : report.skippedRules) {
        // Skipped lines are kept to at most 303 characters, however long the original line was.
        EXPECT_LE(rule.line.size(), 303u);
    }
}

// ---------------------------------------------------------------------------------------------
// Deletion

class JunkDeletionTest : public ::testing::Test {
protected:
    MemoryFileSystem files_;
    // The shell acts on files_ through a pointer, so files_ is declared first; it is then built
    // before the shell and destroyed after it.
    MemoryShell shell_{&files_};
};

TEST_F(JunkDeletionTest, OneFile) {
    ASSERT_TRUE(files_.AddFile("C:\\Temp\\a.tmp", "x").ok());
    ASSERT_TRUE(files_.AddFile("C:\\Temp\\b.tmp", "x").ok());
    ASSERT_TRUE(files_.AddFile("C:\\Temp\\busy.tmp", "x").ok());
    // Deleting busy.tmp through the shell fails, and the file stays in place.
    shell_.RefuseDeletion("C:\\Temp\\busy.tmp");

    const JunkDeletion recycled =
        DeleteJunkPath(shell_, files_, "C:\\Temp\\a.tmp", ShellDeletion::RecycleBin);
    EXPECT_EQ(recycled.outcome, JunkDeletionOutcome::Deleted);
    EXPECT_FALSE(files_.FileExists("C:\\Temp\\a.tmp"));
    // Moving the file to the recycle bin adds one entry there and removes the file from its
    // folder.
    ASSERT_EQ(shell_.RecycleBin().size(), 1u);

    EXPECT_EQ(DeleteJunkPath(shell_, files_, "C:\\Temp\\b.tmp", ShellDeletion::Permanent).outcome,
              JunkDeletionOutcome::Deleted);
    // A permanent deletion leaves the recycle bin as it was.
    EXPECT_EQ(shell_.RecycleBin().size(), 1u);
    // A second deletion of the same path reports Missing rather than a failure.
    EXPECT_EQ(DeleteJunkPath(shell_, files_, "C:\\Temp\\b.tmp", ShellDeletion::Permanent).outcome,
              JunkDeletionOutcome::Missing);

    const JunkDeletion refused =
        DeleteJunkPath(shell_, files_, "C:\\Temp\\busy.tmp", ShellDeletion::RecycleBin);
    EXPECT_EQ(refused.outcome, JunkDeletionOutcome::NotDeleted);
    // The failure carries the shell's reason text.
    EXPECT_NE(refused.reason.find("access denied"), std::string::npos) << refused.reason;
    EXPECT_TRUE(files_.FileExists("C:\\Temp\\busy.tmp"));
}

TEST_F(JunkDeletionTest, MaskKeepsTheCacheFolder) {
    ASSERT_TRUE(files_.AddFile("C:\\Cache\\a.dat", "x").ok());
    ASSERT_TRUE(files_.AddFile("C:\\Cache\\b", "x").ok());
    ASSERT_TRUE(files_.AddFile("C:\\Cache\\Content.IE5\\page.htm", "x").ok());
    ASSERT_TRUE(files_.AddFile("C:\\Cache\\Old\\x.htm", "x").ok());
    const JunkDeletion deletion =
        DeleteJunkPath(shell_, files_, "C:\\Cache\\*.*", ShellDeletion::Permanent);
    EXPECT_EQ(deletion.outcome, JunkDeletionOutcome::Deleted);
    EXPECT_FALSE(files_.FileExists("C:\\Cache\\a.dat"));
    EXPECT_FALSE(files_.FileExists("C:\\Cache\\b"));
    EXPECT_FALSE(files_.DirectoryExists("C:\\Cache\\Old"));
    EXPECT_TRUE(files_.FileExists("C:\\Cache\\Content.IE5\\page.htm"));
}

TEST_F(JunkDeletionTest, ALinkGoesAloneAndWhatItLeadsToStays) {
    ASSERT_TRUE(files_.AddFile("C:\\Outside\\precious.tmp", "x").ok());
    ASSERT_TRUE(files_.AddDirectories("C:\\Cache").ok());
    ASSERT_TRUE(files_.AddLink("C:\\Cache\\link", "C:\\Outside").ok());
    EXPECT_EQ(DeleteJunkPath(shell_, files_, "C:\\Cache\\*.*", ShellDeletion::Permanent).outcome,
              JunkDeletionOutcome::Deleted);
    // The link itself goes, but its target folder and the file inside it stay.
    EXPECT_FALSE(files_.DirectoryExists("C:\\Cache\\link"));
    EXPECT_TRUE(files_.FileExists("C:\\Outside\\precious.tmp"));
}

}  // namespace
}  // namespace kestrover
