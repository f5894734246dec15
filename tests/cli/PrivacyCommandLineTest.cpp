// kestrover-cli history and traces: what they print, that listing changes nothing, that a
// clean asks once, backs up and deletes, and that a declined question deletes nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

#include "cli/CliPrompts.h"
#include "cli/HistoryCommand.h"
#include "cli/TracesCommand.h"
#include "privacy/ExplorerTraces.h"
#include "registry/RegExportReader.h"
#include "support/MemoryPlatform.h"

namespace kestrover::cli {
namespace {

// Backups made by the cleaning commands are written to this folder's Backup subfolder, as the
// expected paths below show.
constexpr std::string_view kDataFolder = "C:\\Kestrover\\";
const std::string kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";

class PrivacyCommandLineTest : public ::testing::Test, protected testing::MemoryPlatformParts {
protected:
    // Seeds current-user values: two under RunMRU, one typed URL, one UserAssist Count value named
    // through DecodeRot13, and one value each under StreamMRU and Streams\0.
    PrivacyCommandLineTest() {
        EXPECT_TRUE(files_.AddDirectories(kDataFolder).ok());
        SetString(kExplorer + "\\RunMRU", "a", "cmd\\1");
        SetString(kExplorer + "\\RunMRU", "MRUList", "a");
        SetString("Software\\Microsoft\\Internet Explorer\\TypedURLs", "url1", "http://x.example/");
        SetString(std::string(kUserAssistKey) + "\\{G}\\Count", DecodeRot13("C:\\a\\b.exe"), "");
        SetString(kExplorer + "\\StreamMRU", "0", "s");
        SetString(kExplorer + "\\Streams\\0", "ViewView2", "v");
    }
    // The key is opened with its creation flag set, so missing keys are made. An ASSERT inside
    // this void helper returns only from the helper, not from the test.
    void SetString(const std::string& path, std::string_view name, std::string_view text) {
        RegistryProvider reg(registry_);
        reg.SetRootKey(RegRoot::CurrentUser);
        ASSERT_TRUE(reg.OpenKey("\\" + path, true)) << path;
        reg.WriteString(name, text);
    }
    // The key is opened read-only, so a check never creates the key it looks for; a missing key
    // gives false.
    bool ValueExists(const std::string& path, std::string_view name) {
        RegistryProvider reg(registry_);
        reg.SetRootKey(RegRoot::CurrentUser);
        return reg.OpenKeyReadOnly("\\" + path) && reg.ValueExists(name);
    }
    // Both streams are cleared first, so out_ holds only this run's output for the JSON parse. in_
    // is empty, so any answer the prompts read finds no input.
    int History(HistoryOptions options, AnswerMode mode = AnswerMode::AssumeYes) {
        out_.str({});
        err_.str({});
        CliPrompts prompts(mode, in_, err_);
        return RunHistory(platform_, kDataFolder, options, prompts, out_, err_);
    }
    int Traces(TracesOptions options, AnswerMode mode = AnswerMode::AssumeYes) {
        out_.str({});
        err_.str({});
        CliPrompts prompts(mode, in_, err_);
        return RunTraces(platform_, kDataFolder, options, prompts, out_, err_);
    }

    // Built on the inherited memory_, so the RegistryProvider in each helper and the commands
    // under test see the same keys.
    RegistryContext registry_{memory_, {true, true}, nullptr};
    std::istringstream in_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(PrivacyCommandLineTest, HistoryListsAsJsonAndChangesNothing) {
    // Lists the execute and IE-URLS groups as JSON; the group name is matched whatever its case,
    // and rows[2] reports it as "ie-urls".
    ASSERT_EQ(History({false, {"execute", "IE-URLS"}, false, true}), 0) << err_.str();
    const nlohmann::json rows = nlohmann::json::parse(out_.str());
    // Three rows: the RunMRU values "a" and "MRUList" in execute, plus "url1".
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (nlohmann::json{{"group", "execute"},
                                       {"root", "HKEY_CURRENT_USER"},
                                       {"key", kExplorer + "\\RunMRU"},
                                       {"value", "a"},
                                       {"data", "cmd\\1"},
                                       {"display", nullptr}}));
    EXPECT_EQ(rows[2]["group"], "ie-urls");
    EXPECT_TRUE(ValueExists(kExplorer + "\\RunMRU", "a"));

