// plant-urlcache: plants or lists WinINet cache entries for the end-to-end tests under Wine.
//
//   plant-urlcache URL [--cookie | --history] [--file CONTENT] [--expire-days N]
//       Commits one entry (a cookie or history entry with --cookie or --history), with a local
//       file holding CONTENT when --file is given and an expiry N days from now (N may be
//       negative: already expired). Prints the local file's path, or nothing without a file.
//   plant-urlcache --list PREFIX
//       Prints "URL<TAB>localfile" for every entry whose URL starts with PREFIX, ignoring ASCII
//       letter case; localfile is empty for an entry without one.
//
// Output is UTF-8 with LF line ends. Exit code 0 on success, 1 on failure with a message on
// stderr.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <wininet.h>  // after <windows.h>, which it needs

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          size, nullptr, nullptr);
    return result;
}

// Writes bytes as they are (stdout is switched to binary mode in wmain).
void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int Fail(const std::string& what, DWORD error) {
    std::fprintf(stderr, "plant-urlcache: %s failed (error %lu)\n", what.c_str(),
                 static_cast<unsigned long>(error));
    return 1;
}

int Usage(const char* problem) {
    std::fprintf(stderr,
                 "plant-urlcache: %s\n"
                 "usage: plant-urlcache URL [--cookie | --history] [--file CONTENT] "
                 "[--expire-days N]\n"
                 "       plant-urlcache --list PREFIX\n",
                 problem);
    return 1;
}

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

bool StartsWithIgnoringCase(const wchar_t* text, const std::wstring& prefix) {
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (text[i] == L'\0' || AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
    }
    return true;
}

int List(const std::wstring& prefix) {
    // Whole entries: an entry larger than the buffer is read again with the size it needs.
    std::vector<std::uint64_t> buffer(64 * 1024 / 8);
    auto info = [&] { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOW*>(buffer.data()); };
    DWORD size = static_cast<DWORD>(buffer.size() * 8);
    HANDLE find = ::FindFirstUrlCacheEntryW(nullptr, info(), &size);
    if (find == nullptr && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size / 8 + 1);
        find = ::FindFirstUrlCacheEntryW(nullptr, info(), &size);
    }
    if (find == nullptr) {
        const DWORD error = ::GetLastError();
        return error == ERROR_NO_MORE_ITEMS ? 0 : Fail("FindFirstUrlCacheEntryW", error);
    }
    int status = 0;
    while (true) {
        const wchar_t* url = info()->lpszSourceUrlName;
        if (url != nullptr && StartsWithIgnoringCase(url, prefix)) {
            const wchar_t* localFile = info()->lpszLocalFileName;
            Print(Utf8(url) + "\t" + (localFile != nullptr ? Utf8(localFile) : "") + "\n");
        }
        size = static_cast<DWORD>(buffer.size() * 8);
        if (::FindNextUrlCacheEntryW(find, info(), &size)) continue;
        DWORD error = ::GetLastError();
        if (error == ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize(size / 8 + 1);
            if (::FindNextUrlCacheEntryW(find, info(), &size)) continue;
            error = ::GetLastError();
        }
        if (error != ERROR_NO_MORE_ITEMS) status = Fail("FindNextUrlCacheEntryW", error);
        break;
    }
    ::FindCloseUrlCache(find);
    return status;
}

bool WriteWholeFile(const wchar_t* path, const std::string& content) {
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size();
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    ::SetLastError(error);
    return ok;
}

struct PlantRequest {
    std::wstring url;
    DWORD entryType = NORMAL_CACHE_ENTRY;
    bool withFile = false;
    std::string fileContent;
    bool expires = false;
    long long expireDays = 0;
};

int Plant(const PlantRequest& request) {
    wchar_t localFile[MAX_PATH] = {};
    if (request.withFile) {
        if (!::CreateUrlCacheEntryW(request.url.c_str(), 0, L"txt", localFile, 0)) {
            return Fail("CreateUrlCacheEntryW", ::GetLastError());
        }
        if (!WriteWholeFile(localFile, request.fileContent)) {
            return Fail("writing " + Utf8(localFile), ::GetLastError());
        }
    }
    FILETIME expire{};
    if (request.expires) {
        FILETIME now;
        ::GetSystemTimeAsFileTime(&now);
        const long long ticks =
            static_cast<long long>((static_cast<unsigned long long>(now.dwHighDateTime) << 32) |
                                   now.dwLowDateTime) +
            request.expireDays * 86400LL * 10000000LL;
        expire.dwLowDateTime = static_cast<DWORD>(ticks);
        expire.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32);
    }
    const FILETIME lastModified{};
    if (!::CommitUrlCacheEntryW(request.url.c_str(), request.withFile ? localFile : nullptr, expire,
                                lastModified, request.entryType, nullptr, 0, nullptr, nullptr)) {
        const DWORD error = ::GetLastError();
        if (request.withFile) ::DeleteFileW(localFile);
        return Fail("CommitUrlCacheEntryW", error);
    }
    if (request.withFile) Print(Utf8(localFile) + "\n");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // The C runtime's text mode would turn LF into CR LF, which the shell scripts would keep.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc == 3 && std::wcscmp(argv[1], L"--list") == 0) return List(argv[2]);

    PlantRequest request;
    bool haveUrl = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument == L"--cookie") {
            request.entryType = COOKIE_CACHE_ENTRY;
        } else if (argument == L"--history") {
            request.entryType = URLHISTORY_CACHE_ENTRY;
        } else if (argument == L"--file") {
            if (++i == argc) return Usage("--file needs the content");
            request.withFile = true;
            request.fileContent = Utf8(argv[i]);
        } else if (argument == L"--expire-days") {
            if (++i == argc) return Usage("--expire-days needs a number");
            wchar_t* end = nullptr;
            request.expireDays = std::wcstoll(argv[i], &end, 10);
            // About 270 years either way: beyond that no FILETIME is left to hold the expiry.
            if (end == argv[i] || *end != L'\0' || request.expireDays > 100000 ||
                request.expireDays < -100000) {
                return Usage("--expire-days needs a number of days (at most 100000 either way)");
            }
            request.expires = true;
        } else if (argument.rfind(L"--", 0) == 0) {
            return Usage("unknown option");
        } else if (haveUrl) {
            return Usage("one URL only");
        } else {
            request.url = argument;
            haveUrl = true;
        }
    }
    if (!haveUrl || request.url.empty()) return Usage("no URL given");
    return Plant(request);
}
