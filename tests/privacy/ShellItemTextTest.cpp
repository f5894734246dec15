// Tests of the names read from shell item ID lists and RecentDocs data, and of the decoder's
// behaviour on broken and random bytes.
#include "privacy/ShellItemText.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

#include "core/Unicode.h"

namespace kestrover {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Class identifiers in their written form, which ClsidBytes turns into the sixteen bytes an item
// holds; kUnknownClass is one the cases expect the decoder to leave out of the path.
constexpr std::string_view kThisPc = "20D04FE0-3AEA-1069-A2D8-08002B30309D";
constexpr std::string_view kNetwork = "F02C1A0D-BE21-4350-88B0-7367FC96EF3C";
constexpr std::string_view kUserFiles = "59031A47-3F72-44A7-89C5-5595FE6B30EE";
constexpr std::string_view kDocumentsInThisPc = "D3162B92-9365-467A-956B-92703ACA08AF";
constexpr std::string_view kUnknownClass = "6C1D2D10-93A5-4E0B-A1C2-7A3E5F1B8D44";

// Entry tests bit 0x04 of the type: kUnicodeFile (0x36) has it, so its short name is written as
// UTF-16, while 0x31 and 0x32 do not and get single bytes ended by a zero.
constexpr std::uint8_t kFolder = 0x31;
constexpr std::uint8_t kFile = 0x32;
constexpr std::uint8_t kUnicodeFile = 0x36;

// Writes the value low byte first: 0x1234 becomes 0x34, 0x12. Every size and offset in the built
// lists goes through here.
void AppendUint16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Adds the UTF-16LE bytes of UTF-8 text. Leading names, UTF-16 short names, long names and the URI
// case all use it.
void AppendUtf16(Bytes& bytes, std::string_view text) {
    Bytes units = Utf8ToUtf16LeBytes(text, true);
    bytes.insert(bytes.end(), units.begin(), units.end());
}

// A class identifier in its binary order: three little-endian fields, then eight bytes as written.
Bytes ClsidBytes(std::string_view text) {
    // Dashes are dropped, then each pair of hex digits becomes one byte; the text must give
    // sixteen bytes or the indexing below goes past plain.
    std::string hex;
    for (char c : text) {
        if (c != '-') hex.push_back(c);
    }
    Bytes plain;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        plain.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    // For example, 00112233-4455-6677-8899-AABBCCDDEEFF comes out as 33 22 11 00 55 44 77 66 88 99
    // AA BB CC DD EE FF.
    return {plain[3], plain[2], plain[1],  plain[0],  plain[5],  plain[4],  plain[7],  plain[6],
            plain[8], plain[9], plain[10], plain[11], plain[12], plain[13], plain[14], plain[15]};
}

struct EntryItem {
    std::uint8_t type = kFile;
    std::string shortName;
    std::string longName;  // empty: no extension block
    // Written into the extension block; it decides which optional fields come before the long name
    // and what name offset is stored.
    std::uint16_t version = 9;
    // When false, 0 is stored where the name offset goes, so the decoder has to place the name
    // from the version or by searching.
    bool blockGivesNameOffset = true;
};

// Builds item ID lists the way the shell writes them.
class ItemListBuilder {
public:
    // The item is type 0x1F, a 0x50 byte and the class bytes: 20 bytes with its size field.
    ItemListBuilder& Root(std::string_view clsid) {
        Bytes body = {0x1F, 0x50};
        Append(body, ClsidBytes(clsid));
        return Item(body);
    }

    // Drive items are 25 bytes long, so what follows starts at an odd offset.
    ItemListBuilder& Drive(char letter) {
        Bytes body = {0x2F, static_cast<std::uint8_t>(letter), ':', '\\'};
        // The zero padding also ends the drive text. The 25-byte length is why
        // BrokenItemListsAreReadSafely starts the following entry at 25.
        body.resize(23, 0);
        return Item(body);
    }

