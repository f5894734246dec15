// The rules dialog's model: the tab it opens on, loading the four files, the tree's clicks and
// keys with the fields they fill, the path field's colour and the add button, Add, Modify and
// Delete with its question, browsing, Autoselect, colours, double click, and saving on Close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RulesDialog.h"
#include "core/FaultyFileSystem.h"
#include "support/MemoryPlatform.h"
#include "support/ScriptedPrompts.h"

namespace kestrover {
namespace {

using Lines = std::vector<std::string>;

// The dialog's data folder, passed to its constructor; the four ini files below sit directly
// inside it, and the fixture creates it so that Close has somewhere to write.
constexpr std::string_view kDataFolder = "C:\\Kestrover\\";
const std::string kJunkFiles = "C:\\Kestrover\\junkfiles.ini";
const std::string kRecentFiles = "C:\\Kestrover\\RecentFiles.ini";
const std::string kCookies = "C:\\Kestrover\\mycookies.ini";
const std::string kAutoClean = "C:\\Kestrover\\autoclean.ini";

// Fixed values for the path tokens, so that expansions are predictable; the two Firefox entries
// hold "notfound-", which the first loading test reads back as the value shown for %firefoxprof%.
PathTokenValues WindowsValues() {
    PathTokenValues values;
    values.windowsFolder = "C:\\Windows";
    values.applicationData = "C:\\Users\\Ann\\AppData\\Roaming";
    values.localApplicationData = "C:\\Users\\Ann\\AppData\\Local";
    values.userProfile = "C:\\Users\\Ann";
    values.allUsersProfile = "C:\\ProgramData";
    values.programFiles = "C:\\Program Files";
    values.commonProgramFiles = "C:\\Program Files\\Common Files";
    values.systemRoot = "C:\\Windows";
    values.systemDrive = "C:";
    values.firefoxProfile = "notfound-";
    values.localFirefoxProfile = "notfound-";
    return values;
}

// Titles are matched exactly against the texts passed in: "Open files" gives RecentFiles, both
// cookie titles give Cookies, and the lower-case "open files" and the empty title fall back to
// Rules.
TEST(RulesDialogTab, ChosenByThePageTitle) {
    struct Case {
        const char* title;
        RulesTab tab;
    };
    const Case cases[] = {
        {"Open files", RulesTab::RecentFiles},
        {"Internet cache (index.dat)", RulesTab::Cookies},
        {"index.dat", RulesTab::Cookies},
        {"open files", RulesTab::Rules},
        {"Temporary files", RulesTab::Rules},
        {"Computer cleaning", RulesTab::Rules},
        {"", RulesTab::Rules},
    };
    const RulesDialogTexts english;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(RulesDialog::OpeningTab(c.title, english), c.tab);
    }
    // Once recentFilesTab is replaced, only the French title opens RecentFiles and the English one
    // falls through to Rules, so the match uses the given texts and no fixed English words.
    RulesDialogTexts french;
    french.recentFilesTab = "Fichiers ouverts";
    EXPECT_EQ(RulesDialog::OpeningTab("Fichiers ouverts", french), RulesTab::RecentFiles);
    EXPECT_EQ(RulesDialog::OpeningTab("Open files", french), RulesTab::Rules);
}

// Lines end at CRLF, LF or a lone CR, and one trailing break adds no empty line. So "\r\n" alone
// gives one empty line, while an inner blank line is kept.
TEST(RulesDialogEditors, TextAndLines) {
    struct Case {
        const char* text;
        Lines lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EditorTextLines(c.text), c.lines);
    }
    // Joining uses CRLF and adds no trailing break, which is the reverse of the splitting cases
    // above.
    EXPECT_EQ(EditorTextOf({"a", "", "b"}), "a\r\n\r\nb");
}

// MemoryPlatformParts supplies the in-memory files_ and shell_ and the platform_ the dialog runs
// on. The constructor seeds the data folder, one file in C:\Windows\Temp and an empty
// C:\Windows\Empty, which later decide node colours, Autoselect and the opened folders.
class RulesDialogTest : public ::testing::Test, protected testing::MemoryPlatformParts {
protected:
    RulesDialogTest() {
        EXPECT_TRUE(files_.AddDirectories(kDataFolder).ok());
        EXPECT_TRUE(files_.AddFile("C:\\Windows\\Temp\\a.tmp", "x").ok());
        EXPECT_TRUE(files_.AddDirectories("C:\\Windows\\Empty").ok());
    }

