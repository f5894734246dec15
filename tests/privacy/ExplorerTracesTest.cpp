// Explorer traces: ROT13, the UserAssist names with their known folders, what a streams clean
// deletes, the kept cookies and the cache index rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "privacy/ExplorerTraces.h"
#include "support/MemoryPlatform.h"

namespace kestrover {
namespace {

using Lines = std::vector<std::string>;

// ROT13 is its own inverse, so each pair is checked in both directions. Only A–Z and a–z move 13
// places (for example, H becomes U). Digits, punctuation and the bytes of UTF-8 letters stay as
// they are.
TEST(DecodeRot13Test, LettersTurnAndTheRestStays) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"HRZR_EHACNGU", "UEME_RUNPATH"},
        {"P:\\Jvaqbjf\\abgrcnq.rkr", "C:\\Windows\\notepad.exe"},
        {"nm AZ", "az NM"},
        {"{1NP14R77-02R7-4R5Q-O744-2RO1NR5198O7}\\pzq.rkr",
         "{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\cmd.exe"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9g\xC3\xA9"},  // "été": the accented letters stay
        {"0123!~", "0123!~"},
    };
    for (const auto& [encoded, decoded] : cases) {
        EXPECT_EQ(DecodeRot13(encoded), decoded);
        EXPECT_EQ(DecodeRot13(decoded), encoded);
    }
}

// MemoryPlatformParts supplies the in-memory registry memory_, which the fixture's RegistryContext
// wraps.
class ExplorerTracesTest : public ::testing::Test, protected testing::MemoryPlatformParts {
protected:
    // Opens the key below the chosen root, creating it (the true argument), and writes one string
    // value. The path gets a leading backslash. A failed ASSERT here only leaves the helper, not
    // the test.
    void SetString(RegRoot root, std::string_view path, std::string_view name,
                   std::string_view text) {
        RegistryProvider reg(registry_);
        reg.SetRootKey(root);
        ASSERT_TRUE(reg.OpenKey("\\" + std::string(path), true)) << path;
        reg.WriteString(name, text);
    }
    // Creates an empty key under the current user. The streams test needs keys that hold no
    // values.
    void CreateKey(std::string_view path) {
        ASSERT_TRUE(memory_.CreateKey(RegRoot::CurrentUser, path, KeyAccess::AllAccess).ok());
    }

    // This member is initialized after the base classes, so memory_ already exists when it is
    // built.
    RegistryContext registry_{memory_, {true, true}, nullptr};
};

TEST_F(ExplorerTracesTest, UserAssistNamesAndKnownFolders) {
    // The Count key of one UserAssist GUID. Listed key paths are cut down to the part after it.
    const std::string count =
        std::string(kUserAssistKey) + "\\{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}\\Count";
    // A folder description with a Name of "System" turns the GUID prefix 1AC14E77… into "System"
    // in the display.
    SetString(RegRoot::LocalMachine,
              std::string(kFolderDescriptionsKey) + "\\{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}",
              "Name", "System");
    // A known folder without a "Name": the GUID stays as it is.
    ASSERT_TRUE(memory_
                    .CreateKey(RegRoot::LocalMachine,
                               std::string(kFolderDescriptionsKey) +
                                   "\\{F38BF404-1D43-42F2-9305-67DE0B28FC23}",
                               KeyAccess::AllAccess)
                    .ok());
    // Pairs of the stored value name (ROT13 of the plain text) and the display expected for it. An
    // empty display means the entry must not be listed at all. The all-zero GUID has no folder
    // description, so it is shown unchanged.
    const std::pair<std::string, std::string> names[] = {
        {DecodeRot13("C:\\Tools\\app.exe"), "C:\\Tools\\app.exe"},
        {DecodeRot13("{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\notepad.exe"), "System\\notepad.exe"},
        {DecodeRot13("{F38BF404-1D43-42F2-9305-67DE0B28FC23}\\regedit.exe"),
         "{F38BF404-1D43-42F2-9305-67DE0B28FC23}\\regedit.exe"},
        {DecodeRot13("{00000000-0000-0000-0000-000000000000}\\x.exe"),
         "{00000000-0000-0000-0000-000000000000}\\x.exe"},
        {DecodeRot13("UEME_CTLSESSION"), ""},                     // no backslash: not listed
        {DecodeRot13("Microsoft.Windows.Explorer"), ""},          // a shortcut identifier
        {DecodeRot13("UEME_RUNCPL:\"C:\\Windows\\x.cpl\""), ""},  // Control Panel's counter
        {DecodeRot13("C:\\\x01\x02\\\x1B.exe"), "C:\\\x01\x02\\\x1B.exe"},
    };
    // The value data is empty; only the value names matter to the listing.
    for (const auto& [encoded, shown] : names) SetString(RegRoot::CurrentUser, count, encoded, "");
    // Below Count, a subkey's names come before the key's own, with the key that holds them.
    SetString(RegRoot::CurrentUser, count + "\\Deeper", DecodeRot13("D:\\deep.exe"), "");

    // The value name comes back ROT13-encoded, so it is decoded before comparing. The key path is
    // made relative to Count, which leaves "" for Count itself and "\Deeper" for its subkey.
    Lines listed;
    for (const UserAssistEntry& entry : ListUserAssist(registry_)) {
        listed.push_back(entry.keyPath.substr(count.size()) + " | " + DecodeRot13(entry.valueName) +
                         " | " + entry.display);
    }
    // Count's own values appear in the order they were set above. The three entries with no
    // display (no backslash, a shortcut identifier, a Control Panel counter) are missing.
    EXPECT_EQ(listed,
              (Lines{
                  "\\Deeper | D:\\deep.exe | D:\\deep.exe",
                  " | C:\\Tools\\app.exe | C:\\Tools\\app.exe",
                  " | {1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\notepad.exe | System\\notepad.exe",
                  " | {F38BF404-1D43-42F2-9305-67DE0B28FC23}\\regedit.exe | "
                  "{F38BF404-1D43-42F2-9305-67DE0B28FC23}\\regedit.exe",
                  " | {00000000-0000-0000-0000-000000000000}\\x.exe | "
                  "{00000000-0000-0000-0000-000000000000}\\x.exe",
                  " | C:\\\x01\x02\\\x1B.exe | C:\\\x01\x02\\\x1B.exe",
              }));
}

