// The history and Explorer-trace commands: the window's state around them, their deletions with
// backup (and what a restore gives back), the streams clean's safety rules, and the cache
// index, which lists without deleting and then deletes only what was selected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DeleteCommands.h"
#include "app/PrivacyCommands.h"
#include "registry/RegExportReader.h"
#include "scanner/ScanEntry.h"
#include "support/MemoryPlatform.h"
#include "support/ScriptedPrompts.h"

namespace kestrover {
namespace {

using Lines = std::vector<std::string>;

// Data folder where mycookies.ini, the list of cookie domains to keep, is read from.
constexpr std::string_view kDataFolder = "C:\\Kestrover\\";
// Backups are written here as .reg files; the fixture creates the folder, since the tests expect
// the backups to be written.
constexpr std::string_view kBackupFolder = "C:\\Kestrover\\Backup\\";
const std::string kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";

class PrivacyCommandsTest : public ::testing::Test, protected testing::MemoryPlatformParts {
protected:
    // The fixed clock and formats decide the streams backup name: 05/12/2026 17:42:10 becomes
    // "05-12-2026-17.42.10", with slashes turned to hyphens and colons to dots.
    PrivacyCommandsTest() {
        EXPECT_TRUE(files_.AddDirectories(kBackupFolder).ok());
        clock_.SetNow({2026, 12, 5, 17, 42, 10});
        clock_.SetShortDateFormat("dd/MM/yyyy");
        clock_.SetTimeFormat("HH:mm:ss");
    }

    // Paths are given relative to HKEY_CURRENT_USER; the helper adds the leading backslash, and
    // the true flag opens the key creating it if needed.
    void SetString(std::string_view path, std::string_view name, std::string_view text) {
        RegistryProvider reg(registry_);
        reg.SetRootKey(RegRoot::CurrentUser);
        ASSERT_TRUE(reg.OpenKey("\\" + std::string(path), true)) << path;
        reg.WriteString(name, text);
    }
    void CreateKey(std::string_view path) {
        ASSERT_TRUE(memory_.CreateKey(RegRoot::CurrentUser, path, KeyAccess::AllAccess).ok());
    }
    bool KeyExists(std::string_view path) {
        RegistryProvider reg(registry_);
        reg.SetRootKey(RegRoot::CurrentUser);
        return reg.KeyExists("\\" + std::string(path));
    }
    bool ValueExists(std::string_view path, std::string_view name) {
        RegistryProvider reg(registry_);
        reg.SetRootKey(RegRoot::CurrentUser);
        return reg.OpenKeyReadOnly("\\" + std::string(path)) && reg.ValueExists(name);
    }
    // Built over the same window and result list, so the Delete command acts on the rows the
    // privacy commands listed.
    DeleteCommands Deletes() {
        return DeleteCommands(platform_, registry_, window_, results_, prompts_,
                              std::string(kBackupFolder));
    }
    // Loads a backup in Restore mode and expects no failure, which puts the backed-up keys and
    // values back.
    void Restore(const std::string& path) {
        RegExportReader reader(registry_, files_);
        ASSERT_TRUE(reader.LoadExportFile(path, LoadMode::Restore).ok()) << path;
        EXPECT_FALSE(reader.Failed());
    }

