// URL cache contract cases: enumeration with local files and times, stopping early, deletion
// (also from inside the enumeration), unknown URLs, very long URLs, cookie and history entries.
#include "contracts/UrlCacheContract.h"

#include <algorithm>

namespace kestrover::testing {

namespace {

// FILETIME ticks of 2000-01-01 and 2200-01-01: any clock a test runs under lies between.
constexpr std::uint64_t kYear2000 = 125911584000000000ULL;
constexpr std::uint64_t kYear2200 = 189025920000000000ULL;
// One second in FILETIME ticks.
constexpr std::uint64_t kSecond = 10000000ULL;

// Planted times with fractions of a second, inside the years an MS-DOS date can hold
// (1980-2107), which is how WinINet keeps expiry times.
constexpr std::uint64_t kLastAccess = 132670224001234567ULL;  // 2021-06-01 12:00:00.1234567
constexpr std::uint64_t kExpire = 135825552015000000ULL;      // 2031-06-01 12:00:01.5

bool IsPlausibleTime(std::uint64_t fileTime) {
    return fileTime > kYear2000 && fileTime < kYear2200;
}

// An expiry as the cache may keep it: the planted time, or up to two seconds before it (an
// MS-DOS time counts seconds in twos).
::testing::AssertionResult IsExpiryOf(std::uint64_t given, std::uint64_t planted) {
    if (given <= planted && given + 2 * kSecond > planted) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expiry " << given << " for a planted " << planted;
}

std::string Describe(const Error& error) { return error.Describe(); }

// A short form of a URL for messages: a 10 000 character one would drown the output.
std::string Shown(std::string_view url) {
    if (url.size() <= 120) return std::string(url);
    return std::string(url.substr(0, 100)) + "... (" + std::to_string(url.size()) + " characters)";
}

}  // namespace

std::string UrlCacheContract::ContentUrl(std::string_view name) {
    return "http://kestrover-test.invalid/" + harness_->UniquePath() + std::string(name);
}

::testing::AssertionResult UrlCacheContract::Plant(const PlantedUrlCacheEntry& entry,
                                                   std::string* localFile) {
    plantedUrls_.push_back(entry.sourceUrl);
    Result<std::string> planted = harness_->Plant(entry);
    if (!planted) {
        return ::testing::AssertionFailure()
               << "planting " << Shown(entry.sourceUrl) << ": " << Describe(planted.error());
    }
    if (localFile != nullptr) *localFile = *planted;
    return ::testing::AssertionSuccess();
}

std::vector<UrlCacheEntry> UrlCacheContract::PlantedEntries() {
    std::vector<UrlCacheEntry> found;
    Status enumerated = Port().EnumerateEntries([&](const UrlCacheEntry& entry) {
        if (std::find(plantedUrls_.begin(), plantedUrls_.end(), entry.sourceUrl) !=
            plantedUrls_.end()) {
            found.push_back(entry);
        }
        return true;
    });
    if (!enumerated) ADD_FAILURE() << "EnumerateEntries: " << Describe(enumerated.error());
    return found;
}

int UrlCacheContract::CountOf(std::string_view sourceUrl) {
    const std::vector<UrlCacheEntry> entries = PlantedEntries();
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.sourceUrl == sourceUrl;
    }));
}

namespace {

// The one entry of this URL among the enumerated ones; a failure and an empty entry when the
// URL is missing or listed more than once.
UrlCacheEntry OnlyEntryOf(const std::vector<UrlCacheEntry>& entries, std::string_view url) {
    std::vector<UrlCacheEntry> matching;
    for (const UrlCacheEntry& entry : entries) {
        if (entry.sourceUrl == url) matching.push_back(entry);
    }
    if (matching.size() != 1) {
        ADD_FAILURE() << Shown(url) << " is listed " << matching.size() << " times";
        return {};
    }
    return matching.front();
}

}  // namespace

// --- Enumeration ------------------------------------------------------------------------------

