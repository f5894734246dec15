// kestrover-cli exclude and favorites: each action's effect on "Exclude.lst" and "regfav.ini",
// the keys refused, and the rebuild question.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/memory/MemoryUrlCache.h"
#include "cli/ExcludeCommand.h"
#include "cli/FavoritesCommand.h"
#include "platform/memory/MemoryClock.h"
#include "platform/memory/MemoryEnvironment.h"
#include "platform/memory/MemoryFileSystem.h"
#include "platform/memory/MemoryRegistry.h"
#include "platform/memory/MemorySecurity.h"
#include "platform/memory/MemoryShell.h"
#include "platform/memory/MemoryShellLink.h"
#include "platform/memory/MemoryProcessWindows.h"
#include "support/ScriptedPrompts.h"

namespace kestrover::cli {
namespace {

// Exclude.lst and regfav.ini sit directly in the data folder that both commands receive.
constexpr const char* kDataFolder = "C:\\Kestrover\\";
constexpr const char* kListPath = "C:\\Kestrover\\Exclude.lst";
constexpr const char* kFavoritesPath = "C:\\Kestrover\\regfav.ini";

// As with any in-memory platform here, registry and files are declared before security and
// shellLink, which take them in their initializers.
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

class ListCommandsTest : public ::testing::Test {
protected:
    // The data folder is created up front, so it already exists when either command writes its
    // file there.
    ListCommandsTest() { EXPECT_TRUE(native_.files.AddDirectories(kDataFolder).ok()); }

    int Exclude(ExcludeAction action, std::string argument = {}) {
        out_.str("");
        err_.str("");
        ExcludeOptions options;
        options.action = action;
        (action == ExcludeAction::Import ? options.file : options.key) = std::move(argument);
        return RunExclude(native_, kDataFolder, options, out_, err_);
    }
    int Favorites(FavoritesAction action, std::string name = {}, std::string key = {}) {
        out_.str("");
        err_.str("");
        FavoritesOptions options;
        options.action = action;
        options.name = std::move(name);
        options.key = std::move(key);
        return RunFavorites(native_, kDataFolder, options, prompts_, out_, err_);
    }
    // A read failure becomes "<missing>", so a file that was never written differs from an empty
    // one.
    std::string FileText(const char* path) {
        Result<std::vector<std::uint8_t>> bytes = native_.files.ReadFile(path);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
    }

    MemoryNativePlatform native_;
    testing::ScriptedPrompts prompts_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// List on an empty data folder succeeds and says there is nothing to list.
TEST_F(ListCommandsTest, ExcludeAddListRemove) {
    EXPECT_EQ(Exclude(ExcludeAction::List), 0);
    EXPECT_NE(out_.str().find("No exclusions"), std::string::npos);

    struct Step {
        ExcludeAction action;
        const char* key;
        int status;
        const char* file;  // afterwards
    };
    // Each text is the whole of Exclude.lst after the step, one "root|path" line per key, and
    // nullptr means the step must leave the file as it was. For example,
    // "HKLM\\Software\\Vendor\\" becomes "2|Software\\Vendor" without the trailing backslash. The
    // next add, the same key in another case and with the long root name, still leaves one line.
    const Step steps[] = {
        {ExcludeAction::Add, "HKLM\\Software\\Vendor\\", 0, "2|Software\\Vendor\r\n"},
        {ExcludeAction::Add, "HKEY_LOCAL_MACHINE\\SOFTWARE\\VENDOR", 0, "2|Software\\Vendor\r\n"},
        {ExcludeAction::Add, "HKU\\S-1-5-21-7\\Software\\Tool", 0,
         "2|Software\\Vendor\r\n3|Software\\Tool\r\n"},
        {ExcludeAction::Add, "hkcr\\.old", 0,
         "0|.old\r\n2|Software\\Vendor\r\n3|Software\\Tool\r\n"},
        {ExcludeAction::Add, "HKCC\\Software", 2, nullptr},  // the scan never walks it
        {ExcludeAction::Add, "HKLM", 2, nullptr},            // a root is never tested
        {ExcludeAction::Add, "HKU\\S-1-5-18", 2, nullptr},   // would exclude every user's hive
        {ExcludeAction::Add, "Software\\NoRoot", 2, nullptr},
        {ExcludeAction::Remove, "HKLM\\Software\\Nothing", 1, nullptr},
        {ExcludeAction::Remove, "hklm\\software\\vendor", 0, "0|.old\r\n3|Software\\Tool\r\n"},
    };
    // The file does not exist until the first successful add, so the comparison starts from
    // "<missing>".
    std::string expected = "<missing>";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        EXPECT_EQ(Exclude(step.action, step.key), step.status) << err_.str();
        // Steps with nullptr keep the previous expectation, which checks that a refused add or a
        // failed remove wrote nothing.
        if (step.file) expected = step.file;
        EXPECT_EQ(FileText(kListPath), expected);
    }

