// Shortcut files (".lnk") read and written byte by byte: the header, the item ID list (skipped),
// the location information, the string data and the environment-variable block.
#include "platform/ports/ShellLinkFile.h"

#include <array>
#include <optional>
#include <string>

#include "core/TextCodec.h"
#include "core/Unicode.h"

namespace kestrover {

namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
// 00021401-0000-0000-C000-000000000046 as stored: the first three fields little-endian.
constexpr std::array<std::uint8_t, 16> kLinkClassId = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00,
                                                       0x00, 0x00, 0xC0, 0x00, 0x00, 0x00,
                                                       0x00, 0x00, 0x00, 0x46};

namespace LinkFlag {
constexpr std::uint32_t HasLinkTargetIdList = 0x01;
constexpr std::uint32_t HasLinkInfo = 0x02;
constexpr std::uint32_t HasName = 0x04;
constexpr std::uint32_t HasRelativePath = 0x08;
constexpr std::uint32_t HasWorkingDirectory = 0x10;
constexpr std::uint32_t HasArguments = 0x20;
constexpr std::uint32_t HasIconLocation = 0x40;
constexpr std::uint32_t IsUnicode = 0x80;
constexpr std::uint32_t ForceNoLinkInfo = 0x100;
}  // namespace LinkFlag

namespace LinkInfoFlag {
constexpr std::uint32_t VolumeIdAndLocalBasePath = 0x01;
constexpr std::uint32_t CommonNetworkRelativeLinkAndPathSuffix = 0x02;
}  // namespace LinkInfoFlag

// The location information's header: up to the common path suffix offset, then the two
// Unicode offsets when the header is at least this long.
constexpr std::uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr std::uint32_t kLinkInfoHeaderSizeWithUnicode = 0x24;
constexpr std::uint32_t kVolumeIdSize = 0x10;
constexpr std::uint32_t kEnvironmentBlockSignature = 0xA0000001;
constexpr std::uint32_t kEnvironmentBlockSize = 0x314;
constexpr std::size_t kEnvironmentAnsiSize = 260;
constexpr std::size_t kEnvironmentUnicodeSize = 520;
// Beyond this a shortcut holds no path Windows could use; longer strings are broken data.
constexpr std::size_t kMostStringCharacters = 32767;

Error Broken(const char* what) {
    return MakeError(ErrorCode::InvalidData, std::string("not a shortcut file: ") + what);
}

