// Shortcut files read byte by byte: the targets of the layouts the shell writes (local, network,
// variables, none), the arguments, the files it rejects, and any bytes read without a fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/Unicode.h"
#include "platform/ports/ShellLinkFile.h"

namespace kestrover {
namespace {

using Bytes = std::vector<std::uint8_t>;

namespace Flag {
constexpr std::uint32_t IdList = 0x01;
constexpr std::uint32_t LinkInfo = 0x02;
constexpr std::uint32_t Name = 0x04;
constexpr std::uint32_t WorkingDirectory = 0x10;
constexpr std::uint32_t Arguments = 0x20;
constexpr std::uint32_t IconLocation = 0x40;
constexpr std::uint32_t Unicode = 0x80;
}  // namespace Flag

void Put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void Set32(Bytes& out, std::size_t at, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out[at++] = static_cast<std::uint8_t>(value >> shift);
}
void PutAnsi(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
void PutUnicode(Bytes& out, std::string_view text) {
    Bytes units = Utf8ToUtf16LeBytes(text, true);
    out.insert(out.end(), units.begin(), units.end());
}

Bytes Header(std::uint32_t flags) {
    Bytes out;
    Put32(out, 0x4C);
    const std::uint8_t classId[] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    out.insert(out.end(), std::begin(classId), std::end(classId));
    Put32(out, flags);
    out.resize(0x4C, 0);
    return out;
}

// An item ID list of one item with meaningless bytes: the parser must step over it.
void PutIdList(Bytes& out) {
    Put16(out, 2 + 6 + 2);
    Put16(out, 6 + 2);
    out.insert(out.end(), {0x1F, 0x50, 0xE0, 0x4F, 0xD0, 0x20});
    Put16(out, 0);
}

// Location information with ANSI strings only (a header of 0x1C bytes): the local base path
// and the common path suffix.
void PutAnsiLinkInfo(Bytes& out, std::string_view base, std::string_view suffix) {
    const std::size_t start = out.size();
    Put32(out, 0);  // size, set below
    Put32(out, 0x1C);
    Put32(out, 0x01);
    Put32(out, 0x1C);  // volume ID
    const std::uint32_t baseOffset = 0x1C + 0x11;
    Put32(out, baseOffset);
    Put32(out, 0);
    Put32(out, baseOffset + static_cast<std::uint32_t>(base.size()) + 1);
    Put32(out, 0x11);
    Put32(out, 3);
    Put32(out, 0x1234);
    Put32(out, 0x10);
    out.push_back(0);
    PutAnsi(out, base);
    PutAnsi(out, suffix);
    Set32(out, start, static_cast<std::uint32_t>(out.size() - start));
}

// Location information of a network share (Unicode header with the Unicode suffix).
void PutNetworkLinkInfo(Bytes& out, std::string_view share, std::string_view suffix) {
    const std::size_t start = out.size();
    Put32(out, 0);
    Put32(out, 0x24);
    Put32(out, 0x02);
    Put32(out, 0);     // no volume ID
    Put32(out, 0);     // no local base path
    Put32(out, 0x24);  // network location
    const std::uint32_t networkSize = 0x14 + static_cast<std::uint32_t>(share.size()) + 1;
    const std::uint32_t ansiSuffix = 0x24 + networkSize;
    Put32(out, ansiSuffix);
    Put32(out, 0);
    Put32(out, ansiSuffix + 1);
    Put32(out, networkSize);
    Put32(out, 0x02);
    Put32(out, 0x14);  // share name, ANSI
    Put32(out, 0);
    Put32(out, 0x00020000);
    PutAnsi(out, share);
    out.push_back(0);  // empty ANSI suffix
    PutUnicode(out, suffix);
    Set32(out, start, static_cast<std::uint32_t>(out.size() - start));
}

void PutCounted(Bytes& out, std::string_view text, bool unicode) {
    if (unicode) {
        std::u16string units = Utf8ToUtf16(text);
        Put16(out, static_cast<std::uint32_t>(units.size()));
        for (char16_t unit : units) Put16(out, unit);
    } else {
        Put16(out, static_cast<std::uint32_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
}

void PutEnvironmentBlock(Bytes& out, std::string_view target) {
    const std::size_t start = out.size();
    Put32(out, 0x314);
    Put32(out, 0xA0000001);
    Bytes ansi(260, 0);
    std::copy(target.begin(), target.end(), ansi.begin());
    out.insert(out.end(), ansi.begin(), ansi.end());
    Bytes unicode = Utf8ToUtf16LeBytes(target, true);
    unicode.resize(520, 0);
    out.insert(out.end(), unicode.begin(), unicode.end());
    EXPECT_EQ(out.size() - start, 0x314u);
}

// An ANSI shortcut as older shells wrote it: an ID list, the location information, then the
// name, working folder, arguments and icon, and no extra data.
Bytes AnsiShortcut() {
    Bytes out = Header(Flag::IdList | Flag::LinkInfo | Flag::Name | Flag::WorkingDirectory |
                       Flag::Arguments | Flag::IconLocation);
    PutIdList(out);
    PutAnsiLinkInfo(out, "C:\\Windows\\", "notepad.exe");
    PutCounted(out, "Notepad", false);
    PutCounted(out, "C:\\Windows", false);
    PutCounted(out, "/p \"caf\xe9.txt\"", false);
    PutCounted(out, "C:\\Windows\\notepad.exe", false);
    Put32(out, 0);
    return out;
}

TEST(ShellLinkFile, RoundTripsWhatItBuilds) {
    const ShortcutTarget cases[] = {
        {"C:\\Program Files\\App\\app.exe", "/run \"C:\\a b\\c.txt\""},
        {"C:\\Users\\Zoë\\Документы\\файл.exe", ""},
        {"D:\\odd", std::string(300, 'x')},
    };
    for (const ShortcutTarget& expected : cases) {
        Bytes file = BuildShellLinkFile(expected);
        Result<ShortcutTarget> read = ParseShellLinkFile(file);
        ASSERT_TRUE(read.ok()) << expected.target << ": " << read.error().Describe();
        EXPECT_EQ(read->target, expected.target);
        EXPECT_EQ(read->arguments, expected.arguments);
    }
}

TEST(ShellLinkFile, ReadsTheTargetOfEachLayout) {
    Bytes network = Header(Flag::LinkInfo | Flag::Arguments | Flag::Unicode);
    PutNetworkLinkInfo(network, "\\\\server\\share", "dir\\file.txt");
    PutCounted(network, "-x", true);
    Put32(network, 0);

    Bytes variables = Header(Flag::IdList | Flag::Unicode | 0x200 /* has expand string */);
    PutIdList(variables);
    PutEnvironmentBlock(variables, "%windir%\\system32\\calc.exe");
    Put32(variables, 0);

    // Wine counts the terminating zero into a string's length.
    Bytes zeroCounted = Header(Flag::LinkInfo | Flag::Arguments | Flag::Unicode);
    PutAnsiLinkInfo(zeroCounted, "C:\\app.exe", "");
    PutCounted(zeroCounted, std::string("-a b\0", 5), true);
    Put32(zeroCounted, 0);

    // A shortcut to a shell item that is no file carries only its ID list.
    Bytes shellItem = Header(Flag::IdList);
    PutIdList(shellItem);
    Put32(shellItem, 0);

    const struct {
        const char* name;
        Bytes file;
        const char* target;
        const char* arguments;
    } cases[] = {
        {"ANSI, suffix joined to the base path", AnsiShortcut(), "C:\\Windows\\notepad.exe",
         "/p \"caf\xc3\xa9.txt\""},
        {"network share", network, "\\\\server\\share\\dir\\file.txt", "-x"},
        {"environment variables", variables, "%windir%\\system32\\calc.exe", ""},
        {"shell item", shellItem, "", ""},
        {"string with its zero counted", zeroCounted, "C:\\app.exe", "-a b"},
    };
    for (const auto& test : cases) {
        Result<ShortcutTarget> read = ParseShellLinkFile(test.file);
        ASSERT_TRUE(read.ok()) << test.name << ": " << read.error().Describe();
        EXPECT_EQ(read->target, test.target) << test.name;
        EXPECT_EQ(read->arguments, test.arguments) << test.name;
    }
}

TEST(ShellLinkFile, RejectsWhatIsNoShortcut) {
    Bytes wrongSize = AnsiShortcut();
    wrongSize[0] = 0x4D;
    Bytes wrongClass = AnsiShortcut();
    wrongClass[19] = 0x47;
    Bytes listPastEnd = Header(Flag::IdList);
    Put16(listPastEnd, 400);
    Bytes infoPastEnd = Header(Flag::LinkInfo);
    Put32(infoPastEnd, 0x1000);
    Put32(infoPastEnd, 0x1C);
    // The base path offset points beyond the location information.
    Bytes offsetOutside = AnsiShortcut();
    const std::size_t info = 0x4C + 2 + 10;
    Set32(offsetOutside, info + 0x10, 0x400);
    // The base path runs to the end of the location information without its zero.
    Bytes unterminated = Header(Flag::LinkInfo);
    PutAnsiLinkInfo(unterminated, "C:\\x", "");
    unterminated.resize(unterminated.size() - 2);
    Set32(unterminated, 0x4C, static_cast<std::uint32_t>(unterminated.size() - 0x4C));
    Bytes cutShort = AnsiShortcut();
    cutShort.resize(0x40);
    Bytes stringPastEnd = Header(Flag::Arguments | Flag::Unicode);
    Put16(stringPastEnd, 50);
    Put16(stringPastEnd, 'a');

    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"header cut short", cutShort},
        {"wrong header size", wrongSize},
        {"wrong class ID", wrongClass},
        {"ID list past the end", listPastEnd},
        {"location information past the end", infoPastEnd},
        {"offset outside the location information", offsetOutside},
        {"unterminated base path", unterminated},
        {"string past the end", stringPastEnd},
    };
    for (const auto& test : cases) {
        Result<ShortcutTarget> read = ParseShellLinkFile(test.file);
        ASSERT_FALSE(read.ok()) << test.name;
        EXPECT_EQ(read.code(), ErrorCode::InvalidData) << test.name;
    }
}

// Every prefix of real shortcuts, and 10 000 of them with random bytes changed, or random bytes
// behind a valid header: each is read or rejected, never read outside its bytes (the ASan build
// checks the latter).
TEST(ShellLinkFile, AnyBytesAreReadWithoutAFault) {
    const Bytes samples[] = {
        AnsiShortcut(),
        BuildShellLinkFile({"C:\\Program Files\\App\\app.exe", "--flag"}),
    };
    for (const Bytes& sample : samples) {
        for (std::size_t length = 0; length < sample.size(); ++length) {
            Bytes cut(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(length));
            Result<ShortcutTarget> read = ParseShellLinkFile(cut);
            if (length < 0x4C) {
                EXPECT_FALSE(read.ok()) << length;
            }
        }
    }

    std::mt19937 random(20261205);
    int parsed = 0;
    for (int round = 0; round < 10000; ++round) {
        Bytes bytes;
        if (round % 3 == 2) {
            bytes = Header(static_cast<std::uint32_t>(random()));
            const std::size_t extra = random() % 200;
            for (std::size_t i = 0; i < extra; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
        } else {
            bytes = samples[round % 2];
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int change = 0; change < changes; ++change) {
                const std::size_t at = 0x14 + random() % (bytes.size() - 0x14);
                bytes[at] = static_cast<std::uint8_t>(random());
            }
            if (random() % 4 == 0) bytes.resize(random() % bytes.size());
        }
        Result<ShortcutTarget> read = ParseShellLinkFile(bytes);
        if (read.ok()) {
            ++parsed;
        } else {
            EXPECT_EQ(read.code(), ErrorCode::InvalidData);
        }
    }
    // Changes that miss every structure leave a readable shortcut: the run reached both ends.
    EXPECT_GT(parsed, 0);
    EXPECT_LT(parsed, 10000);
}

}  // namespace
}  // namespace kestrover
