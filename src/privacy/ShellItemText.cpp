// Turns shell item ID lists and RecentDocs data into the file and folder names they carry.
#include "privacy/ShellItemText.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <cstdio>
#include <span>
#include <string_view>

#include "core/TextCodec.h"
#include "core/Unicode.h"

namespace kestrover {

namespace {

using ByteSpan = std::span<const std::uint8_t>;

constexpr std::size_t kMaximumTextSize = 1024;
// Every item starts with its size (two bytes, the size field included) and a type byte.
constexpr std::size_t kItemHeaderSize = 3;
constexpr std::size_t kClsidSize = 16;
// A file-entry item: size, type, one unknown byte, file size, modification time and
// attributes come before the short name.
constexpr std::size_t kEntryShortNameOffset = 14;
constexpr std::uint8_t kEntryUnicodeFlag = 0x04;
// The extension block of a file entry: size, version, signature, creation and access times, then
// the offset of the long name within the block.
constexpr std::uint32_t kFileEntryExtensionSignature = 0xBEEF0004;
constexpr std::size_t kExtensionHeaderSize = 8;
constexpr std::size_t kExtensionNameOffsetField = 16;
constexpr std::size_t kExtensionFixedSize = 18;
// A delegate item wraps a file entry after this signature.
constexpr std::uint32_t kDelegateSignature = 0x46534643;  // "CFSF"
constexpr std::size_t kDelegateSignatureOffset = 6;
constexpr std::size_t kDelegateItemOffset = 10;
// A network location item: size, type, an unknown byte and flags come before the location.
constexpr std::size_t kNetworkLocationOffset = 5;
// Names found in data of unknown layout need this many characters to count.
constexpr std::size_t kMinimumFoundNameCount = 3;

struct KnownFolder {
    std::string_view clsid;
    std::string_view name;
};

// Folders that items name only by class identifier: the namespace roots and the folders
// This PC shows.
constexpr std::array<KnownFolder, 22> kKnownFolders = {{
    {"20D04FE0-3AEA-1069-A2D8-08002B30309D", "This PC"},
    {"F02C1A0D-BE21-4350-88B0-7367FC96EF3C", "Network"},
    {"208D2C60-3AEA-1069-A2D7-08002B30309D", "Network"},
    {"59031A47-3F72-44A7-89C5-5595FE6B30EE", "User files"},
    {"450D8FBA-AD25-11D0-98A8-0800361B1103", "Documents"},
    {"645FF040-5081-101B-9F08-00AA002F954E", "Recycle Bin"},
    {"21EC2020-3AEA-1069-A2DD-08002B30309D", "Control Panel"},
    {"26EE0668-A00A-44D7-9371-BEB064C98683", "Control Panel"},
    {"2227A280-3AEA-1069-A2DE-08002B30309D", "Printers"},
    {"871C5380-42A0-1069-A2EA-08002B30309D", "Internet Explorer"},
    {"031E4825-7B94-4DC3-B131-E946B44C8DD5", "Libraries"},
    {"679F85CB-0220-4080-B29B-5540CC05AAB6", "Quick access"},
    {"F874310E-B6B7-47DC-BC84-B9E6B38F5903", "Home"},
    {"018D5C66-4533-4307-9B53-224DE2ED1FE6", "OneDrive"},
    {"B4BFCC3A-DB2C-424C-B029-7FE99A87C641", "Desktop"},
    {"D3162B92-9365-467A-956B-92703ACA08AF", "Documents"},
    {"088E3905-0323-4B02-9826-5D99428E115F", "Downloads"},
    {"374DE290-123F-4565-9164-39C4925E467B", "Downloads"},
    {"3DFDF296-DBEC-4FB4-81D1-6A3438BCF4DE", "Music"},
    {"24AD3AD4-A569-4530-98E1-AB02F9417AA8", "Pictures"},
    {"F86FA3AB-70D2-4FC7-9C99-FCBF05467F3A", "Videos"},
    {"0DB7E03F-FC29-4DC6-9020-FF41B59E513A", "3D Objects"},
}};

// Reads past the end give zero, which every caller treats as "nothing here".
std::uint16_t ReadUint16(ByteSpan bytes, std::size_t offset) {
    if (offset >= bytes.size() || bytes.size() - offset < 2) return 0;
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t ReadUint32(ByteSpan bytes, std::size_t offset) {
    if (offset >= bytes.size() || bytes.size() - offset < 4) return 0;
    return static_cast<std::uint32_t>(ReadUint16(bytes, offset)) |
           (static_cast<std::uint32_t>(ReadUint16(bytes, offset + 2)) << 16);
}

// Characters a shown name may hold: no controls, no line breaks, no marks that reorder or hide
// the text around them.
bool IsTextCharacter(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c == 0x2028 || c == 0x2029) return false;
    if (c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)) return false;
    if ((c >= 0x2066 && c <= 0x2069) || c == 0xFEFF) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c >= 0xFFF9 && c <= 0xFFFF && c != 0xFFFD) return false;
    return c <= 0x10FFFF;
}

