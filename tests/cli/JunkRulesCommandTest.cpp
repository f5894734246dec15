// kestrover-cli junk rules and junk autoselect: each rule with its expanded folder, whether it
// exists and why the cleaner refuses it; Autoselect saved to "junkfiles.ini" with what it
// switched.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cli/JunkRulesCommand.h"
#include "support/MemoryPlatform.h"

namespace kestrover::cli {
namespace {

// The data folder both commands are given in this file; the rule file they read, and that
// Autoselect rewrites, is kJunkFiles inside it.
constexpr std::string_view kDataFolder = "C:\\Kestrover\\";
const std::string kJunkFiles = "C:\\Kestrover\\junkfiles.ini";

// The memory platform as the command line's platform.
class PartsNativePlatform final : public NativePlatform {
public:
    // Only a reference is kept, so the Platform passed in must outlive this object; Ports returns
    // that platform, so ListJunkRules and AutoselectJunkRules run on the in-memory files and
    // environment.
    explicit PartsNativePlatform(Platform& platform) : platform_(platform) {}
    Platform Ports() override { return platform_; }

private:
    Platform& platform_;
};

class JunkRulesCommandTest : public ::testing::Test, protected testing::MemoryPlatformParts {
protected:
    // The variables let %windir%, %localappdata% and the rest expand to folders that the fixture
    // creates or leaves out, while %nothing% stays unset on purpose.
    JunkRulesCommandTest() {
        environment_.SetVariable("windir", "C:\\Windows");
        environment_.SetVariable("systemroot", "C:\\Windows");
        environment_.SetVariable("systemdrive", "C:");
        environment_.SetVariable("userprofile", "C:\\Users\\Ann");
        environment_.SetVariable("localappdata", "C:\\Users\\Ann\\AppData\\Local");
        environment_.SetVariable("appdata", "C:\\Users\\Ann\\AppData\\Roaming");
        EXPECT_TRUE(files_.AddDirectories(kDataFolder).ok());
        EXPECT_TRUE(files_.AddFile("C:\\Windows\\Temp\\a.tmp", "x").ok());
        EXPECT_TRUE(files_.AddFile("C:\\Windows\\setup.log", "x").ok());
        EXPECT_TRUE(files_.AddDirectories("C:\\Users\\Ann\\AppData\\Local\\Empty").ok());
        // Nine lines make two groups and seven rules, since a rule commented with '#' still counts
        // and is only off; C:\Windows\Temp holds a.tmp, Empty exists with nothing in it, Gone is
        // absent, "Windows\Temp" has neither a drive nor a variable, and *.log recurses from the
        // Windows folder itself.
        EXPECT_TRUE(files_
                        .AddFile(kJunkFiles,
                                 "!Temp : t\r\n"
                                 "#%windir%\\Temp\\*.* -recurse\r\n"
                                 "%localappdata%\\Empty\\*.*\r\n"
                                 "%localappdata%\\Gone\\*.*\r\n"
                                 "Windows\\Temp\\*.*\r\n"
                                 "%windir%\\*.log -recurse\r\n"
                                 "%nothing%\\x\\*.*\r\n"
                                 "!Passwords : never\r\n"
                                 "%windir%\\Temp\\*.tmp\r\n")
                        .ok());
    }
    // Returns "<missing>" when the read fails, so an equality check shows a readable mismatch
    // instead of stopping the test.
    std::string FileText(const std::string& path) {
        Result<std::vector<std::uint8_t>> bytes = files_.ReadFile(path);
        if (!bytes) return "<missing>";
        return std::string(bytes->begin(), bytes->end());
    }

    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(JunkRulesCommandTest, ListsEveryRuleAsJson) {
    ASSERT_EQ(ListJunkRulesIn(platform_, kDataFolder, true, out_, err_), 0) << err_.str();
    const nlohmann::json rows = nlohmann::json::parse(out_.str());
    // Seven rows, one per rule line in both groups; the "!" group headers give no rows of their
    // own.
    ASSERT_EQ(rows.size(), 7u);
    // Groups sorted: "Passwords : never" first.
    EXPECT_EQ(rows[0], (nlohmann::json{{"group", "Passwords : never"},
                                       {"state", "on"},
                                       {"rule", "%windir%\\Temp\\*.tmp"},
                                       {"folder", "C:\\Windows\\Temp"},
                                       {"folder_exists", true},
                                       {"folder_empty", false},
                                       {"recursive", false},
                                       {"recurses", false},
                                       {"refusal", nullptr},
                                       {"note", nullptr}}));
    // rows[1] is the commented Temp rule, so it is "off", and it still recurses because
    // C:\Windows\Temp is not the Windows folder.
    EXPECT_EQ(rows[1]["state"], "off");
    EXPECT_EQ(rows[1]["recurses"], true);
    EXPECT_EQ(rows[2]["folder_empty"], true);
    EXPECT_EQ(rows[3]["folder"], "C:\\Users\\Ann\\AppData\\Local\\Gone");
    EXPECT_EQ(rows[3]["folder_exists"], false);
    // rows[4] is "Windows\Temp\*.*": with no drive and no variable it names no existing folder and
    // carries a refusal.
    EXPECT_EQ(rows[4]["folder_exists"], false);
    EXPECT_FALSE(rows[4]["refusal"].is_null());
    // A recursive rule in the Windows folder runs on that folder alone.
    EXPECT_EQ(rows[5]["recursive"], true);
    EXPECT_EQ(rows[5]["recurses"], false);
    EXPECT_FALSE(rows[5]["note"].is_null());
    // rows[6] uses the unset %nothing%, so its folder cannot exist and the cleaner refuses it.
    EXPECT_FALSE(rows[6]["refusal"].is_null());
    EXPECT_EQ(rows[6]["folder_exists"], false);
}

TEST_F(JunkRulesCommandTest, ListsAsText) {
    ASSERT_EQ(ListJunkRulesIn(platform_, kDataFolder, false, out_, err_), 0) << err_.str();
    const std::string text = out_.str();
    // The Temp group holds one rule that is off and others that are on, and its header line ends
    // in "[partly]".
    EXPECT_NE(text.find("!Temp : t  [partly]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  off  %windir%\\Temp\\*.* -recurse\n"
                        "       -> C:\\Windows\\Temp, with its subfolders\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("-> C:\\Users\\Ann\\AppData\\Local\\Gone (missing)"), std::string::npos);
    EXPECT_NE(text.find("refused: "), std::string::npos);
    EXPECT_NE(text.find("note: "), std::string::npos);
    EXPECT_NE(text.find("7 rules in 2 groups\n"), std::string::npos);

    // With the rule file deleted, listing still exits 0 and prints zero counts. Autoselect handles
    // the same case differently at the end of the next test.
    ASSERT_TRUE(files_.DeleteFile(kJunkFiles).ok());
    out_.str({});
    EXPECT_EQ(ListJunkRulesIn(platform_, kDataFolder, false, out_, err_), 0);
    EXPECT_NE(out_.str().find("No rule file"), std::string::npos);
    EXPECT_NE(out_.str().find("0 rules in 0 groups"), std::string::npos);
}

TEST_F(JunkRulesCommandTest, AutoselectSavesAndPrintsWhatChanged) {
    ASSERT_EQ(AutoselectJunkRulesIn(platform_, kDataFolder, out_, err_), 0) << err_.str();
    const std::string text = out_.str();
    EXPECT_NE(text.find("on   Temp : t  %windir%\\Temp\\*.* -recurse  (the folder holds files: "
                        "C:\\Windows\\Temp)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("off  Passwords : never  %windir%\\Temp\\*.tmp  (the group is marked"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("off  Temp : t  %localappdata%\\Empty\\*.*  (the folder is empty"),
              std::string::npos);
    // Traced from the file: the commented Temp rule goes on (1). Empty, Gone, Windows\Temp,
    // %nothing% and the Passwords rule go off (5). The *.log rule was on and stays on (1).
    EXPECT_NE(text.find("1 switched on, 5 switched off, 1 unchanged"), std::string::npos) << text;
    // The rewrite puts the groups in sorted order, each after a blank CRLF line, and writes every
    // rule that is off with a leading '#'.
    EXPECT_EQ(FileText(kJunkFiles),
              "\r\n!Passwords : never\r\n#%windir%\\Temp\\*.tmp\r\n"
              "\r\n!Temp : t\r\n%windir%\\Temp\\*.* -recurse\r\n#%localappdata%\\Empty\\*.*\r\n"
              "#%localappdata%\\Gone\\*.*\r\n#Windows\\Temp\\*.*\r\n%windir%\\*.log -recurse\r\n"
              "#%nothing%\\x\\*.*\r\n");

    // Again: nothing changes.
    out_.str({});
    // A second run on the saved file finds each rule already in the state it would choose, so
    // nothing is switched.
    ASSERT_EQ(AutoselectJunkRulesIn(platform_, kDataFolder, out_, err_), 0);
    EXPECT_NE(out_.str().find("0 switched on, 0 switched off, 7 unchanged"), std::string::npos);

    ASSERT_TRUE(files_.DeleteFile(kJunkFiles).ok());
    // Without a rule file Autoselect exits 1, and the check after it shows that it creates no
    // empty file either.
    EXPECT_EQ(AutoselectJunkRulesIn(platform_, kDataFolder, out_, err_), 1);
    EXPECT_NE(err_.str().find("no rule file"), std::string::npos);
    EXPECT_FALSE(files_.FileExists(kJunkFiles));
}

// This goes through the NativePlatform entry points. The data folder is also accepted without its
// trailing backslash. A missing folder makes both commands exit 2 before they read any rules.
TEST_F(JunkRulesCommandTest, DataFolderMustExist) {
    PartsNativePlatform native(platform_);
    EXPECT_EQ(ListJunkRules(native, "C:\\Kestrover", true, out_, err_), 0) << err_.str();
    EXPECT_EQ(ListJunkRules(native, "C:\\Missing", false, out_, err_), 2);
    EXPECT_EQ(AutoselectJunkRules(native, "C:\\Missing", out_, err_), 2);
    EXPECT_NE(err_.str().find("data folder"), std::string::npos);
}

}  // namespace
}  // namespace kestrover::cli