    // ASSERT inside a void helper ends only this helper on failure, so the failing path is
    // streamed to name the file.
    void AddDataFile(const std::string& path, std::string_view text) {
        ASSERT_TRUE(files_.AddFile(path, text).ok()) << path;
    }
    // A failed read yields the "<missing>" marker, so tests can check that a file was never
    // created by comparing against it.
    std::string FileText(const std::string& path) {
        Result<std::vector<std::uint8_t>> bytes = files_.ReadFile(path);
        if (!bytes) return "<missing>";
        return std::string(bytes->begin(), bytes->end());
    }
    // Every call reopens the fixture's single dialog, so reopening within one test reloads the
    // files into the same object; the default title picks the Rules tab.
    RulesDialog& Opened(std::string_view pageTitle = "Computer cleaning") {
        dialog_.Open(pageTitle);
        return dialog_;
    }

    testing::ScriptedPrompts prompts_;
    // dialog_ is declared after prompts_, so prompts_ is built before it is passed in; platform_
    // comes from the base class and is built earlier still.
    RulesDialog dialog_{platform_, prompts_, std::string(kDataFolder), WindowsValues()};
};

TEST_F(RulesDialogTest, OpensWithTheFilesAndTheFirstVariable) {
    AddDataFile(kJunkFiles,
                "!Zed : z\r\n%windir%\\Temp\\*.*\r\n!Browser\r\n#%appdata%\\B\\*.*\r\n");
    AddDataFile(kRecentFiles, "Microsoft\\Paint\r\n# note\r\n");
    AddDataFile(kCookies, "example.com\r\n");
    AddDataFile(kAutoClean, "Registry=1\r\nnbpass=2\r\nJunk=1\r\n");
    RulesDialog& dialog = Opened("Open files");

    EXPECT_EQ(dialog.Tab(), RulesTab::RecentFiles);
    ASSERT_EQ(dialog.Tree().Groups().size(), 2u);
    // A header without " : comment" gains a trailing colon, and groups come out sorted, so
    // "Browser" precedes "Zed : z" although it came second in the file.
    EXPECT_EQ(dialog.Tree().Groups()[0].text, "Browser:");
    EXPECT_EQ(dialog.Tree().Groups()[1].text, "Zed : z");
    // The file's final line break is dropped, and "# note" stays as typed, because the editors
    // hold raw text and not parsed rules.
    EXPECT_EQ(dialog.recentFilesText, "Microsoft\\Paint\r\n# note");
    EXPECT_EQ(dialog.cookiesText, "example.com");
    EXPECT_TRUE(dialog.autoClean.registry);
    EXPECT_EQ(dialog.autoClean.passCount, 2);
    EXPECT_TRUE(dialog.autoClean.junk);
    // Exec is absent from the file, so execute keeps its false value.
    EXPECT_FALSE(dialog.autoClean.execute);

    // Eleven token names, as many as the fields set in WindowsValues; index 0 is %windir%.
    EXPECT_EQ(dialog.VariableCount(), 11u);
    EXPECT_EQ(dialog.VariableIndex(), 0u);
    EXPECT_EQ(dialog.Variable(0), "%windir%");
    EXPECT_EQ(dialog.varval(), "C:\\Windows");
    dialog.cbVarChange(9);
    EXPECT_EQ(dialog.Variable(9), "%firefoxprof%");
    EXPECT_EQ(dialog.varval(), "notfound-");
    // 42 lies past the last index, 10, so the choice is ignored and the index stays at 9.
    dialog.cbVarChange(42);
    EXPECT_EQ(dialog.VariableIndex(), 9u);
    EXPECT_FALSE(dialog.SelectedNode());
}

// A missing autoclean.ini does not reset the settings: the values assigned before Open survive,
// while the tree and editors end up empty.
TEST_F(RulesDialogTest, MissingFilesLeaveEverythingEmptyAndKeepTheAutoCleanValues) {
    dialog_.autoClean.passCount = 4;
    dialog_.autoClean.streams = true;
    RulesDialog& dialog = Opened("Internet cache (index.dat)");
    EXPECT_EQ(dialog.Tab(), RulesTab::Cookies);
    EXPECT_TRUE(dialog.Tree().Empty());
    EXPECT_EQ(dialog.recentFilesText, "");
    EXPECT_EQ(dialog.cookiesText, "");
    EXPECT_EQ(dialog.autoClean.passCount, 4);
    EXPECT_TRUE(dialog.autoClean.streams);
}