    RegistryContext registry_{memory_, {true, true}, nullptr};
    MainWindowState window_;
    ResultList results_{registry_};
    testing::ScriptedPrompts prompts_;
    // Declared after every member it references, so those exist before it is constructed.
    PrivacyCommands commands_{platform_,     registry_,
                              window_,       results_,
                              prompts_,      std::string(kDataFolder),
                              std::string(kBackupFolder)};
};

// Group 7 lists nothing and leaves no view open; group 2 opens the history view titled "Find
// files/computers" with zero rows.
TEST_F(PrivacyCommandsTest, HistoryListTheWindowAndItsRefresh) {
    EXPECT_EQ(commands_.MRU1Click(7), 0u);
    EXPECT_EQ(window_.view, ActiveView::None);

    EXPECT_EQ(commands_.MRU1Click(2), 0u);
    EXPECT_EQ(window_.view, ActiveView::History);
    EXPECT_EQ(window_.pageTitle, "Find files/computers");
    EXPECT_EQ(window_.root, "0 Items");
    EXPECT_FALSE(window_.busy);
    EXPECT_FALSE(window_.stopButtonVisible);

    SetString(kExplorer + "\\WordWheelQuery", "0", "budget");
    SetString(kExplorer + "\\WordWheelQuery", "1", "plans");
    // F5 lists the group whose button's caption is the page title again.
    EXPECT_TRUE(commands_.Refresh());
    EXPECT_EQ(results_.RowCount(), 2u);
    EXPECT_EQ(window_.total, "2 Items");
    EXPECT_EQ(window_.historyTag, 2);

    // After the view is reset there is no page title to match a group, so Refresh does nothing.
    window_.ResetView();
    EXPECT_FALSE(commands_.Refresh());
}

// All three values are listed, MRUListEx included, and each is deleted and then brought back by
// restoring the backup.
TEST_F(PrivacyCommandsTest, HistoryDeletionIsBackedUpUnderThePageTitle) {
    SetString(kExplorer + "\\WordWheelQuery", "0", "budget");
    SetString(kExplorer + "\\WordWheelQuery", "MRUListEx", "x");
    SetString("Software\\Microsoft\\Search Assistant\\ACMRU\\5603", "000", "report");
    ASSERT_EQ(commands_.MRU1Click(2), 3u);
    results_.SelectAll();
    DeleteCommands deletes = Deletes();
    const CommandReport report = deletes.MnuDelClick();
    ASSERT_EQ(report.backup, BackupOutcome::Written);
    // Slashes and backslashes of the title become hyphens.
    EXPECT_EQ(report.backupPath, "C:\\Kestrover\\Backup\\Find files-computers.reg");
    EXPECT_EQ(report.Count(EntryOutcome::Deleted), 3u);
    EXPECT_FALSE(ValueExists(kExplorer + "\\WordWheelQuery", "0"));

    Restore(report.backupPath);
    EXPECT_TRUE(ValueExists(kExplorer + "\\WordWheelQuery", "0"));
    EXPECT_TRUE(ValueExists(kExplorer + "\\WordWheelQuery", "MRUListEx"));
    EXPECT_TRUE(ValueExists("Software\\Microsoft\\Search Assistant\\ACMRU\\5603", "000"));
}

TEST_F(PrivacyCommandsTest, OldStartMenuItemsAreDeletedLikeRegistryEntries) {
    // UserAssist value names are stored in ROT13, and ROT13 is its own inverse, so DecodeRot13 of
    // the plain path gives the stored name.
    const std::string count = std::string(kUserAssistKey) + "\\{GUID}\\Count";
    SetString(count, DecodeRot13("C:\\Tools\\app.exe"), "");
    SetString(count, DecodeRot13("UEME_CTLSESSION"), "");
    // Only the program path is listed; the session value is left out of the list and survives the
    // deletion.
    ASSERT_EQ(commands_.mnStartClick(), 1u);
    EXPECT_EQ(window_.view, ActiveView::UserAssist);
    EXPECT_EQ(window_.pageTitle, "Old Start-menu items");
    const ScanEntry row = ParseScanEntry(results_.Row(0).text);
    EXPECT_EQ(row.valueName, DecodeRot13("C:\\Tools\\app.exe"));
    EXPECT_EQ(row.inventoryText, "C:\\Tools\\app.exe");

    results_.SelectAll();
    DeleteCommands deletes = Deletes();
    const CommandReport report = deletes.MnuDelClick();
    EXPECT_EQ(report.backupPath, "C:\\Kestrover\\Backup\\Old Start-menu items.reg");
    EXPECT_FALSE(ValueExists(count, DecodeRot13("C:\\Tools\\app.exe")));
    EXPECT_TRUE(ValueExists(count, DecodeRot13("UEME_CTLSESSION")));
    Restore(report.backupPath);
    EXPECT_TRUE(ValueExists(count, DecodeRot13("C:\\Tools\\app.exe")));
}

// Cancel at the question deletes nothing; OK writes a timestamped backup, then clears StreamMRU
// except MRUListEx, the Streams subkeys, Shell bags beyond 0 and 1, and every no-roam Bags and
// BagMRU subkey.
TEST_F(PrivacyCommandsTest, StreamsCleanAsksBacksUpThenDeletes) {
    const std::string shell = "Software\\Microsoft\\Windows\\Shell";
    const std::string noRoam = "Software\\Microsoft\\Windows\\ShellNoRoam";
    SetString(kExplorer + "\\StreamMRU", "0", "a");
    SetString(kExplorer + "\\StreamMRU", "MRUListEx", "b");
    SetString(kExplorer + "\\Streams\\0", "ViewView2", "c");
    for (const char* name : {"0", "1", "2"}) {
        SetString(shell + "\\Bags\\" + name + "\\Shell", "Mode", "1");
        CreateKey(shell + "\\BagMRU\\" + std::string(name));
        CreateKey(noRoam + "\\Bags\\" + std::string(name));
        CreateKey(noRoam + "\\BagMRU\\" + std::string(name));
    }

    prompts_.QueueAnswer(PromptAnswer::Cancel);
    EXPECT_TRUE(commands_.mnStreamClick().cancelled);
    EXPECT_TRUE(KeyExists(noRoam + "\\Bags\\0"));

    const ShellBagCleanReport first = commands_.mnStreamClick();
    ASSERT_EQ(first.backup, BackupOutcome::Written);
    EXPECT_EQ(first.backupPath,
              "C:\\Kestrover\\Backup\\Explorer streams-05-12-2026-17.42.10.reg");
    EXPECT_EQ(prompts_.Calls().back().text, commands_.texts.confirmStream);
    EXPECT_TRUE(first.notDeleted.empty());
    EXPECT_FALSE(ValueExists(kExplorer + "\\StreamMRU", "0"));
    EXPECT_TRUE(ValueExists(kExplorer + "\\StreamMRU", "MRUListEx"));
    EXPECT_FALSE(KeyExists(kExplorer + "\\Streams\\0"));
    // The Shell group keeps its bags 0 and 1; the no-roam keys lose theirs.
    EXPECT_TRUE(KeyExists(shell + "\\Bags\\0"));
    EXPECT_TRUE(KeyExists(shell + "\\Bags\\1"));
    EXPECT_FALSE(KeyExists(shell + "\\Bags\\2"));
    EXPECT_FALSE(KeyExists(noRoam + "\\Bags\\0"));
    EXPECT_FALSE(KeyExists(noRoam + "\\BagMRU\\1"));

    // A second clean at the same second keeps the first one's backup.
    CreateKey(noRoam + "\\Bags\\5");
    // A new no-roam key gives the second clean something to delete, so it writes a backup of its
    // own under a different name.
    const ShellBagCleanReport second = commands_.mnStreamClick();
    EXPECT_NE(second.backupPath, first.backupPath);
    EXPECT_TRUE(files_.FileExists(first.backupPath));

    Restore(first.backupPath);
    EXPECT_TRUE(ValueExists(kExplorer + "\\StreamMRU", "0"));
    EXPECT_TRUE(ValueExists(kExplorer + "\\Streams\\0", "ViewView2"));
    EXPECT_TRUE(ValueExists(shell + "\\Bags\\2\\Shell", "Mode"));
    EXPECT_TRUE(KeyExists(noRoam + "\\BagMRU\\1"));
}

// When the backup file cannot be created the clean reports the failure and deletes nothing, so the
// no-roam bag stays.
TEST_F(PrivacyCommandsTest, StreamsCleanWithoutItsBackupDeletesNothing) {
    const std::string noRoam = "Software\\Microsoft\\Windows\\ShellNoRoam";
    CreateKey(noRoam + "\\Bags\\0");
    CreateKey(noRoam + "\\BagMRU\\0");
    files_.FailNextFileCreation();
    const ShellBagCleanReport report = commands_.mnStreamClick();
    EXPECT_TRUE(report.BackupFailed());
    EXPECT_TRUE(report.deleted.empty());
    EXPECT_TRUE(KeyExists(noRoam + "\\Bags\\0"));

    // None of the keys a clean starts from: nothing runs, no backup is written.
    ASSERT_TRUE(RegistryProvider(registry_).DeleteKey("\\" + noRoam));
    const ShellBagCleanReport none = commands_.mnStreamClick();
    EXPECT_FALSE(none.ran);
    EXPECT_TRUE(none.backupPath.empty());
}

TEST_F(PrivacyCommandsTest, CacheIndexListsThenDeletesTheSelection) {
    ASSERT_TRUE(files_.AddFile("C:\\Kestrover\\mycookies.ini", "# keep\r\nexample.COM\r\n").ok());
    ASSERT_TRUE(files_.AddFile("C:\\Cache\\page.htm", "<html>").ok());
    urlCache_.Add({"http://example.org/page", "C:\\Cache\\page.htm", 0, 0});
    urlCache_.Add({"Cookie:ann@www.example.com/", "", 0, 0});
    urlCache_.Add({"Cookie:ann@tracker.example/", "", 0, 0});
    urlCache_.Add({"http://example.org/" + std::string(10000, 'q'), "", 0, 0});
    urlCache_.Add({"http://example.org/busy", "", 0, 0});
    urlCache_.Add({"", "C:\\Cache\\nameless", 0, 0});
    urlCache_.RefuseDeletion("http://example.org/busy");

    // Five rows for six entries: the entry with an empty URL is not listed.
    ASSERT_EQ(commands_.mnIndexClick(), 5u);
    EXPECT_EQ(window_.view, ActiveView::CacheIndex);
    EXPECT_EQ(window_.root, "F5 refresh");
    // A listing never deletes, whatever the length of an entry.
    EXPECT_TRUE(urlCache_.Deleted().empty());
    EXPECT_EQ(urlCache_.Entries().size(), 6u);
    // The registry's Delete leaves these rows alone.
    results_.SelectAll();
    DeleteCommands deletes = Deletes();
    EXPECT_FALSE(deletes.MnuDelClick().ran);

    prompts_.QueueAnswer(PromptAnswer::Cancel);
    EXPECT_TRUE(commands_.DeleteSelectedCacheEntries().cancelled);
    EXPECT_TRUE(urlCache_.Deleted().empty());

    // With the queue empty, the question takes ScriptedPrompts' default and the deletion runs.
    const CacheDeleteReport report = commands_.DeleteSelectedCacheEntries();
    ASSERT_TRUE(report.ran);
    // Each URL is cut to 30 characters so the 10000-character one reads briefly, and the lines are
    // sorted so the check does not depend on the report's order; outcome 0 is a deletion, 1 the
    // kept cookie and 3 the refused entry.
    Lines outcomes;
    for (const CacheDeletion& entry : report.entries) {
        outcomes.push_back(entry.url.substr(0, 30) + " " +
                           std::to_string(static_cast<int>(entry.outcome)));
    }
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (Lines{"Cookie:ann@tracker.example/ 0", "Cookie:ann@www.example.com/ 1",
                               "http://example.org/busy 3", "http://example.org/page 0",
                               "http://example.org/qqqqqqqqqqq 0"}));
    EXPECT_FALSE(files_.FileExists("C:\\Cache\\page.htm"));
    for (const CacheDeletion& entry : report.entries) {
        // Only the page entry had a local file, and that file is deleted along with its entry.
        EXPECT_EQ(entry.localFileDeleted, entry.url == "http://example.org/page") << entry.url;
    }
    EXPECT_TRUE(urlCache_.Contains("Cookie:ann@www.example.com/"));
    EXPECT_TRUE(urlCache_.Contains("http://example.org/busy"));
    // The kept cookie and the refused entry stay in the list.
    EXPECT_EQ(results_.RowCount(), 2u);
    EXPECT_EQ(window_.total, "2 Items");
}

}  // namespace
}  // namespace kestrover
