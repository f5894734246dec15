// The URL cache port for tests: a list of entries in insertion order, with refusals on demand.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/ports/UrlCachePort.h"

namespace kestrover {

class MemoryUrlCache final : public UrlCachePort {
public:
    Status EnumerateEntries(const std::function<bool(const UrlCacheEntry&)>& visit) override;
    Status DeleteEntry(std::string_view sourceUrl) override;

    // Adds an entry, or replaces the one with the same source URL.
    void Add(UrlCacheEntry entry);
    const std::vector<UrlCacheEntry>& Entries() const { return entries_; }
    bool Contains(std::string_view sourceUrl) const;
    // The deletion of this URL fails with AccessDenied (an entry in use).
    void RefuseDeletion(std::string sourceUrl) { refused_.insert(std::move(sourceUrl)); }
    // The enumeration itself fails (a cache that cannot be opened).
    void SetUnreadable(bool unreadable) { unreadable_ = unreadable; }
    // Every URL deleted, in order.
    const std::vector<std::string>& Deleted() const { return deleted_; }

private:
    std::vector<UrlCacheEntry> entries_;
    std::set<std::string, std::less<>> refused_;
    std::vector<std::string> deleted_;
    bool unreadable_ = false;
};

}  // namespace kestrover