TEST_F(RulesDialogTest, ClicksAndKeysToggleAndFillTheFields) {
    // Header spaces are trimmed around the name and comment. The "#" rule starts off and the
    // %APPDATA% rule starts on, which is why the group reads Partly.
    AddDataFile(kJunkFiles,
                "!  Browser :  cache files  \r\n%APPDATA%\\B\\*.*\r\n#%temp%\\x\\*.*\r\n"
                "!Plain\r\n%localfirefoxprof%\\cache2\\*.* -recurse\r\n");
    RulesDialog& dialog = Opened();
    const JunkNodeRef browser = JunkNodeRef::Group(0);
    const JunkNodeRef appdataRule = JunkNodeRef::Rule(0, 0);
    const JunkNodeRef tempRule = JunkNodeRef::Rule(0, 1);

    // A click on a group's label fills the name and comment and clears the path.
    dialog.tp = "something";
    dialog.tRulesClick(browser, TreeHit::Label);
    EXPECT_EQ(dialog.SelectedNode(), browser);
    EXPECT_EQ(dialog.tn, "Browser");
    EXPECT_EQ(dialog.tc, "cache files");
    EXPECT_EQ(dialog.tp, "");
    EXPECT_EQ(dialog.Tree().State(browser), CheckState::Partly);

    // A rule: its text in the path field, its variable chosen in the list (any case).
    dialog.tRulesClick(appdataRule, TreeHit::Label);
    // The path field shows the rule's text unchanged, and the token is found in the list
    // regardless of letter case.
    EXPECT_EQ(dialog.tp, "%APPDATA%\\B\\*.*");
    EXPECT_EQ(dialog.Variable(dialog.VariableIndex()), "%appdata%");
    EXPECT_EQ(dialog.varval(), "C:\\Users\\Ann\\AppData\\Roaming");
    EXPECT_EQ(dialog.tn, "Browser");  // the group's fields stay

    // A variable the list does not offer leaves the list as it was.
    dialog.tRulesClick(tempRule, TreeHit::Label);
    // The "#" that marks the rule off in the file is not part of the path field, and %temp% is not
    // among the eleven tokens, so the list keeps %appdata%.
    EXPECT_EQ(dialog.tp, "%temp%\\x\\*.*");
    EXPECT_EQ(dialog.Variable(dialog.VariableIndex()), "%appdata%");

    // The check box toggles; a group takes its rules with it.
    dialog.tRulesClick(tempRule, TreeHit::CheckBox);
    // With its other rule already on, switching this one on turns the whole group On.
    EXPECT_EQ(dialog.Tree().State(tempRule), CheckState::On);
    EXPECT_EQ(dialog.Tree().State(browser), CheckState::On);
    // Toggling a group that is On switches it and all of its rules Off.
    dialog.tRulesClick(browser, TreeHit::CheckBox);
    EXPECT_EQ(dialog.Tree().State(browser), CheckState::Off);
    EXPECT_EQ(dialog.Tree().State(appdataRule), CheckState::Off);

    // The space bar toggles the selected node and fills the fields; F2 does neither.
    dialog.tRulesKeyUp(TreeKey::Space);
    EXPECT_EQ(dialog.Tree().State(browser), CheckState::On);
    dialog.tn = "typed";
    dialog.tRulesKeyUp(TreeKey::F2);
    EXPECT_EQ(dialog.tn, "typed");
    EXPECT_EQ(dialog.Tree().State(browser), CheckState::On);
    // Any key other than Space and F2 refills the fields from the selected node without toggling
    // it, overwriting the typed name.
    dialog.tRulesKeyUp(TreeKey::Other);
    EXPECT_EQ(dialog.tn, "Browser");
    EXPECT_EQ(dialog.Tree().State(browser), CheckState::On);

    // A header without a comment: the name alone.
    dialog.tRulesClick(JunkNodeRef::Group(1), TreeHit::Label);
    EXPECT_EQ(dialog.tn, "Plain");
    EXPECT_EQ(dialog.tc, "");
    // The token is still recognised when the rule carries " -recurse" after its path.
    dialog.tRulesClick(JunkNodeRef::Rule(1, 0), TreeHit::Label);
    EXPECT_EQ(dialog.Variable(dialog.VariableIndex()), "%localfirefoxprof%");
}