    // An unknown group exits 2, and the error lists the groups that are accepted, open-files among
    // them.
    EXPECT_EQ(History({false, {"bogus"}, false, false}), 2);
    EXPECT_NE(err_.str().find("open-files"), std::string::npos);
}

TEST_F(PrivacyCommandLineTest, HistoryCleanAsksBacksUpAndDeletes) {
    // Without a terminal and without --yes, nothing is deleted.
    EXPECT_EQ(History({true, {}, false, false}, AnswerMode::Decline), 1);
    EXPECT_TRUE(ValueExists(kExplorer + "\\RunMRU", "a"));
    // A dry run names the backups and changes nothing.
    ASSERT_EQ(History({true, {}, true, true}), 0) << err_.str();
    const nlohmann::json plan = nlohmann::json::parse(out_.str());
    EXPECT_EQ(plan["backups"], (nlohmann::json{"C:\\Kestrover\\Backup\\Execute.reg",
                                               "C:\\Kestrover\\Backup\\Internet Explorer URLs.reg"}));
    EXPECT_TRUE(ValueExists(kExplorer + "\\RunMRU", "a"));
    EXPECT_FALSE(files_.FileExists("C:\\Kestrover\\Backup\\Execute.reg"));

    // Cleaning execute writes its backup and then deletes both RunMRU values, while the typed URL
    // of the other group stays.
    ASSERT_EQ(History({true, {"execute"}, false, false}), 0) << err_.str();
    EXPECT_NE(out_.str().find("Backup file: C:\\Kestrover\\Backup\\Execute.reg"),
              std::string::npos);
    EXPECT_FALSE(ValueExists(kExplorer + "\\RunMRU", "a"));
    EXPECT_FALSE(ValueExists(kExplorer + "\\RunMRU", "MRUList"));
    EXPECT_TRUE(ValueExists("Software\\Microsoft\\Internet Explorer\\TypedURLs", "url1"));

    // Loading the backup in Restore mode brings the deleted value back, which shows the backup
    // held it.
    RegExportReader reader(registry_, files_);
    ASSERT_TRUE(reader.LoadExportFile("C:\\Kestrover\\Backup\\Execute.reg", LoadMode::Restore).ok());
    EXPECT_TRUE(ValueExists(kExplorer + "\\RunMRU", "a"));
}

TEST_F(PrivacyCommandLineTest, TracesListWithoutCleanAndCleanWithIt) {
    // Listing each kind prints a JSON array; the checks that follow show that listing deleted
    // nothing.
    for (TracesKind kind : {TracesKind::Streams, TracesKind::UserAssist, TracesKind::Cache}) {
        EXPECT_EQ(Traces({kind, false, true}), 0) << err_.str();
        EXPECT_TRUE(nlohmann::json::parse(out_.str()).is_array());
    }
    EXPECT_TRUE(ValueExists(kExplorer + "\\StreamMRU", "0"));
    EXPECT_TRUE(ValueExists(std::string(kUserAssistKey) + "\\{G}\\Count",
                            DecodeRot13("C:\\a\\b.exe")));

    EXPECT_EQ(Traces({TracesKind::Streams, true, false}, AnswerMode::Decline), 1);
    EXPECT_TRUE(ValueExists(kExplorer + "\\StreamMRU", "0"));
    ASSERT_EQ(Traces({TracesKind::Streams, true, true}), 0) << err_.str();
    const nlohmann::json streams = nlohmann::json::parse(out_.str());
    // The two seeded stream values, under StreamMRU and Streams\0, are what the clean reports as
    // deleted.
    EXPECT_EQ(streams["deleted"].size(), 2u);
    EXPECT_FALSE(ValueExists(kExplorer + "\\StreamMRU", "0"));

    // The UserAssist clean in text mode names its backup file in its output before the value goes.
    ASSERT_EQ(Traces({TracesKind::UserAssist, true, false}), 0) << err_.str();
    EXPECT_NE(out_.str().find("Old Start-menu items.reg"), std::string::npos);
    EXPECT_FALSE(ValueExists(std::string(kUserAssistKey) + "\\{G}\\Count",
                             DecodeRot13("C:\\a\\b.exe")));

    // mycookies.ini in the data folder names example.com, so the cookie for that site is kept and
    // the other one is deleted.
    ASSERT_TRUE(files_.AddFile("C:\\Kestrover\\mycookies.ini", "example.com\r\n").ok());
    urlCache_.Add({"Cookie:ann@example.com/", "", 0, 0});
    urlCache_.Add({"Cookie:ann@other.example/", "", 0, 0});
    ASSERT_EQ(Traces({TracesKind::Cache, true, true}), 0) << err_.str();
    const nlohmann::json cache = nlohmann::json::parse(out_.str());
    EXPECT_EQ(cache["deleted"], 1);
    EXPECT_EQ(cache["kept"], 1);
    EXPECT_TRUE(urlCache_.Contains("Cookie:ann@example.com/"));
    EXPECT_FALSE(urlCache_.Contains("Cookie:ann@other.example/"));
}

}  // namespace
}  // namespace kestrover::cli
