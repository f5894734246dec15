// The registry search: matching names and data, listing protected keys, and the root passes.
#include "repair/RegistrySearch.h"

#include <algorithm>
#include <cstring>

#include "core/Text.h"
#include "core/Unicode.h"
#include "registry/KeyPaths.h"
#include "scanner/ScanEntry.h"

namespace kestrover {

namespace {

// Suffix that EnterKey appends to the path of each key it lists as protected; it is not part of
// the key's name.
constexpr std::string_view kProtectedMarker = "²²100";
// Excerpt bounds for SearchHitDataText, in bytes: up to 20 before the hit and 50 after the search
// text. For a hit at byte 100 with a 5-byte text, the excerpt runs from byte 80 to byte 155,
// before both ends move back to character starts.
constexpr std::size_t kExcerptBefore = 20;
constexpr std::size_t kExcerptAfter = 50;

// Lowers A–Z only. Any other unit, including non-ASCII letters, is compared as it is, so such
// letters match only in the same case.
char16_t LowerUnit(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// The byte counterpart of LowerUnit, used on the code-page bytes of binary data.
unsigned char LowerByte(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// Joins the little-endian byte pair of unit index. The caller keeps index below bytes.size() / 2.
char16_t UnitAt(const std::uint8_t* bytes, std::size_t index) {
    return static_cast<char16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

// Units of string data before its first zero unit (an odd last byte is no unit).
std::size_t UnitsBeforeZero(const std::vector<std::uint8_t>& bytes) {
    // Integer division drops an odd last byte: 7 bytes give 3 units.
    const std::size_t units = bytes.size() / 2;
    for (std::size_t index = 0; index < units; ++index) {
        if (bytes[2 * index] == 0 && bytes[2 * index + 1] == 0) return index;
    }
    return units;
}

// Only these two types are searched as UTF-16 text. Every other type is either read as binary or
// never matched.
bool IsStringData(const RegistryData& data) {
    return data.type == RegistryType::String || data.type == RegistryType::ExpandString;
}

// Moves a byte position back to the start of the UTF-8 character it falls in.
std::size_t CharacterStart(std::string_view text, std::size_t position) {
    // A UTF-8 continuation byte has its top two bits set to 10. A position at the second byte of a
    // two-byte character steps back one byte. Position 0 and position text.size() are returned as
    // they are.
    while (position > 0 && position < text.size() &&
           (static_cast<unsigned char>(text[position]) & 0xC0) == 0x80) {
        --position;
    }
    return position;
}


}  // namespace

// Keeps the text in four forms: the original for excerpts, a lowered copy for names, UTF-16 units
// for string data, and code-page bytes for binary data. The code-page form exists only when the
// conversion is lossless.
SearchTextMatcher::SearchTextMatcher(std::string_view text, WholeWord wholeWord,
                                     const TextCodec& ansiCodePage)
    : text_(text), lower_(AsciiLower(text)), wholeWord_(wholeWord == WholeWord::Yes) {
    lowerUnits_ = Utf8ToUtf16(lower_);
    bool lossless = true;
    std::string ansi = ansiCodePage.FromUtf8(lower_, &lossless);
    // A text the code page cannot hold is in no binary data read as that code page; and a
    // zero byte never survives in the non-zero bytes the data is read as.
    if (lossless && ansi.find('\0') == std::string::npos) lowerAnsi_ = std::move(ansi);
}

// An empty text matches no name. With whole word, the whole name must equal the text apart from
// ASCII case; otherwise any substring match counts.
bool SearchTextMatcher::MatchesName(std::string_view name) const {
    if (lower_.empty() || name.size() < lower_.size()) return false;
    if (wholeWord_) return EqualsNoCase(name, lower_);
    // The size check above keeps this non-negative: a 10-byte name and a 3-byte text give start
    // positions 0 through 7.
    const std::size_t last = name.size() - lower_.size();
    const char first = lower_[0];
    for (std::size_t at = 0; at <= last; ++at) {
        if (AsciiLower(name[at]) != first) continue;
        std::size_t matched = 1;
        while (matched < lower_.size() && AsciiLower(name[at + matched]) == lower_[matched]) {
            ++matched;
        }
        if (matched == lower_.size()) return true;
    }
    return false;
}

// String data is matched as UTF-16 up to its first zero unit. Binary data has all its zero bytes
// dropped first, so UTF-16 text kept in a binary value, such as bytes "a\0b\0", reads as "ab" and
// can match. compacted_ is a member buffer reused between calls.
bool SearchTextMatcher::MatchesData(const RegistryData& data) const {
    if (lower_.empty()) return false;
    if (IsStringData(data)) return MatchesUnits(data.bytes.data(), UnitsBeforeZero(data.bytes));
    if (data.type != RegistryType::Binary || !lowerAnsi_) return false;
    compacted_.clear();
    for (std::uint8_t byte : data.bytes) {
        if (byte != 0) compacted_.push_back(static_cast<char>(byte));
    }
    return MatchesBytes(reinterpret_cast<const std::uint8_t*>(compacted_.data()),
                        compacted_.size());
}

// Units are counted only up to the string's first zero. With whole word, that whole string must be
// the text.
bool SearchTextMatcher::MatchesUnits(const std::uint8_t* bytes, std::size_t units) const {
    const std::size_t needle = lowerUnits_.size();
    if (needle == 0 || units < needle) return false;
    if (wholeWord_ && units != needle) return false;
    const std::size_t last = units - needle;
    for (std::size_t at = 0; at <= last; ++at) {
        if (LowerUnit(UnitAt(bytes, at)) != lowerUnits_[0]) continue;
        std::size_t matched = 1;
        while (matched < needle && LowerUnit(UnitAt(bytes, at + matched)) == lowerUnits_[matched]) {
            ++matched;
        }
        if (matched == needle) return true;
    }
    return false;
}

// Called only from MatchesData once lowerAnsi_ is known to hold a value, so the dereference has
// something to read.
bool SearchTextMatcher::MatchesBytes(const std::uint8_t* bytes, std::size_t size) const {
    const std::string& needle = *lowerAnsi_;
    if (needle.empty() || size < needle.size()) return false;
    if (wholeWord_ && size != needle.size()) return false;
    const std::size_t last = size - needle.size();
    const unsigned char first = static_cast<unsigned char>(needle[0]);
    for (std::size_t at = 0; at <= last; ++at) {
        if (LowerByte(bytes[at]) != first) continue;
        std::size_t matched = 1;
        while (matched < needle.size() &&
               LowerByte(bytes[at + matched]) == static_cast<unsigned char>(needle[matched])) {
            ++matched;
        }
        if (matched == needle.size()) return true;
    }
    return false;
}

// Gives the text a data hit shows, read the same way MatchesData searched it. String data is
// converted up to its first zero unit. Binary data has its zero bytes dropped and is decoded
// through the code page. Other types give nothing.
std::optional<std::string> SearchDataText(const RegistryData& data, const TextCodec& ansiCodePage) {
    if (IsStringData(data)) {
        return Utf16LeBytesToUtf8(data.bytes.data(), 2 * UnitsBeforeZero(data.bytes));
    }
    if (data.type != RegistryType::Binary) return std::nullopt;
    std::string bytes;
    bytes.reserve(data.bytes.size());
    for (std::uint8_t byte : data.bytes) {
        if (byte != 0) bytes.push_back(static_cast<char>(byte));
    }
    return ansiCodePage.ToUtf8(bytes);
}

// Values up to kLongSearchDataLength come back whole. For longer ones the excerpt starts
// kExcerptBefore bytes before the first case-blind hit. If the hit is within the first 20 bytes,
// or the text is not found, the excerpt starts at byte 0. Zero bytes become spaces in the excerpt.
std::string SearchHitDataText(std::string_view data, std::string_view searchText) {
    if (data.size() <= kLongSearchDataLength) return std::string(data);
    // A whole multi-megabyte value in one row helps no one: the row shows where the text is.
    std::size_t found = FindNoCase(data, searchText);
    std::size_t start = 0;
    if (found != std::string_view::npos && found > kExcerptBefore) start = found - kExcerptBefore;
    // Both ends move back to the start of a character, so the excerpt never splits a UTF-8
    // sequence.
    start = CharacterStart(data, start);
    std::size_t end =
        std::min(data.size(), start + kExcerptBefore + searchText.size() + kExcerptAfter);
    end = CharacterStart(data, end);
    std::string excerpt(data.substr(start, end - start));
    std::replace(excerpt.begin(), excerpt.end(), '\0', ' ');
    return "(string too long)..." + excerpt + "...";
}

// Holding Shift lists every protected key. Otherwise the check is case-blind: a path containing
// "controlset" or "protected storage" anywhere is skipped, and so is one whose last key name is
// sam, security or *local machine*.
bool SkippedProtectedKey(std::string_view path, ShiftKey shift) {
    if (shift == ShiftKey::Held) return false;
    const std::string lower = AsciiLower(path);
    if (lower.find("controlset") != std::string::npos ||
        lower.find("protected storage") != std::string::npos) {
        return true;
    }
    const std::string last = LastKeyName(lower);
    return last == "sam" || last == "security" || last == "*local machine*";
}

RegistrySearchRules::RegistrySearchRules(const SearchTextMatcher& matcher,
                                         const SearchOptions& options, ShiftKey shift,
                                         const TextCodec& ansiCodePage, std::string defaultText)
    : matcher_(matcher),
      options_(options),
      shift_(shift),
      ansiCodePage_(ansiCodePage),
      defaultText_(std::move(defaultText)) {}

// Only the protected-keys search filters keys here, and a root path is always entered. A key that
// opens is walked as usual. A key that still exists but does not open is listed with the marker,
// unless SkippedProtectedKey drops it. Either way such a key is not entered.
bool RegistrySearchRules::EnterKey(ScanContext& context, RegRoot root, std::string_view path) {
    if (!options_.protectedKeysOnly || path.empty()) return true;
    RegistryProvider provider(context.registry);
    provider.SetRootKey(root);
    if (provider.OpenKey(path, false)) return true;
    // A key that went away since its parent was listed is no protected key.
    if (!provider.KeyExists(path)) return false;
    // The key's values and subkeys are not looked at: they are as out of reach as the key.
    if (SkippedProtectedKey(path, shift_)) return false;
    std::string entry(path);
    entry += kProtectedMarker;
    context.AddScanEntry(entry);
    return false;
}

void RegistrySearchRules::ApplyValueRules(ScanContext& context, KeyVisit& key,
                                          const RegistryValue& value) {
    // In the protected-keys search the matcher's text is empty, so no value hits are listed.
    if (matcher_.Empty()) return;
    // Name hits and data hits add separate rows, so a value matching both is listed twice.
    if (options_.values && matcher_.MatchesName(value.name)) {
        context.AddScanEntry(MakeEntryText(key.path, value.name));
    }
    if (options_.data && matcher_.MatchesData(value.data)) {
        std::optional<std::string> data = SearchDataText(value.data, ansiCodePage_);
        if (!data) return;
        // The unnamed default value is listed under defaultText_.
        const std::string_view name =
            value.name.empty() ? std::string_view(defaultText_) : std::string_view(value.name);
        context.AddScanEntry(
            MakeEntryText(key.path, name, SearchHitDataText(*data, matcher_.Text())));
    }
}

void RegistrySearchRules::BeforeSubkey(ScanContext& context, RegRoot root,
                                       std::string_view parentPath, std::string_view name) {
    (void)root;
    if (!options_.keys || matcher_.Empty()) return;
    bool hit = false;
    if (options_.wholeWord || options_.groupSimilarKeys) {
        hit = matcher_.MatchesName(name);
    } else {
        // Without grouping every key below a matching path is listed, and the matching key
        // itself with them.
        hit = matcher_.MatchesName(name) || matcher_.MatchesName(parentPath);
    }
    if (!hit) return;
    // The parent path and the name are joined by a backslash. At a root's top level the parent is
    // empty and the entry is the name alone.
    std::string entry;
    entry.reserve(parentPath.size() + 1 + name.size());
    entry = parentPath;
    if (!entry.empty()) entry += '\\';
    entry += name;
    context.AddScanEntry(entry);
}

RegistrySearch::RegistrySearch(RegistryContext& registry, FileSystemPort& fileSystem,
                               ScanEntrySink& sink, SearchCallbacks callbacks)
    : registry_(registry), fileSystem_(fileSystem), sink_(sink), callbacks_(std::move(callbacks)) {}

// The code page falls back to Windows1252 when the registry context gives none. The matcher and
// rules are built per run, and hits are counted through the sink wrapper. Roots are walked in a
// fixed order after the progress maximum is set. running_ points at the driver only while the
// passes run.
SearchReport RegistrySearch::Run(std::string_view text, const SearchOptions& options,
                                 ShiftKey shift) {
    stopRequested_.store(false);
    const TextCodec& ansi = registry_.ansiCodePage ? *registry_.ansiCodePage : Windows1252();
    // The protected-keys list looks at no names: its text is always empty.
    SearchTextMatcher matcher(options.protectedKeysOnly ? std::string_view() : text,
                              options.wholeWord ? WholeWord::Yes : WholeWord::No, ansi);
    RegistrySearchRules rules(matcher, options, shift, ansi, defaultText_);
    CountingSink counting(sink_);

    ScanCallbacks scanCallbacks;
    scanCallbacks.setProgressMaximum = callbacks_.setProgressMaximum;
    scanCallbacks.setProgressPosition = callbacks_.setProgressPosition;
    // The driver calls this while it walks. It is where a stop request set on stopRequested_
    // reaches the running driver.
    scanCallbacks.pumpMessages = [this] {
        if (callbacks_.pumpMessages) callbacks_.pumpMessages();
        if (stopRequested_.load() && running_) running_->StopScan();
    };
    ScanDriver driver(ScanEnvironment{registry_, fileSystem_, counting, rules, {}, &ansi},
                      scanCallbacks);
    driver.SetWalkMode(WalkMode::Search);
    running_ = &driver;

    auto showTitle = [this](std::string_view title) {
        if (callbacks_.showTitle) callbacks_.showTitle(title);
    };
    showTitle("Analyzing ...");
    // Messages are pumped once between showing the title and computing the progress maximum.
    if (callbacks_.pumpMessages) callbacks_.pumpMessages();
    const ScanSelection selection{options.classesRoot, options.currentUser, options.localMachine,
                                  options.users, false, {}};
    const std::int64_t maximum = driver.ComputeProgressMaximum(selection);
    if (callbacks_.setProgressMaximum) callbacks_.setProgressMaximum(maximum);
    if (callbacks_.setProgressPosition) callbacks_.setProgressPosition(0);
    showTitle("");

    struct Pass {
        bool chosen;
        int rootIndex;
        RegRoot root;
        std::string_view status;
    };
    const Pass passes[] = {
        {options.classesRoot, 0, RegRoot::ClassesRoot, "HKEY_CLASSES_ROOT"},
        {options.currentUser, 1, RegRoot::CurrentUser, "Scan : HKEY_CURRENT_USER"},
        {options.localMachine, 2, RegRoot::LocalMachine, "Scan : HKEY_LOCAL_MACHINE"},
        {options.users, 3, RegRoot::Users, "Scan : HKEY_USERS"},
    };
    for (const Pass& pass : passes) {
        if (!pass.chosen) continue;
        // Checked before each chosen root: a stop asked for between passes is passed on to the
        // driver, and no later root is begun.
        if (stopRequested_.load()) driver.StopScan();
        if (driver.StopRequested()) break;
        driver.SetCurrentRootIndex(pass.rootIndex);
        if (callbacks_.showStatus) callbacks_.showStatus(pass.status);
        driver.ReadReg(pass.root, "");
    }
    running_ = nullptr;

    SearchReport report;
    // The report counts as stopped if either the driver or the flag says so. The hit count is the
    // number of entries that reached the counting sink.
    report.stopped = driver.StopRequested() || stopRequested_.load();
    report.hits = counting.count;
    return report;
}

}  // namespace kestrover
