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

constexpr int kCurrentUserIndex = 1;

// Every value of a walked key becomes one entry.
class HistoryRules final : public ScanRules {
public:
    HistoryRules(const TextCodec& ansiCodePage, const std::string& defaultText, bool readValues)
        : ansiCodePage_(ansiCodePage), defaultText_(defaultText), readValues_(readValues) {}

    void ApplyKeyRules(ScanContext&, KeyVisit&) override {}
    void ApplyValueRules(ScanContext& context, KeyVisit& key, const RegistryValue& value) override {
        if (!readValues_) return;
        const std::string_view name = value.name.empty() ? std::string_view(defaultText_)
                                                          : std::string_view(value.name);
        context.AddScanEntry(
            MakeEntryText(key.path, name, HistoryDataText(value.data, ansiCodePage_)));
    }

private:
    const TextCodec& ansiCodePage_;
    const std::string& defaultText_;
    bool readValues_;
};

// A bound of a numbered-values rule: decimal digits after trimming, else 0. A number too large
// for 64 bits is as large as can be.
std::uint64_t BoundOf(std::string_view text) {
    text = TrimView(text);
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) {
            value = UINT64_MAX;
            continue;
        }
        value = value * 10 + digit;
    }
    return value;
}

bool IsStringKind(std::uint32_t type) {
    return type == RegistryType::String || type == RegistryType::ExpandString;
}

std::string UnitsText(const std::vector<std::uint8_t>& bytes) {
    std::u16string units = Utf16LeBytesToUtf16(bytes.data(), bytes.size());
    return Utf16ToUtf8(units);
}

std::string StringDataText(const std::vector<std::uint8_t>& bytes) {
    std::string text = UnitsText(bytes);
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    return text;
}

// One line, no control characters, no row marker ("²²" would end the row's text early), cut
// on a character boundary.
std::string OneLine(std::string text) {
    std::string line;
    line.reserve(std::min(text.size(), kHistoryDataLength + 3));
    for (std::size_t at = 0; at < text.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (line.size() >= kHistoryDataLength && (c & 0xC0) != 0x80) {
            line += "...";
            return line;
        }
        if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0xB2) {
            line += '2';
            ++at;
            continue;
        }
        line += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    return line;
}

}  // namespace

const std::array<HistoryGroupInfo, 6>& HistoryGroups() {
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
    if (tag < 0 || tag > 5) return std::nullopt;
    return static_cast<HistoryGroup>(tag);
}

std::optional<HistoryGroup> HistoryGroupFromName(std::string_view name) {
    for (const HistoryGroupInfo& info : HistoryGroups()) {
        if (EqualsNoCase(info.name, name)) return info.group;
    }
    return std::nullopt;
}

std::optional<RecentFilesRule> ParseRecentFilesLine(std::string_view line) {
    line = TrimView(line);
    if (line.empty() || line.front() == '#') return std::nullopt;
    RecentFilesRule rule;
    const std::size_t firstColon = line.find(':');
    if (firstColon == std::string_view::npos) {
        rule.keyPath = "Software\\" + std::string(line);
        return rule;
    }
    rule.kind = RecentFilesRule::Kind::NumberedValues;
    rule.keyPath = "Software\\" + std::string(line.substr(0, firstColon));
    std::string_view rest = line.substr(firstColon + 1);
    const std::size_t secondColon = rest.find(':');
    rule.prefix = std::string(rest.substr(0, secondColon));
    const std::string_view range =
        secondColon == std::string_view::npos ? std::string_view{} : rest.substr(secondColon + 1);
    const std::size_t stop = range.find('.');
    rule.first = BoundOf(range.substr(0, stop));
    rule.last = stop == std::string_view::npos ? 0 : BoundOf(range.substr(stop + 1));
    return rule;
}

std::optional<std::uint64_t> NumberedValueNumber(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() || !StartsWithNoCase(name, prefix)) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    if (digits.size() > 19) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::string HistoryDataText(const RegistryData& data, const TextCodec& ansiCodePage) {
    const std::vector<std::uint8_t>& bytes = data.bytes;
    switch (data.type) {
        case RegistryType::String:
        case RegistryType::ExpandString: return OneLine(StringDataText(bytes));
        case RegistryType::MultiString: {
            std::string text = UnitsText(bytes);
            while (!text.empty() && text.back() == '\0') text.pop_back();
            std::replace(text.begin(), text.end(), '\0', ' ');
            return OneLine(std::move(text));
        }
        case RegistryType::Dword:
            if (bytes.size() != 4) break;
            return std::to_string(static_cast<std::uint32_t>(bytes[0]) | (bytes[1] << 8) |
                                  (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24));
        case RegistryType::DwordBigEndian:
            if (bytes.size() != 4) break;
            return std::to_string(static_cast<std::uint32_t>(bytes[3]) | (bytes[2] << 8) |
                                  (bytes[1] << 16) | (static_cast<std::uint32_t>(bytes[0]) << 24));
        case RegistryType::Qword: {
            if (bytes.size() != 8) break;
            std::uint64_t value = 0;
            for (std::size_t i = 8; i-- > 0;) value = (value << 8) | bytes[i];
            return std::to_string(value);
        }
        case RegistryType::Binary: {
            if (std::optional<std::string> names = ShellItemText(bytes)) return OneLine(*names);
            std::string compacted;
            for (std::uint8_t byte : bytes) {
                if (byte != 0) compacted += static_cast<char>(byte);
            }
            return OneLine(ansiCodePage.ToUtf8(compacted));
        }
        default: break;
    }
    return {};
}

