// kestrover-cli backups: list in the page's order (text and JSON), view changes nothing,
// restore by name, by full path and --last, names that would leave the backup folder, and
// deleting with its question.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/memory/MemoryUrlCache.h"
#include "cli/BackupsCommand.h"
#include "platform/memory/MemoryClock.h"
#include "platform/memory/MemoryEnvironment.h"
#include "platform/memory/MemoryFileSystem.h"
#include "platform/memory/MemoryRegistry.h"
#include "platform/memory/MemorySecurity.h"
#include "platform/memory/MemoryShell.h"
#include "platform/memory/MemoryShellLink.h"
#include "platform/memory/MemoryProcessWindows.h"
#include "registry/RegistryProvider.h"
#include "support/ScriptedPrompts.h"

namespace kestrover::cli {
namespace {

constexpr const char* kDataFolder = "C:\\Kestrover\\";
constexpr const char* kBackupFolder = "C:\\Kestrover\\Backup\\";

// Members are built in declaration order, so registry and files must stay above security and
// shellLink, whose initializers take them; moving either pair would hand an unbuilt object to the
// other.
class MemoryNativePlatform final : public NativePlatform {
public:
    Platform Ports() override {
        return Platform{registry, files,    environment, clock,         shell,
                        security, urlCache, shellLink,   processWindows};
    }

    MemoryRegistry registry{true};
    MemoryFileSystem files;
    MemoryEnvironment environment;
    MemoryClock clock;
    MemoryShell shell;
    MemorySecurity security{registry};
    MemoryUrlCache urlCache;
    MemoryShellLink shellLink{files};
    MemoryProcessWindows processWindows;
};

// Builds one .reg section under HKEY_CURRENT_USER with a single string value, and the text goes in
// as given, so a value that should hold a backslash is written with it doubled. Example:
// Section("Software\\A", "v", "1") is 43 bytes, and with the 10-byte "REGEDIT4\r\n" header
// AddBackup makes the 53-byte files the listing shows.
std::string Section(std::string_view key, std::string_view name, std::string_view text) {
    return "\r\n[HKEY_CURRENT_USER\\" + std::string(key) + "]\r\n\"" + std::string(name) + "\"=\"" +
           std::string(text) + "\"\r\n";
}

class BackupsCommandTest : public ::testing::Test {
protected:
    // Sets the creation, access and write times all to the given local time, which is the time the
    // listing sorts by and prints. A failing ASSERT here ends only this helper, not the test that
    // called it.
    void AddBackup(const std::string& path, const std::string& body,
                   const LocalDateTime& written = {2026, 3, 5, 9, 7, 3}) {
        ASSERT_TRUE(native_.files.AddFile(path, "REGEDIT4\r\n" + body).ok()) << path;
        const std::uint64_t time = DateTimeToFileTime(written);
        ASSERT_TRUE(native_.files.SetFileTimes(path, time, time, time).ok()) << path;
    }

    // Both streams are emptied first so each expectation sees only this run's output. The tests
    // below show the status: 0 on success, 1 when the action fails and 2 when the command refuses
    // its arguments.
    int Run(BackupsAction action, std::vector<std::string> names = {}, bool last = false,
            bool json = false) {
        out_.str("");
        err_.str("");
        BackupsOptions options;
        options.action = action;
        options.names = std::move(names);
        options.last = last;
        options.json = json;
        return RunBackups(native_, kDataFolder, options, prompts_, out_, err_);
    }

    // A fresh read-only provider on HKEY_CURRENT_USER answers each call. A missing key or value
    // gives nullopt, so the tests can tell a value that was never written from an empty string.
    std::optional<std::string> ReadValue(std::string_view key, std::string_view name) {
        RegistryContext context{native_.registry, {true, true}, nullptr};
        RegistryProvider reg(context);
        reg.SetRootKey(RegRoot::CurrentUser);
        if (!reg.OpenKeyReadOnly("\\" + std::string(key)) || !reg.ValueExists(name)) {
            return std::nullopt;
        }
        return reg.ReadString(name);
    }