TEST_F(RulesDialogTest, PathColourAndTheAddButton) {
    struct Case {
        const char* name;
        const char* path;
        bool maroon;
        bool addEnabled;
    };
    // In these cases the path turns maroon when it is a token alone or ends in a bare "%", but not
    // when it is empty or a token followed by a folder. Add is enabled only with a name and a
    // non-maroon path, so an empty path still enables the button even though btAddClick refuses
    // it.
    const Case cases[] = {
        {"Browser", "%windir%\\Temp\\*.*", false, true},
        {"Browser", "%windir%", true, false},
        {"Browser", "C:\\100%", true, false},
        {"Browser", "", false, true},
        {"", "%windir%\\Temp\\*.*", false, false},
        {"", "%windir%", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.path);
        dialog_.tn = c.name;
        dialog_.tp = c.path;
        EXPECT_EQ(dialog_.PathShownInMaroon(), c.maroon);
        EXPECT_EQ(dialog_.PathFieldColour(),
                  c.maroon ? std::optional<std::uint32_t>(128) : std::nullopt);
        EXPECT_EQ(dialog_.AddEnabled(), c.addEnabled);
    }
}

TEST_F(RulesDialogTest, AddModifyAndDelete) {
    AddDataFile(kJunkFiles, "!Browser : cache\r\n%appdata%\\B\\*.*\r\n");
    RulesDialog& dialog = Opened();

    // Nothing without a name or a path.
    dialog.tn = "Browser";
    dialog.tc = "cache";
    dialog.tp = "";
    EXPECT_FALSE(dialog.btAddClick());
    dialog.tn = "";
    dialog.tp = "%windir%\\Temp\\*.*";
    EXPECT_FALSE(dialog.btAddClick());

    // Into the group of exactly that text, switched off, made visible.
    dialog.tn = "Browser";
    // The name and comment give "Browser : cache", the existing group's exact text, so the rule
    // joins group 0 switched off, and the group turns Partly because its first rule is on.
    EXPECT_TRUE(dialog.btAddClick());
    EXPECT_EQ(dialog.VisibleNode(), JunkNodeRef::Rule(0, 1));
    EXPECT_EQ(dialog.Tree().State(JunkNodeRef::Rule(0, 1)), CheckState::Off);
    EXPECT_EQ(dialog.Tree().State(JunkNodeRef::Group(0)), CheckState::Partly);

    // A new group at the end; "name : " with an empty comment.
    dialog.tn = "Windows";
    dialog.tc = "";
    dialog.tp = "%windir%\\Temp\\*.tmp";
    EXPECT_TRUE(dialog.btAddClick());
    EXPECT_EQ(dialog.VisibleNode(), JunkNodeRef::Rule(1, 0));
    EXPECT_EQ(dialog.Tree().Groups()[1].text, "Windows : ");
    EXPECT_EQ(dialog.Tree().State(JunkNodeRef::Group(1)), CheckState::Off);

    // Modify: a rule takes the path, a group the name and comment; nothing selected, nothing.
    EXPECT_FALSE(dialog.btModClick());
    dialog.tRulesClick(JunkNodeRef::Rule(0, 0), TreeHit::Label);
    dialog.tp = "%appdata%\\C\\*.tmp";
    // The modified rule keeps its on state; the expected lines show it without "#".
    EXPECT_TRUE(dialog.btModClick());
    dialog.tp = "";
    EXPECT_FALSE(dialog.btModClick());
    dialog.tRulesClick(JunkNodeRef::Group(1), TreeHit::Label);
    dialog.tn = "Windows";
    dialog.tc = "temporary";
    EXPECT_TRUE(dialog.btModClick());
    // Each group is written after an empty line, and off rules carry a leading "#".
    EXPECT_EQ(dialog.Tree().ToLines(),
              (Lines{"", "!Browser : cache", "%appdata%\\C\\*.tmp", "#%windir%\\Temp\\*.*", "",
                     "!Windows : temporary", "#%windir%\\Temp\\*.tmp"}));

    // Delete asks first; Cancel keeps the node.
    prompts_.QueueAnswer(PromptAnswer::Cancel);
    EXPECT_FALSE(dialog.btDelClick());
    ASSERT_EQ(prompts_.Calls().size(), 1u);
    EXPECT_EQ(prompts_.Calls()[0].caption, "Confirmation");
    EXPECT_EQ(prompts_.Calls()[0].text, "Delete Windows : temporary ?");
    EXPECT_EQ(prompts_.Calls()[0].buttons, PromptButtons::OkCancel);
    EXPECT_EQ(dialog.Tree().Groups().size(), 2u);

    // OK removes the group with its rules.
    EXPECT_TRUE(dialog.btDelClick());
    EXPECT_EQ(dialog.Tree().Groups().size(), 1u);
    EXPECT_FALSE(dialog.SelectedNode());
    EXPECT_FALSE(dialog.btDelClick());  // nothing selected: nothing asked
    EXPECT_EQ(prompts_.Calls().size(), 2u);

    // A rule, with the button's caption from the language.
    dialog.tRulesClick(JunkNodeRef::Rule(0, 1), TreeHit::Label);
    EXPECT_TRUE(dialog.btDelClick());
    EXPECT_EQ(prompts_.Calls().back().text, "Delete %windir%\\Temp\\*.* ?");
    EXPECT_EQ(dialog.Tree().ToLines(), (Lines{"", "!Browser : cache", "%appdata%\\C\\*.tmp"}));
}

