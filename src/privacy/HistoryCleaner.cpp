// The history cleaner's groups, "RecentFiles.ini" and the listing of the groups' values.
#include "privacy/HistoryCleaner.h"

#include <algorithm>
#include <map>

#include "core/Text.h"
#include "core/TextFile.h"
#include "core/Unicode.h"
#include "privacy/ShellItemText.h"
#include "registry/RegRoot.h"
#include "scanner/ScanDriver.h"
#include "scanner/ScanEntry.h"

namespace kestrover {

namespace {

// The root index handed both to the scan driver and to every numbered-value entry, so rows from a
// walked key and rows from a "RecentFiles.ini" series name the same HKEY_CURRENT_USER root.
constexpr int kCurrentUserIndex = 1;

// Every value of a walked key becomes one entry.
class HistoryRules final : public ScanRules {
public:
    // Keeps references to the code page and the default-value text, so both must outlive the
    // rules; ListKey builds the rules on its stack from members that do.
    HistoryRules(const TextCodec& ansiCodePage, const std::string& defaultText, bool readValues)
        : ansiCodePage_(ansiCodePage), defaultText_(defaultText), readValues_(readValues) {}

    // Keys themselves add no rows; only their values do.
    void ApplyKeyRules(ScanContext&, KeyVisit&) override {}
    void ApplyValueRules(ScanContext& context, KeyVisit& key, const RegistryValue& value) override {
        // With values switched off, a walk lists nothing at all.
        if (!readValues_) return;
        // An unnamed value is shown as the "(default)" text given to the lister.
        const std::string_view name = value.name.empty() ? std::string_view(defaultText_)
                                                          : std::string_view(value.name);
        // The row is built in one buffer kept from value to value.
        text_.assign(key.path);
        text_ += kValueSeparator;
        text_ += name;
        text_ += kDataSeparator;
        AppendHistoryDataText(text_, value.data, ansiCodePage_);
        context.AddScanEntry(text_);
    }

private:
    const TextCodec& ansiCodePage_;
    const std::string& defaultText_;
    bool readValues_;
    std::string text_;
};

// A bound of a numbered-values rule: decimal digits after trimming, else 0. A number too large
// for 64 bits is as large as can be.
std::uint64_t BoundOf(std::string_view text) {
    // Surrounding blanks are ignored, so " 12 " gives 12; an empty bound gives 0.
    text = TrimView(text);
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : text) {
        // Any character that is not a digit makes the whole bound 0, even after digits: "1x" gives
        // 0.
        if (c < '0' || c > '9') return 0;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // value * 10 + digit would pass UINT64_MAX exactly when value > (UINT64_MAX - digit) / 10;
        // once saturated the test stays true for every later digit, yet later characters are still
        // checked, so twenty nines give UINT64_MAX but twenty nines and an "x" give 0.
        if (value > (UINT64_MAX - digit) / 10) {
            value = UINT64_MAX;
            continue;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Only these two kinds count for numbered values; multi-strings and binary data are skipped.
bool IsStringKind(std::uint32_t type) {
    return type == RegistryType::String || type == RegistryType::ExpandString;
}

// Appends one character of a row's data: a control character becomes a space, and "²" (the
// row marker's character, which would end the row's text early) becomes "2".
void AppendShown(std::string& out, char32_t c) {
    // DEL counts as a control character along with everything below a space.
    if (c < 0x20 || c == 0x7F) {
        out += ' ';
    } else if (c == 0xB2) {
        out += '2';
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        AppendUtf8(out, c);
    }
}

// Appends UTF-16LE string data as shown, up to its first zero (or, for a multi-string, with
// every zero between its strings shown as a space) and at most kHistoryDataLength bytes.
void AppendUnits(std::string& out, const std::vector<std::uint8_t>& bytes, bool multiString) {
    // The cut is measured from here, so only the data counts toward kHistoryDataLength, not the
    // key path and name already in the buffer.
    const std::size_t start = out.size();
    // An odd trailing byte is not part of any unit and is ignored.
    std::size_t units = bytes.size() / 2;
    if (multiString) {
        while (units > 0 && bytes[2 * units - 2] == 0 && bytes[2 * units - 1] == 0) --units;
    }
    for (std::size_t index = 0; index < units; ++index) {
        // Plain printable ASCII, most of what these lists hold, is copied a run at a time.
        std::size_t run = index;
        // What is left of the limit; the min keeps the subtraction from wrapping when the text has
        // already passed it.
        const std::size_t room = kHistoryDataLength - std::min(kHistoryDataLength, out.size() - start);
        // A unit belongs to the run when its high byte is zero and its low byte is printable
        // ASCII.
        while (run < units && run - index < room && bytes[2 * run + 1] == 0 &&
               bytes[2 * run] >= 0x20 && bytes[2 * run] < 0x7F) {
            ++run;
        }
        if (run > index) {
            const std::size_t old = out.size();
            out.resize(old + (run - index));
            for (std::size_t unit = index; unit < run; ++unit) {
                out[old + unit - index] = static_cast<char>(bytes[2 * unit]);
            }
            // The unit that ended the run is handled below in this same pass, so the loop's
            // increment does not skip it.
            index = run;
            if (index >= units) return;
        }
        // Units are little-endian: bytes 0x41 0x00 give 'A'.
        char32_t c = static_cast<char32_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
        if (c == 0 && !multiString) return;
        // Example: 600 ASCII units: the run copies 512, the next unit finds the limit reached and
        // "..." is added; exactly 512 units end at the return above with no "...". The limit
        // counts UTF-8 bytes, so a multi-byte character can pass it by a few bytes.
        if (out.size() - start >= kHistoryDataLength) {
            out += "...";
            return;
        }
        // A high surrogate followed by a low one is joined: 0xD83D 0xDE00 gives 0x1F600. When the
        // next unit is not a low surrogate, only the high one becomes U+FFFD and the next unit is
        // read on its own.
        if (c >= 0xD800 && c <= 0xDBFF && index + 1 < units) {
            const char32_t low =
                static_cast<char32_t>(bytes[2 * index + 2] | (bytes[2 * index + 3] << 8));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++index;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendShown(out, c);
    }
}

// Appends UTF-8 text as shown, cut as AppendUnits cuts.
void AppendText(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    // The loop depends on DecodeUtf8 moving position past each character it reads.
    for (std::size_t position = 0; position < text.size();) {
        if (out.size() - start >= kHistoryDataLength) {
            out += "...";
            return;
        }
        AppendShown(out, DecodeUtf8(text, position));
    }
}

// The text of a numbered value's data, read as one UTF-16 string up to its first zero.
std::string StringDataText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    AppendUnits(text, bytes, false);
    return text;
}

}  // namespace

const std::array<HistoryGroupInfo, 6>& HistoryGroups() {
    // The order of the array must follow the HistoryGroup numbering, because HistoryGroupOf
    // indexes it by the enum value.
    static const std::array<HistoryGroupInfo, 6> kGroups{{
        {HistoryGroup::Execute,
         "execute",
         "Execute",
         {"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU",
          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\TypedPaths"}},
        {HistoryGroup::NetworkDrives,
         "network-drives",
         "Map a network drive",
         {"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Map Network Drive MRU"}},
        {HistoryGroup::FindFiles,
         "find",
         "Find files/computers",
         {"Software\\Microsoft\\Search Assistant\\ACMRU",
          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\WordWheelQuery"}},
        {HistoryGroup::OpenFiles,
         "open-files",
         "Open files",
         {"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU"}},
        {HistoryGroup::InternetExplorerUrls,
         "ie-urls",
         "Internet Explorer URLs",
         {"Software\\Microsoft\\Internet Explorer\\TypedURLs"}},
        {HistoryGroup::Compatibility,
         "compatibility",
         "Application Compatibility",
         {"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
          "Assistant\\Persisted",
          "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
          "Assistant\\Store",
          "Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\Shell\\MUICache"}},
    }};
    return kGroups;
}

const HistoryGroupInfo& HistoryGroupOf(HistoryGroup group) {
    return HistoryGroups()[static_cast<std::size_t>(group)];
}

std::optional<HistoryGroup> HistoryGroupFromTag(int tag) {
    // Tags 0 to 5 map straight onto the enum values.
    if (tag < 0 || tag > 5) return std::nullopt;
    return static_cast<HistoryGroup>(tag);
}

std::optional<HistoryGroup> HistoryGroupFromName(std::string_view name) {
    for (const HistoryGroupInfo& info : HistoryGroups()) {
        // Names are compared without regard to case, so "Execute" finds the execute group.
        if (EqualsNoCase(info.name, name)) return info.group;
    }
    return std::nullopt;
}

std::optional<RecentFilesRule> ParseRecentFilesLine(std::string_view line) {
    line = TrimView(line);
    if (line.empty() || line.front() == '#') return std::nullopt;
    RecentFilesRule rule;
    const std::size_t firstColon = line.find(':');
    // Example: "App\MRU" lists HKEY_CURRENT_USER\Software\App\MRU whole.
    if (firstColon == std::string_view::npos) {
        rule.keyPath = "Software\\" + std::string(line);
        return rule;
    }
    rule.kind = RecentFilesRule::Kind::NumberedValues;
    rule.keyPath = "Software\\" + std::string(line.substr(0, firstColon));
    std::string_view rest = line.substr(firstColon + 1);
    const std::size_t secondColon = rest.find(':');
    // With no second colon the whole rest is the prefix and the range is empty.
    rule.prefix = std::string(rest.substr(0, secondColon));
    const std::string_view range =
        secondColon == std::string_view::npos ? std::string_view{} : rest.substr(secondColon + 1);
    // Example: "App\MRU:File:1.9" gives key "Software\App\MRU", prefix "File", first 1, last 9.
    // "App:File:5" gives last 0, so first > last and nothing is listed; "App:File" gives 0 to 0,
    // only File0.
    const std::size_t stop = range.find('.');
    rule.first = BoundOf(range.substr(0, stop));
    rule.last = stop == std::string_view::npos ? 0 : BoundOf(range.substr(stop + 1));
    return rule;
}

std::optional<std::uint64_t> NumberedValueNumber(std::string_view name, std::string_view prefix) {
    // The name must hold at least one character after the prefix; "File" alone matches nothing.
    if (name.size() <= prefix.size() || !StartsWithNoCase(name, prefix)) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    // A leading zero is refused, so "File01" does not count as number 1 while "File0" counts as 0.
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    // Nineteen digits cannot overflow 64 bits; longer numbers never match.
    if (digits.size() > 19) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::string HistoryDataText(const RegistryData& data, const TextCodec& ansiCodePage) {
    std::string text;
    AppendHistoryDataText(text, data, ansiCodePage);
    return text;
}

void AppendHistoryDataText(std::string& out, const RegistryData& data,
                           const TextCodec& ansiCodePage) {
    const std::vector<std::uint8_t>& bytes = data.bytes;
    switch (data.type) {
        case RegistryType::String:
        case RegistryType::ExpandString: AppendUnits(out, bytes, false); return;
        case RegistryType::MultiString: AppendUnits(out, bytes, true); return;
        case RegistryType::Dword:
            // A DWORD of any other length shows as empty; the same holds for the other integer
            // kinds.
            if (bytes.size() != 4) return;
            out += std::to_string(static_cast<std::uint32_t>(bytes[0]) | (bytes[1] << 8) |
                                  (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24));
            return;
        case RegistryType::DwordBigEndian:
            if (bytes.size() != 4) return;
            out += std::to_string(static_cast<std::uint32_t>(bytes[3]) | (bytes[2] << 8) |
                                  (bytes[1] << 16) | (static_cast<std::uint32_t>(bytes[0]) << 24));
            return;
        case RegistryType::Qword: {
            if (bytes.size() != 8) return;
            std::uint64_t value = 0;
            // Reads from the last byte down, so the first byte ends up lowest (little-endian).
            for (std::size_t i = 8; i-- > 0;) value = (value << 8) | bytes[i];
            out += std::to_string(value);
            return;
        }
        case RegistryType::Binary: {
            // Binary data that parses as shell items shows their names; otherwise it is read as
            // code-page text.
            if (std::optional<std::string> names = ShellItemText(bytes)) {
                AppendText(out, *names);
                return;
            }
            std::string compacted;
            compacted.reserve(std::min(bytes.size(), kHistoryDataLength + 1));
            for (std::uint8_t byte : bytes) {
                // Zero bytes are dropped, so UTF-16 text stored as binary still reads as text.
                if (byte == 0) continue;
                compacted += static_cast<char>(byte);
                // Enough for the cut text: no code-page character takes less than a byte.
                if (compacted.size() > kHistoryDataLength) break;
            }
            AppendText(out, ansiCodePage.ToUtf8(compacted));
            return;
        }
        default: return;
    }
}

HistoryLister::HistoryLister(RegistryContext& registry, FileSystemPort& fileSystem,
                             ScanEntrySink& sink, HistoryCallbacks callbacks)
    : registry_(registry), fileSystem_(fileSystem), sink_(sink), callbacks_(std::move(callbacks)) {}

std::size_t HistoryLister::ListGroup(HistoryGroup group, std::string_view recentFilesPath) {
    // The stop flag is cleared at the start of each listing, so a Stop made before ListGroup has
    // no effect.
    stopRequested_.store(false);
    // The counter passes entries on to the sink and counts them for the return value.
    CountingSink counter(sink_);
    for (std::string_view key : HistoryGroupOf(group).keys) {
        if (Stopped()) break;
        ListKey(key, counter);
    }
    if (group == HistoryGroup::OpenFiles && !Stopped()) ListRecentFiles(recentFilesPath, counter);
    return counter.count;
}

void HistoryLister::ListKey(std::string_view keyPath, ScanEntrySink& sink) {
    // Without a code page in the registry context, Windows-1252 is used.
    HistoryRules rules(registry_.ansiCodePage ? *registry_.ansiCodePage : Windows1252(),
                       defaultText_, readValues_);
    ScanEnvironment environment{registry_, fileSystem_, sink, rules, {}, nullptr};
    ScanCallbacks callbacks;
    // Stop only sets a flag; each pump of the walk checks it and asks the running driver to end,
    // which is how a Stop from another thread reaches the walk.
    callbacks.pumpMessages = [this] {
        if (callbacks_.pumpMessages) callbacks_.pumpMessages();
        if (Stopped() && running_ != nullptr) running_->StopScan();
    };
    ScanDriver driver(environment, callbacks);
    driver.SetWalkMode(WalkMode::History);
    driver.SetCurrentRootIndex(kCurrentUserIndex);
    // running_ points at the local driver only while it walks and is cleared after, so the pump
    // never reaches a destroyed driver.
    running_ = &driver;
    driver.ReadReg(RegRoot::CurrentUser, keyPath);
    running_ = nullptr;
}

void HistoryLister::ListNumberedValues(const RecentFilesRule& rule, ScanEntrySink& sink) {
    // A reversed range lists nothing; a missing key or values that cannot be read also list
    // nothing.
    if (rule.first > rule.last) return;
    RegistryProvider provider(registry_);
    provider.SetRootKey(RegRoot::CurrentUser);
    if (!provider.OpenKeyReadOnly(rule.keyPath)) return;
    // The key's values are read once and the names of the series picked out of them: a range
    // may run to billions, which no probing name by name could cover.
    std::vector<RegistryValue> values;
    if (!provider.ReadAllValues(values)) return;
    // Keyed by number, so the values are listed in ascending order of their numbers, not in the
    // key's order.
    std::multimap<std::uint64_t, const RegistryValue*> series;
    for (const RegistryValue& value : values) {
        if (!IsStringKind(value.data.type)) continue;
        std::optional<std::uint64_t> number = NumberedValueNumber(value.name, rule.prefix);
        if (!number || *number < rule.first || *number > rule.last) continue;
        series.emplace(*number, &value);
    }
    // Rows carry the path as the provider reports it for the opened key.
    const std::string keyPath = provider.CurrentPath();
    for (const auto& [number, value] : series) {
        // The pump and the stop are checked before each value of the series.
        if (callbacks_.pumpMessages) callbacks_.pumpMessages();
        if (Stopped()) return;
        CategoryFlags flags;
        sink.AddScanEntry(MakeEntryText(keyPath, value->name, StringDataText(value->data.bytes)),
                          kCurrentUserIndex, flags, {});
    }
}

void HistoryLister::ListRecentFiles(std::string_view path, ScanEntrySink& sink) {
    const TextCodec& ansi = registry_.ansiCodePage ? *registry_.ansiCodePage : Windows1252();
    Result<TextFile> file = ReadTextFile(fileSystem_, path, ansi);
    if (!file) return;
    const std::vector<std::string>& lines = file->lines;
    if (callbacks_.setProgressMaximum) {
        // Positions run from 0 to the number of lines minus 1, so the maximum is that, never below
        // 0.
        callbacks_.setProgressMaximum(std::max<std::int64_t>(0, std::int64_t(lines.size()) - 1));
    }
    if (callbacks_.setProgressVisible) callbacks_.setProgressVisible(true);
    // Stop is checked before each line; a stopped run still hides the progress bar below.
    for (std::size_t index = 0; index < lines.size() && !Stopped(); ++index) {
        if (callbacks_.setProgressPosition) callbacks_.setProgressPosition(std::int64_t(index));
        if (callbacks_.pumpMessages) callbacks_.pumpMessages();
        std::optional<RecentFilesRule> rule = ParseRecentFilesLine(lines[index]);
        if (!rule) continue;
        if (rule->kind == RecentFilesRule::Kind::WholeKey) {
            // The status shows only for whole-key rules; a numbered series updates no status.
            if (callbacks_.showStatus) callbacks_.showStatus(rule->keyPath);
            ListKey(rule->keyPath, sink);
        } else {
            ListNumberedValues(*rule, sink);
        }
    }
    if (callbacks_.setProgressVisible) callbacks_.setProgressVisible(false);
}

}  // namespace kestrover