    ItemListBuilder& ThisPcFolder(std::string_view clsid) {
        // The type byte 0x2E and 0x80 come before the class bytes, so this item is also 20 bytes
        // long.
        Bytes body = {0x2E, 0x80};
        Append(body, ClsidBytes(clsid));
        return Item(body);
    }

    ItemListBuilder& NetworkLocation(std::string_view location) {
        // The location follows as single-byte text ended by a zero, not as UTF-16.
        Bytes body = {0xC3, 0x01, 0x00};
        body.insert(body.end(), location.begin(), location.end());
        body.push_back(0);
        return Item(body);
    }

    ItemListBuilder& Entry(const EntryItem& entry) {
        // Offsets below count from the start of the item, size field included.
        Bytes item = {0, 0, entry.type, 0x00};
        Append(item, {0x40, 0x1F, 0x00, 0x00});                   // file size
        Append(item, {0x21, 0x5A, 0x7C, 0x9E});                   // modification time
        AppendUint16(item, entry.type == kFolder ? 0x10 : 0x20);  // attributes
        // The type byte decides the short name's encoding.
        if (entry.type & 0x04) {
            AppendUtf16(item, entry.shortName);
        } else {
            item.insert(item.end(), entry.shortName.begin(), entry.shortName.end());
            item.push_back(0);
        }
        // Pads to an even length so the block starts on a two-byte boundary. "TEMP" gives 14 + 5 =
        // 19 bytes, padded to 20; "Users" already gives 20.
        if (item.size() % 2 != 0) item.push_back(0);
        if (!entry.longName.empty()) AppendExtensionBlock(item, entry);
        // The size is filled in last, since the block's length is known only once it is appended.
        // It counts the two size bytes themselves.
        item[0] = static_cast<std::uint8_t>(item.size() & 0xFF);
        item[1] = static_cast<std::uint8_t>(item.size() >> 8);
        Append(bytes_, item);
        return *this;
    }

    // Any item: its size is put in front of the type byte and body.
    ItemListBuilder& Item(const Bytes& typeAndBody) {
        // The size counts its own two bytes, so a 20-byte body gives 22.
        AppendUint16(bytes_, static_cast<std::uint16_t>(typeAndBody.size() + 2));
        Append(bytes_, typeAndBody);
        return *this;
    }

    // Raw UTF-16 with no size field, as a name before an item list in RecentDocs and
    // LastVisitedPidlMRU values.
    ItemListBuilder& Text(std::string_view text) {
        AppendUtf16(bytes_, text);
        return *this;
    }

    // Two zero bytes end the list; BuildWithoutTerminator leaves them off for lists that end with
    // the data.
    Bytes Build() const {
        Bytes bytes = bytes_;
        AppendUint16(bytes, 0);
        return bytes;
    }
    Bytes BuildWithoutTerminator() const { return bytes_; }

private:
    static void Append(Bytes& bytes, const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
    }

