// kestrover-cli junk scan|clean: what the scan prints (files, totals, what it left out), that
// it changes nothing, and that a clean asks, deletes to the recycle bin or for good, reports
// each file's outcome and fails when a file stays.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

#include "cli/CliPrompts.h"
#include "cli/JunkCommand.h"
#include "support/MemoryPlatform.h"

namespace kestrover::cli {
namespace {

// RunJunk reads junkfiles.ini from this folder.
constexpr std::string_view kDataFolder = "C:\\Kestrover\\";

class JunkCommandLineTest : public ::testing::Test, protected testing::MemoryPlatformParts {
protected:
    // The rules use %windir% and %localappdata%, so both variables are set here. "Temp\\*.tmp" has
    // neither a variable nor a drive and is the rule the scan skips. The three files total 1536 +
    // 1023 + 1 = 2560 bytes, or 2.50 KB.
    JunkCommandLineTest() {
        environment_.SetVariable("windir", "C:\\Windows");
        environment_.SetVariable("localappdata", "C:\\Users\\Ann\\AppData\\Local");
        EXPECT_TRUE(files_
                        .AddFile("C:\\Kestrover\\junkfiles.ini",
                                 "!Windows : temporary files\r\n%windir%\\Temp\\*.* -recurse\r\n"
                                 "Temp\\*.tmp\r\n"
                                 "!Google Chrome : cache\r\n%localappdata%\\Chrome\\*.tmp\r\n")
                        .ok());
        Add("C:\\Windows\\Temp\\a.tmp", 1536);
        Add("C:\\Windows\\Temp\\Sub\\b.log", 1023);
        Add("C:\\Users\\Ann\\AppData\\Local\\Chrome\\c.tmp", 1);
    }
    void Add(const std::string& path, std::size_t size) {
        ASSERT_TRUE(files_.AddFile(path, std::string(size, 'x')).ok()) << path;
    }
    // askAboutBrowsers follows the mode, so only a terminal run asks to close a running browser.
    // CliPrompts reads its answers from in_ and writes its questions to err_.
    int Junk(JunkOptions options, AnswerMode mode = AnswerMode::AssumeYes) {
        out_.str({});
        err_.str({});
        options.askAboutBrowsers = mode == AnswerMode::Terminal;
        CliPrompts prompts(mode, in_, err_);
        return RunJunk(platform_, kDataFolder, options, prompts, out_, err_);
    }
    static JunkOptions Clean(bool json = false) {
        JunkOptions options;
        options.clean = true;
        options.json = json;
        return options;
    }

