// "autoclean.ini": keys found by their first characters in any letter case, only "1" sets a
// key, a pass count that is no number counts as 1, and the lines written in their fixed order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextCodec.h"
#include "platform/memory/MemoryFileSystem.h"
#include "privacy/AutoCleanSettings.h"

namespace kestrover {
namespace {

using Lines = std::vector<std::string>;
using namespace std::string_view_literals;

// The one file path every test reads or writes; the tests that write to it first create its folder
// with AddDirectories.
constexpr std::string_view kPath = "C:\\Kestrover\\autoclean.ini";

// Returns the file's bytes as text, or the error's description inside angle brackets. A missing
// file then shows up as a mismatch in the failure message instead of ending the test.
std::string FileText(MemoryFileSystem& files, std::string_view path) {
    Result<std::vector<std::uint8_t>> bytes = files.ReadFile(path);
    if (!bytes) return "<" + bytes.error().Describe() + ">";
    return std::string(bytes->begin(), bytes->end());
}

TEST(AutoCleanSettings, WrittenInTheFixedOrder) {
    AutoCleanSettings settings;
    // Default settings give every flag 0 and a pass count of 1. Each becomes one "key=value" line,
    // and the order of the lines is part of what is checked.
    EXPECT_EQ(AutoCleanSettingsLines(settings),
              (Lines{"Registry=0", "nbpass=1", "active=0", "select=0", "Index=0", "Exec=0", "Map=0",
                     "Find=0", "Compat=0", "URL=0", "Files=0", "Junk=0", "NotToBin=0", "Start=0",
                     "Stream=0"}));

    // Fifteen values in member declaration order: the registry flag, a pass count of 3, then every
    // other flag. In the written file, every line reads 1 except nbpass, which reads 3.
    settings = {true, 3,    true, true, true, true, true, true,
                true, true, true, true, true, true, true};
    MemoryFileSystem files;
    ASSERT_TRUE(files.AddDirectories("C:\\Kestrover").ok());
    // The file is written as Windows-1252 text with CRLF line ends. Reading it back must give
    // settings equal to those written.
    ASSERT_TRUE(WriteAutoCleanSettings(files, kPath, settings, Windows1252()).ok());
    EXPECT_EQ(FileText(files, kPath),
              "Registry=1\r\nnbpass=3\r\nactive=1\r\nselect=1\r\nIndex=1\r\nExec=1\r\nMap=1\r\n"
              "Find=1\r\nCompat=1\r\nURL=1\r\nFiles=1\r\nJunk=1\r\nNotToBin=1\r\nStart=1\r\n"
              "Stream=1\r\n");
    Result<AutoCleanSettings> read = ReadAutoCleanSettings(files, kPath, Windows1252());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, settings);
}

TEST(AutoCleanSettings, EachFlagRoundTripsAlone) {
    // Member pointers let one loop set each flag alone. A flag written under another flag's key,
    // or read into the wrong member, makes the read settings differ. The pass count is left out
    // because it is no bool.
    bool AutoCleanSettings::*flags[] = {
        &AutoCleanSettings::registry,  &AutoCleanSettings::activeX,
        &AutoCleanSettings::selectAll, &AutoCleanSettings::index,
        &AutoCleanSettings::execute,   &AutoCleanSettings::networkDrives,
        &AutoCleanSettings::findFiles, &AutoCleanSettings::compatibility,
        &AutoCleanSettings::urls,      &AutoCleanSettings::openFiles,
        &AutoCleanSettings::junk,      &AutoCleanSettings::notToBin,
        &AutoCleanSettings::startMenu, &AutoCleanSettings::streams,
    };
    MemoryFileSystem files;
    ASSERT_TRUE(files.AddDirectories("C:\\Kestrover").ok());
    // Every round rewrites the same file, so each write must replace the old text. If the old
    // lines stayed in front, the first line of each key would win, and the read would give the
    // previous round's settings.
    for (std::size_t i = 0; i < std::size(flags); ++i) {
        SCOPED_TRACE(i);
        AutoCleanSettings settings;
        settings.*flags[i] = true;
        ASSERT_TRUE(WriteAutoCleanSettings(files, kPath, settings, Windows1252()).ok());
        Result<AutoCleanSettings> read = ReadAutoCleanSettings(files, kPath, Windows1252());
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(*read, settings);
    }
}

TEST(AutoCleanSettings, ReadAsTheSettingsReaderFindsKeys) {
    struct Case {
        const char* name;
        std::string_view file;
        AutoCleanSettings expected;
    };
    // Each expected value starts from the defaults, so fields not named here stay 0 and the pass
    // count stays 1.
    AutoCleanSettings lowerCase;
    lowerCase.registry = true;
    lowerCase.passCount = 2;
    lowerCase.junk = true;
    lowerCase.notToBin = true;
    AutoCleanSettings registryOnly;
    registryOnly.registry = true;
    AutoCleanSettings threePasses;
    threePasses.passCount = 3;
    // A pass count of 0 is kept as given. A missing, empty or unparsable count becomes 1 instead.
    AutoCleanSettings noPass;
    noPass.passCount = 0;
    AutoCleanSettings negative;
    negative.passCount = -2;
    AutoCleanSettings firstLineWins;
    firstLineWins.execute = true;
    // Copies registryOnly and adds the execute flag, because the junk case sets both Registry and
    // Exec.
    AutoCleanSettings fromJunk = registryOnly;
    fromJunk.execute = true;

    // Every case is a whole file text and the settings it must read as. Cases that expect
    // AutoCleanSettings{} are files whose keys all fall back to their defaults.
    const Case cases[] = {
        {"keys in lower and upper case", "registry=1\r\nNBPASS=2\r\njunk=1\r\nnottobin=1\r\n",
         lowerCase},
        {"only 1 sets a key", "Registry=1\r\nactive=2\r\nselect=yes\r\nIndex=true\r\nExec=01\r\n",
         registryOnly},
        {"blanks around the equals sign", "Registry = 1\r\n", registryOnly},
        {"a pass count that is no number counts as 1", "nbpass=three\r\n", AutoCleanSettings{}},
        {"a pass count with text after it counts as 1", "nbpass=3 passes\r\n", AutoCleanSettings{}},
        {"a missing pass count counts as 1", "Registry=0\r\n", AutoCleanSettings{}},
        {"an empty pass count counts as 1", "nbpass=\r\n", AutoCleanSettings{}},
        {"a pass count too large for a number counts as 1", "nbpass=99999999999999999999\r\n",
         AutoCleanSettings{}},
        {"a pass count with a sign", "nbpass=+3\r\n", threePasses},
        {"no pass", "nbpass=0\r\n", noPass},
        {"a negative pass count stays (it runs no pass)", "nbpass=-2\r\n", negative},
        {"a key matched by its first characters: the first line wins", "Execute=1\r\nExec=0\r\n",
         firstLineWins},
        {"an empty file", "", AutoCleanSettings{}},
        // Tidying trims control characters around a key, as it trims blanks.
        {"binary junk", "\x01\xff\xfe=1\r\n\x00\x00Registry=1\r\n\x80\x81\r\nExec\x01=1"sv,
         fromJunk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file system for each case, so no case sees another case's file.
        MemoryFileSystem files;
        ASSERT_TRUE(files.AddFile(kPath, c.file).ok());
        Result<AutoCleanSettings> read = ReadAutoCleanSettings(files, kPath, Windows1252());
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(*read, c.expected);
    }
}

// With no file at the path, reading fails with NotFound rather than returning default settings.
TEST(AutoCleanSettings, MissingFileIsNotFound) {
    MemoryFileSystem files;
    Result<AutoCleanSettings> read = ReadAutoCleanSettings(files, kPath, Windows1252());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.code(), ErrorCode::NotFound);
}

TEST(AutoCleanSettings, WriteFailureLeavesTheOldFile) {
    MemoryFileSystem files;
    ASSERT_TRUE(files.AddFile(kPath, "Registry=1\r\n").ok());
    // Makes the next file creation fail. The old text must still be there afterwards, so the write
    // must not remove or empty the file before that creation.
    files.FailNextFileCreation();
    EXPECT_FALSE(WriteAutoCleanSettings(files, kPath, AutoCleanSettings{}, Windows1252()).ok());
    EXPECT_EQ(FileText(files, kPath), "Registry=1\r\n");
}

}  // namespace
}  // namespace kestrover