TEST_P(UrlCacheContract, PlantedEntriesAreListedWithTheirFilesAndTimes) {
    const std::string withTimes = ContentUrl("with-times.html");
    const std::string withoutFile = ContentUrl("without-file.html");
    const std::string expiryOnly = ContentUrl("expiry-only.css");
    std::string withTimesFile;
    std::string withoutFileFile;
    std::string expiryOnlyFile;
    ASSERT_TRUE(Plant({withTimes, UrlCacheEntryKind::Content, "alpha", kLastAccess, kExpire},
                      &withTimesFile));
    ASSERT_TRUE(
        Plant({withoutFile, UrlCacheEntryKind::Content, std::nullopt, 0, 0}, &withoutFileFile));
    ASSERT_TRUE(
        Plant({expiryOnly, UrlCacheEntryKind::Content, "gamma", 0, kExpire}, &expiryOnlyFile));
    EXPECT_FALSE(withTimesFile.empty());
    EXPECT_TRUE(withoutFileFile.empty());
    EXPECT_FALSE(expiryOnlyFile.empty());
    EXPECT_NE(withTimesFile, expiryOnlyFile);

    const std::vector<UrlCacheEntry> entries = PlantedEntries();
    EXPECT_EQ(entries.size(), 3u);

    const UrlCacheEntry timed = OnlyEntryOf(entries, withTimes);
    EXPECT_EQ(timed.localFile, withTimesFile);
    EXPECT_EQ(Harness().ReadLocalFile(timed.localFile), "alpha");
    EXPECT_EQ(timed.lastAccessTime, kLastAccess);
    EXPECT_TRUE(IsExpiryOf(timed.expireTime, kExpire));

    // Left to the cache: the last access is the time of planting, and there is no expiry.
    const UrlCacheEntry fileless = OnlyEntryOf(entries, withoutFile);
    EXPECT_EQ(fileless.localFile, "");
    EXPECT_TRUE(IsPlausibleTime(fileless.lastAccessTime)) << fileless.lastAccessTime;
    EXPECT_EQ(fileless.expireTime, 0u);

    const UrlCacheEntry expiring = OnlyEntryOf(entries, expiryOnly);
    EXPECT_EQ(expiring.localFile, expiryOnlyFile);
    EXPECT_EQ(Harness().ReadLocalFile(expiring.localFile), "gamma");
    EXPECT_TRUE(IsPlausibleTime(expiring.lastAccessTime)) << expiring.lastAccessTime;
    EXPECT_TRUE(IsExpiryOf(expiring.expireTime, kExpire));
}

TEST_P(UrlCacheContract, EnumerationStopsWhenTheVisitorReturnsFalse) {
    for (const char* name : {"first.html", "second.html", "third.html"}) {
        ASSERT_TRUE(Plant({ContentUrl(name), UrlCacheEntryKind::Content, std::nullopt, 0, 0}));
    }
    // The cache holds at least the three planted entries, whatever else it holds.
    for (int stopAfter : {1, 2}) {
        int calls = 0;
        Status enumerated = Port().EnumerateEntries([&](const UrlCacheEntry&) {
            ++calls;
            return calls < stopAfter;
        });
        ASSERT_TRUE(enumerated.ok()) << Describe(enumerated.error());
        EXPECT_EQ(calls, stopAfter);
    }
}

TEST_P(UrlCacheContract, TheVisitorMayDeleteTheEntryItIsGiven) {
    std::vector<std::string> urls;
    for (const char* name : {"a.html", "b.html", "c.html", "d.html"}) {
        urls.push_back(ContentUrl(name));
        ASSERT_TRUE(Plant({urls.back(), UrlCacheEntryKind::Content, "content", 0, 0}));
    }
    std::vector<std::string> deleted;
    Status enumerated = Port().EnumerateEntries([&](const UrlCacheEntry& entry) {
        if (std::find(urls.begin(), urls.end(), entry.sourceUrl) == urls.end()) return true;
        Status removed = Port().DeleteEntry(entry.sourceUrl);
        EXPECT_TRUE(removed.ok()) << entry.sourceUrl << ": " << Describe(removed.error());
        deleted.push_back(entry.sourceUrl);
        return true;
    });
    ASSERT_TRUE(enumerated.ok()) << Describe(enumerated.error());
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, urls) << "every planted entry is visited once, none skipped";
    EXPECT_TRUE(PlantedEntries().empty());
}

// --- Deletion ---------------------------------------------------------------------------------