// The scripts names are written in, for finding names in bytes of unknown layout. Any wider
// and random byte pairs read as text too often.
enum class NameScript { None, Common, Greek, Cyrillic, Hebrew, Arabic, Indic, EastAsian, Hangul };

NameScript ScriptOf(char32_t c) {
    if (!IsTextCharacter(c)) return NameScript::None;
    struct Range {
        char32_t first;
        char32_t last;
        NameScript script;
    };
    static constexpr Range kScripts[] = {
        {0x0020, 0x007E, NameScript::Common},  // ASCII
        {0x00A0, 0x024F, NameScript::Common},  // Latin
        {0x0370, 0x03FF, NameScript::Greek},
        {0x0400, 0x052F, NameScript::Cyrillic},
        {0x0590, 0x05FF, NameScript::Hebrew},
        {0x0600, 0x06FF, NameScript::Arabic},
        {0x0900, 0x0E7F, NameScript::Indic},      // Indic scripts, Thai
        {0x1E00, 0x1EFF, NameScript::Common},     // Latin Extended Additional
        {0x2010, 0x205E, NameScript::Common},     // punctuation
        {0x20A0, 0x20CF, NameScript::Common},     // currency signs
        {0x2100, 0x214F, NameScript::Common},     // letterlike symbols
        {0x3000, 0x30FF, NameScript::EastAsian},  // CJK punctuation, kana
        {0x3400, 0x4DBF, NameScript::EastAsian},  // CJK
        {0x4E00, 0x9FFF, NameScript::EastAsian},  // CJK
        {0xAC00, 0xD7A3, NameScript::Hangul},
        {0xFF01, 0xFFEF, NameScript::EastAsian},  // full and half width forms
    };
    for (const Range& range : kScripts) {
        if (c >= range.first && c <= range.last) return range.script;
    }
    return NameScript::None;
}

bool IsText(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            char32_t low = text[++i];
            if (!IsTextCharacter(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00))) return false;
            continue;
        }
        if (!IsTextCharacter(unit)) return false;
    }
    return true;
}

// The zero-terminated UTF-16 name at offset: at least one character, all of them text, and the
// terminator inside the bytes.
std::optional<std::u16string> Utf16NameAt(ByteSpan bytes, std::size_t offset) {
    std::u16string name;
    for (std::size_t position = offset; position < bytes.size() && bytes.size() - position >= 2;
         position += 2) {
        char16_t unit = ReadUint16(bytes, position);
        if (unit == 0) {
            if (name.empty() || !IsText(name)) return std::nullopt;
            return name;
        }
        name.push_back(unit);
    }
    return std::nullopt;
}