    static void AppendExtensionBlock(Bytes& item, const EntryItem& entry) {
        // The block's offset within its item. It is written as the block's last two bytes.
        std::size_t blockStart = item.size();
        Bytes block = {0, 0};
        AppendUint16(block, entry.version);
        Append(block, {0x04, 0x00, 0xEF, 0xBE});
        Append(block, {0x21, 0x5A, 0x7C, 0x9E, 0x22, 0x5A, 0x01, 0x60});  // created, accessed
        // The long name's offset from the block start, which follows from the fields below.
        // Version 9: 4 + 4 + 8 + 2 = 18, then 2 + 8 + 8 = 36, then 2 = 38, then 4 + 4 = 46.
        // Version 3 stops at 18 + 2 = 20.
        std::uint16_t nameOffset = entry.version >= 9   ? 46
                                   : entry.version >= 8 ? 42
                                   : entry.version >= 7 ? 38
                                                        : 20;
        // A zero here makes the decoder fall back to the version or a search.
        AppendUint16(block, entry.blockGivesNameOffset ? nameOffset : 0);
        // From version 7 on, a zero field, a file reference and eight more zero bytes come before
        // the name.
        if (entry.version >= 7) {
            AppendUint16(block, 0);
            Append(block, {0x31, 0x41, 0x05, 0x00, 0x00, 0x00, 0x07, 0x00});  // file reference
            block.resize(block.size() + 8, 0);
        }
        AppendUint16(block, 0);  // size of a localized name: none
        // Each test adds four bytes, so version 9 gets both, 8 gets one and 7 gets neither.
        if (entry.version >= 9) block.resize(block.size() + 4, 0);
        if (entry.version >= 8) block.resize(block.size() + 4, 0);
        // Outside versions 3 to 9, six more bytes come first, so version 42 puts the name at 52,
        // not the 46 its table gives. Its case stores no offset and expects a search.
        if (entry.version < 3 || entry.version > 9) block.resize(block.size() + 6, 0);
        AppendUtf16(block, entry.longName);
        AppendUint16(block, static_cast<std::uint16_t>(blockStart));
        // The block's first two bytes give its whole length, trailing offset included.
        block[0] = static_cast<std::uint8_t>(block.size() & 0xFF);
        block[1] = static_cast<std::uint8_t>(block.size() >> 8);
        Append(item, block);
    }

    Bytes bytes_;
};

// Both helpers keep version 9 and a stored name offset. An empty long name means the item gets no
// extension block.
EntryItem Folder(std::string shortName, std::string longName = {}) {
    return {kFolder, std::move(shortName), std::move(longName)};
}
EntryItem File(std::string shortName, std::string longName = {}) {
    return {kFile, std::move(shortName), std::move(longName)};
}

// Text as the history cleaner shows it: valid UTF-8, one line, at most 1024 bytes.
::testing::AssertionResult IsOneLineText(const std::optional<std::string>& text) {
    // No text counts as passing; only text the decoder does return must meet the rules.
    if (!text) return ::testing::AssertionSuccess();
    if (text->empty()) return ::testing::AssertionFailure() << "empty text instead of nothing";
    if (text->size() > 1024) return ::testing::AssertionFailure() << text->size() << " bytes";
    std::string reencoded;
    std::size_t position = 0;
    while (position < text->size()) {
        // Reads one code point and moves position past it.
        char32_t c = DecodeUtf8(*text, position);
        // Rejects C0 controls, including tab and newline, as well as DEL, the C1 range and the
        // Unicode line and paragraph separators.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
            return ::testing::AssertionFailure()
                   << "control character U+" << std::hex << static_cast<unsigned>(c) << " in \""
                   << *text << "\"";
        }
        AppendUtf8(reencoded, c);
    }
    // Bytes that DecodeUtf8 could not take as they stand come out different after re-encoding, and
    // that difference is what fails here.
    if (reencoded != *text) return ::testing::AssertionFailure() << "invalid UTF-8: " << *text;
    return ::testing::AssertionSuccess();
}

// A text of nullopt means the decoder must return nothing at all, not an empty string.
struct Case {
    const char* name;
    Bytes bytes;
    std::optional<std::string> text;
};

// Each case must give exactly its expected text and also pass the one-line rules; SCOPED_TRACE
// names the failing case.
void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> text = ShellItemText(c.bytes);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(IsOneLineText(text));
    }
}

