// The tree of junk-file rules: reading "junkfiles.ini" and writing it back, the check states,
// toggling and the edits, Autoselect against a disk, the node colours, the path variables,
// bad input, and the rule file that ships with the program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Text.h"
#include "core/TextCodec.h"
#include "core/TextFile.h"
#include "platform/memory/MemoryFileSystem.h"
#include "privacy/JunkRule.h"
#include "privacy/JunkRuleFile.h"
#include "privacy/PathTokens.h"

namespace kestrover {
namespace {

using Lines = std::vector<std::string>;

// The values of a 64-bit Windows 10 with a Firefox profile.
PathTokenValues WindowsValues() {
    PathTokenValues values;
    values.windowsFolder = "C:\\Windows";
    values.applicationData = "C:\\Users\\Ann\\AppData\\Roaming";
    values.localApplicationData = "C:\\Users\\Ann\\AppData\\Local";
    values.userProfile = "C:\\Users\\Ann";
    values.allUsersProfile = "C:\\ProgramData";
    values.programFilesX86 = "C:\\Program Files (x86)";
    values.programFiles = "C:\\Program Files";
    values.commonProgramFilesX86 = "C:\\Program Files (x86)\\Common Files";
    values.commonProgramFiles = "C:\\Program Files\\Common Files";
    values.systemRoot = "C:\\Windows";
    values.systemDrive = "C:";
    values.firefoxProfile =
        "C:\\Users\\Ann\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\ab.default";
    values.localFirefoxProfile =
        "C:\\Users\\Ann\\AppData\\Local\\Mozilla\\Firefox\\Profiles\\ab.default";
    return values;
}

// Group texts in tree order, which is the sorted order FromLines leaves.
std::vector<std::string> GroupTexts(const JunkRuleTree& tree) {
    std::vector<std::string> texts;
    for (const JunkRuleGroup& group : tree.Groups()) texts.push_back(group.text);
    return texts;
}

// ---- reading and writing ---------------------------------------------------------------

struct LoadCase {
    // Shown through SCOPED_TRACE when a case fails.
    const char* name;
    Lines file;
    Lines written;         // ToLines after loading
    Lines rewritten = {};  // ToLines after loading that, when it differs
};

// ToLines puts a blank line before each header. Example: "!Browser" is written as "!Browser:". The
// rule "%windir%\\x\\*.tmp" before any header becomes the header "!%windir%\\x\\*.tmp", which
// reads back as "!%windir%\\x\\*.tmp:" on the next load. "!A : 2" and "!a : 2" compare equal
// ignoring case, so they keep file order, and both come before "!b : 1".
TEST(JunkRuleTree, LoadsAndWritesBack) {
    const LoadCase cases[] = {
        {"a header without a colon gets one",
         {"!Browser", "%windir%\\a\\*.tmp"},
         {"", "!Browser:", "%windir%\\a\\*.tmp"}},
        {"a header with its colon stays as it is",
         {"!Name : comment", "#%windir%\\a\\*.*"},
         {"", "!Name : comment", "#%windir%\\a\\*.*"}},
        {"a rule before the first header becomes a group header",
         {"%windir%\\x\\*.tmp", "!Group : c", "C:\\y\\*.log"},
         {"", "!%windir%\\x\\*.tmp", "", "!Group : c", "C:\\y\\*.log"},
         // ...which reads back as a header without a colon.
         {"", "!%windir%\\x\\*.tmp:", "", "!Group : c", "C:\\y\\*.log"}},
        {"an off rule before the first header too",
         {"#%windir%\\x\\*.tmp"},
         {"", "!%windir%\\x\\*.tmp"},
         {"", "!%windir%\\x\\*.tmp:"}},
        {"blank lines and blanks around lines go",
         {"", "   ", "\t", "  !G : c  ", "", "  %windir%\\a\\*.* -recurse  ", "\t#C:\\b\\*.log"},
         {"", "!G : c", "%windir%\\a\\*.* -recurse", "#C:\\b\\*.log"}},
        {"groups sorted ignoring case, equal texts in file order, rules in file order",
         {"!b : 1", "r2", "r1", "!A : 2", "x", "!a : 2", "y"},
         {"", "!A : 2", "x", "", "!a : 2", "y", "", "!b : 1", "r2", "r1"}},
        {"a header alone is an empty group", {"!", "!Only"}, {"", "!:", "", "!Only:"}},
        {"a number sign alone is an empty rule switched off", {"!G:", "#"}, {"", "!G:", "#"}},
        {"an empty file", {}, {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        JunkRuleTree tree = JunkRuleTree::FromLines(c.file);
        EXPECT_EQ(tree.ToLines(), c.written);
        // What was written reads back as the same tree, once every node is a group.
        const Lines& rewritten = c.rewritten.empty() ? c.written : c.rewritten;
        // Reading what was written must give rewritten, and rewritten must reproduce itself, so a
        // further save changes nothing.
        EXPECT_EQ(JunkRuleTree::FromLines(tree.ToLines()).ToLines(), rewritten);
        EXPECT_EQ(JunkRuleTree::FromLines(rewritten).ToLines(), rewritten);
    }
}

TEST(JunkRuleTree, HeaderWithoutColonIsShownWithIt) {
    JunkRuleTree tree = JunkRuleTree::FromLines(Lines{"!Browser", "%windir%\\a\\*.*"});
    ASSERT_EQ(tree.Groups().size(), 1u);
    // The colon is added to the stored group text, not only when the file is written.
    EXPECT_EQ(tree.Groups()[0].text, "Browser:");
    EXPECT_EQ(tree.Groups()[0].rules[0].text, "%windir%\\a\\*.*");
}

TEST(JunkRuleTree, RuleBeforeFirstHeaderIsTopLevelWithoutRules) {
    JunkRuleTree tree = JunkRuleTree::FromLines(Lines{"#C:\\x\\*.tmp", "!Z : z", "C:\\y\\*.*"});
    // A line before the first header becomes a group with its "#" dropped. Its off mark survives
    // as the group's state, and its text is no rule, so RuleCount is 1.
    ASSERT_EQ(GroupTexts(tree), (Lines{"C:\\x\\*.tmp", "Z : z"}));
    EXPECT_TRUE(tree.Groups()[0].rules.empty());
    EXPECT_EQ(tree.Groups()[0].state, CheckState::Off);
    EXPECT_EQ(tree.Groups()[1].rules.size(), 1u);
    EXPECT_EQ(tree.RuleCount(), 1u);
}

TEST(JunkRuleTree, GroupStatesFollowTheirRules) {
    JunkRuleTree tree = JunkRuleTree::FromLines(Lines{
        "!All on:", "a", "b",     //
        "!All off:", "#a", "#b",  //
        "!Mixed:", "a", "#b",     //
        "!Empty:",                //
    });
    // Sorting ignores case and puts "All off:" before "All on:"; an empty group counts as Off.
    ASSERT_EQ(GroupTexts(tree), (Lines{"All off:", "All on:", "Empty:", "Mixed:"}));
    EXPECT_EQ(tree.Groups()[0].state, CheckState::Off);
    EXPECT_EQ(tree.Groups()[1].state, CheckState::On);
    EXPECT_EQ(tree.Groups()[2].state, CheckState::Off);
    EXPECT_EQ(tree.Groups()[3].state, CheckState::Partly);
    EXPECT_EQ(tree.Groups()[3].rules[0].state, CheckState::On);
    EXPECT_EQ(tree.Groups()[3].rules[1].state, CheckState::Off);
}

// ---- toggling and editing --------------------------------------------------------------

TEST(JunkRuleTree, Toggle) {
    struct Case {
        const char* name;
        JunkNodeRef node;
        Lines written;
    };
    // G starts partly on (a on, b off) and H starts on, so each case begins from a known mix.
    const Lines file = {"!G : c", "a", "#b", "!H : d", "c"};
    // A partly-on group goes on rather than off; only a group that is fully on goes off.
    const Case cases[] = {
        {"a rule that is on goes off; its group follows",
         JunkNodeRef::Rule(0, 0),
         {"", "!G : c", "#a", "#b", "", "!H : d", "c"}},
        {"a rule that is off goes on",
         JunkNodeRef::Rule(0, 1),
         {"", "!G : c", "a", "b", "", "!H : d", "c"}},
        {"a group partly on goes on with all its rules",
         JunkNodeRef::Group(0),
         {"", "!G : c", "a", "b", "", "!H : d", "c"}},
        {"a group on goes off with all its rules",
         JunkNodeRef::Group(1),
         {"", "!G : c", "a", "#b", "", "!H : d", "#c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JunkRuleTree tree = JunkRuleTree::FromLines(file);
        tree.Toggle(c.node);
        EXPECT_EQ(tree.ToLines(), c.written);
    }

    // Sequence on G: turning b on makes the group On, turning a off makes it Partly, and turning b
    // off makes it Off.
    JunkRuleTree tree = JunkRuleTree::FromLines(file);
    tree.Toggle(JunkNodeRef::Rule(0, 1));
    EXPECT_EQ(tree.State(JunkNodeRef::Group(0)), CheckState::On);
    tree.Toggle(JunkNodeRef::Rule(0, 0));
    EXPECT_EQ(tree.State(JunkNodeRef::Group(0)), CheckState::Partly);
    tree.Toggle(JunkNodeRef::Rule(0, 1));
    EXPECT_EQ(tree.State(JunkNodeRef::Group(0)), CheckState::Off);
    // A node that is not there changes nothing.
    tree.Toggle(JunkNodeRef::Rule(0, 9));
    tree.Toggle(JunkNodeRef::Group(7));
    EXPECT_EQ(tree.ToLines(), (Lines{"", "!G : c", "#a", "#b", "", "!H : d", "c"}));
}

TEST(JunkRuleTree, AddedRulesAreOffInTheExactGroupOrANewOne) {
    JunkRuleTree tree = JunkRuleTree::FromLines(Lines{"!Browser : cache", "a", "!Zed : z", "z"});
    // The group is found by its exact text, so the rule lands at index 1 of group 0. It starts
    // off, which leaves the group Partly.
    std::optional<JunkNodeRef> added = tree.AddRule("Browser : cache", "%appdata%\\b\\*.*");
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, JunkNodeRef::Rule(0, 1));
    EXPECT_EQ(tree.State(*added), CheckState::Off);
    EXPECT_EQ(tree.State(JunkNodeRef::Group(0)), CheckState::Partly);

    // Another letter case is another group, appended after the sorted ones.
    added = tree.AddRule("browser : cache", "c");
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, JunkNodeRef::Rule(2, 0));
    EXPECT_EQ(tree.State(JunkNodeRef::Group(2)), CheckState::Off);
    EXPECT_EQ(tree.ToLines(), (Lines{"", "!Browser : cache", "a", "#%appdata%\\b\\*.*", "",
                                     "!Zed : z", "z", "", "!browser : cache", "#c"}));

    // Refused texts: empty or blank text, a leading "#" or "!" even after blanks, and any line
    // break.
    for (const char* refused : {"", "   ", "#x", "!x", " #x", "a\r\nb", "a\nb"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(tree.AddRule("Browser : cache", refused));
    }
    // A group text with a line break is refused too, so no group is made.
    EXPECT_FALSE(tree.AddRule("Two\nlines : x", "a"));
    // The four rules are a, the added rule, z and c; no refused call added anything.
    EXPECT_EQ(tree.RuleCount(), 4u);
}

TEST(JunkRuleTree, SetTextAndRemove) {
    JunkRuleTree tree = JunkRuleTree::FromLines(Lines{"!A : a", "r1", "#r2", "!B : b", "s"});
    // The new text keeps the rule's off state, so it is written with "#".
    EXPECT_TRUE(tree.SetText(JunkNodeRef::Rule(0, 1), "%windir%\\new\\*.tmp"));
    EXPECT_TRUE(tree.SetText(JunkNodeRef::Group(1), "Bee : renamed"));
    // Refused: a text that would read back as an off mark, an empty text, a text split over lines,
    // and a node that does not exist. None of these changes the tree.
    EXPECT_FALSE(tree.SetText(JunkNodeRef::Rule(0, 0), "#hidden"));
    EXPECT_FALSE(tree.SetText(JunkNodeRef::Rule(0, 0), ""));
    EXPECT_FALSE(tree.SetText(JunkNodeRef::Group(0), "a\nb"));
    EXPECT_FALSE(tree.SetText(JunkNodeRef::Rule(5, 0), "x"));
    EXPECT_EQ(tree.ToLines(),
              (Lines{"", "!A : a", "r1", "#%windir%\\new\\*.tmp", "", "!Bee : renamed", "s"}));

    EXPECT_TRUE(tree.Remove(JunkNodeRef::Rule(0, 0)));
    // With a removed, only the off rule remains, so the group turns Off.
    EXPECT_EQ(tree.State(JunkNodeRef::Group(0)), CheckState::Off);
    EXPECT_TRUE(tree.Remove(JunkNodeRef::Group(0)));
    // After group 0 is removed only one group is left, so index 3 is out of range.
    EXPECT_FALSE(tree.Remove(JunkNodeRef::Group(3)));
    EXPECT_EQ(tree.ToLines(), (Lines{"", "!Bee : renamed", "s"}));
}

// ---- rule folders, Autoselect and colours ------------------------------------------------

TEST(JunkRuleFolder, ExpandedFolderOfARule) {
    PathTokenValues values = WindowsValues();
    struct Case {
        const char* rule;
        const char* folder;
        bool recursive;
    };
    // Unlike ParseJunkRule, this only expands: unknown variables and relative folders come back as
    // written, a root "C:\\" loses its backslash, and a bare mask gives an empty folder. Recursion
    // is read from "-recurse" in any letter case.
    const Case cases[] = {
        {"%windir%\\Temp\\*.* -recurse", "C:\\Windows\\Temp", true},
        {"%WINDIR%\\Temp\\*.* -RECURSE", "C:\\Windows\\Temp", true},
        {"%FIREFOXPROF%\\cache\\*.*",
         "C:\\Users\\Ann\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\ab.default\\cache", false},
        {"%firefoxprof%\\cache\\*.*",
         "C:\\Users\\Ann\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\ab.default\\cache", false},
        {"%programfiles(x86)%\\App\\*.log", "C:\\Program Files (x86)\\App", false},
        {"C:\\*.tmp", "C:", false},
        {"C:*.tmp", "C:", false},
        {"%unknown%\\x\\*.*", "%unknown%\\x", false},
        {"relative\\x\\*.*", "relative\\x", false},
        {"*.tmp", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(ExpandedRuleFolder(c.rule, values), c.folder);
        EXPECT_EQ(IsRecursiveRule(c.rule), c.recursive);
    }
    // On 32-bit Windows the "(x86)" folders are empty and leave no folder of their own.
    values.programFilesX86.clear();
    EXPECT_EQ(ExpandedRuleFolder("%programfiles(x86)%\\App\\*.log", values), "\\App");
}

// A small disk shared by the Autoselect tests. It holds a folder with a file, an empty folder, a
// file where a folder would be, and the files the risky-group test looks at.
class AutoselectTest : public ::testing::Test {
protected:
    AutoselectTest() {
        EXPECT_TRUE(files_.AddFile("C:\\Windows\\Temp\\a.tmp", "x").ok());
        EXPECT_TRUE(files_.AddDirectories("C:\\Windows\\Empty").ok());
        EXPECT_TRUE(files_.AddFile("C:\\Users\\Ann\\AppData\\Roaming\\Pw\\k.db", "x").ok());
        EXPECT_TRUE(files_.AddFile("C:\\Windows\\Logs\\CBS\\CBS.log", "x").ok());
        EXPECT_TRUE(files_.AddFile("C:\\Windows\\NotAFolder", "x").ok());
    }

    // Loads the lines, runs Autoselect against files_ with WOW64 redirection off, and hands back
    // the decisions only when asked.
    JunkRuleTree Run(const Lines& file, std::vector<AutoselectDecision>* decisions = nullptr) {
        JunkRuleTree tree = JunkRuleTree::FromLines(file);
        std::vector<AutoselectDecision> made =
            tree.Autoselect(files_, values_, Wow64Redirection::Off);
        if (decisions) *decisions = std::move(made);
        return tree;
    }

    MemoryFileSystem files_;
    PathTokenValues values_ = WindowsValues();
};

TEST_F(AutoselectTest, SwitchesRulesByTheirFolders) {
    std::vector<AutoselectDecision> decisions;
    JunkRuleTree tree = Run(
        {
            "!Temp : t",
            "#%windir%\\Temp\\*.* -recurse",  // files there: on
            "%windir%\\Empty\\*.*",           // empty: off
            "%windir%\\Missing\\*.*",         // missing: off
            "%unknown%\\Temp\\*.*",           // unknown variable: off
            "Windows\\Temp\\*.*",             // relative: off
            "%windir%\\NotAFolder\\*.*",      // a file, not a folder: off
            "%firefoxprof%\\cache\\*.*",      // no profile: off
        },
        &decisions);
    // There is one decision per rule, seven in all; only the first, whose folder holds a file, is
    // switched on.
    ASSERT_EQ(decisions.size(), 7u);
    // Unknown variables, relative paths, a file in a folder's place and the unset profile are all
    // reported as a missing folder.
    const AutoselectReason reasons[] = {
        AutoselectReason::FolderHasEntries, AutoselectReason::FolderEmpty,
        AutoselectReason::FolderMissing,    AutoselectReason::FolderMissing,
        AutoselectReason::FolderMissing,    AutoselectReason::FolderMissing,
        AutoselectReason::FolderMissing,
    };
    for (std::size_t i = 0; i < decisions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(decisions[i].reason, reasons[i]);
        EXPECT_EQ(decisions[i].after, i == 0 ? CheckState::On : CheckState::Off);
    }
    // The rule was switched off in the file, so before is Off and after is On.
    EXPECT_EQ(decisions[0].before, CheckState::Off);
    EXPECT_EQ(decisions[0].folder, "C:\\Windows\\Temp");
    // One rule on and six off leave the group Partly.
    EXPECT_EQ(tree.State(JunkNodeRef::Group(0)), CheckState::Partly);

    // The Firefox profile that was never found.
    values_.firefoxProfile = "notfound-";
    // The unfound profile value leaves the rule off as well.
    EXPECT_EQ(Run({"!F:", "%firefoxprof%\\*.*"}).State(JunkNodeRef::Rule(0, 0)), CheckState::Off);
}

TEST_F(AutoselectTest, RiskyGroupsAreNeverSwitchedOn) {
    // Each text holds "pass" or "warning" in some letter case, "bypass" among them. Their rules
    // stay off even though both folders hold files.
    for (const char* group : {"Passwords : browser", "Browser PASSWORDS",
                              "Windows Update : warning", "Logs : WARNING, servicing", "bypass"}) {
        SCOPED_TRACE(group);
        std::vector<AutoselectDecision> decisions;
        JunkRuleTree tree =
            Run({std::string("!") + group, "%appdata%\\Pw\\*.*", "%windir%\\Logs\\CBS\\*.log"},
                &decisions);
        for (const AutoselectDecision& decision : decisions) {
            EXPECT_EQ(decision.reason, AutoselectReason::WarningGroup);
            EXPECT_EQ(decision.after, CheckState::Off);
        }
        EXPECT_EQ(tree.State(JunkNodeRef::Group(0)), CheckState::Off);
    }
    // The same folders in an ordinary group are switched on.
    JunkRuleTree tree =
        Run({"!Logs : servicing", "#%appdata%\\Pw\\*.*", "#%windir%\\Logs\\CBS\\*.log"});
    EXPECT_EQ(tree.State(JunkNodeRef::Group(0)), CheckState::On);
}

TEST(JunkNodeTextColour, ByStateSelectionAndFolder) {
    using enum RuleFolderState;
    struct Case {
        const char* name;
        JunkNodeLook look;
        std::uint32_t colour;
    };
    // The cases read the colour rules off. A selected node is White. A rule whose folder is
    // missing is Red, whether on or off. Anything off is Grey. A rule that is on and recursive is
    // Blue. Other nodes that are on or partly on are Black, a rule on an empty folder included.
    const Case cases[] = {
        {"group on", {false, CheckState::On, false, Missing, false}, JunkNodeColour::Black},
        {"group partly", {false, CheckState::Partly, false, Missing, false}, JunkNodeColour::Black},
        {"group off", {false, CheckState::Off, false, Missing, false}, JunkNodeColour::Grey},
        {"group selected", {false, CheckState::Off, true, Missing, false}, JunkNodeColour::White},
        {"rule on", {true, CheckState::On, false, HasEntries, false}, JunkNodeColour::Black},
        {"rule on, empty folder",
         {true, CheckState::On, false, Empty, false},
         JunkNodeColour::Black},
        {"rule off", {true, CheckState::Off, false, HasEntries, false}, JunkNodeColour::Grey},
        {"rule on, recursive",
         {true, CheckState::On, false, HasEntries, true},
         JunkNodeColour::Blue},
        {"rule off, recursive",
         {true, CheckState::Off, false, HasEntries, true},
         JunkNodeColour::Grey},
        {"rule on, missing", {true, CheckState::On, false, Missing, true}, JunkNodeColour::Red},
        {"rule off, missing", {true, CheckState::Off, false, Missing, false}, JunkNodeColour::Red},
        {"rule selected, missing",
         {true, CheckState::On, true, Missing, true},
         JunkNodeColour::White},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JunkNodeTextColour(c.look), c.colour);
    }
}

// ---- path variables ----------------------------------------------------------------------

TEST(PathTokens, Expansion) {
    PathTokenValues values = WindowsValues();
    struct Case {
        const char* text;
        const char* expanded;
    };
    // Token names match ignoring case and may repeat. Substitution is plain text, so
    // "%systemdrive%\\%systemroot%" gives "C:\\C:\\Windows". An unknown token such as "%temp%", or
    // a lone "%", stays as written.
    const Case cases[] = {
        {"%windir%\\Temp", "C:\\Windows\\Temp"},
        {"%WinDir%\\a;%WINDIR%\\b", "C:\\Windows\\a;C:\\Windows\\b"},
        {"%FIREFOXPROF%\\x",
         "C:\\Users\\Ann\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\ab.default\\x"},
        {"%localfirefoxprof%\\x",
         "C:\\Users\\Ann\\AppData\\Local\\Mozilla\\Firefox\\Profiles\\ab.default\\x"},
        {"%programfiles(x86)%\\a", "C:\\Program Files (x86)\\a"},
        {"%programfiles%\\a", "C:\\Program Files\\a"},
        {"%commonprogramfiles(x86)%\\a", "C:\\Program Files (x86)\\Common Files\\a"},
        {"%commonprogramfiles%\\a", "C:\\Program Files\\Common Files\\a"},
        {"%systemdrive%\\%systemroot%", "C:\\C:\\Windows"},
        {"%userprofile%|%allusersprofile%", "C:\\Users\\Ann|C:\\ProgramData"},
        {"%appdata%|%localappdata%",
         "C:\\Users\\Ann\\AppData\\Roaming|C:\\Users\\Ann\\AppData\\Local"},
        {"%temp%\\x", "%temp%\\x"},
        {"no variable", "no variable"},
        {"%", "%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExpandPathVariables(c.text, values), c.expanded);
    }
    // On 32-bit Windows the "(x86)" tokens stand for nothing.
    values.programFilesX86.clear();
    EXPECT_EQ(ExpandPathVariables("%programfiles(x86)%\\a", values), "\\a");
}

TEST(PathTokens, Contraction) {
    PathTokenValues values = WindowsValues();
    struct Case {
        const char* path;
        const char* contracted;
    };
    // Among the values used for contraction, the longest match wins: the Roaming folder becomes
    // "%appdata%" rather than "%userprofile%", and Common Files wins over Program Files. Matching
    // ignores case, while the rest of the path keeps its own case.
    const Case cases[] = {
        {"C:\\Windows\\Temp", "%windir%\\Temp"},
        {"c:\\windows\\temp", "%windir%\\temp"},
        {"C:\\Users\\Ann\\AppData\\Roaming\\X", "%appdata%\\X"},
        {"C:\\Users\\Ann\\AppData\\Local\\X", "%localappdata%\\X"},
        {"C:\\Users\\Ann\\Documents", "%userprofile%\\Documents"},
        {"C:\\ProgramData\\X", "%allusersprofile%\\X"},
        {"C:\\Program Files\\Common Files\\X", "%commonprogramfiles%\\X"},
        {"C:\\Program Files\\X", "%programfiles%\\X"},
        // No "(x86)" token: the folder holds the program files' text, which expands back to
        // the same folder.
        {"C:\\Program Files (x86)\\X", "%programfiles% (x86)\\X"},
        {"C:\\Temp", "%systemdrive%\\Temp"},
        {"D:\\Data", "D:\\Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ContractPathVariables(c.path, values), c.contracted);
    }
    // An empty value is never contracted (it would match everywhere).
    PathTokenValues sparse;
    sparse.windowsFolder = "C:\\Windows";
    // With only one value set, the others are empty and take no part, so "D:\\x" stays as it is.
    EXPECT_EQ(ContractPathVariables("C:\\Windows\\x", sparse), "%windir%\\x");
    EXPECT_EQ(ContractPathVariables("D:\\x", sparse), "D:\\x");
}

TEST(PathTokens, OfferedTokensAndTheirValues) {
    const PathTokenValues values = WindowsValues();
    // Eleven tokens are offered, "%windir%" first and "%localfirefoxprof%" last.
    ASSERT_EQ(std::size(kOfferedPathTokens), 11u);
    EXPECT_EQ(kOfferedPathTokens[0], "%windir%");
    EXPECT_EQ(kOfferedPathTokens[10], "%localfirefoxprof%");
    for (std::string_view token : kOfferedPathTokens) {
        SCOPED_TRACE(token);
        // The returned pointer addresses the stored value itself, so an upper-case token must give
        // the very same pointer.
        const std::string* value = PathTokenValue(token, values);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, ExpandPathVariables(token, values));
        EXPECT_EQ(PathTokenValue(AsciiUpper(token), values), value);
    }
    // A token outside the offered list has no value.
    EXPECT_EQ(PathTokenValue("%temp%", values), nullptr);
}

// ---- bad input ---------------------------------------------------------------------------

TEST(JunkRuleTree, BinaryJunkReadsAndWritesBackStably) {
    std::string bytes;
    for (int round = 0; round < 40; ++round) {
        // Forty rounds of all 256 byte values, each round in another order, since multiplying by
        // the odd 37 only reorders bytes. This spreads line breaks and control bytes all over the
        // file.
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>((b * 37 + round) & 0xFF));
    }
    const TextFile decoded =
        DecodeTextFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                       Windows1252());
    JunkRuleTree tree = JunkRuleTree::FromLines(decoded.lines);
    // Lines before the first header become headers, which gain their colon when read again;
    // from then on the file stays as it is.
    const Lines written = JunkRuleTree::FromLines(tree.ToLines()).ToLines();
    EXPECT_EQ(JunkRuleTree::FromLines(written).ToLines(), written);
    MemoryFileSystem files;
    // On an empty file system no folder exists, so Autoselect must leave every rule off, whatever
    // junk became rules.
    tree.Autoselect(files, WindowsValues(), Wow64Redirection::Off);
    for (const JunkRuleGroup& group : tree.Groups()) {
        for (const JunkRuleNode& rule : group.rules) EXPECT_EQ(rule.state, CheckState::Off);
    }
}

TEST(JunkRuleTree, HundredThousandLines) {
    Lines file;
    file.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        // Every tenth line is a header, giving 10,000 groups and 90,000 rules; rules at indexes
        // divisible by three are switched off.
        if (i % 10 == 0) {
            // The arithmetic scrambles the header numbers, so the groups arrive unsorted and the
            // sort has real work to do.
            file.push_back("!Group " + std::to_string((i * 7919) % 100'003) + " : c");
        } else {
            file.push_back((i % 3 == 0 ? "#%windir%\\T" : "%windir%\\T") + std::to_string(i) +
                           "\\*.*");
        }
    }
    const auto start = std::chrono::steady_clock::now();
    JunkRuleTree tree = JunkRuleTree::FromLines(file);
    const Lines written = tree.ToLines();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(tree.Groups().size(), 10'000u);
    EXPECT_EQ(tree.RuleCount(), 90'000u);
    // 10,000 blank lines, 10,000 headers and 90,000 rules.
    EXPECT_EQ(written.size(), 110'000u);
    EXPECT_TRUE(std::is_sorted(tree.Groups().begin(), tree.Groups().end(),
                               [](const JunkRuleGroup& a, const JunkRuleGroup& b) {
                                   return AsciiLower(a.text) < AsciiLower(b.text);
                               }));
    // Generous: a quadratic load would take minutes.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST(JunkRuleTree, HundredThousandCharacterLines) {
    const std::string longName(100'000, 'n');
    const std::string longRule = "%windir%\\" + longName + "\\*.* -recurse";
    JunkRuleTree tree = JunkRuleTree::FromLines(Lines{"!" + longName, longRule, "#" + longRule});
    ASSERT_EQ(tree.Groups().size(), 1u);
    // Even a hundred-thousand-character header gains its colon.
    EXPECT_EQ(tree.Groups()[0].text, longName + ":");
    EXPECT_EQ(ExpandedRuleFolder(longRule, WindowsValues()), "C:\\Windows\\" + longName);
    MemoryFileSystem files;
    std::vector<AutoselectDecision> decisions =
        tree.Autoselect(files, WindowsValues(), Wow64Redirection::Off);
    ASSERT_EQ(decisions.size(), 2u);
    // No such folder exists on the empty disk, so both rules end off, and the first, on in the
    // file, is written with "#".
    EXPECT_EQ(decisions[0].reason, AutoselectReason::FolderMissing);
    EXPECT_EQ(tree.ToLines(), (Lines{"", "!" + longName + ":", "#" + longRule, "#" + longRule}));
}

// ---- the shipped rule file ---------------------------------------------------------------

Lines ShippedRuleFile() {
    // Three parent_path steps climb from this source file to the folder that holds
    // data\\junkfiles.ini.
    const std::filesystem::path path =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" /
        "junkfiles.ini";
    // Read as raw bytes so that the decoder, not the stream, handles line ends and the code page.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeTextFile(
               std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
               Windows1252())
        .lines;
}

TEST(ShippedJunkRules, EveryRuleIsUsableAndSafe) {
    const Lines file = ShippedRuleFile();
    ASSERT_FALSE(file.empty());
    const JunkRuleTree tree = JunkRuleTree::FromLines(file);
    // The file is written as the dialog writes it, groups sorted: loading changes nothing.
    EXPECT_EQ(tree.ToLines(), file);
    EXPECT_GE(tree.Groups().size(), 8u);

    const PathTokenValues values = WindowsValues();
    // Names of personal browser data that no shipped rule may mention, in any letter case.
    const char* neverNamed[] = {"cookies",       "history",     "login data",  "sessionstore",
                                "places.sqlite", "key4.db",     "logins.json", "web data",
                                "bookmarks",     "formhistory", "passwords"};
    // Folders whose rules must sit in a warning group.
    const char* risky[] = {"softwaredistribution", "logs\\cbs", "prefetch", "deliveryoptimization",
                           "logs\\dism"};
    int chromeGroups = 0;
    int edgeGroups = 0;
    for (const JunkRuleGroup& group : tree.Groups()) {
        SCOPED_TRACE(group.text);
        // Every header carries " : ", so no group gains a colon on load.
        EXPECT_NE(group.text.find(" : "), std::string::npos);
        EXPECT_FALSE(group.rules.empty());
        // A group counts as a warning group when its text holds "warning" in any letter case.
        const bool warning = ContainsNoCase(group.text, "warning");
        bool riskyGroup = false;
        for (const JunkRuleNode& node : group.rules) {
            SCOPED_TRACE(node.text);
            // Each rule must be valid text, parse as usable with no note, and begin with a path
            // token, so no path depends on a fixed drive.
            EXPECT_TRUE(IsValidRuleText(node.text));
            const JunkRule rule = ParseJunkRule(node.text, values);
            EXPECT_TRUE(rule.Usable()) << rule.refusal;
            EXPECT_TRUE(rule.note.empty()) << rule.note;
            EXPECT_EQ(node.text.front(), '%');
            for (const char* name : neverNamed)
                EXPECT_FALSE(ContainsNoCase(node.text, name)) << name;
            for (const char* name : risky) {
                if (ContainsNoCase(node.text, name)) riskyGroup = true;
            }
            // The cleaner finds a running browser's rules by its key in the group's text.
            EXPECT_EQ(ContainsNoCase(node.text, "\\Google\\Chrome\\"),
                      ContainsNoCase(group.text, "chrome"));
            EXPECT_EQ(ContainsNoCase(node.text, "\\Microsoft\\Edge\\"),
                      ContainsNoCase(group.text, "edge"));
        }
        chromeGroups += ContainsNoCase(group.text, "chrome") ? 1 : 0;
        edgeGroups += ContainsNoCase(group.text, "edge") ? 1 : 0;
        // Risky rules stand in warning groups, shipped switched off; no other group is one
        // that Autoselect keeps off, or that a browser without rules there holds up.
        EXPECT_EQ(riskyGroup, warning);
        if (warning) {
            EXPECT_EQ(group.state, CheckState::Off);
        } else {
            EXPECT_FALSE(ContainsNoCase(group.text, "pass"));
        }
        for (const char* key : {"opera", "internet explorer"}) {
            EXPECT_FALSE(ContainsNoCase(group.text, key)) << key;
        }
    }
    // Exactly one group holds each of the two browser keys checked above.
    EXPECT_EQ(chromeGroups, 1);
    EXPECT_EQ(edgeGroups, 1);
}

}  // namespace
}  // namespace kestrover