// The zero-terminated ANSI name at offset, read as Windows-1252; *end receives the offset past
// its terminator.
std::optional<std::string> AnsiNameAt(ByteSpan bytes, std::size_t offset, std::size_t* end) {
    for (std::size_t position = offset; position < bytes.size(); ++position) {
        if (bytes[position] != 0) continue;
        if (position == offset) return std::nullopt;
        std::string_view raw(reinterpret_cast<const char*>(bytes.data()) + offset,
                             position - offset);
        std::string name = Windows1252().ToUtf8(raw);
        std::size_t index = 0;
        while (index < name.size()) {
            if (!IsTextCharacter(DecodeUtf8(name, index))) return std::nullopt;
        }
        if (end != nullptr) *end = position + 1;
        return name;
    }
    return std::nullopt;
}

bool IsAsciiText(unsigned byte) { return byte >= 0x20 && byte < 0x7F; }

// A run of UTF-16 characters ending in a zero unit: where it starts and how many units it has.
struct Utf16Run {
    std::size_t offset = 0;
    std::size_t count = 0;
    std::size_t asciiCount = 0;
};

std::u16string RunText(ByteSpan bytes, const Utf16Run& run) {
    return Utf16LeBytesToUtf16(bytes.data() + run.offset, run.count * 2);
}

// The zero-terminated runs of likely name characters, at least minimumCount long, at either byte
// alignment. Where runs overlap (text read one byte off is another run) the one with more ASCII
// wins, then the longer. The result is in the order of the bytes.
std::vector<Utf16Run> FindNameRuns(ByteSpan bytes, std::size_t minimumCount) {
    std::vector<Utf16Run> candidates;
    for (std::size_t parity = 0; parity < 2; ++parity) {
        Utf16Run run{parity, 0, 0};
        bool everyLowByteZero = true;
        bool hasAnsiPair = false;
        // A name mixes Latin and punctuation with one script at most.
        NameScript otherScript = NameScript::None;
        for (std::size_t position = parity; position < bytes.size() && bytes.size() - position >= 2;
             position += 2) {
            char16_t unit = ReadUint16(bytes, position);
            NameScript script = ScriptOf(unit);
            bool fitsRun = script != NameScript::None &&
                           (script == NameScript::Common || otherScript == NameScript::None ||
                            script == otherScript);
            if (unit != 0 && fitsRun) {
                if (script != NameScript::Common) otherScript = script;
                ++run.count;
                if (unit < 0x80) ++run.asciiCount;
                if ((unit & 0xFF) != 0) everyLowByteZero = false;
                if (unit >= 0x100 && IsAsciiText(unit & 0xFF) && IsAsciiText(unit >> 8)) {
                    hasAnsiPair = true;
                }
                continue;
            }
            // ASCII text read one byte off gives units whose low byte is zero, and ANSI text read
            // as UTF-16 gives units made of two ASCII bytes: neither sits beside ASCII characters
            // in a real name.
            bool misread = everyLowByteZero || (hasAnsiPair && run.asciiCount > 0);
            if (unit == 0 && run.count >= minimumCount && !misread) candidates.push_back(run);
            run = Utf16Run{position + 2, 0, 0};
            everyLowByteZero = true;
            hasAnsiPair = false;
            otherScript = NameScript::None;
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Utf16Run& a, const Utf16Run& b) {
        if (a.asciiCount != b.asciiCount) return a.asciiCount > b.asciiCount;
        if (a.count != b.count) return a.count > b.count;
        return a.offset < b.offset;
    });
    std::vector<Utf16Run> chosen;
    for (const Utf16Run& candidate : candidates) {
        // Each run with its terminator.
        std::size_t end = candidate.offset + candidate.count * 2 + 2;
        bool overlaps = std::any_of(chosen.begin(), chosen.end(), [&](const Utf16Run& other) {
            std::size_t otherEnd = other.offset + other.count * 2 + 2;
            return candidate.offset < otherEnd && other.offset < end;
        });
        if (!overlaps) chosen.push_back(candidate);
    }
    std::sort(chosen.begin(), chosen.end(),
              [](const Utf16Run& a, const Utf16Run& b) { return a.offset < b.offset; });
    return chosen;
}