// Counts the entries the sink takes.
class HistoryLister::Counter final : public ScanEntrySink {
public:
    explicit Counter(ScanEntrySink& inner) : inner_(inner) {}
    bool AddScanEntry(std::string_view text, int rootIndex, CategoryFlags& flags,
                      const FindingDetail& detail) override {
        const bool added = inner_.AddScanEntry(text, rootIndex, flags, detail);
        if (added) ++count;
        return added;
    }
    std::size_t count = 0;

private:
    ScanEntrySink& inner_;
};

HistoryLister::HistoryLister(RegistryContext& registry, FileSystemPort& fileSystem,
                             ScanEntrySink& sink, HistoryCallbacks callbacks)
    : registry_(registry), fileSystem_(fileSystem), sink_(sink), callbacks_(std::move(callbacks)) {}

std::size_t HistoryLister::ListGroup(HistoryGroup group, std::string_view recentFilesPath) {
    stopRequested_.store(false);
    Counter counter(sink_);
    for (std::string_view key : HistoryGroupOf(group).keys) {
        if (Stopped()) break;
        ListKey(key, counter);
    }
    if (group == HistoryGroup::OpenFiles && !Stopped()) ListRecentFiles(recentFilesPath, counter);
    return counter.count;
}

void HistoryLister::ListKey(std::string_view keyPath, ScanEntrySink& sink) {
    HistoryRules rules(registry_.ansiCodePage ? *registry_.ansiCodePage : Windows1252(),
                       defaultText_, readValues_);
    ScanEnvironment environment{registry_, fileSystem_, sink, rules, {}, nullptr};
    ScanCallbacks callbacks;
    callbacks.pumpMessages = [this] {
        if (callbacks_.pumpMessages) callbacks_.pumpMessages();
        if (Stopped() && running_ != nullptr) running_->StopScan();
    };
    ScanDriver driver(environment, callbacks);
    driver.SetWalkMode(WalkMode::History);
    driver.SetCurrentRootIndex(kCurrentUserIndex);
    running_ = &driver;
    driver.ReadReg(RegRoot::CurrentUser, keyPath);
    running_ = nullptr;
}

void HistoryLister::ListNumberedValues(const RecentFilesRule& rule, ScanEntrySink& sink) {
    if (rule.first > rule.last) return;
    RegistryProvider provider(registry_);
    provider.SetRootKey(RegRoot::CurrentUser);
    if (!provider.OpenKeyReadOnly(rule.keyPath)) return;
    // The key's values are read once and the names of the series picked out of them: a range
    // may run to billions, which no probing name by name could cover.
    std::vector<RegistryValue> values;
    if (!provider.ReadAllValues(values)) return;
    std::multimap<std::uint64_t, const RegistryValue*> series;
    for (const RegistryValue& value : values) {
        if (!IsStringKind(value.data.type)) continue;
        std::optional<std::uint64_t> number = NumberedValueNumber(value.name, rule.prefix);
        if (!number || *number < rule.first || *number > rule.last) continue;
        series.emplace(*number, &value);
    }
    const std::string keyPath = provider.CurrentPath();
    for (const auto& [number, value] : series) {
        if (callbacks_.pumpMessages) callbacks_.pumpMessages();
        if (Stopped()) return;
        CategoryFlags flags;
        sink.AddScanEntry(
            MakeEntryText(keyPath, value->name, OneLine(StringDataText(value->data.bytes))),
            kCurrentUserIndex, flags, {});
    }
}

void HistoryLister::ListRecentFiles(std::string_view path, ScanEntrySink& sink) {
    const TextCodec& ansi = registry_.ansiCodePage ? *registry_.ansiCodePage : Windows1252();
    Result<TextFile> file = ReadTextFile(fileSystem_, path, ansi);
    if (!file) return;
    const std::vector<std::string>& lines = file->lines;
    if (callbacks_.setProgressMaximum) {
        callbacks_.setProgressMaximum(std::max<std::int64_t>(0, std::int64_t(lines.size()) - 1));
    }
    if (callbacks_.setProgressVisible) callbacks_.setProgressVisible(true);
    for (std::size_t index = 0; index < lines.size() && !Stopped(); ++index) {
        if (callbacks_.setProgressPosition) callbacks_.setProgressPosition(std::int64_t(index));
        if (callbacks_.pumpMessages) callbacks_.pumpMessages();
        std::optional<RecentFilesRule> rule = ParseRecentFilesLine(lines[index]);
        if (!rule) continue;
        if (rule->kind == RecentFilesRule::Kind::WholeKey) {
            if (callbacks_.showStatus) callbacks_.showStatus(rule->keyPath);
            ListKey(rule->keyPath, sink);
        } else {
            ListNumberedValues(*rule, sink);
        }
    }
    if (callbacks_.setProgressVisible) callbacks_.setProgressVisible(false);
}

}  // namespace kestrover
