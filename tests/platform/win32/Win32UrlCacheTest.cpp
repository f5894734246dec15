// The Win32 URL cache port under Wine: the contract suite on entries planted through WinINet, and
// what only the real cache shows (local files removed with their entries, exact URL matching,
// entries larger than the first enumeration buffer, text beyond ASCII, native error codes).
//
// What Wine 8's WinINet does, as these tests found it:
// - FindFirstUrlCacheEntryW(nullptr, ...) enumerates every container: cookies ("Cookie:user@
//   host/path", type COOKIE_CACHE_ENTRY, files in INetCookies), history ("Visited: user@url",
//   URLHISTORY_CACHE_ENTRY) and content (NORMAL_CACHE_ENTRY, files in INetCache\Content.IE5),
//   in container order, then in the order of each container's hash table. An empty cache makes
//   FindFirstUrlCacheEntryW fail with ERROR_NO_MORE_ITEMS.
// - Times: LastAccessTime is the commit time to the 100 ns tick (SetUrlCacheEntryInfoW with
//   CACHE_ENTRY_ACCTIME_FC sets it exactly); ExpireTime is kept as an MS-DOS date and time, so it
//   comes back rounded down to an even second, 0 when none was given, and wrapped for years past
//   2107; LastSyncTime is the commit time rounded the same way; LastModifiedTime is kept exactly.
// - DeleteUrlCacheEntryW removes the entry's local file too, unless the file's last write time
//   no longer matches the one recorded at commit (then the file stays). Deleting the entry the
//   enumeration just gave does not disturb the enumeration.
// - An unknown URL (also an empty one, or a known one in other letter case: matching is exact)
//   fails with ERROR_FILE_NOT_FOUND.
// - Long URLs: 10 000 and 40 000 characters are created, committed, listed and deleted. An entry
//   larger than the buffer fails FindFirst/FindNextUrlCacheEntryW with ERROR_INSUFFICIENT_BUFFER
//   and the size it needs; FindNextUrlCacheEntryW then stays on that entry for the retry.
// - URLs beyond ASCII come back with the same UTF-16 text.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "contracts/UrlCacheContract.h"
#include "platform/win32/UniqueResource.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32UrlCache.h"
#include "platform/win32/WindowsApi.h"

// After <windows.h>, which it needs.
#include <wininet.h>

namespace kestrover::testing {
namespace {

using win32::FromWide;
using win32::ToWide;

FILETIME FileTimeOf(std::uint64_t ticks) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

DWORD CacheEntryTypeOf(UrlCacheEntryKind kind) {
    switch (kind) {
        case UrlCacheEntryKind::Cookie:
            return COOKIE_CACHE_ENTRY;
        case UrlCacheEntryKind::History:
            return URLHISTORY_CACHE_ENTRY;
        case UrlCacheEntryKind::Content:
            break;
    }
    return NORMAL_CACHE_ENTRY;
}

// Plants entries in the WinINet cache of the Wine prefix the tests run in, each below a URL path
// of its own, and removes all it planted (entries and files) when it goes.
class Win32UrlCacheHarness final : public UrlCacheHarness {
public:
    Win32UrlCacheHarness() {
        static std::atomic<int> counter{0};
        uniquePath_ = "kestrover-" + std::to_string(::GetCurrentProcessId()) + "-" +
                      std::to_string(++counter) + "/";
    }
    ~Win32UrlCacheHarness() override {
        // Tests delete some of these themselves; what is already gone is no failure here.
        for (const std::wstring& url : plantedUrls_) ::DeleteUrlCacheEntryW(url.c_str());
        for (const std::wstring& file : plantedFiles_) ::DeleteFileW(file.c_str());
    }
    Win32UrlCacheHarness(const Win32UrlCacheHarness&) = delete;
    Win32UrlCacheHarness& operator=(const Win32UrlCacheHarness&) = delete;

    UrlCachePort& Port() override { return cache_; }
    std::string UniquePath() override { return uniquePath_; }