TEST_F(RulesDialogTest, RenameInPlace) {
    AddDataFile(kJunkFiles, "!Browser : cache\r\n%appdata%\\B\\*.*\r\n");
    RulesDialog& dialog = Opened();
    // With nothing selected, an in-place edit is refused.
    EXPECT_FALSE(dialog.tRulesEdited("nothing selected"));
    dialog.tRulesClick(JunkNodeRef::Group(0), TreeHit::Label);
    dialog.tRulesKeyUp(TreeKey::F2);
    EXPECT_TRUE(dialog.tRulesEdited("Web : caches"));
    dialog.tRulesClick(JunkNodeRef::Rule(0, 0), TreeHit::Label);
    // The text "#off" is refused for a rule, while a plain path is accepted, and the rule stays on
    // in the saved lines.
    EXPECT_FALSE(dialog.tRulesEdited("#off"));
    EXPECT_TRUE(dialog.tRulesEdited("%appdata%\\W\\*.*"));
    EXPECT_EQ(dialog.Tree().ToLines(), (Lines{"", "!Web : caches", "%appdata%\\W\\*.*"}));
}

TEST_F(RulesDialogTest, Browse) {
    std::vector<std::string> starts;
    std::optional<std::string> answer = "C:\\Users\\Ann\\AppData\\Local\\Temp";
    // The folder browser is replaced by a lambda that records each start folder and returns the
    // current answer, so both directions of the path mapping can be checked.
    dialog_.browseForFolder = [&](std::string_view start) {
        starts.emplace_back(start);
        return answer;
    };
    struct Case {
        const char* path;
        const char* start;
    };
    // Empty or blank paths start at the %windir% value. Flags after the path and the final mask
    // are dropped and known tokens are expanded, while the unknown %temp% is left as written.
    const Case cases[] = {
        {"", "C:\\Windows"},
        {"   ", "C:\\Windows"},
        {"%windir%\\Temp\\*.* -recurse", "C:\\Windows\\Temp"},
        {"%localappdata%", "C:\\Users\\Ann\\AppData\\Local"},
        {"%temp%\\x\\*.*", "%temp%\\x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dialog_.tp = c.path;
        EXPECT_EQ(dialog_.BrowseStartFolder(), c.start);
    }

    dialog_.tp = "%windir%\\Temp\\*.*";
    // The chosen folder is turned back into token form: the Local folder becomes
    // "%localappdata%\Temp" and not a %userprofile% path, even though both values are prefixes of
    // it.
    EXPECT_TRUE(dialog_.BrowseClick());
    EXPECT_EQ(starts, (Lines{"C:\\Windows\\Temp"}));
    EXPECT_EQ(dialog_.tp, "%localappdata%\\Temp");

    answer = "C:\\Windows";
    EXPECT_TRUE(dialog_.BrowseClick());
    // "C:\Windows" maps to %windir% although systemRoot holds the same value, and a bare token
    // shows maroon.
    EXPECT_EQ(dialog_.tp, "%windir%");
    EXPECT_TRUE(dialog_.PathShownInMaroon());

    answer.reset();
    // A cancelled browse (no answer) and a missing callback both return false and leave the path
    // as it was.
    EXPECT_FALSE(dialog_.BrowseClick());
    EXPECT_EQ(dialog_.tp, "%windir%");
    dialog_.browseForFolder = nullptr;
    EXPECT_FALSE(dialog_.BrowseClick());
}

TEST_F(RulesDialogTest, AutoselectColoursAndDoubleClick) {
    AddDataFile(kJunkFiles,
                "!Windows : temp\r\n#%windir%\\Temp\\*.* -recurse\r\n%windir%\\Empty\\*.*\r\n"
                "%windir%\\Gone\\*.*\r\n!Passwords : browser\r\n%windir%\\Temp\\*.tmp\r\n");
    RulesDialog& dialog = Opened();
    // Groups sorted: "Passwords : browser", then "Windows : temp".
    const JunkNodeRef temp = JunkNodeRef::Rule(1, 0);
    const JunkNodeRef empty = JunkNodeRef::Rule(1, 1);
    const JunkNodeRef gone = JunkNodeRef::Rule(1, 2);
    const JunkNodeRef password = JunkNodeRef::Rule(0, 0);

    // Before Autoselect, the off rule over a folder holding a file is Grey, the on rule over an
    // existing empty folder is Black, and the rule whose folder is missing is Red.
    EXPECT_EQ(dialog.NodeColour(temp), JunkNodeColour::Grey);
    EXPECT_EQ(dialog.NodeColour(empty), JunkNodeColour::Black);
    EXPECT_EQ(dialog.NodeColour(gone), JunkNodeColour::Red);
    EXPECT_EQ(dialog.NodeColour(JunkNodeRef::Group(1)), JunkNodeColour::Black);

    // There is one decision per rule, four in all. Only the temp rule ends on; the empty, missing
    // and Passwords rules end off, which leaves the Passwords group Off and the Windows group
    // Partly.
    std::vector<AutoselectDecision> decisions = dialog.btautoselClick();
    ASSERT_EQ(decisions.size(), 4u);
    EXPECT_EQ(dialog.Tree().State(temp), CheckState::On);
    EXPECT_EQ(dialog.Tree().State(empty), CheckState::Off);
    EXPECT_EQ(dialog.Tree().State(gone), CheckState::Off);
    EXPECT_EQ(dialog.Tree().State(password), CheckState::Off);
    EXPECT_EQ(dialog.Tree().State(JunkNodeRef::Group(0)), CheckState::Off);
    EXPECT_EQ(dialog.Tree().State(JunkNodeRef::Group(1)), CheckState::Partly);

    // Once switched on, the temp rule turns Blue, the now-off empty rule turns Grey, and the
    // selected node draws White.
    EXPECT_EQ(dialog.NodeColour(temp), JunkNodeColour::Blue);
    EXPECT_EQ(dialog.NodeColour(empty), JunkNodeColour::Grey);
    dialog.tRulesClick(gone, TreeHit::Label);
    EXPECT_EQ(dialog.NodeColour(gone), JunkNodeColour::White);

    // The folder states are kept until asked again.
    ASSERT_TRUE(files_.AddDirectories("C:\\Windows\\Gone").ok());
    dialog.tRulesClick(temp, TreeHit::Label);
    EXPECT_EQ(dialog.NodeColour(gone), JunkNodeColour::Red);
    dialog.RefreshFolderStates();
    EXPECT_EQ(dialog.NodeColour(gone), JunkNodeColour::Grey);

    // A double click opens a rule's folder; a group opens nothing.
    EXPECT_TRUE(dialog.tRulesDblClick(temp).ok());
    EXPECT_TRUE(dialog.tRulesDblClick(JunkNodeRef::Group(0)).ok());
    dialog.tRulesClick(empty, TreeHit::Label);
    EXPECT_TRUE(dialog.mnOpenDirectoryClick().ok());
    EXPECT_EQ(shell_.OpenedFolders(), (Lines{"C:\\Windows\\Temp", "C:\\Windows\\Empty"}));
}

TEST_F(RulesDialogTest, CloseWritesTheFiles) {
    // Group B is listed first in the file but is written second, and the A rule starts off.
    AddDataFile(kJunkFiles, "!B\r\n%windir%\\Temp\\*.*\r\n!A : a\r\n#%windir%\\x\\*.*\r\n");
    AddDataFile(kRecentFiles, "Microsoft\\Paint\r\n");
    RulesDialog& dialog = Opened();
    dialog.recentFilesText = "Microsoft\\Paint\r\nMicrosoft\\WordPad\r\n";
    // cookiesText is set, but mycookies.ini does not exist, so Close leaves it uncreated.
    dialog.cookiesText = "example.com";  // no such file: not written
    dialog.autoClean.registry = true;
    dialog.autoClean.passCount = 3;
    // Rule(0, 0) is A's off rule after sorting; the click switches it on, so it is written without
    // "#".
    dialog.tRulesClick(JunkNodeRef::Rule(0, 0), TreeHit::CheckBox);

    ASSERT_TRUE(dialog.Close().ok());
    // The output has sorted groups, an empty line before each group, and "!B" normalised to "!B:".
    EXPECT_EQ(FileText(kJunkFiles),
              "\r\n!A : a\r\n%windir%\\x\\*.*\r\n\r\n!B:\r\n%windir%\\Temp\\*.*\r\n");
    // The editor text is written with one CRLF at the end, even though it already ended in a
    // break.
    EXPECT_EQ(FileText(kRecentFiles), "Microsoft\\Paint\r\nMicrosoft\\WordPad\r\n");
    EXPECT_EQ(FileText(kCookies), "<missing>");
    // Every setting is written in a fixed order as 0 or 1, and nbpass holds the pass count.
    EXPECT_EQ(FileText(kAutoClean),
              "Registry=1\r\nnbpass=3\r\nactive=0\r\nselect=0\r\nIndex=0\r\nExec=0\r\nMap=0\r\n"
              "Find=0\r\nCompat=0\r\nURL=0\r\nFiles=0\r\nJunk=0\r\nNotToBin=0\r\nStart=0\r\n"
              "Stream=0\r\n");

    // Opening again shows what was saved.
    RulesDialog& again = Opened();
    EXPECT_EQ(again.Tree().ToLines(),
              (Lines{"", "!A : a", "%windir%\\x\\*.*", "", "!B:", "%windir%\\Temp\\*.*"}));
    EXPECT_EQ(again.autoClean.passCount, 3);
    // Reading back drops the final break again, as at the first opening.
    EXPECT_EQ(again.recentFilesText, "Microsoft\\Paint\r\nMicrosoft\\WordPad");
}

TEST_F(RulesDialogTest, CloseCreatesTheRuleFileAndKeepsFileNames) {
    // Opening with no files and closing creates both the rule file, empty, and the settings file.
    RulesDialog& dialog = Opened();
    ASSERT_TRUE(dialog.Close().ok());
    EXPECT_EQ(FileText(kJunkFiles), "");
    EXPECT_TRUE(files_.FileExists(kAutoClean));

    // An existing file keeps its letter case; a UTF-8 file stays UTF-8.
    ASSERT_TRUE(files_.DeleteFile(kJunkFiles).ok());
    // The rule file exists only under a differently cased name, with three leading bytes before
    // the first header.
    AddDataFile("C:\\Kestrover\\JunkFiles.INI",
                "\xEF\xBB\xBF!Caf\xC3\xA9 : x\r\n%windir%\\a\\*.*\r\n");
    RulesDialog& mixed = Opened();
    // The path the dialog uses is the existing file's own name, so Close writes into it instead of
    // creating a lower-case twin, as the single listing entry confirms.
    EXPECT_EQ(mixed.JunkFilesPath(), "C:\\Kestrover\\JunkFiles.INI");
    ASSERT_TRUE(mixed.Close().ok());
    Result<std::vector<FileEntry>> listed = files_.FindFiles("C:\\Kestrover\\junk*");
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].name, "JunkFiles.INI");
    // The leading bytes are written back ahead of the empty line that opens the first group.
    EXPECT_EQ(FileText("C:\\Kestrover\\JunkFiles.INI"),
              "\xEF\xBB\xBF\r\n!Caf\xC3\xA9 : x\r\n%windir%\\a\\*.*\r\n");
}

