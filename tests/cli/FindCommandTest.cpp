// kestrover-cli find over a memory platform: the one-folder listing of a FOLDER\MASK pattern,
// the finder's listing, JSON and duplicate groups, the deletion with its question, and the
// options it refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/FindCommand.h"
#include "platform/memory/MemoryClock.h"
#include "support/MemoryPlatform.h"
#include "support/ScriptedPrompts.h"

namespace kestrover::cli {
namespace {

// The inherited files_, shell_ and shellLink_ are what the tests prepare and inspect, and
// platform_ is what RunFind receives.
class FindCommandTest : public ::testing::Test, protected testing::MemoryPlatformParts {
protected:
    FindCommandTest() { environment_.SetVariable("SystemRoot", "C:\\Windows"); }

    // A file written at 05/12/2026 09:04:07 (UTC, which the test clock takes as local time).
    void Add(std::string_view path, std::string_view content = "") {
        ASSERT_TRUE(files_.AddFile(path, content).ok()) << path;
        // In {2026, 12, 5, ...} the month is 12 and the day 5. The finder prints this day first as
        // 05/12/2026, and the folder listing prints it as 2026-12-05.
        const std::uint64_t time = DateTimeToFileTime({2026, 12, 5, 9, 4, 7});
        ASSERT_TRUE(files_.SetFileTimes(path, time, time, time).ok()) << path;
    }

    // Both streams are cleared so each expectation sees only this run's output.
    int Find(FindCommandOptions options) {
        out_.str("");
        err_.str("");
        return RunFind(platform_, options, prompts_, out_, err_);
    }
    // With no folders, the mask is read as a FOLDER\MASK pattern; otherwise folders holds a
    // ';'-separated list to search.
    FindCommandOptions Masks(std::string masks, std::string folders = {}) {
        FindCommandOptions options;
        options.masks = std::move(masks);
        options.folders = std::move(folders);
        return options;
    }