TEST(ShellItemTextTest, ItemListsGiveTheirPath) {
    // Builds the same file item with a given block version, with or without a stored name offset,
    // so only the block layout changes between cases.
    auto versioned = [](std::uint16_t version, bool blockGivesNameOffset) {
        EntryItem entry = File("BUDGET~1.XLS", "Budget 2024.xlsx");
        entry.version = version;
        entry.blockGivesNameOffset = blockGivesNameOffset;
        return ItemListBuilder().Entry(entry).Build();
    };
    // UTF-16 short name with no long name; the é must come back as UTF-8.
    EntryItem unicodeShortName{kUnicodeFile, "caf\xC3\xA9.txt", ""};
    // The drive letter 'd' comes back as "D:". The ANSI byte 0xE9 must come out as the UTF-8 é. A
    // root of kThisPc before a drive adds nothing to the path.
    ExpectCases({
        {"folders and a file under This PC",
         ItemListBuilder()
             .Root(kThisPc)
             .Drive('C')
             .Entry(Folder("Users"))
             .Entry(Folder("Ann"))
             .Entry(File("REPORT~1.DOC", "report.docx"))
             .Build(),
         "C:\\Users\\Ann\\report.docx"},
        {"the long name beats the short one",
         ItemListBuilder().Drive('d').Entry(Folder("PROGRA~1", "Program Files")).Build(),
         "D:\\Program Files"},
        {"a short name alone", ItemListBuilder().Drive('C').Entry(Folder("TEMP")).Build(),
         "C:\\TEMP"},
        {"a block of Windows XP", versioned(3, true), "Budget 2024.xlsx"},
        {"a block of Vista", versioned(7, true), "Budget 2024.xlsx"},
        {"a block of Windows 7", versioned(8, true), "Budget 2024.xlsx"},
        {"a block of Windows 8 and later", versioned(9, true), "Budget 2024.xlsx"},
        {"the version places the name", versioned(8, false), "Budget 2024.xlsx"},
        {"a block of unknown layout is searched", versioned(42, false), "Budget 2024.xlsx"},
        {"names beyond ASCII",
         ItemListBuilder()
             .Drive('C')
             .Entry(Folder("D0C1E0~1", "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82\xD1\x8B"))
             .Entry(File("F1A2B3~1.TXT", "\xE6\x97\xA5\xE6\x9C\xAC.txt"))
             .Build(),
         "C:\\\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82\xD1\x8B\\\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        {"a UTF-16 short name", ItemListBuilder().Drive('C').Entry(unicodeShortName).Build(),
         "C:\\caf\xC3\xA9.txt"},
        {"an ANSI short name", ItemListBuilder().Drive('C').Entry(Folder("Caf\xE9")).Build(),
         "C:\\Caf\xC3\xA9"},
        {"a folder This PC names by class",
         ItemListBuilder()
             .Root(kThisPc)
             .ThisPcFolder(kDocumentsInThisPc)
             .Entry(File("notes.txt"))
             .Build(),
         "This PC\\Documents\\notes.txt"},
        {"the user's files", ItemListBuilder().Root(kUserFiles).Entry(Folder("Downloads")).Build(),
         "User files\\Downloads"},
        {"a network share",
         ItemListBuilder()
             .Root(kNetwork)
             .NetworkLocation("\\\\SERVER\\Public")
             .Entry(Folder("Plans"))
             .Build(),
         "\\\\SERVER\\Public\\Plans"},
        {"an unknown root is left out",
         ItemListBuilder().Root(kUnknownClass).Entry(Folder("Photos")).Build(), "Photos"},
        {"an item list that ends with the data",
         ItemListBuilder().Drive('C').Entry(Folder("Temp")).BuildWithoutTerminator(), "C:\\Temp"},
        {"a URI item",
         ItemListBuilder()
             .Item([] {
                 // Type 0x61 and six bytes come before the UTF-16 address, which is read through
                 // to the item's end.
                 Bytes body = {0x61, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00};
                 AppendUtf16(body, "https://example.org/files/");
                 return body;
             }())
             .Build(),
         "https://example.org/files/"},
    });
}

