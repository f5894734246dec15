// WinINet's URL cache: FindFirstUrlCacheEntryW / FindNextUrlCacheEntryW over a buffer that
// grows when an entry does not fit, and DeleteUrlCacheEntryW.
#include "platform/win32/Win32UrlCache.h"

#include <vector>

#include "platform/win32/WideText.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/WindowsApi.h"

#include <wininet.h>

namespace kestrover {

namespace {

// The enumeration's buffer starts as large as a 64 KB entry; a larger entry grows it.
constexpr DWORD kEntryBufferSize = 65535;

// Joins the two 32-bit halves of a FILETIME into one 64-bit count of 100-nanosecond ticks; a high
// part of 1 and a low part of 5 give 4294967301.
std::uint64_t Ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A null string pointer in the entry leaves the matching field empty; both times are kept as raw
// ticks.
UrlCacheEntry EntryOf(const INTERNET_CACHE_ENTRY_INFOW& info) {
    UrlCacheEntry entry;
    if (info.lpszSourceUrlName != nullptr) entry.sourceUrl = win32::FromWide(info.lpszSourceUrlName);
    if (info.lpszLocalFileName != nullptr) entry.localFile = win32::FromWide(info.lpszLocalFileName);
    entry.lastAccessTime = Ticks(info.LastAccessTime);
    entry.expireTime = Ticks(info.ExpireTime);
    return entry;
}

// Closes the enumeration handle on every way out of EnumerateEntries, including a stop asked for
// by visit and an error after the first entry.
struct FindCloser {
    HANDLE handle = nullptr;
    ~FindCloser() {
        if (handle != nullptr) FindCloseUrlCache(handle);
    }
};

}  // namespace

Status Win32UrlCache::EnumerateEntries(const std::function<bool(const UrlCacheEntry&)>& visit) {
    // Held as 64-bit words so the entry structure is 8-byte aligned: (65535 + 7) / 8 = 8192 words,
    // 65536 bytes.
    std::vector<std::uint64_t> buffer((kEntryBufferSize + 7) / 8);
    auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    DWORD size = kEntryBufferSize;
    FindCloser find;
    find.handle = FindFirstUrlCacheEntryW(nullptr, info, &size);
    // On a too-small buffer the call reports the needed size in bytes; the buffer is grown to it
    // and the first call is repeated.
    if (find.handle == nullptr && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize((size + 7) / 8);
        info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
        find.handle = FindFirstUrlCacheEntryW(nullptr, info, &size);
    }
    if (find.handle == nullptr) {
        const DWORD error = GetLastError();
        // An empty cache is a success that visits nothing.
        if (error == ERROR_NO_MORE_ITEMS) return {};
        return win32::MakeWin32Error(error, "FindFirstUrlCacheEntryW");
    }
    while (true) {
        // visit returning false ends the enumeration early, and that still counts as success.
        if (!visit(EntryOf(*info))) return {};
        // Reset on each turn because the previous call overwrote size with an entry's length; the
        // byte capacity is the word count times 8, after any growth.
        size = static_cast<DWORD>(buffer.size() * 8);
        if (FindNextUrlCacheEntryW(find.handle, info, &size)) continue;
        DWORD error = GetLastError();
        if (error == ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize((size + 7) / 8);
            info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
            if (FindNextUrlCacheEntryW(find.handle, info, &size)) continue;
            error = GetLastError();
        }
        if (error == ERROR_NO_MORE_ITEMS) return {};
        return win32::MakeWin32Error(error, "FindNextUrlCacheEntryW");
    }
}

Status Win32UrlCache::DeleteEntry(std::string_view sourceUrl) {
    // The wide string is passed as a C string, so a zero character would cut the URL short at that
    // point.
    if (win32::HasZeroCharacter(sourceUrl)) {
        return MakeError(ErrorCode::InvalidData, "a cache URL with a zero character");
    }
    if (DeleteUrlCacheEntryW(win32::ToWide(sourceUrl).c_str())) return {};
    return win32::MakeWin32Error(GetLastError(), "DeleteUrlCacheEntryW");
}

}  // namespace kestrover