    testing::ScriptedPrompts prompts_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// The pattern lists only C:\\Windows itself, so calc.exe in System32 does not appear. This listing
// uses an upper-case archive letter and an ISO-like date, unlike the finder's.
TEST_F(FindCommandTest, AFolderPatternListsThatFolderAsBefore) {
    Add("C:\\Windows\\notepad.exe", "MZ12");
    Add("C:\\Windows\\System32\\calc.exe", "MZ");
    ASSERT_EQ(Find(Masks("C:\\Windows\\*.exe")), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "----A  2026-12-05 09:04:07             4  notepad.exe\n"
              "1 entries, 4 bytes\n");

    // A pattern whose folder does not exist fails with 1 and names the pattern on stderr.
    EXPECT_EQ(Find(Masks("C:\\Missing\\*.exe")), 1);
    EXPECT_NE(err_.str().find("C:\\Missing\\*.exe"), std::string::npos) << err_.str();

    // A duplicate search cannot be combined with a folder pattern, and the error points to --in.
    FindCommandOptions withOptions = Masks("C:\\Windows\\*.exe");
    withOptions.duplicates = true;
    EXPECT_EQ(Find(withOptions), 2);
    EXPECT_NE(err_.str().find("--in"), std::string::npos) << err_.str();
}

TEST_F(FindCommandTest, MasksAndFoldersListEveryFoundEntry) {
    Add("C:\\One\\Sub\\a.tmp", "12345");
    Add("C:\\Two\\b.bak", "123");
    Add("C:\\Two\\c.txt", "1");
    // Bare extensions act as masks, and folders are searched in the order given, with or without a
    // trailing backslash, subfolders included. So b.bak in C:\\Two comes before
    // C:\\One\\Sub\\a.tmp, c.txt matches neither mask, and the total is 3 + 5 = 8 bytes.
    ASSERT_EQ(Find(Masks(".tmp;.bak", "C:\\Two\\;C:\\One")), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "----a  05/12/2026 09:04:07             3  C:\\Two\\b.bak\n"
              "----a  05/12/2026 09:04:07             5  C:\\One\\Sub\\a.tmp\n"
              "2 entries, 8 bytes\n");
}

TEST_F(FindCommandTest, BadOptionsAreRefused) {
    struct Case {
        const char* name;
        std::function<void(FindCommandOptions&)> set;
        const char* message;
    };
    // ";;" splits into empty pieces only, so no mask is left.
    const Case cases[] = {
        {"no mask", [](FindCommandOptions& o) { o.masks = ";;"; }, "at least one mask"},
        {"size not a number", [](FindCommandOptions& o) { o.larger = "ten"; }, "not a size"},
        {"both sizes",
         [](FindCommandOptions& o) {
             o.larger = "1";
             o.smaller = "2";
         },
         "not both"},
        {"unknown order",
         [](FindCommandOptions& o) {
             o.duplicates = true;
             o.order = "date";
         },
         "--order"},
        {"by content alone", [](FindCommandOptions& o) { o.byContent = true; }, "--duplicates"},
        {"permanent alone", [](FindCommandOptions& o) { o.permanent = true; }, "--delete"},
    };
    for (const Case& c : cases) {
        // Each case starts from valid options and breaks one thing, so the message, status 2 and
        // empty stdout all come from that one change.
        FindCommandOptions options = Masks("*.txt", "C:\\");
        c.set(options);
        EXPECT_EQ(Find(options), 2) << c.name;
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.name << ": " << err_.str();
        EXPECT_EQ(out_.str(), "") << c.name;
    }
}

// A folder that cannot be listed gives status 1, yet the totals line still prints with zero
// entries.
TEST_F(FindCommandTest, AFolderThatCannotBeListedIsReported) {
    EXPECT_EQ(Find(Masks("*", "C:\\Nowhere")), 1);
    EXPECT_EQ(err_.str(), "kestrover-cli: C:\\Nowhere: the folder cannot be listed\n");
    EXPECT_EQ(out_.str(), "0 entries, 0 bytes\n");
}

TEST_F(FindCommandTest, SizeFilterAndBrokenShortcuts) {
    Add("C:\\Data\\empty.lnk");
    Add("C:\\Data\\big.bin", std::string(3000, 'x'));
    shellLink_.Set("C:\\Data\\empty.lnk", {"C:\\Gone\\app.exe", ""});
    FindCommandOptions options = Masks("*", "C:\\Data");
    // "0" as the upper size keeps only the empty shortcut. With links set, its target, which does
    // not exist in the file system, is reported beside it.
    options.smaller = "0";
    options.links = true;
    ASSERT_EQ(Find(options), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "----a  05/12/2026 09:04:07             0  C:\\Data\\empty.lnk  [broken shortcut -> "
              "C:\\Gone\\app.exe]\n"
              "1 entry, 0 bytes\n");
    options.smaller.clear();
    // The comma is read as a decimal mark. The empty shortcut is now left out and big.bin remains,
    // with its 3000 bytes totalled as 2.93 KB (3000 / 1024 ≈ 2.93).
    options.larger = "2,5";
    ASSERT_EQ(Find(options), 0);
    EXPECT_EQ(out_.str(),
              "----a  05/12/2026 09:04:07          3000  C:\\Data\\big.bin\n1 entry, 2.93 KB\n");
}

// A and B hold the same name and content and form group 1. C\\song.mp3 has the same name and size
// but other content, and copy.mp3 has another name, so both stay out.
TEST_F(FindCommandTest, DuplicatesArePrintedByGroup) {
    Add("C:\\Data\\A\\song.mp3", "same");
    Add("C:\\Data\\B\\song.mp3", "same");
    Add("C:\\Data\\B\\copy.mp3", "same");
    Add("C:\\Data\\C\\song.mp3", "diff");
    FindCommandOptions options = Masks("*.mp3", "C:\\Data");
    options.duplicates = true;
    ASSERT_EQ(Find(options), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "Group 1 (2 files, 4 bytes each)\n"
              "  ----a  05/12/2026 09:04:07             4  C:\\Data\\A\\song.mp3\n"
              "  ----a  05/12/2026 09:04:07             4  C:\\Data\\B\\song.mp3\n"
              "2 entries, 8 bytes in 1 group of duplicates\n");

    // With byContent, names no longer matter: the group holds A\\song.mp3, B\\copy.mp3 and
    // B\\song.mp3, all holding "same", and the JSON gives each entry its group number.
    options.byContent = true;
    options.json = true;
    ASSERT_EQ(Find(options), 0) << err_.str();
    const nlohmann::json entries = nlohmann::json::parse(out_.str());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["path"], "C:\\Data\\A\\song.mp3");
    EXPECT_EQ(entries[1]["path"], "C:\\Data\\B\\copy.mp3");
    for (const nlohmann::json& entry : entries) {
        EXPECT_EQ(entry["duplicate_group"], 1);
        EXPECT_EQ(entry["size"], 4);
        EXPECT_EQ(entry["attributes"], "----a");
        EXPECT_EQ(entry["date"], "2026-12-05T09:04:07");
        EXPECT_EQ(entry["link_missing"], false);
        EXPECT_TRUE(entry["link_target"].is_null());
    }
}

TEST_F(FindCommandTest, JsonOfAPlainSearch) {
    Add("C:\\Data\\a.txt", "abc");
    // After SetAttributes with Hidden alone, the string reads "-h---", without the archive letter
    // the other files show.
    ASSERT_TRUE(files_.SetAttributes("C:\\Data\\a.txt", FileAttribute::Hidden).ok());
    FindCommandOptions options = Masks("*", "C:\\Data");
    options.json = true;
    ASSERT_EQ(Find(options), 0) << err_.str();
    const nlohmann::json entries = nlohmann::json::parse(out_.str());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["path"], "C:\\Data\\a.txt");
    EXPECT_EQ(entries[0]["folder"], false);
    EXPECT_EQ(entries[0]["attributes"], "-h---");
    // duplicate_group is null outside duplicate mode.
    EXPECT_TRUE(entries[0]["duplicate_group"].is_null());
}

TEST_F(FindCommandTest, DeleteAsksOnceAndGoesToTheRecycleBin) {
    Add("C:\\Data\\a.tmp", "x");
    // Old.tmp is a folder whose name matches the mask. It is reported as skipped and is not
    // counted in the question.
    Add("C:\\Data\\Old.tmp\\inside.txt", "x");
    FindCommandOptions options = Masks("*.tmp", "C:\\Data");
    options.deleteFound = true;

    // Cancelling deletes nothing and fails with status 1; the question counts one file.
    prompts_.QueueAnswer(PromptAnswer::Cancel);
    EXPECT_EQ(Find(options), 1);
    EXPECT_TRUE(files_.FileExists("C:\\Data\\a.tmp"));
    EXPECT_NE(err_.str().find("cancelled"), std::string::npos) << err_.str();
    ASSERT_EQ(prompts_.Calls().size(), 1u);
    EXPECT_EQ(prompts_.Calls()[0].caption, "Warning : File suppression !");
    EXPECT_EQ(prompts_.Calls()[0].text, "Delete 1 file to the recycle bin ?");

    // With no answer queued the deletion goes ahead. a.tmp moves to the recycle bin with its
    // original path recorded, and the folder stays.
    ASSERT_EQ(Find(options), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "deleted  C:\\Data\\a.tmp\n"
              "skipped (folder)  C:\\Data\\Old.tmp\n"
              "1 deleted to the recycle bin, 0 not deleted\n");
    EXPECT_FALSE(files_.FileExists("C:\\Data\\a.tmp"));
    ASSERT_EQ(shell_.RecycleBin().size(), 1u);
    EXPECT_EQ(shell_.RecycleBin()[0].originalPath, "C:\\Data\\a.tmp");
    EXPECT_TRUE(files_.DirectoryExists("C:\\Data\\Old.tmp"));
}

TEST_F(FindCommandTest, PermanentDeletionAndAFileThatStays) {
    Add("C:\\Data\\busy.log", "x");
    Add("C:\\Data\\free.log", "x");
    // The shell refuses busy.log, so the command ends with status 1. free.log is still deleted for
    // good, and nothing goes to the recycle bin.
    shell_.RefuseDeletion("C:\\Data\\busy.log");
    FindCommandOptions options = Masks("*.log", "C:\\Data");
    options.deleteFound = true;
    options.permanent = true;
    options.json = true;
    EXPECT_EQ(Find(options), 1);
    const nlohmann::json report = nlohmann::json::parse(out_.str());
    EXPECT_EQ(report["how"], "permanent");
    EXPECT_EQ(report["deleted"], 1);
    EXPECT_EQ(report["not_deleted"], 1);
    // The report lists busy.log before free.log and gives a reason for the file that stayed.
    EXPECT_EQ(report["entries"][0]["path"], "C:\\Data\\busy.log");
    EXPECT_EQ(report["entries"][0]["outcome"], "not deleted");
    EXPECT_NE(report["entries"][0]["reason"].get<std::string>().find("in use"), std::string::npos);
    EXPECT_EQ(report["entries"][1]["outcome"], "deleted");
    EXPECT_TRUE(files_.FileExists("C:\\Data\\busy.log"));
    EXPECT_FALSE(files_.FileExists("C:\\Data\\free.log"));
    EXPECT_TRUE(shell_.RecycleBin().empty());
}

TEST_F(FindCommandTest, DeletingDuplicatesKeepsTheFirstOfEachGroup) {
    Add("C:\\Data\\A\\photo.jpg", "pixels");
    Add("C:\\Data\\B\\photo.jpg", "pixels");
    Add("C:\\Data\\C\\photo.jpg", "pixels");
    FindCommandOptions options = Masks("*.jpg", "C:\\Data");
    options.duplicates = true;
    options.deleteFound = true;
    // The first file of the group, under A, is kept and the others are deleted. The question
    // counts only the two files to be deleted.
    ASSERT_EQ(Find(options), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "kept  C:\\Data\\A\\photo.jpg\n"
              "deleted  C:\\Data\\B\\photo.jpg\n"
              "deleted  C:\\Data\\C\\photo.jpg\n"
              "2 deleted to the recycle bin, 0 not deleted\n");
    EXPECT_EQ(prompts_.Calls()[0].text, "Delete 2 files to the recycle bin ?");
    EXPECT_TRUE(files_.FileExists("C:\\Data\\A\\photo.jpg"));
}

}  // namespace
}  // namespace kestrover::cli