// The best name found in bytes of unknown layout.
std::optional<std::string> FoundName(ByteSpan bytes) {
    std::vector<Utf16Run> runs = FindNameRuns(bytes, kMinimumFoundNameCount);
    if (runs.empty()) return std::nullopt;
    auto best =
        std::max_element(runs.begin(), runs.end(), [](const Utf16Run& a, const Utf16Run& b) {
            if (a.asciiCount != b.asciiCount) return a.asciiCount < b.asciiCount;
            return a.count < b.count;
        });
    return Utf16ToUtf8(RunText(bytes, *best));
}

// A class identifier's text ("20D04FE0-3AEA-1069-A2D8-08002B30309D") as the 16 bytes an item
// stores: the first three fields little-endian, the last eight bytes in order.
std::array<std::uint8_t, kClsidSize> ClsidBytes(std::string_view text) {
    auto hex = [&](std::size_t at) {
        auto digit = [](char c) {
            return static_cast<std::uint8_t>(c <= '9' ? c - '0' : (c & ~0x20) - 'A' + 10);
        };
        return static_cast<std::uint8_t>(digit(text[at]) << 4 | digit(text[at + 1]));
    };
    std::array<std::uint8_t, kClsidSize> bytes{};
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = hex(6 - 2 * i);
    for (std::size_t i = 0; i < 2; ++i) bytes[4 + i] = hex(11 - 2 * i);
    for (std::size_t i = 0; i < 2; ++i) bytes[6 + i] = hex(16 - 2 * i);
    for (std::size_t i = 0; i < 2; ++i) bytes[8 + i] = hex(19 + 2 * i);
    for (std::size_t i = 0; i < 6; ++i) bytes[10 + i] = hex(24 + 2 * i);
    return bytes;
}

std::optional<std::string> KnownFolderName(ByteSpan item, std::size_t offset) {
    if (offset >= item.size() || item.size() - offset < kClsidSize) return std::nullopt;
    // The table's texts as stored bytes, made once, so that an item is matched by comparing
    // bytes: every root item of every listed value comes here.
    static const auto kStored = [] {
        std::array<std::array<std::uint8_t, kClsidSize>, kKnownFolders.size()> stored{};
        for (std::size_t i = 0; i < kKnownFolders.size(); ++i) {
            stored[i] = ClsidBytes(kKnownFolders[i].clsid);
        }
        return stored;
    }();
    for (std::size_t i = 0; i < kKnownFolders.size(); ++i) {
        if (std::memcmp(kStored[i].data(), item.data() + offset, kClsidSize) == 0) {
            return std::string(kKnownFolders[i].name);
        }
    }
    return std::nullopt;
}

// The long name of a file-entry extension block starting at offset in the item. The block says
// where its name starts; older blocks that do not are read by version (Windows XP blocks are
// version 3, Vista 7, Windows 7 8, later ones 9), and blocks of other versions are searched.
std::optional<std::string> ExtensionBlockName(ByteSpan item, std::size_t offset) {
    std::size_t declaredSize = ReadUint16(item, offset);
    if (declaredSize < kExtensionHeaderSize) return std::nullopt;
    // A block cut short by the end of its item is read as far as it goes.
    ByteSpan block = item.subspan(offset, std::min(declaredSize, item.size() - offset));
    auto nameAt = [&](std::size_t nameOffset) -> std::optional<std::string> {
        if (nameOffset < kExtensionFixedSize || nameOffset % 2 != 0) return std::nullopt;
        std::optional<std::u16string> name = Utf16NameAt(block, nameOffset);
        if (!name) return std::nullopt;
        return Utf16ToUtf8(*name);
    };
    if (auto name = nameAt(ReadUint16(block, kExtensionNameOffsetField))) return name;
    std::uint16_t version = ReadUint16(block, 2);
    std::size_t versionOffset = version >= 9 ? 46 : version >= 8 ? 42 : version >= 7 ? 38 : 20;
    if (version >= 3) {
        if (auto name = nameAt(versionOffset)) return name;
    }
    if (block.size() <= kExtensionFixedSize) return std::nullopt;
    // The name is the longest text in the block; the times and file reference before it rarely
    // read as more than a few characters.
    std::vector<Utf16Run> runs = FindNameRuns(block.subspan(kExtensionFixedSize), 1);
    std::optional<Utf16Run> best;
    for (const Utf16Run& run : runs) {
        if (run.offset % 2 != 0) continue;
        if (!best || run.count > best->count) best = run;
    }
    if (!best) return std::nullopt;
    return Utf16ToUtf8(RunText(block.subspan(kExtensionFixedSize), *best));
}

