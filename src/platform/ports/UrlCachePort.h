// The URL cache port: the entries of the system's internet cache (history, temporary files and
// cookies, as WinINet lists them), and their deletion.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/Result.h"

namespace kestrover {

// One cache entry as the enumeration gives it.
struct UrlCacheEntry {
    std::string sourceUrl;  // "Cookie:user@example.com/", "Visited: user@http://...", "http://..."
    std::string localFile;  // the file the entry keeps on disk; empty when it has none
    // FILETIME ticks (100 ns since 1601-01-01 UTC); 0 when the cache gives no time.
    std::uint64_t lastAccessTime = 0;
    std::uint64_t expireTime = 0;
};

class UrlCachePort {
public:
    virtual ~UrlCachePort() = default;

    // Calls visit for every entry, in the cache's order, until visit returns false. An empty
    // cache is success with no call; a cache that cannot be read at all is an error.
    virtual Status EnumerateEntries(const std::function<bool(const UrlCacheEntry&)>& visit) = 0;

    // Removes the entry of this source URL from the cache (the URL matched exactly). The cache
    // may remove the entry's local file with it (WinINet does, unless the file changed since
    // it was stored); callers that want the file gone delete what is left. NotFound when the
    // cache holds no such entry.
    virtual Status DeleteEntry(std::string_view sourceUrl) = 0;
};

}  // namespace kestrover
