// The URL cache contract: one suite of UrlCachePort tests, run against every URL cache port (the
// in-memory one everywhere, WinINet's under Wine). A real cache holds entries the tests did not
// plant, so every case looks only at the URLs it planted itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ports/UrlCachePort.h"

namespace kestrover::testing {

// The container an entry goes to, as WinINet sorts them by entry type.
enum class UrlCacheEntryKind { Content, Cookie, History };

// An entry for a harness to plant.
struct PlantedUrlCacheEntry {
    std::string sourceUrl;
    UrlCacheEntryKind kind = UrlCacheEntryKind::Content;
    // The content of the entry's local file; no local file when absent.
    std::optional<std::string> fileContent;
    // FILETIME ticks; 0 leaves the time to the cache (last access: the time of planting;
    // expiry: none).
    std::uint64_t lastAccessTime = 0;
    std::uint64_t expireTime = 0;
};

// What a URL cache implementation offers the contract suite.
class UrlCacheHarness {
public:
    virtual ~UrlCacheHarness() = default;

    virtual UrlCachePort& Port() = 0;
    // A URL path segment, empty or ending in "/", that keeps this harness's URLs apart from any
    // other harness's and from what the cache held before.
    virtual std::string UniquePath() = 0;
    // Plants the entry, replacing one of the same URL, and gives the full path of its local
    // file (empty when it has none). Everything planted is removed with the harness.
    virtual Result<std::string> Plant(const PlantedUrlCacheEntry& entry) = 0;
    // The content of a local file, or nothing when there is no such file.
    virtual std::optional<std::string> ReadLocalFile(const std::string& path) = 0;
};

struct UrlCacheHarnessFactory {
    std::string name;
    std::function<std::unique_ptr<UrlCacheHarness>()> make;
};

inline std::string PrintToString(const UrlCacheHarnessFactory& factory) { return factory.name; }

class UrlCacheContract : public ::testing::TestWithParam<UrlCacheHarnessFactory> {
protected:
    void SetUp() override { harness_ = GetParam().make(); }
    void TearDown() override { harness_.reset(); }

    UrlCacheHarness& Harness() { return *harness_; }
    UrlCachePort& Port() { return harness_->Port(); }
    // "http://kestrover-test.invalid/<unique path><name>": a content URL of this test's own.
    std::string ContentUrl(std::string_view name);

    // Plants the entry and adds its URL to the ones this test looks at; the local file's path
    // goes to localFile when given. Use with ASSERT_TRUE, which reports the caller's line.
    ::testing::AssertionResult Plant(const PlantedUrlCacheEntry& entry,
                                     std::string* localFile = nullptr);
    // The entries the enumeration gives whose URLs this test planted, in the cache's order; a
    // failure at the caller's line when the enumeration fails.
    std::vector<UrlCacheEntry> PlantedEntries();
    // How many times the enumeration gave this URL.
    int CountOf(std::string_view sourceUrl);

private:
    std::unique_ptr<UrlCacheHarness> harness_;
    std::vector<std::string> plantedUrls_;
};

// Instantiate with: INSTANTIATE_TEST_SUITE_P(Memory, UrlCacheContract,
//     ::testing::Values(UrlCacheHarnessFactory{"Memory", [] { return ...; }}),
//     [](const auto& info) { return info.param.name; });

}  // namespace kestrover::testing