// DeleteEntry takes the entry out of the cache; the local file of the deleted entry may go with
// it (WinINet removes it when nothing changed it since it was committed), but the files of the
// other entries stay.
TEST_P(UrlCacheContract, DeleteEntryRemovesThatEntryOnly) {
    const std::string kept1 = ContentUrl("kept-1.html");
    const std::string removed = ContentUrl("removed.html");
    const std::string kept2 = ContentUrl("kept-2.html");
    std::string kept1File;
    std::string kept2File;
    ASSERT_TRUE(Plant({kept1, UrlCacheEntryKind::Content, "one", 0, 0}, &kept1File));
    ASSERT_TRUE(Plant({removed, UrlCacheEntryKind::Content, "removed", 0, 0}));
    ASSERT_TRUE(Plant({kept2, UrlCacheEntryKind::Content, "two", 0, 0}, &kept2File));

    Status deleted = Port().DeleteEntry(removed);
    ASSERT_TRUE(deleted.ok()) << Describe(deleted.error());

    EXPECT_EQ(CountOf(removed), 0);
    const std::vector<UrlCacheEntry> entries = PlantedEntries();
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(OnlyEntryOf(entries, kept1).localFile, kept1File);
    EXPECT_EQ(OnlyEntryOf(entries, kept2).localFile, kept2File);
    EXPECT_EQ(Harness().ReadLocalFile(kept1File), "one");
    EXPECT_EQ(Harness().ReadLocalFile(kept2File), "two");
}

TEST_P(UrlCacheContract, DeleteEntryOfAnUnknownUrlIsNotFound) {
    Status unknown = Port().DeleteEntry(ContentUrl("never-planted.html"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.code(), ErrorCode::NotFound) << Describe(unknown.error());

    const std::string once = ContentUrl("deleted-once.html");
    ASSERT_TRUE(Plant({once, UrlCacheEntryKind::Content, std::nullopt, 0, 0}));
    ASSERT_TRUE(Port().DeleteEntry(once).ok());
    Status again = Port().DeleteEntry(once);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.code(), ErrorCode::NotFound) << Describe(again.error());
}

// --- Unusual URLs -----------------------------------------------------------------------------

TEST_P(UrlCacheContract, AUrlOfTenThousandCharactersIsListedAndDeleted) {
    std::string url = ContentUrl("long/");
    url += std::string(10000 - url.size(), 'x');
    ASSERT_EQ(url.size(), 10000u);
    std::string localFile;
    ASSERT_TRUE(Plant({url, UrlCacheEntryKind::Content, "long", kLastAccess, kExpire}, &localFile));

    const UrlCacheEntry entry = OnlyEntryOf(PlantedEntries(), url);
    EXPECT_EQ(entry.sourceUrl.size(), 10000u);
    EXPECT_EQ(entry.localFile, localFile);
    EXPECT_EQ(Harness().ReadLocalFile(entry.localFile), "long");
    EXPECT_EQ(entry.lastAccessTime, kLastAccess);
    EXPECT_TRUE(IsExpiryOf(entry.expireTime, kExpire));

    Status deleted = Port().DeleteEntry(url);
    ASSERT_TRUE(deleted.ok()) << Describe(deleted.error());
    EXPECT_EQ(CountOf(url), 0);
}

// An enumeration of the whole cache gives cookies and history with the rest, each with the
// source URL text its container keeps: "Cookie:user@host/path", "Visited: user@url".
TEST_P(UrlCacheContract, CookieAndHistoryEntriesAreListedWithTheirUrlText) {
    const std::string cookie = "Cookie:user@example.com/" + Harness().UniquePath();
    const std::string visited =
        "Visited: user@http://kestrover-test.invalid/" + Harness().UniquePath() + "page.html";
    std::string cookieFile;
    ASSERT_TRUE(Plant({cookie, UrlCacheEntryKind::Cookie, "id=1", 0, kExpire}, &cookieFile));
    ASSERT_TRUE(Plant({visited, UrlCacheEntryKind::History, std::nullopt, kLastAccess, 0}));

    const std::vector<UrlCacheEntry> entries = PlantedEntries();
    const UrlCacheEntry cookieEntry = OnlyEntryOf(entries, cookie);
    EXPECT_EQ(cookieEntry.sourceUrl, cookie);
    EXPECT_EQ(cookieEntry.localFile, cookieFile);
    EXPECT_EQ(Harness().ReadLocalFile(cookieEntry.localFile), "id=1");
    EXPECT_TRUE(IsExpiryOf(cookieEntry.expireTime, kExpire));
    const UrlCacheEntry visitedEntry = OnlyEntryOf(entries, visited);
    EXPECT_EQ(visitedEntry.localFile, "");
    EXPECT_EQ(visitedEntry.lastAccessTime, kLastAccess);

    EXPECT_TRUE(Port().DeleteEntry(cookie).ok());
    EXPECT_TRUE(Port().DeleteEntry(visited).ok());
    EXPECT_TRUE(PlantedEntries().empty());
}

}  // namespace kestrover::testing