    std::istringstream in_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(JunkCommandLineTest, ScanListsAndChangesNothing) {
    JunkOptions options;
    options.json = true;
    ASSERT_EQ(Junk(options), 0) << err_.str();
    const nlohmann::json scan = nlohmann::json::parse(out_.str());
    // All three files are found, including b.log, which sits in a subfolder under the -recurse
    // rule.
    EXPECT_EQ(scan["count"], 3);
    EXPECT_EQ(scan["total_size"], 2560);
    EXPECT_EQ(scan["total_text"], "2.50 KB");
    ASSERT_EQ(scan["items"].size(), 3u);
    const nlohmann::json& first = scan["items"][0];
    EXPECT_EQ(first["name"], "b.log");
    EXPECT_EQ(first["folder"], "C:\\Windows\\Temp\\Sub");
    EXPECT_EQ(first["path"], "C:\\Windows\\Temp\\Sub\\b.log");
    EXPECT_EQ(first["size"], 1023);
    // 1023 bytes stays in bytes, while a.tmp's 1536 is shown as 1.50 KB (1536 / 1024).
    EXPECT_EQ(first["size_text"], "1023 bytes");
    EXPECT_EQ(first["group"], "Windows : temporary files");
    // The files were given no set time, so only the date text's length of 19 characters is
    // checked.
    EXPECT_EQ(first["date"].get<std::string>().size(), 19u);
    ASSERT_EQ(scan["skipped_rules"].size(), 1u);
    EXPECT_EQ(scan["skipped_rules"][0]["reason"], "relative folder: no variable or drive");
    // The scan deleted nothing.
    EXPECT_TRUE(files_.FileExists("C:\\Windows\\Temp\\a.tmp"));

    options.json = false;
    ASSERT_EQ(Junk(options), 0);
    EXPECT_NE(out_.str().find("1.50 KB  "), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("C:\\Windows\\Temp\\a.tmp  (Windows : temporary files)"),
              std::string::npos);
    EXPECT_NE(out_.str().find("3 files, 2.50 KB"), std::string::npos);
    EXPECT_NE(out_.str().find("skipped rule: Temp\\*.tmp"), std::string::npos);
}

TEST_F(JunkCommandLineTest, RunningBrowserIsLeftAloneWithoutATerminal) {
    // With chrome.exe running and no terminal, the rules in Chrome's group are skipped. c.tmp is
    // neither listed nor cleaned, and no close is requested.
    processWindows_.AddProcess("chrome.exe");
    JunkOptions options;
    ASSERT_EQ(Junk(options), 0);
    EXPECT_NE(out_.str().find("Chrome is running: the rules of its groups were skipped"),
              std::string::npos)
        << out_.str();
    EXPECT_EQ(out_.str().find("c.tmp"), std::string::npos);
    EXPECT_TRUE(processWindows_.CloseRequests().empty());
    ASSERT_EQ(Junk(Clean()), 0);
    EXPECT_TRUE(files_.FileExists("C:\\Users\\Ann\\AppData\\Local\\Chrome\\c.tmp"));
    EXPECT_TRUE(processWindows_.CloseRequests().empty());

    // On a terminal the question is asked; "y" closes the browser.
    in_.str("y\n");
    // The answer is read from in_, and after the single close request c.tmp comes back into the
    // scan.
    ASSERT_EQ(Junk(options, AnswerMode::Terminal), 0);
    EXPECT_NE(err_.str().find("Chrome needs to be closed"), std::string::npos) << err_.str();
    EXPECT_EQ(processWindows_.CloseRequests().size(), 1u);
    EXPECT_NE(out_.str().find("c.tmp"), std::string::npos);
}

TEST_F(JunkCommandLineTest, CleanToTheRecycleBinOrForGood) {
    // Without a terminal and without --yes, nothing is deleted.
    EXPECT_EQ(Junk(Clean(), AnswerMode::Decline), 1);
    EXPECT_NE(err_.str().find("cancelled"), std::string::npos);
    EXPECT_TRUE(files_.FileExists("C:\\Windows\\Temp\\a.tmp"));

    // A dry run marks all three deletions "planned" and touches no file.
    JunkOptions dryRun = Clean(true);
    dryRun.dryRun = true;
    ASSERT_EQ(Junk(dryRun), 0);
    const nlohmann::json plan = nlohmann::json::parse(out_.str());
    EXPECT_EQ(plan["entries"].size(), 3u);
    EXPECT_EQ(plan["entries"][0]["outcome"], "planned");
    EXPECT_TRUE(files_.FileExists("C:\\Windows\\Temp\\a.tmp"));

    // The real clean sends all three files to the recycle bin and leaves none remaining.
    ASSERT_EQ(Junk(Clean(true)), 0) << err_.str();
    const nlohmann::json done = nlohmann::json::parse(out_.str());
    EXPECT_EQ(done["deleted"], 3);
    EXPECT_EQ(done["not_deleted"], 0);
    EXPECT_EQ(done["recycle_bin"], true);
    EXPECT_EQ(done["remaining_count"], 0);
    EXPECT_EQ(shell_.RecycleBin().size(), 3u);
    EXPECT_FALSE(files_.FileExists("C:\\Windows\\Temp\\a.tmp"));

    // d.tmp is added after the bin already holds three files, so a count still at three shows that
    // the permanent clean bypassed the bin.
    Add("C:\\Windows\\Temp\\d.tmp", 5);
    JunkOptions permanent = Clean();
    permanent.permanent = true;
    ASSERT_EQ(Junk(permanent), 0);
    EXPECT_NE(out_.str().find("deleted  C:\\Windows\\Temp\\d.tmp"), std::string::npos)
        << out_.str();
    EXPECT_NE(out_.str().find("1 deleted (deleted for good), 0 not deleted"), std::string::npos);
    EXPECT_EQ(shell_.RecycleBin().size(), 3u);
    EXPECT_FALSE(files_.FileExists("C:\\Windows\\Temp\\d.tmp"));

    // With every file gone, the clean still returns 0 and says there is nothing to clean.
    ASSERT_EQ(Junk(Clean()), 0);
    EXPECT_NE(out_.str().find("Nothing to clean"), std::string::npos);
}

TEST_F(JunkCommandLineTest, AFileThatStaysFailsTheClean) {
    // The refused file fails the clean with 1 and is left behind, counted as 1.50 KB, while b.log
    // is still deleted.
    shell_.RefuseDeletion("C:\\Windows\\Temp\\a.tmp");
    EXPECT_EQ(Junk(Clean()), 1);
    EXPECT_NE(out_.str().find("not deleted: "), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("left: 1 files, 1.50 KB"), std::string::npos) << out_.str();
    EXPECT_TRUE(files_.FileExists("C:\\Windows\\Temp\\a.tmp"));
    EXPECT_FALSE(files_.FileExists("C:\\Windows\\Temp\\Sub\\b.log"));
}

TEST_F(JunkCommandLineTest, NoRulesFile) {
    // Without junkfiles.ini the command warns on stderr but returns 0 with nothing to clean.
    ASSERT_TRUE(files_.DeleteFile("C:\\Kestrover\\junkfiles.ini").ok());
    EXPECT_EQ(Junk(Clean()), 0);
    EXPECT_NE(err_.str().find("no junkfiles.ini"), std::string::npos);
    EXPECT_NE(out_.str().find("Nothing to clean"), std::string::npos);
}

}  // namespace
}  // namespace kestrover::cli