TEST_F(RulesDialogTest, CloseFailures) {
    AddDataFile(kJunkFiles, "!A : a\r\n%windir%\\a\\*.*\r\n");
    AddDataFile(kRecentFiles, "Old\r\n");

    // The auto-clean settings cannot be written (a folder stands in their place): swallowed.
    ASSERT_TRUE(files_.AddDirectories(kAutoClean).ok());
    RulesDialog& dialog = Opened();
    dialog.recentFilesText = "New";
    EXPECT_TRUE(dialog.Close().ok());
    EXPECT_EQ(FileText(kRecentFiles), "New\r\n");
    ASSERT_TRUE(files_.RemoveDirectory(kAutoClean).ok());

    // The rule file cannot be written: reported, and the editors are written all the same.
    Opened();
    dialog.recentFilesText = "Newer";
    files_.FailNextFileCreation();
    // The failed creation of the rule file is reported, while the rule file keeps the text the
    // first Close wrote and the recent files are saved anyway.
    EXPECT_FALSE(dialog.Close().ok());
    EXPECT_EQ(FileText(kJunkFiles), "\r\n!A : a\r\n%windir%\\a\\*.*\r\n");
    EXPECT_EQ(FileText(kRecentFiles), "Newer\r\n");
}

TEST_F(RulesDialogTest, FilesThatCannotBeReadAreNotWrittenOver) {
    AddDataFile(kJunkFiles, "!A : a\r\n%windir%\\a\\*.*\r\n");
    AddDataFile(kRecentFiles, "Old\r\n");
    // Every read fails with AccessDenied. The Platform is assembled from the base's parts with the
    // faulty file system in place of files_.
    testing_support::FaultyFileSystem faulty(files_);
    faulty.FailReads(ErrorCode::AccessDenied);
    Platform platform{memory_,   faulty,    environment_, clock_,         shell_,
                      security_, urlCache_, shellLink_,   processWindows_};
    RulesDialog dialog(platform, prompts_, std::string(kDataFolder), WindowsValues());
    dialog.Open("");
    EXPECT_TRUE(dialog.Tree().Empty());
    dialog.recentFilesText = "New";
    // Because loading failed, Close reports the read error and overwrites neither the rule file
    // nor the recent files, yet the absent settings file is still created.
    Status closed = dialog.Close();
    ASSERT_FALSE(closed.ok());
    EXPECT_EQ(closed.code(), ErrorCode::AccessDenied);
    EXPECT_EQ(FileText(kJunkFiles), "!A : a\r\n%windir%\\a\\*.*\r\n");
    EXPECT_EQ(FileText(kRecentFiles), "Old\r\n");
    EXPECT_TRUE(files_.FileExists(kAutoClean));
}

