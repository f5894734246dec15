// The URL cache contract run against the in-memory URL cache, whose local files are a table the
// harness keeps (the in-memory cache itself holds only entries).
#include <map>

#include "contracts/UrlCacheContract.h"
#include "platform/memory/MemoryUrlCache.h"

namespace kestrover::testing {

namespace {

// Plants entries straight into a MemoryUrlCache and keeps the content of each planted local file
// in its own table, so ReadLocalFile can answer only for paths that Plant made.
class MemoryUrlCacheHarness final : public UrlCacheHarness {
public:
    UrlCachePort& Port() override { return cache_; }
    std::string UniquePath() override { return {}; }

    Result<std::string> Plant(const PlantedUrlCacheEntry& planted) override {
        UrlCacheEntry entry;
        entry.sourceUrl = planted.sourceUrl;
        // Only a planted entry with file content gets a local path; without content the entry's
        // localFile stays default-constructed, and that is what Plant returns.
        if (planted.fileContent) {
            const char* folder = planted.kind == UrlCacheEntryKind::Cookie
                                     ? "C:\\Users\\test\\INetCookies\\"
                                     : "C:\\Users\\test\\INetCache\\";
            // One counter serves both folders, so paths never repeat: a cookie planted after one
            // cache entry gets C:\Users\test\INetCookies\2.txt.
            entry.localFile = folder + std::to_string(++fileCount_) + ".txt";
            files_[entry.localFile] = *planted.fileContent;
        }
        // A planted access time of zero stands for none given and is replaced by kPlantedAt.
        entry.lastAccessTime = planted.lastAccessTime != 0 ? planted.lastAccessTime : kPlantedAt;
        entry.expireTime = planted.expireTime;
        // The path is copied before the entry is moved into the cache, since the moved-from
        // entry's string cannot be relied on afterwards.
        std::string localFile = entry.localFile;
        cache_.Add(std::move(entry));
        return localFile;
    }

    std::optional<std::string> ReadLocalFile(const std::string& path) override {
        auto found = files_.find(path);
        if (found == files_.end()) return std::nullopt;
        return found->second;
    }

private:
    // The "now" of planting: 2024-01-01.
    static constexpr std::uint64_t kPlantedAt = 133485408000000000ULL;

    MemoryUrlCache cache_;
    std::map<std::string, std::string> files_;
    int fileCount_ = 0;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Memory, UrlCacheContract,
                         ::testing::Values(UrlCacheHarnessFactory{
                             "Memory", [] { return std::make_unique<MemoryUrlCacheHarness>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace kestrover::testing