    // The way a browser fills the cache: CreateUrlCacheEntryW names a local file, the browser
    // writes it, and CommitUrlCacheEntryW records the entry.
    Result<std::string> Plant(const PlantedUrlCacheEntry& entry) override {
        const std::wstring url = ToWide(entry.sourceUrl);
        std::wstring localFile;
        if (entry.fileContent) {
            wchar_t name[MAX_PATH] = {};
            if (!::CreateUrlCacheEntryW(url.c_str(), 0, L"txt", name, 0)) {
                return win32::LastWin32Error("CreateUrlCacheEntryW");
            }
            localFile = name;
            plantedFiles_.push_back(localFile);
            Status written = WriteLocalFile(localFile, *entry.fileContent);
            if (!written) return written.error();
        }
        plantedUrls_.push_back(url);
        if (!::CommitUrlCacheEntryW(url.c_str(), localFile.empty() ? nullptr : localFile.c_str(),
                                    FileTimeOf(entry.expireTime), FileTimeOf(0),
                                    CacheEntryTypeOf(entry.kind), nullptr, 0, nullptr, nullptr)) {
            return win32::LastWin32Error("CommitUrlCacheEntryW");
        }
        if (entry.lastAccessTime != 0) {
            INTERNET_CACHE_ENTRY_INFOW info{};
            info.dwStructSize = sizeof(info);
            info.LastAccessTime = FileTimeOf(entry.lastAccessTime);
            if (!::SetUrlCacheEntryInfoW(url.c_str(), &info, CACHE_ENTRY_ACCTIME_FC)) {
                return win32::LastWin32Error("SetUrlCacheEntryInfoW");
            }
        }
        return FromWide(localFile);
    }

    std::optional<std::string> ReadLocalFile(const std::string& path) override {
        win32::UniqueHandle file(::CreateFileW(ToWide(path).c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            const DWORD error = ::GetLastError();
            EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                << "opening " << path << ": error " << error;
            return std::nullopt;
        }
        std::string content;
        char chunk[4096];
        DWORD read = 0;
        while (::ReadFile(file.get(), chunk, sizeof(chunk), &read, nullptr) && read != 0) {
            content.append(chunk, read);
        }
        return content;
    }

private:
    static Status WriteLocalFile(const std::wstring& path, const std::string& content) {
        win32::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return win32::LastWin32Error("CreateFileW for a cache file");
        DWORD written = 0;
        if (!::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                         nullptr) ||
            written != content.size()) {
            return win32::LastWin32Error("WriteFile for a cache file");
        }
        return {};
    }

    Win32UrlCache cache_;
    std::string uniquePath_;
    std::vector<std::wstring> plantedUrls_;
    std::vector<std::wstring> plantedFiles_;
};

INSTANTIATE_TEST_SUITE_P(Win32, UrlCacheContract,
                         ::testing::Values(UrlCacheHarnessFactory{
                             "Win32", [] { return std::make_unique<Win32UrlCacheHarness>(); }}),
                         [](const ::testing::TestParamInfo<UrlCacheHarnessFactory>& info) {
                             return info.param.name;
                         });

class Win32UrlCacheTest : public ::testing::Test {
protected:
    std::string Url(const std::string& name) {
        return "http://kestrover-test.invalid/" + harness_.UniquePath() + name;
    }
    // Plants a content entry; gives its local file (empty without content).
    std::string Plant(const std::string& url, std::optional<std::string> content) {
        Result<std::string> planted =
            harness_.Plant({url, UrlCacheEntryKind::Content, std::move(content), 0, 0});
        EXPECT_TRUE(planted.ok()) << url.substr(0, 100) << ": "
                                  << (planted.ok() ? "" : planted.error().Describe());
        return planted.ok() ? *planted : std::string();
    }
    // How many times a full enumeration gives each of these URLs.
    std::vector<int> Counts(const std::vector<std::string>& urls) {
        std::vector<int> counts(urls.size(), 0);
        Status enumerated = harness_.Port().EnumerateEntries([&](const UrlCacheEntry& entry) {
            auto found = std::find(urls.begin(), urls.end(), entry.sourceUrl);
            if (found != urls.end()) ++counts[found - urls.begin()];
            return true;
        });
        EXPECT_TRUE(enumerated.ok()) << (enumerated.ok() ? "" : enumerated.error().Describe());
        return counts;
    }

