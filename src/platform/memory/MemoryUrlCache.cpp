// The in-memory URL cache.
#include "platform/memory/MemoryUrlCache.h"

#include <algorithm>

namespace kestrover {

// The enumeration stops early when the visitor returns false, and an unreadable cache fails before
// any entry is visited.
Status MemoryUrlCache::EnumerateEntries(const std::function<bool(const UrlCacheEntry&)>& visit) {
    if (unreadable_) return MakeError(ErrorCode::AccessDenied, "the URL cache cannot be read");
    // A copy: the visitor may delete entries while the enumeration runs, as the system allows.
    const std::vector<UrlCacheEntry> snapshot = entries_;
    for (const UrlCacheEntry& entry : snapshot) {
        if (!visit(entry)) break;
    }
    return {};
}

Status MemoryUrlCache::DeleteEntry(std::string_view sourceUrl) {
    // A refused URL fails even when no entry has it, since the refusal is checked before the
    // lookup.
    if (refused_.count(sourceUrl) != 0) {
        return MakeError(ErrorCode::AccessDenied, "the cache entry is in use");
    }
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const UrlCacheEntry& entry) {
        return entry.sourceUrl == sourceUrl;
    });
    if (found == entries_.end()) return MakeError(ErrorCode::NotFound, "no such cache entry");
    // Only a real removal is logged in Deleted.
    entries_.erase(found);
    deleted_.emplace_back(sourceUrl);
    return {};
}

// Source URLs stay unique: a repeat replaces the old entry where it stands, keeping its place in
// enumeration order.
void MemoryUrlCache::Add(UrlCacheEntry entry) {
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const UrlCacheEntry& old) {
        return old.sourceUrl == entry.sourceUrl;
    });
    if (found != entries_.end()) {
        *found = std::move(entry);
        return;
    }
    entries_.push_back(std::move(entry));
}

bool MemoryUrlCache::Contains(std::string_view sourceUrl) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const UrlCacheEntry& entry) { return entry.sourceUrl == sourceUrl; });
}

}  // namespace kestrover