bool HasExtensionSignature(ByteSpan item, std::size_t offset) {
    return offset < item.size() && item.size() - offset >= kExtensionHeaderSize &&
           ReadUint32(item, offset + 4) == kFileEntryExtensionSignature;
}

// The long name from the item's file-entry extension block: first where the layout puts it,
// then wherever the signature shows one.
std::optional<std::string> ExtensionLongName(ByteSpan item, std::size_t expectedOffset) {
    if (HasExtensionSignature(item, expectedOffset)) {
        if (auto name = ExtensionBlockName(item, expectedOffset)) return name;
    }
    for (std::size_t offset = kItemHeaderSize; offset + kExtensionHeaderSize <= item.size();
         ++offset) {
        if (offset == expectedOffset || !HasExtensionSignature(item, offset)) continue;
        if (auto name = ExtensionBlockName(item, offset)) return name;
    }
    return std::nullopt;
}

// The short name of a file entry; *end receives the offset past it.
std::optional<std::string> EntryShortName(ByteSpan entry, std::size_t* end) {
    if ((entry[2] & kEntryUnicodeFlag) == 0) {
        return AnsiNameAt(entry, kEntryShortNameOffset, end);
    }
    std::optional<std::u16string> name = Utf16NameAt(entry, kEntryShortNameOffset);
    if (!name) return std::nullopt;
    *end = kEntryShortNameOffset + (name->size() + 1) * 2;
    return Utf16ToUtf8(*name);
}

// A file or folder: the long name of its extension block (aligned to two bytes after the short
// name) wins over the short name.
std::optional<std::string> FileEntryName(ByteSpan item) {
    std::size_t shortNameEnd = kEntryShortNameOffset;
    std::optional<std::string> shortName = EntryShortName(item, &shortNameEnd);
    std::size_t blockOffset = shortNameEnd + (shortNameEnd % 2);
    if (auto longName = ExtensionLongName(item, blockOffset)) return longName;
    return shortName;
}

std::optional<std::string> RootFolderName(ByteSpan item) {
    if (auto name = KnownFolderName(item, 4)) return name;
    return ExtensionLongName(item, item.size());
}