    Win32UrlCacheHarness harness_;
};

TEST_F(Win32UrlCacheTest, DeletionRemovesTheLocalFileUnlessItChangedSinceTheCommit) {
    const std::string unchangedFile = Plant(Url("unchanged.html"), "same");
    const std::string changedFile = Plant(Url("changed.html"), "first");
    // A write time other than the one the commit recorded, as a later rewrite would leave.
    {
        win32::UniqueHandle file(::CreateFileW(ToWide(changedFile).c_str(), FILE_WRITE_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file) << "error " << ::GetLastError();
        const FILETIME year2010 = FileTimeOf(129067776000000000ULL);
        ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &year2010));
    }

    ASSERT_TRUE(harness_.Port().DeleteEntry(Url("unchanged.html")).ok());
    ASSERT_TRUE(harness_.Port().DeleteEntry(Url("changed.html")).ok());
    EXPECT_EQ(harness_.ReadLocalFile(unchangedFile), std::nullopt);
    EXPECT_EQ(harness_.ReadLocalFile(changedFile), "first");
}

TEST_F(Win32UrlCacheTest, UrlsMatchExactlyAndAnUnknownOneIsFileNotFound) {
    const std::string url = Url("Letter-Case.html");
    Plant(url, std::nullopt);
    std::string upper = url;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    for (const std::string& other : {upper, std::string(), Url("never-planted.html")}) {
        Status deleted = harness_.Port().DeleteEntry(other);
        ASSERT_FALSE(deleted.ok()) << other;
        EXPECT_EQ(deleted.code(), ErrorCode::NotFound) << other;
        EXPECT_EQ(deleted.error().nativeCode, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
    }
    EXPECT_EQ(Counts({url}), std::vector<int>{1});
}

TEST_F(Win32UrlCacheTest, AUrlWithAZeroCharacterIsRefusedBeforeReachingTheCache) {
    Status deleted =
        harness_.Port().DeleteEntry(std::string("http://kestrover-test.invalid/a\0b", 33));
    ASSERT_FALSE(deleted.ok());
    EXPECT_EQ(deleted.code(), ErrorCode::InvalidData);
}

// A 40 000 character URL makes an entry of about 80 KB, more than the enumeration's first
// buffer: the buffer grows and the enumeration goes on without skipping or repeating entries.
TEST_F(Win32UrlCacheTest, AnEntryLargerThanTheFirstBufferIsListedWithTheOthers) {
    std::vector<std::string> urls;
    std::string huge = Url("huge/");
    huge += std::string(40000 - huge.size(), 'h');
    urls.push_back(huge);
    for (int i = 0; i < 6; ++i) urls.push_back(Url("small-" + std::to_string(i) + ".html"));
    for (std::size_t i = 0; i < urls.size(); ++i) {
        Plant(urls[i], i % 2 == 0 ? std::optional<std::string>("content") : std::nullopt);
    }
    EXPECT_EQ(Counts(urls), std::vector<int>(urls.size(), 1));

    ASSERT_TRUE(harness_.Port().DeleteEntry(huge).ok());
    EXPECT_EQ(Counts({huge}), std::vector<int>{0});
}

TEST_F(Win32UrlCacheTest, UrlsBeyondAsciiComeBackAsPlanted) {
    const std::string url = Url("caf\xC3\xA9-\xE2\x9C\x93-\xF0\x9F\x8D\xB0.html");  // é ✓ 🍰
    const std::string localFile = Plant(url, "cake");
    EXPECT_EQ(Counts({url}), std::vector<int>{1});
    EXPECT_EQ(harness_.ReadLocalFile(localFile), "cake");
    ASSERT_TRUE(harness_.Port().DeleteEntry(url).ok());
    EXPECT_EQ(Counts({url}), std::vector<int>{0});
}

}  // namespace
}  // namespace kestrover::testing