TEST_F(ExplorerTracesTest, WhatAStreamsCleanDeletes) {
    const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
    const std::string shell = "Software\\Microsoft\\Windows\\Shell";
    const std::string local =
        "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell";
    // Four key families are planted: Explorer's StreamMRU and Streams, plus BagMRU and Bags under
    // Shell, Local Settings and ShellNoRoam.
    const std::string noRoam = "Software\\Microsoft\\Windows\\ShellNoRoam";
    // Before anything is planted, no shell-bag key is present.
    EXPECT_FALSE(ShellBagKeysPresent(registry_));
    // Of these value names, only 0, 1 and 12 appear in the plan. MRUList, the zero-padded 01 and
    // 6001 are never planned.
    for (const char* name : {"0", "1", "12", "MRUList", "01", "6001"}) {
        SetString(RegRoot::CurrentUser, explorer + "\\StreamMRU", name, "x");
    }
    for (const std::string& base : {explorer + "\\Streams", shell + "\\BagMRU", shell + "\\Bags",
                                    local + "\\BagMRU", local + "\\Bags", noRoam + "\\BagMRU",
                                    noRoam + "\\Bags"}) {
        // The same subkey names are planted under every base. 6001, AllFolders and 007 are never
        // planned, while 0 and 1 are left out only where the expected lines below leave them out.
        for (const char* name : {"0", "1", "2", "6000", "6001", "AllFolders", "007"}) {
            CreateKey(base + "\\" + name);
        }
    }
    EXPECT_TRUE(ShellBagKeysPresent(registry_));
    Lines planned;
    // Each planned item is flattened to "group path value|key name" so the whole plan can be
    // compared in one go.
    for (const ShellBagItem& item : ListShellBagItems(registry_)) {
        planned.push_back(std::string(item.group) + " " + item.keyPath + " " +
                          (item.isValue ? "value " : "key ") + item.name);
    }
    // Builds the expected "key" lines for one path, in the order the names are given.
    auto keys = [](const std::string& group, const std::string& path,
                   std::initializer_list<const char*> names) {
        Lines lines;
        for (const char* name : names) lines.push_back(group + " " + path + " key " + name);
        return lines;
    };
    // The StreamMRU values come first, followed by the keys of each base in the order the bases
    // are listed below.
    Lines expected = {"Streams " + explorer + "\\StreamMRU value 0",
                      "Streams " + explorer + "\\StreamMRU value 1",
                      "Streams " + explorer + "\\StreamMRU value 12"};
    for (const Lines& part :
         {keys("Streams", explorer + "\\Streams", {"0", "1", "2", "6000"}),
          // The Shell group keeps its entries 0 and 1.
          keys("Shell", shell + "\\BagMRU", {"2", "6000"}),
          keys("Shell", shell + "\\Bags", {"2", "6000"}),
          keys("Local settings", local + "\\BagMRU", {"0", "1", "2", "6000"}),
          keys("Local settings", local + "\\Bags", {"2", "6000"}),
          keys("No-roam", noRoam + "\\BagMRU", {"0", "1", "2", "6000"}),
          keys("No-roam", noRoam + "\\Bags", {"0", "1", "2", "6000"})}) {
        expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(planned, expected);
}

TEST(CookieKeepListTest, KeptCookiesAndCacheRows) {
    // Lines are trimmed. Empty lines and lines starting with '#' are dropped, so example.org,
    // which appears only inside a comment, is not kept. The remaining text keeps its letter case.
    const CookieKeepList keep =
        CookieKeepList::FromLines({"  # comment example.org", "", "  Example.COM ", "#"});
    EXPECT_EQ(keep.Texts(), Lines{"Example.COM"});
    EXPECT_TRUE(keep.Keeps("Cookie:ann@www.example.com/"));
    EXPECT_TRUE(keep.Keeps("COOKIE:ann@EXAMPLE.com/"));
    EXPECT_FALSE(keep.Keeps("Cookie:ann@example.org/"));
    // Only cookies are kept: a page of the same site is not.
    EXPECT_FALSE(keep.Keeps("http://www.example.com/index.html"));
    // An empty list keeps nothing.
    EXPECT_FALSE(CookieKeepList::FromLines({}).Keeps("Cookie:ann@example.com/"));

    // A UTC offset of 0 and fixed formats make the date text independent of the machine the test
    // runs on.
    MemoryClock clock;
    clock.SetUtcOffsetMinutes(0);
    clock.SetShortDateFormat("dd/MM/yyyy");
    clock.SetTimeFormat("HH:mm:ss");
    // 2026-12-05 17:42:10 UTC in FILETIME ticks.
    const std::uint64_t ticks = (1796492530ULL + 11644473600ULL) * 10000000ULL;
    // Fields are the URL, local file, last access time and expiry. A page's expiry of 0 prints as
    // "---", and the kept text is not used because the page is no cookie.
    const CacheIndexRow page = MakeCacheIndexRow(
        {"http://example.org/a", "C:\\Cache\\a.htm", ticks, 0}, clock, keep, "kept!");
    // The local file follows the URL after "||". The cookie row below has no local file and so has
    // no "||" part.
    EXPECT_EQ(page.text, "0|0|http://example.org/a||C:\\Cache\\a.htm²²05/12/2026 17:42:10²²²---");
    EXPECT_FALSE(page.keptCookie);
    const CacheIndexRow cookie =
        MakeCacheIndexRow({"Cookie:ann@example.com/", "", ticks, ticks}, clock, keep, "kept!");
    // For a kept cookie, the last field is the given text "kept!" instead of its expiry time.
    EXPECT_EQ(cookie.text, "0|0|Cookie:ann@example.com/²²05/12/2026 17:42:10²²²kept!");
    EXPECT_TRUE(cookie.keptCookie);
    // Parsing the page row gives back the URL, the file, and both time texts.
    const CacheRowParts parts = ParseCacheIndexRow(page.text);
    EXPECT_EQ(parts.url, "http://example.org/a");
    EXPECT_EQ(parts.localFile, "C:\\Cache\\a.htm");
    EXPECT_EQ(parts.lastAccess, "05/12/2026 17:42:10");
    EXPECT_EQ(parts.expiry, "---");
    // The kind is the text before the colon in upper case; without a colon it is empty.
    EXPECT_EQ(CacheUrlKind("Visited: ann@http://x/"), "VISITED");
    EXPECT_EQ(CacheUrlKind("nocolon"), "");

    // A long entry is listed with its URL cut short; the row keeps the full URL aside.
    const std::string longUrl = "http://example.org/" + std::string(10000, 'q');
    // The row text ends the URL with "..." and stays shorter than kLongCacheRowLength, while the
    // url field keeps all 10 019 characters for later use.
    const CacheIndexRow longRow =
        MakeCacheIndexRow({longUrl, "", ticks, 0}, clock, keep, "kept!");
    EXPECT_LT(longRow.text.size(), kLongCacheRowLength);
    EXPECT_EQ(longRow.url, longUrl);
    EXPECT_NE(longRow.text.find("qqq...²²"), std::string::npos);
    EXPECT_EQ(CacheTimeText(clock, 0), "---");
}

}  // namespace
}  // namespace kestrover