// Bounds-checked little-endian reads over the file's bytes; every read says whether it fit.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Size() const { return bytes_.size(); }

    bool Fits(std::size_t offset, std::size_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    std::optional<std::uint16_t> U16(std::size_t offset) const {
        if (!Fits(offset, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
    }
    std::optional<std::uint32_t> U32(std::size_t offset) const {
        if (!Fits(offset, 4)) return std::nullopt;
        return static_cast<std::uint32_t>(bytes_[offset]) |
               (static_cast<std::uint32_t>(bytes_[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(bytes_[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(bytes_[offset + 3]) << 24);
    }
    std::span<const std::uint8_t> Bytes(std::size_t offset, std::size_t count) const {
        return bytes_.subspan(offset, count);
    }

    // A zero-terminated ANSI string starting at offset and ending before limit.
    std::optional<std::string> AnsiString(std::size_t offset, std::size_t limit) const {
        if (limit > bytes_.size() || offset >= limit) return std::nullopt;
        for (std::size_t end = offset; end < limit; ++end) {
            if (bytes_[end] == 0) {
                std::string_view raw(reinterpret_cast<const char*>(bytes_.data() + offset),
                                     end - offset);
                return Windows1252().ToUtf8(raw);
            }
        }
        return std::nullopt;
    }
    // A zero-terminated UTF-16LE string starting at offset and ending before limit.
    std::optional<std::string> UnicodeString(std::size_t offset, std::size_t limit) const {
        if (limit > bytes_.size() || offset >= limit) return std::nullopt;
        for (std::size_t end = offset; end + 1 < limit; end += 2) {
            if (bytes_[end] == 0 && bytes_[end + 1] == 0) {
                return Utf16LeBytesToUtf8(bytes_.data() + offset, end - offset);
            }
        }
        return std::nullopt;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// The target the location information names: the local base path, or the network share's
// name, followed by the common path suffix. Unicode forms win when the header carries them.
Result<std::string> ParseLinkInfo(const ByteReader& reader, std::size_t start,
                                  std::size_t& next) {
    std::optional<std::uint32_t> size = reader.U32(start);
    std::optional<std::uint32_t> headerSize = reader.U32(start + 4);
    std::optional<std::uint32_t> flags = reader.U32(start + 8);
    if (!size || !headerSize || !flags) return Broken("location information runs past the end");
    if (*size < kLinkInfoHeaderSize || !reader.Fits(start, *size) ||
        *headerSize < kLinkInfoHeaderSize || *headerSize > *size) {
        return Broken("location information of a wrong size");
    }
    next = start + *size;
    const std::size_t end = start + *size;
    // Offsets are taken from the start of the location information and must stay inside it.
    auto offsetAt = [&](std::size_t field) -> std::optional<std::size_t> {
        std::optional<std::uint32_t> value = reader.U32(start + field);
        if (!value || *value >= *size) return std::nullopt;
        return start + *value;
    };
    const bool hasUnicode = *headerSize >= kLinkInfoHeaderSizeWithUnicode;

    std::string base;
    if ((*flags & LinkInfoFlag::VolumeIdAndLocalBasePath) != 0) {
        std::optional<std::size_t> volume = offsetAt(0x0C);
        std::optional<std::uint32_t> volumeSize = volume ? reader.U32(*volume) : std::nullopt;
        if (!volumeSize || *volumeSize < kVolumeIdSize || *volumeSize > end - *volume) {
            return Broken("volume information of a wrong size");
        }
        std::optional<std::string> path;
        if (hasUnicode && reader.U32(start + 0x1C).value_or(0) != 0) {
            std::optional<std::size_t> unicode = offsetAt(0x1C);
            if (!unicode) return Broken("Unicode base path outside the location information");
            path = reader.UnicodeString(*unicode, end);
        } else {
            std::optional<std::size_t> ansi = offsetAt(0x10);
            if (!ansi) return Broken("base path outside the location information");
            path = reader.AnsiString(*ansi, end);
        }
        if (!path) return Broken("unterminated base path");
        base = std::move(*path);
    } else if ((*flags & LinkInfoFlag::CommonNetworkRelativeLinkAndPathSuffix) != 0) {
        std::optional<std::size_t> network = offsetAt(0x14);
        if (!network) return Broken("network location outside the location information");
        std::optional<std::uint32_t> networkSize = reader.U32(*network);
        std::optional<std::uint32_t> nameOffset = reader.U32(*network + 8);
        if (!networkSize || !nameOffset || *networkSize < 0x14 ||
            *networkSize > end - *network || *nameOffset >= *networkSize) {
            return Broken("network location of a wrong size");
        }
        const std::size_t networkEnd = *network + *networkSize;
        std::optional<std::string> name;
        if (*nameOffset > 0x14) {
            std::optional<std::uint32_t> unicodeOffset = reader.U32(*network + 0x14);
            if (!unicodeOffset || *unicodeOffset >= *networkSize) {
                return Broken("Unicode share name outside the network location");
            }
            name = reader.UnicodeString(*network + *unicodeOffset, networkEnd);
        } else {
            name = reader.AnsiString(*network + *nameOffset, networkEnd);
        }
        if (!name) return Broken("unterminated share name");
        base = std::move(*name);
    } else {
        return std::string();
    }

    std::optional<std::string> suffix;
    if (hasUnicode && reader.U32(start + 0x20).value_or(0) != 0) {
        std::optional<std::size_t> unicode = offsetAt(0x20);
        if (!unicode) return Broken("Unicode path suffix outside the location information");
        suffix = reader.UnicodeString(*unicode, end);
    } else if (reader.U32(start + 0x18).value_or(0) != 0) {
        std::optional<std::size_t> ansi = offsetAt(0x18);
        if (!ansi) return Broken("path suffix outside the location information");
        suffix = reader.AnsiString(*ansi, end);
    } else {
        suffix = std::string();
    }
    if (!suffix) return Broken("unterminated path suffix");
    if (suffix->empty()) return base;
    // A share name carries no final backslash; a local base path may ("C:\").
    if (!base.empty() && base.back() != '\\') base += '\\';
    return base + *suffix;
}

// One counted string of the string data: a 16-bit character count, then the characters.
Result<std::string> ReadCountedString(const ByteReader& reader, std::size_t& offset,
                                      bool unicode) {
    std::optional<std::uint16_t> count = reader.U16(offset);
    if (!count) return Broken("string data runs past the end");
    const std::size_t size = static_cast<std::size_t>(*count) * (unicode ? 2 : 1);
    if (*count > kMostStringCharacters || !reader.Fits(offset + 2, size)) {
        return Broken("string data runs past the end");
    }
    std::span<const std::uint8_t> bytes = reader.Bytes(offset + 2, size);
    offset += 2 + size;
    std::string text =
        unicode ? Utf16LeBytesToUtf8(bytes.data(), bytes.size())
                : Windows1252().ToUtf8(
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Wine counts a terminating zero in; the shell hands the text out only up to the first one.
    if (std::size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    return text;
}

// The target of the environment-variable block ("%ProgramFiles%\App\app.exe"), which links
// made from a path with variables carry in place of location information. Nothing when the
// extra data holds no such block; extra data that runs past the end is ignored.
std::optional<std::string> EnvironmentTarget(const ByteReader& reader, std::size_t offset) {
    for (;;) {
        std::optional<std::uint32_t> size = reader.U32(offset);
        if (!size || *size < 8 || !reader.Fits(offset, *size)) return std::nullopt;
        std::optional<std::uint32_t> signature = reader.U32(offset + 4);
        if (signature == kEnvironmentBlockSignature && *size >= kEnvironmentBlockSize) {
            const std::size_t ansi = offset + 8;
            const std::size_t unicode = ansi + kEnvironmentAnsiSize;
            std::optional<std::string> target =
                reader.UnicodeString(unicode, unicode + kEnvironmentUnicodeSize);
            if (!target || target->empty()) target = reader.AnsiString(ansi, unicode);
            return target;
        }
        offset += *size;
    }
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void SetU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out[at++] = static_cast<std::uint8_t>(value >> shift);
    }
}

}  // namespace

Result<ShortcutTarget> ParseShellLinkFile(std::span<const std::uint8_t> bytes) {
    ByteReader reader(bytes);
    if (reader.U32(0) != kHeaderSize || !reader.Fits(0, kHeaderSize)) {
        return Broken("wrong header size");
    }
    for (std::size_t i = 0; i < kLinkClassId.size(); ++i) {
        if (bytes[4 + i] != kLinkClassId[i]) return Broken("wrong class ID");
    }
    const std::uint32_t flags = *reader.U32(0x14);
    std::size_t offset = kHeaderSize;

    // The item ID list names the target for the shell; the location information below names
    // it as a path, which is what is wanted here.
    if ((flags & LinkFlag::HasLinkTargetIdList) != 0) {
        std::optional<std::uint16_t> listSize = reader.U16(offset);
        if (!listSize || !reader.Fits(offset + 2, *listSize)) {
            return Broken("item ID list runs past the end");
        }
        offset += 2 + *listSize;
    }

    ShortcutTarget target;
    if ((flags & LinkFlag::HasLinkInfo) != 0) {
        std::size_t next = offset;
        Result<std::string> path = ParseLinkInfo(reader, offset, next);
        if (!path) return path.error();
        if ((flags & LinkFlag::ForceNoLinkInfo) == 0) target.target = std::move(*path);
        offset = next;
    }

    const bool unicode = (flags & LinkFlag::IsUnicode) != 0;
    for (std::uint32_t flag : {LinkFlag::HasName, LinkFlag::HasRelativePath,
                               LinkFlag::HasWorkingDirectory, LinkFlag::HasArguments,
                               LinkFlag::HasIconLocation}) {
        if ((flags & flag) == 0) continue;
        Result<std::string> text = ReadCountedString(reader, offset, unicode);
        if (!text) return text.error();
        if (flag == LinkFlag::HasArguments) target.arguments = std::move(*text);
    }

    if (target.target.empty()) {
        std::optional<std::string> fromVariables = EnvironmentTarget(reader, offset);
        if (fromVariables) target.target = std::move(*fromVariables);
    }
    return target;
}

std::vector<std::uint8_t> BuildShellLinkFile(const ShortcutTarget& target) {
    std::vector<std::uint8_t> out;
    PutU32(out, kHeaderSize);
    out.insert(out.end(), kLinkClassId.begin(), kLinkClassId.end());
    const std::uint32_t flags = LinkFlag::HasLinkInfo | LinkFlag::HasArguments | LinkFlag::IsUnicode;
    PutU32(out, flags);
    PutU32(out, 0x20);                       // file attributes: archive
    out.insert(out.end(), 3 * 8, 0);         // creation, access and write times
    PutU32(out, 0);                          // file size
    PutU32(out, 0);                          // icon index
    PutU32(out, 1);                          // show command: normal
    PutU16(out, 0);                          // hot key
    out.insert(out.end(), 2 + 4 + 4, 0);     // reserved

    // Location information: header with the Unicode offsets, volume ID, ANSI base path, an
    // empty ANSI suffix, the Unicode base path and an empty Unicode suffix.
    const std::size_t info = out.size();
    const std::string ansiPath = Windows1252().FromUtf8(target.target);
    const std::vector<std::uint8_t> unicodePath = Utf8ToUtf16LeBytes(target.target, true);
    const std::uint32_t volumeOffset = kLinkInfoHeaderSizeWithUnicode;
    const std::uint32_t ansiOffset = volumeOffset + kVolumeIdSize + 1;  // after an empty label
    const std::uint32_t suffixOffset = ansiOffset + static_cast<std::uint32_t>(ansiPath.size()) + 1;
    const std::uint32_t unicodeOffset = suffixOffset + 1 + ((suffixOffset + 1) % 2);
    const std::uint32_t unicodeSuffixOffset =
        unicodeOffset + static_cast<std::uint32_t>(unicodePath.size());

    PutU32(out, 0);  // the size, set once everything is written
    PutU32(out, kLinkInfoHeaderSizeWithUnicode);
    PutU32(out, LinkInfoFlag::VolumeIdAndLocalBasePath);
    PutU32(out, volumeOffset);
    PutU32(out, ansiOffset);
    PutU32(out, 0);  // no network location
    PutU32(out, suffixOffset);
    PutU32(out, unicodeOffset);
    PutU32(out, unicodeSuffixOffset);
    // Volume ID: size, drive type (fixed), serial number, label offset, and an empty label.
    PutU32(out, kVolumeIdSize + 1);
    PutU32(out, 3);
    PutU32(out, 0);
    PutU32(out, kVolumeIdSize);
    out.push_back(0);
    out.insert(out.end(), ansiPath.begin(), ansiPath.end());
    out.push_back(0);
    out.push_back(0);  // the empty suffix
    while (out.size() - info < unicodeOffset) out.push_back(0);
    out.insert(out.end(), unicodePath.begin(), unicodePath.end());
    PutU16(out, 0);  // the empty Unicode suffix
    SetU32(out, info, static_cast<std::uint32_t>(out.size() - info));

    std::u16string arguments = Utf8ToUtf16(target.arguments);
    if (arguments.size() > 0xFFFF) arguments.resize(0xFFFF);  // the count has 16 bits
    PutU16(out, static_cast<std::uint16_t>(arguments.size()));
    for (char16_t unit : arguments) PutU16(out, static_cast<std::uint16_t>(unit));

    PutU32(out, 0);  // the terminal block of the (empty) extra data
    return out;
}

}  // namespace kestrover
