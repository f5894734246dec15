// The URL cache port on Windows: WinINet's cache enumeration and deletion.
#pragma once

#include "platform/ports/UrlCachePort.h"

namespace kestrover {

class Win32UrlCache final : public UrlCachePort {
public:
    Status EnumerateEntries(const std::function<bool(const UrlCacheEntry&)>& visit) override;
    Status DeleteEntry(std::string_view sourceUrl) override;
};

}  // namespace kestrover