    ASSERT_EQ(Exclude(ExcludeAction::List), 0);
    // The SID from the HKU add was not stored, so the list shows "<any user>" in its place. Roots
    // come back in their long names.
    EXPECT_EQ(out_.str(),
              "HKEY_CLASSES_ROOT\\.old\nHKEY_USERS\\<any user>\\Software\\Tool\n2 exclusions in "
              "C:\\Kestrover\\Exclude.lst\n");
}

TEST_F(ListCommandsTest, ExcludeImportReportsTheCount) {
    // The existing entry and the first imported one differ only in case, so only "1|Software\\B"
    // counts as new. The file keeps the existing spelling and puts root 1 before root 2.
    ASSERT_TRUE(native_.files.AddFile(kListPath, "2|software\\a\r\n").ok());
    ASSERT_TRUE(
        native_.files.AddFile("C:\\In\\Exclude.ini", "2|SOFTWARE\\A\r\n1|Software\\B\r\n").ok());
    EXPECT_EQ(Exclude(ExcludeAction::Import, "C:\\In\\Exclude.ini"), 0) << err_.str();
    EXPECT_EQ(out_.str(), "1 exclusion imported into C:\\Kestrover\\Exclude.lst\n");
    EXPECT_EQ(FileText(kListPath), "1|Software\\B\r\n2|software\\a\r\n");

    // A missing import file fails with status 1 and leaves the list as it was.
    EXPECT_EQ(Exclude(ExcludeAction::Import, "C:\\In\\Missing.ini"), 1);
    EXPECT_EQ(FileText(kListPath), "1|Software\\B\r\n2|software\\a\r\n");
}

TEST_F(ListCommandsTest, FavoritesAddListRemove) {
    ASSERT_TRUE(native_.files.AddFile(kFavoritesPath, "zeta|0|1|Software\\Z\r\n").ok());
    EXPECT_EQ(Favorites(FavoritesAction::Add, "Run",
                        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
              0)
        << err_.str();
    // A second favorite named "Run" is added beside the first instead of replacing it.
    EXPECT_EQ(Favorites(FavoritesAction::Add, "Run", "HKLM\\Software\\Other"), 0);
    // A key with no recognised root is refused with status 2 and is not written.
    EXPECT_EQ(Favorites(FavoritesAction::Add, "Bad", "Nowhere\\Key"), 2);
    EXPECT_EQ(FileText(kFavoritesPath),
              "Run|0|2|Software\\Microsoft\\Windows\\CurrentVersion\\Run\r\n"
              "Run|0|2|Software\\Other\r\nzeta|0|1|Software\\Z\r\n");

    ASSERT_EQ(Favorites(FavoritesAction::List), 0);
    // The name column is as wide as the longest name plus two spaces, so "zeta" is followed by two
    // spaces and "Run" by three.
    EXPECT_EQ(out_.str(),
              "Run   HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\n"
              "Run   HKEY_LOCAL_MACHINE\\Software\\Other\n"
              "zeta  HKEY_CURRENT_USER\\Software\\Z\n"
              "3 favorites in C:\\Kestrover\\regfav.ini\n");

    // Remove matches names regardless of case and takes every match; the message repeats the name
    // as typed.
    EXPECT_EQ(Favorites(FavoritesAction::Remove, "RUN"), 0);
    EXPECT_EQ(out_.str(), "Removed 2 favorites named RUN\n");
    // Nothing named Run is left, so a second remove fails with status 1.
    EXPECT_EQ(Favorites(FavoritesAction::Remove, "Run"), 1);
    EXPECT_EQ(FileText(kFavoritesPath), "zeta|0|1|Software\\Z\r\n");
}

TEST_F(ListCommandsTest, FavoritesRebuildOnlyWhenConfirmed) {
    ASSERT_TRUE(native_.files.AddFile(kFavoritesPath, "Mine|0|1|Software\\Mine\r\n").ok());
    // Cancelling keeps the user's own favorite. With no answer queued, the second rebuild replaces
    // the whole file with the six built-in entries below and drops "Mine".
    prompts_.QueueAnswer(PromptAnswer::Cancel);
    EXPECT_EQ(Favorites(FavoritesAction::Rebuild), 1);
    EXPECT_EQ(FileText(kFavoritesPath), "Mine|0|1|Software\\Mine\r\n");

    EXPECT_EQ(Favorites(FavoritesAction::Rebuild), 0);
    std::string expected;
    for (const char* line :
         {"HKCU-CurrentVersion|1|1|Software\\Microsoft\\Windows\\CurrentVersion",
          "HKCU-Internet Explorer|1|1|Software\\Microsoft\\Internet Explorer",
          "HKCU-Shell Folders|0|1|Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell "
          "Folders",
          "HKLM-CurrentVersion|1|2|SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
          "HKLM-Uninstall|0|2|SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
          "HKLM-Windows NT\\CurrentVersion|0|2|SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"}) {
        expected += std::string(line) + "\r\n";
    }
    EXPECT_EQ(FileText(kFavoritesPath), expected);
}

}  // namespace
}  // namespace kestrover::cli