    bool Exists(const std::string& name) {
        return native_.files.FileExists(std::string(kBackupFolder) + name);
    }

    MemoryNativePlatform native_;
    testing::ScriptedPrompts prompts_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// With no backup in the folder the list still succeeds with status 0.
TEST_F(BackupsCommandTest, ListShowsNameDateAndSizeNewestFirst) {
    EXPECT_EQ(Run(BackupsAction::List), 0);
    EXPECT_EQ(out_.str(), "No backups in C:\\Kestrover\\Backup\\\n");

    AddBackup(std::string(kBackupFolder) + "Old.reg", Section("Software\\A", "v", "1"),
              {2026, 1, 2, 3, 4, 5});
    AddBackup(std::string(kBackupFolder) + "New.reg", Section("Software\\B", "v", "2"),
              {2026, 3, 5, 9, 7, 3});
    // A file without the .reg extension in the backup folder is left out of both the table and the
    // count.
    ASSERT_TRUE(native_.files.AddFile(std::string(kBackupFolder) + "readme.txt", "x").ok());
    // New.reg (March 5) comes before Old.reg (January 2) although it was added second, so the
    // order comes from the write time and not from the order of adding.
    EXPECT_EQ(Run(BackupsAction::List), 0);
    EXPECT_EQ(out_.str(),
              "Name     Date                   Size\n"
              "New.reg  2026/03/05   09:07:03  53 bytes\n"
              "Old.reg  2026/01/02   03:04:05  53 bytes\n"
              "2 backups in C:\\Kestrover\\Backup\\\n");

    // The JSON array keeps the same newest-first order. Each backup gets the table's text fields
    // and also raw ones: the byte count, an ISO date and the exact file time set by AddBackup.
    EXPECT_EQ(Run(BackupsAction::List, {}, false, true), 0);
    const nlohmann::json list = nlohmann::json::parse(out_.str());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["name"], "New.reg");
    EXPECT_EQ(list[0]["path"], "C:\\Kestrover\\Backup\\New.reg");
    EXPECT_EQ(list[0]["date"], "2026/03/05   09:07:03");
    EXPECT_EQ(list[0]["size"], "53 bytes");
    EXPECT_EQ(list[0]["size_bytes"], 53);
    EXPECT_EQ(list[0]["modified"], "2026-03-05T09:07:03");
    EXPECT_EQ(list[0]["last_write_time"], DateTimeToFileTime({2026, 3, 5, 9, 7, 3}));
    EXPECT_EQ(list[1]["name"], "Old.reg");
}

// The backup stores C:\\a.exe with the backslash doubled, as .reg files do, and both view and
// restore turn it back into a single backslash.
TEST_F(BackupsCommandTest, ViewChangesNothingRestoreWritesBack) {
    AddBackup(std::string(kBackupFolder) + "Clean.reg",
              Section("Software\\Vendor", "Path", "C:\\\\a.exe"));
    // Comparing the registry's change count before and after shows that viewing writes nothing.
    const std::uint64_t changes = native_.registry.ChangeCount();
    EXPECT_EQ(Run(BackupsAction::View, {"Clean"}), 0) << err_.str();
    EXPECT_EQ(native_.registry.ChangeCount(), changes);
    EXPECT_EQ(out_.str(),
              "Backup C:\\Kestrover\\Backup\\Clean.reg\n"
              "  [HKEY_CURRENT_USER\\Software\\Vendor]\n"
              "      Path=C:\\a.exe\n"
              "1 key, 1 value\n");

    // Restore takes "Clean.reg" where view took "Clean", so the extension may be given or left
    // out.
    EXPECT_EQ(Run(BackupsAction::Restore, {"Clean.reg"}), 0) << err_.str();
    EXPECT_EQ(ReadValue("Software\\Vendor", "Path"), "C:\\a.exe");
    EXPECT_NE(out_.str().find("+ [HKEY_CURRENT_USER\\Software\\Vendor]"), std::string::npos)
        << out_.str();
    EXPECT_TRUE(prompts_.Calls().empty()) << "a restore asks nothing";
}

// --last with an empty backup folder is a failure (1), not a refused command (2).
TEST_F(BackupsCommandTest, RestoreLastTakesTheNewestBackup) {
    EXPECT_EQ(Run(BackupsAction::Restore, {}, true), 1);
    EXPECT_NE(err_.str().find("no backups"), std::string::npos) << err_.str();

    AddBackup(std::string(kBackupFolder) + "First.reg", Section("Software\\First", "v", "1"),
              {2026, 3, 5, 9, 0, 0});
    // Second.reg is written an hour after First.reg, so --last must pick it and leave First's
    // value unwritten.
    AddBackup(std::string(kBackupFolder) + "Second.reg", Section("Software\\Second", "v", "2"),
              {2026, 3, 5, 10, 0, 0});
    EXPECT_EQ(Run(BackupsAction::Restore, {}, true), 0) << err_.str();
    EXPECT_EQ(ReadValue("Software\\Second", "v"), "2");
    EXPECT_FALSE(ReadValue("Software\\First", "v").has_value());
    // rfind with position 0 only checks a prefix, so the output must start with the Restoring
    // line.
    EXPECT_EQ(out_.str().rfind("Restoring C:\\Kestrover\\Backup\\Second.reg\n", 0), 0u);

    // A name given together with --last is refused with status 2 before anything is restored.
    EXPECT_EQ(Run(BackupsAction::Restore, {"First"}, true), 2);
    EXPECT_FALSE(ReadValue("Software\\First", "v").has_value());
}

TEST_F(BackupsCommandTest, RestoreFailuresGiveStatusOne) {
    struct Case {
        const char* what;
        std::string body;
        const char* message;
    };
    // The key is created before writes to it are denied, so the first case meets a key that exists
    // but cannot be written, not one that is absent.
    RegistryContext context{native_.registry, {true, true}, nullptr};
    RegistryProvider reg(context);
    reg.SetRootKey(RegRoot::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("\\Software\\Locked", true));
    ASSERT_TRUE(
        native_.registry.SetWriteDenied(PredefinedKey::CurrentUser, "Software\\Locked", true));
    // Each message is the text the command must write to stderr for that case.
    const Case cases[] = {
        {"a key that cannot be written", Section("Software\\Locked", "v", "1"), "marked !"},
        {"bad data", "[HKEY_CURRENT_USER\\Software\\Bad]\r\n\"v\"=hex:zz\r\n", "bad data"},
        {"junk", "this is no backup\r\n\"v\"=\"1\"\r\n", "marked ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses Case.reg and deletes it at the end of the loop, so each restore reads
        // only that case's body.
        AddBackup(std::string(kBackupFolder) + "Case.reg", c.body);
        // Each case must give 1 and not 2: the name itself is valid, and only the content or the
        // key stops the restore.
        EXPECT_EQ(Run(BackupsAction::Restore, {"Case"}), 1);
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
        ASSERT_TRUE(native_.files.DeleteFile(std::string(kBackupFolder) + "Case.reg").ok());
    }
    EXPECT_EQ(Run(BackupsAction::Restore, {"Missing"}), 1);
    EXPECT_NE(err_.str().find("no such backup"), std::string::npos) << err_.str();
}

TEST_F(BackupsCommandTest, NamesThatLeaveTheBackupFolderAreRefused) {
    // Real files where a careless name would reach.
    AddBackup(std::string(kDataFolder) + "Outside.reg", Section("Software\\Outside", "v", "1"));
    AddBackup(std::string(kDataFolder) + "lang.ini", "current_lang = English\r\n");
    // Each name would climb out of the backup folder, reach a subfolder, use a drive-relative
    // path, name a device, hold a character Windows file names cannot contain, or be empty. View,
    // restore and delete must all refuse each one with status 2.
    for (const char* name :
         {"..\\Outside", "../Outside.reg", "..", "Sub\\x.reg", "C:Outside.reg", "CON", "a|b", ""}) {
        SCOPED_TRACE(name);
        for (BackupsAction action :
             {BackupsAction::View, BackupsAction::Restore, BackupsAction::Delete}) {
            EXPECT_EQ(Run(action, {name}), 2);
        }
        // The registry and Outside.reg are checked again after each name, so an action that
        // slipped through is caught at the name that caused it.
        EXPECT_FALSE(ReadValue("Software\\Outside", "v").has_value());
        EXPECT_TRUE(native_.files.FileExists(std::string(kDataFolder) + "Outside.reg"));
    }
    // No question was shown at any point, so delete refused these names before asking.
    EXPECT_TRUE(prompts_.Calls().empty());

    // A full path is taken as typed; delete still takes backup files only.
    EXPECT_EQ(Run(BackupsAction::Restore, {"C:\\Kestrover\\Outside.reg"}), 0) << err_.str();
    // The full-path restore wrote Outside's value, which every refused name above left absent.
    EXPECT_EQ(ReadValue("Software\\Outside", "v"), "1");
    EXPECT_EQ(Run(BackupsAction::Delete, {"C:\\Kestrover\\lang.ini"}), 2);
    EXPECT_TRUE(native_.files.FileExists(std::string(kDataFolder) + "lang.ini"));
}

TEST_F(BackupsCommandTest, DeleteAsksThenDeletesEveryNamedBackup) {
    for (const char* name : {"A.reg", "B.reg", "C.reg", "Locked.reg"}) {
        AddBackup(std::string(kBackupFolder) + name, Section("Software\\X", "v", "1"));
    }
    // The read-only Locked.reg is the file that cannot be deleted in the last run.
    ASSERT_TRUE(
        native_.files
            .SetAttributes(std::string(kBackupFolder) + "Locked.reg", FileAttribute::ReadOnly)
            .ok());

    // Cancelling the single question leaves every named backup in place and gives status 1.
    prompts_.QueueAnswer(PromptAnswer::Cancel);
    EXPECT_EQ(Run(BackupsAction::Delete, {"A", "B.reg"}), 1);
    EXPECT_TRUE(Exists("A.reg"));
    EXPECT_TRUE(Exists("B.reg"));
    ASSERT_EQ(prompts_.Calls().size(), 1u);
    EXPECT_EQ(prompts_.Calls()[0].caption, "Warning : File suppression !");
    // The question starts with a fixed line and names each file by full path. "A" and "B.reg" both
    // resolve to .reg files in the backup folder.
    EXPECT_EQ(prompts_.Calls()[0].text.rfind("Delete all selected items ?", 0), 0u);
    EXPECT_NE(prompts_.Calls()[0].text.find("C:\\Kestrover\\Backup\\B.reg"), std::string::npos);

    // No answer is queued this time and the deletion goes ahead. "a.REG" names the same file as
    // "A" in another case and does not fail the run.
    EXPECT_EQ(Run(BackupsAction::Delete, {"A", "B.reg", "a.REG"}), 0) << err_.str();
    EXPECT_FALSE(Exists("A.reg"));
    EXPECT_FALSE(Exists("B.reg"));
    EXPECT_TRUE(Exists("C.reg"));

    // A missing name and a file that cannot be deleted fail the command; the rest goes.
    EXPECT_EQ(Run(BackupsAction::Delete, {"Missing", "Locked", "C"}), 1);
    // The message shows the name after ".reg" was added and the backup folder was put in front of
    // it.
    EXPECT_NE(err_.str().find("no such backup: C:\\Kestrover\\Backup\\Missing.reg"),
              std::string::npos)
        << err_.str();
    // The read-only file stays and its error names it, while C, named after it, is still deleted.
    EXPECT_NE(err_.str().find("Locked.reg cannot be deleted"), std::string::npos) << err_.str();
    EXPECT_TRUE(Exists("Locked.reg"));
    EXPECT_FALSE(Exists("C.reg"));
}

}  // namespace
}  // namespace kestrover::cli