// Names written before an item list: the RecentDocs case keeps only the leading name, while the
// LastVisitedPidlMRU case puts the path in parentheses after it.
TEST(ShellItemTextTest, LeadingNamesAndFoundText) {
    ExpectCases({
        {"a RecentDocs value",
         ItemListBuilder()
             .Text("report.docx")
             .Entry(File("REPORT~1.LNK", "report.docx.lnk"))
             .Build(),
         "report.docx"},
        {"a LastVisitedPidlMRU value",
         ItemListBuilder()
             .Text("notepad.exe")
             .Root(kThisPc)
             .Drive('C')
             .Entry(Folder("Notes"))
             .Build(),
         "notepad.exe (C:\\Notes)"},
        {"a name in bytes of unknown layout",
         [] {
             // Bytes that are no item list surround a UTF-16 name, which the decoder must find on
             // its own.
             Bytes bytes = {0x07, 0x99, 0x13, 0xF0, 0x05, 0x00, 0x00};
             AppendUtf16(bytes, "Budget 2024.xlsx");
             bytes.insert(bytes.end(), {0x05, 0x17, 0x00});
             return bytes;
         }(),
         "Budget 2024.xlsx"},
        {"several names, each once",
         [] {
             // The repeat of first.txt is dropped, and distinct names are joined by " | " in the
             // order found.
             Bytes bytes = {0x03, 0x00};
             AppendUtf16(bytes, "first.txt");
             bytes.insert(bytes.end(), {0x03, 0x00});
             AppendUtf16(bytes, "second.txt");
             AppendUtf16(bytes, "first.txt");
             return bytes;
         }(),
         "first.txt | second.txt"},
    });
}

TEST(ShellItemTextTest, BytesWithoutNamesGiveNothing) {
    // Eight bytes that are not text; like each case here, they must give nothing.
    Bytes fileTime = {0x00, 0x3E, 0xD5, 0xDE, 0xB1, 0x9D, 0x01, 0x00};
    ExpectCases({
        {"empty", {}, std::nullopt},
        {"a file time", fileTime, std::nullopt},
        {"a number", {0x01, 0x00, 0x00, 0x00}, std::nullopt},
        {"all bits set", Bytes(64, 0xFF), std::nullopt},
        {"all zero", Bytes(64, 0x00), std::nullopt},
        {"a counting pattern",
         [] {
             Bytes bytes;
             // Every byte value once, in order.
             for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
             return bytes;
         }(),
         std::nullopt},
        {"an unknown root alone", ItemListBuilder().Root(kUnknownClass).Build(), std::nullopt},
        {"only a terminator", {0x00, 0x00}, std::nullopt},
    });
    // A null pointer with zero length must also give nothing.
    EXPECT_EQ(ShellItemText(nullptr, 0), std::nullopt);
}

TEST(ShellItemTextTest, BrokenItemListsAreReadSafely) {
    Bytes valid = ItemListBuilder()
                      .Root(kThisPc)
                      .Drive('C')
                      .Entry(Folder("Users"))
                      .Entry(File("REPORT~1.DOC", "report.docx"))
                      .Build();
    // The long name of the last item cut in its middle, the item's size fixed to match.
    Bytes cutName = ItemListBuilder().Drive('C').Entry(File("REPORT~1.DOC", "report.docx")).Build();
    // Drops the terminator and the last ten bytes of the entry, which hold the block's trailing
    // offset and the end of the long name.
    cutName.erase(cutName.end() - 2 - 10, cutName.end());
    std::size_t entryStart = 25;
    // Only the low size byte is rewritten, which holds because this item is under 256 bytes long.
    cutName[entryStart] = static_cast<std::uint8_t>(cutName.size() - entryStart);
    // An extension block claiming more than its item holds.
    Bytes longBlock = ItemListBuilder().Entry(File("REPORT~1.DOC", "report.docx")).Build();
    // The entry is first here; 14 fixed bytes plus "REPORT~1.DOC" and its zero make 27, padded to
    // 28, where the block starts.
    std::size_t blockStart = 14 + 14;
    // Claims 0x7FFF bytes for the block, far past the item's end; the long name must still be
    // read.
    longBlock[blockStart] = 0xFF;
    longBlock[blockStart + 1] = 0x7F;
    // A stray byte after the terminator must be ignored.
    Bytes oddTail = valid;
    oddTail.push_back(0x41);

    ExpectCases({
        {"a single byte", {0x01}, std::nullopt},
        {"an item of size 1", {0x01, 0x00, 0x1F, 0x50}, std::nullopt},
        {"an item of size 2", {0x02, 0x00, 0x02, 0x00}, std::nullopt},
        {"an item claiming 65535 bytes in 10",
         {0xFF, 0xFF, 0x31, 0x00, 0x41, 0x42, 0x43, 0x00, 0x00, 0x00},
         std::nullopt},
        {"a size past the end", {0x40, 0x00, 0x2F, 'C', ':', '\\', 0x00, 0x00}, std::nullopt},
        {"a name cut short falls back to the short name", cutName, "C:\\REPORT~1.DOC"},
        {"a block larger than its item", longBlock, "report.docx"},
        {"an odd byte after the terminator", oddTail, "C:\\Users\\report.docx"},
    });

    // Every prefix, and every single byte changed, of a good list.
    for (std::size_t size = 0; size <= valid.size(); ++size) {
        // Covers every cut from zero bytes to the whole list, ending inside a size field, a name
        // and the terminator.
        SCOPED_TRACE(testing::Message() << "prefix of " << size << " bytes");
        EXPECT_TRUE(IsOneLineText(ShellItemText(valid.data(), size)));
    }
    // Each byte is set in turn to five values: zero, one, a control, DEL and all bits set.
    for (std::size_t i = 0; i < valid.size(); ++i) {
        for (std::uint8_t value : {0x00, 0x01, 0x1F, 0x7F, 0xFF}) {
            Bytes changed = valid;
            changed[i] = value;
            SCOPED_TRACE(testing::Message() << "byte " << i << " set to " << int{value});
            EXPECT_TRUE(IsOneLineText(ShellItemText(changed)));
        }
    }
}

