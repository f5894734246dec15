// Text helpers shared by every layer.
#include "core/Text.h"

#include <cstring>

#include <algorithm>

namespace kestrover {

// Only the bytes 'A' to 'Z' change. Every other byte, including each byte of a multi-byte UTF-8
// sequence, is returned as it is.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

static char AsciiUpperChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiLower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = AsciiLower(c);
    return result;
}

std::string AsciiUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = AsciiUpperChar(c);
    return result;
}

// The comparison works byte by byte, so only ASCII letters match across case. Texts of different
// lengths never match.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Returns the position of the first match at or after from, or npos. An empty pattern matches at
// from itself, as long as from is not past the end.
std::size_t FindNoCase(std::string_view text, std::string_view pattern, std::size_t from) {
    if (pattern.empty()) return from <= text.size() ? from : std::string_view::npos;
    if (pattern.size() > text.size()) return std::string_view::npos;
    // A character of the pattern that has no other case is looked for with memchr, and the
    // pattern compared only where it is found: most texts searched (every row a listing adds)
    // hold no such character at all, or only a few.
    for (std::size_t anchor = 0; anchor < pattern.size(); ++anchor) {
        const char c = pattern[anchor];
        // Only a byte that has no other case can serve as the anchor, such as a digit, a space or
        // punctuation. Letters are skipped, because a single memchr can't find both of their
        // cases.
        if (AsciiLower(c) != c || AsciiUpperChar(c) != c) continue;
        const std::size_t last = text.size() - pattern.size();
        // Only the first caseless byte is ever used; the npos below ends the search. For example,
        // with text "ab-cd", pattern "b-c" and from 0, the anchor is 1 and last is 2. memchr scans
        // positions 1 to 3, finds '-' at 2, and the pattern compared at 1 matches, so the result
        // is 1. A from past last scans nothing.
        for (std::size_t at = from + anchor; at <= last + anchor;) {
            const void* hit = std::memchr(text.data() + at, c, last + anchor + 1 - at);
            if (hit == nullptr) return std::string_view::npos;
            const std::size_t found = static_cast<std::size_t>(static_cast<const char*>(hit) -
                                                               text.data());
            if (EqualsNoCase(text.substr(found - anchor, pattern.size()), pattern)) {
                return found - anchor;
            }
            // A candidate that fails moves the scan one byte past the hit, so every later
            // occurrence of the anchor is still tried.
            at = found + 1;
        }
        return std::string_view::npos;
    }
    // This path is reached only when every byte of the pattern is a letter. A first-byte filter
    // then skips most positions before the full comparison runs.
    const char first = AsciiLower(pattern[0]);
    for (std::size_t i = from; i + pattern.size() <= text.size(); ++i) {
        if (AsciiLower(text[i]) != first) continue;
        if (EqualsNoCase(text.substr(i, pattern.size()), pattern)) return i;
    }
    return std::string_view::npos;
}

bool ContainsNoCase(std::string_view text, std::string_view pattern) {
    return FindNoCase(text, pattern) != std::string_view::npos;
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view pattern,
                             std::string_view replacement) {
    // Without this return, an empty pattern would be found again at the same start each time
    // round, and the loop below would never end.
    if (pattern.empty()) return std::string(text);
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        std::size_t found = FindNoCase(text, pattern, start);
        if (found == std::string_view::npos) break;
        result.append(text.substr(start, found - start));
        result.append(replacement);
        // The scan resumes after the whole match, so matches never overlap. For example, "aaa"
        // with pattern "aa" is replaced once, and the last "a" is kept.
        start = found + pattern.size();
    }
    result.append(text.substr(start));
    return result;
}

// Every byte up to and including the space counts as blank, so tabs, line breaks and other control
// bytes do too. The unsigned cast keeps bytes of 0x80 and above from reading as negative and being
// trimmed.
static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The result views the caller's buffer, so it is valid only while the text it came from lives.
std::string_view TrimView(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin])) ++begin;
    std::size_t end = text.size();
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string TrimLeft(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin])) ++begin;
    return std::string(text.substr(begin));
}

std::string TrimRight(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    return std::string(text.substr(0, end));
}

// The result always holds at least one part. An empty text gives one empty part, and "a,,b," gives
// "a", "", "b" and "".
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, found - start));
        start = found + 1;
    }
}

// With a one-character separator, this undoes Split: Join(Split("a,,b", ','), ",") gives "a,,b"
// again.
std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result.append(separator);
        result.append(parts[i]);
    }
    return result;
}

}  // namespace kestrover