TEST_F(RulesDialogTest, BadRuleFilesOpenAndSave) {
    std::string junk;
    // 5000 arbitrary byte values form a file that is not valid rule text.
    for (int i = 0; i < 5000; ++i) junk.push_back(static_cast<char>((i * 131) & 0xFF));
    std::string many;
    // 100000 lines, with a header on every 50th line, give 2000 headers whose names repeat, since
    // they are taken modulo 977.
    for (int i = 0; i < 100'000; ++i) {
        many += (i % 50 == 0) ? "!G" + std::to_string(i % 977) + "\r\n"
                              : "%windir%\\x" + std::to_string(i) + "\\*.*\r\n";
    }
    // One header and one path, each over 100000 characters long.
    std::string longLine = "!" + std::string(100'000, 'g') + "\r\n%windir%\\" +
                           std::string(100'000, 'f') + "\\*.*\r\n";
    for (const std::string* content : {&junk, &many, &longLine}) {
        SCOPED_TRACE(content->size());
        // AddFile succeeds over the file that the previous round's Close wrote, so each round
        // starts from its own content.
        ASSERT_TRUE(files_.AddFile(kJunkFiles, *content).ok());
        RulesDialog& dialog = Opened();
        const Lines first = dialog.Tree().ToLines();
        // Colours are asked for at most three groups and their first rules, which exercises the
        // folder lookups without visiting every node.
        for (std::size_t group = 0; group < std::min<std::size_t>(3, dialog.Tree().Groups().size());
             ++group) {
            (void)dialog.NodeColour(JunkNodeRef::Group(group));
            if (!dialog.Tree().Groups()[group].rules.empty()) {
                (void)dialog.NodeColour(JunkNodeRef::Rule(group, 0));
            }
        }
        ASSERT_TRUE(dialog.Close().ok());
        // The expectation passes the first load through FromLines, so the saved file must reopen
        // to the tree's own normal form and not to the raw input.
        EXPECT_EQ(Opened().Tree().ToLines(), JunkRuleTree::FromLines(first).ToLines());
    }
}

}  // namespace
}  // namespace kestrover