bool IsAsciiLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A drive ("C:\") or a folder This PC names by class identifier.
std::optional<std::string> VolumeName(ByteSpan item) {
    if (item.size() >= 5 && IsAsciiLetter(item[3]) && item[4] == ':') {
        char letter = static_cast<char>(item[3] & ~0x20);
        return std::string{letter, ':', '\\'};
    }
    if (auto name = KnownFolderName(item, 4)) return name;
    if (auto name = ExtensionLongName(item, item.size())) return name;
    return FoundName(item.subspan(kItemHeaderSize));
}

std::optional<std::string> NetworkName(ByteSpan item) {
    if (auto name = AnsiNameAt(item, kNetworkLocationOffset, nullptr)) return name;
    return FoundName(item.subspan(kItemHeaderSize));
}

// Delegate items (a file entry wrapped for a library or the user's folder), control-panel,
// URI and other items: a long name when there is one, else the text they hold.
std::optional<std::string> OtherItemName(ByteSpan item) {
    if (auto name = ExtensionLongName(item, item.size())) return name;
    if (ReadUint32(item, kDelegateSignatureOffset) == kDelegateSignature) {
        std::size_t entrySize = ReadUint16(item, kDelegateItemOffset);
        if (entrySize >= kItemHeaderSize && entrySize <= item.size() - kDelegateItemOffset) {
            std::size_t end = 0;
            if (auto name = EntryShortName(item.subspan(kDelegateItemOffset, entrySize), &end)) {
                return name;
            }
        }
    }
    return FoundName(item.subspan(kItemHeaderSize));
}

std::optional<std::string> ItemName(ByteSpan item) {
    switch (item[2] & 0x70) {
        case 0x10:
            return RootFolderName(item);
        case 0x20:
            return VolumeName(item);
        case 0x30:
            return FileEntryName(item);
        case 0x40:
            return NetworkName(item);
        default:
            return OtherItemName(item);
    }
}

struct ItemList {
    std::vector<ByteSpan> items;
    // The sizes led from item to item to a zero size, or exactly to the end of the data.
    bool complete = false;
};

ItemList SplitItems(ByteSpan bytes) {
    ItemList list;
    std::size_t offset = 0;
    while (true) {
        if (offset == bytes.size()) {
            list.complete = !list.items.empty();
            return list;
        }
        if (bytes.size() - offset < 2) return list;
        std::size_t size = ReadUint16(bytes, offset);
        if (size == 0) {
            list.complete = true;
            return list;
        }
        if (size < kItemHeaderSize || size > bytes.size() - offset) return list;
        list.items.push_back(bytes.subspan(offset, size));
        offset += size;
    }
}

// A drive or a network share starts the path anew: what came before it ("This PC",
// "Network") only says where it was found.
bool StartsPath(std::string_view name) {
    return (name.size() >= 2 && name[1] == ':') || name.starts_with("\\\\");
}

std::string JoinPath(const std::vector<ByteSpan>& items) {
    std::string path;
    for (ByteSpan item : items) {
        std::optional<std::string> name = ItemName(item);
        if (!name || name->empty()) continue;
        if (path.empty() || StartsPath(*name)) {
            path = *name;
            continue;
        }
        if (path.back() != '\\') path.push_back('\\');
        path += *name;
    }
    return path;
}

// RecentDocs and LastVisitedPidlMRU values: a zero-terminated UTF-16 name, then an item list.
// A RecentDocs list names the document's shortcut, which says nothing more; a LastVisited
// list is the folder the program last used, shown after the program's name.
std::optional<std::string> LeadingName(ByteSpan bytes) {
    std::optional<std::u16string> name = Utf16NameAt(bytes, 0);
    if (!name) return std::nullopt;
    ItemList list = SplitItems(bytes.subspan((name->size() + 1) * 2));
    if (!list.complete || list.items.empty()) return std::nullopt;
    std::string text = Utf16ToUtf8(*name);
    const std::string folder = JoinPath(list.items);
    if (StartsPath(folder)) text += " (" + folder + ")";
    return text;
}

// Every name found in bytes of unknown layout, in order, each once.
std::string FoundNames(ByteSpan bytes) {
    std::string text;
    std::vector<std::string> seen;
    for (const Utf16Run& run : FindNameRuns(bytes, kMinimumFoundNameCount)) {
        std::string name = Utf16ToUtf8(RunText(bytes, run));
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        if (!text.empty()) text += " | ";
        text += name;
        seen.push_back(std::move(name));
        if (text.size() > kMaximumTextSize) break;
    }
    return text;
}

// One line of at most kMaximumTextSize bytes, cut between characters.
std::string OneLine(std::string_view text) {
    std::string line;
    std::size_t position = 0;
    while (position < text.size()) {
        char32_t c = DecodeUtf8(text, position);
        AppendUtf8(line, IsTextCharacter(c) ? c : U' ');
    }
    std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    line.erase(0, first);
    if (line.size() > kMaximumTextSize) {
        std::size_t cut = kMaximumTextSize;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line.resize(cut);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

}  // namespace

std::optional<std::string> ShellItemText(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0) return std::nullopt;
    ByteSpan data(bytes, size);
    std::string text;
    if (std::optional<std::string> name = LeadingName(data)) {
        text = std::move(*name);
    } else if (ItemList list = SplitItems(data); list.complete) {
        text = JoinPath(list.items);
    }
    if (text.empty()) text = FoundNames(data);
    text = OneLine(text);
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace kestrover