TEST(ShellItemTextTest, RandomBytesGiveOnlyOneLineText) {
    // A fixed seed makes every run repeat the same inputs, so a failing run number can be
    // replayed.
    std::mt19937 generator(20240611);
    std::uniform_int_distribution<std::size_t> length(0, 600);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int run = 0; run < 10000; ++run) {
        Bytes bytes(length(generator));
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(byte(generator));
        // Half the inputs start like an item list, so the decoder goes past its first checks.
        if (run % 2 == 0 && bytes.size() >= 3) {
            // Gives a plausible first item size, at most 40 and never past the data.
            bytes[0] = static_cast<std::uint8_t>(bytes.size() < 40 ? bytes.size() : 40);
            bytes[1] = 0;
            // run / 2 % 6 cycles the type through 0x1F, 0x2F, 0x3F, 0x4F, 0x5F and 0x6F.
            bytes[2] = static_cast<std::uint8_t>(0x1F + (run / 2 % 6) * 0x10);
        }
        std::optional<std::string> text = ShellItemText(bytes);
        // ASSERT stops at the first failure, so one bad input does not flood the log.
        ASSERT_TRUE(IsOneLineText(text)) << "run " << run;
    }
}

TEST(ShellItemTextTest, LongPathsAreCutBetweenCharacters) {
    // "日本語のフォルダ": three-byte characters, so a cut at a fixed byte count would split one.
    const std::string kFolderName =
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA9"
        "\xE3\x83\xAB\xE3\x83\x80";
    ItemListBuilder builder;
    builder.Drive('C');
    // Sixty folders, each name 24 bytes plus a number, make the path far longer than the 1024-byte
    // limit.
    for (int i = 0; i < 60; ++i) {
        builder.Entry(Folder("F" + std::to_string(i), kFolderName + std::to_string(i)));
    }
    std::optional<std::string> text = ShellItemText(builder.Build());
    ASSERT_TRUE(text);
    EXPECT_TRUE(IsOneLineText(text));
    // A cut made between three-byte characters loses at most two bytes below 1024, so the text
    // must be at least 1022 bytes.
    EXPECT_GE(text->size(), 1022u);
    // The cut keeps the path's beginning and its order.
    EXPECT_TRUE(text->starts_with("C:\\" + kFolderName + "0\\" + kFolderName + "1\\"));
}

}  // namespace
}  // namespace kestrover
