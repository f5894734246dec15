// The language files that ship with the program: English and French hold the same keys, English
// gives every caption of the window its built-in text, and both are read exactly as written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "core/IniReader.h"
#include "core/Text.h"
#include "core/TextFile.h"
#include "gui/Captions.h"
#include "gui/LanguageFile.h"
#include "platform/memory/MemoryFileSystem.h"

namespace kestrover::gui {
namespace {

// A Windows-style folder inside the in-memory file system. SetUp, Open and the rewrite check all
// build their paths from it, so they reach the same copy of each shipped file.
constexpr std::string_view kFolder = "C:\\Kestrover\\languages\\";

std::filesystem::path LanguagesFolder() {
    // Climbs three levels from this source file's folder (tests/data, then tests, then the root)
    // and goes down into data/languages. The shipped files are found from the source tree, not
    // from the working directory.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" /
           "languages";
}

std::string ReadHostFile(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are on disk, with no line-end translation. This lets the
    // rewrite check and the encoding check see exactly what ships. A file that cannot be opened
    // gives an empty string, which SetUp reports.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Section names and keys compare without regard to case, as the reader finds them.
using KeySet = std::map<std::string, std::set<std::string>>;

class LanguageFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each shipped file is copied into files_ under kFolder. shipped_ keeps the original text
        // so the rewrite check can compare against it. An ASSERT failure here stops the test
        // before its body runs.
        for (const char* name : {"English.lng", "French.lng"}) {
            const std::string content = ReadHostFile(LanguagesFolder() / name);
            ASSERT_FALSE(content.empty()) << name << " not found in " << LanguagesFolder();
            shipped_[name] = content;
            ASSERT_TRUE(files_.AddFile(std::string(kFolder) + name, content).ok());
        }
    }

    // The file opened with the reader the program uses.
    IniReader Open(const std::string& name) {
        // Windows-1252 is the code page for files without a byte order mark. English.lng is held
        // to plain ASCII, so the choice of code page cannot change its text.
        IniReader reader(files_, Windows1252());
        // EXPECT rather than ASSERT, because this helper returns a value. A file that fails to
        // open still yields a reader, and the checks that use it then fail.
        EXPECT_TRUE(reader.Open(std::string(kFolder) + name).ok()) << name;
        return reader;
    }

    KeySet Keys(const std::string& name) {
        const IniReader reader = Open(name);
        KeySet keys;
        // Section and key names are lowered so the sets match as the reader's case-insensitive
        // lookup does. Any entry with an empty value fails here. A section with no entries still
        // appears, with an empty set.
        for (const std::string& section : reader.ReadSectionNames()) {
            std::set<std::string>& names = keys[AsciiLower(section)];
            for (const IniEntry& entry : reader.ReadSection(section)) {
                EXPECT_FALSE(entry.value.empty()) << name << " [" << section << "] " << entry.key;
                names.insert(AsciiLower(entry.key));
            }
        }
        return keys;
    }

    void Apply(const std::string& name, CaptionTable& captions, CategoryTexts& categories) {
        const IniReader reader = Open(name);
        // ApplyLanguage writes into the tables it is given. Applying a second file over the first
        // is how the switching test models a change of language.
        ApplyLanguage(reader, captions, categories);
    }

    MemoryFileSystem files_;
    std::map<std::string, std::string> shipped_;
};

std::string Describe(const KeySet& keys) {
    std::string text;
    // Turns the sets into " [section] key" pieces, to be appended after a failure message.
    for (const auto& [section, names] : keys) {
        for (const std::string& key : names) text += " [" + section + "] " + key;
    }
    return text;
}

// What the first set has and the second lacks.
KeySet Missing(const KeySet& from, const KeySet& in) {
    KeySet missing;
    // A key counts as missing when its section or the key itself is absent from the second set.
    // For example, from {menu: {a, b}} against {menu: {a}} gives {menu: {b}}.
    for (const auto& [section, names] : from) {
        const auto found = in.find(section);
        for (const std::string& key : names) {
            if (found == in.end() || found->second.count(key) == 0) missing[section].insert(key);
        }
    }
    return missing;
}

TEST_F(LanguageFilesTest, EnglishAndFrenchHoldTheSameKeys) {
    const KeySet english = Keys("English.lng");
    const KeySet french = Keys("French.lng");
    // Both directions are checked, since a key that only French.lng has is a text English.lng
    // could not put back.
    EXPECT_TRUE(Missing(english, french).empty()) << "French.lng lacks" << Describe(Missing(english, french));
    EXPECT_TRUE(Missing(french, english).empty()) << "English.lng lacks" << Describe(Missing(french, english));
    for (const char* name : {"English.lng", "French.lng"}) {
        const IniReader reader = Open(name);
        EXPECT_FALSE(reader.ReadValue("", "LanguageName", "", KeepWide::Yes).empty()) << name;
        EXPECT_FALSE(reader.ReadValue("", "LanguageAuthor", "", KeepWide::Yes).empty()) << name;
    }
    // The expected value is the UTF-8 bytes for "Français", so the French file's UTF-8 text must
    // come through the reader unchanged.
    EXPECT_EQ(Open("French.lng").ReadValue("", "LanguageName", "", KeepWide::Yes),
              "Fran\xC3\xA7" "ais");
}

// A key the window reads that English.lng lacks would keep the previous language's text after
// a switch back to English. (A value is trimmed when it is read, so a built-in text's trailing
// blank is no difference.)
TEST_F(LanguageFilesTest, EnglishGivesEveryCaptionItsBuiltInText) {
    const KeySet english = Keys("English.lng");
    // Walks every CaptionId below Count. An entry with an empty section name is not read from a
    // language file, so it is skipped.
    for (std::size_t index = 0; index < static_cast<std::size_t>(CaptionId::Count); ++index) {
        const CaptionEntry& entry = CaptionTable::Entry(static_cast<CaptionId>(index));
        if (entry.section.empty()) continue;
        const auto section = english.find(AsciiLower(entry.section));
        EXPECT_TRUE(section != english.end() && section->second.count(AsciiLower(entry.key)) == 1)
            << "English.lng lacks [" << entry.section << "] " << entry.key;
    }

    // English is applied over a fresh table, and each result must equal the built-in text trimmed
    // the way the reader trims values.
    CaptionTable captions;
    CategoryTexts categories = CategoryTexts::Defaults();
    Apply("English.lng", captions, categories);
    const CaptionTable defaults;
    for (std::size_t index = 0; index < static_cast<std::size_t>(CaptionId::Count); ++index) {
        const auto id = static_cast<CaptionId>(index);
        EXPECT_EQ(captions.Text(id), Trim(defaults.Text(id)))
            << "[" << CaptionTable::Entry(id).section << "] " << CaptionTable::Entry(id).key;
    }
    EXPECT_EQ(categories.categories, CategoryTexts::Defaults().categories);
}

TEST_F(LanguageFilesTest, SwitchingToFrenchAndBackRestoresEveryText) {
    CaptionTable captions;
    CategoryTexts categories = CategoryTexts::Defaults();
    // French is applied first so that the texts really differ. The later English pass must then
    // overwrite each of them, not merely leave the defaults untouched.
    Apply("French.lng", captions, categories);
    EXPECT_EQ(captions.Text(CaptionId::btRegistry), "Registre");
    EXPECT_EQ(categories.categories[1], "Le fichier ou le chemin n'existe pas");
    EXPECT_NE(captions.Text(CaptionId::dbConfirmDelete), CaptionTable().Text(CaptionId::dbConfirmDelete));
    EXPECT_EQ(captions.Text(CaptionId::grpHistory), "Historique");
    EXPECT_EQ(captions.Text(CaptionId::mncompat), "Compatibilit\xC3\xA9 des applications");

    Apply("English.lng", captions, categories);
    const CaptionTable defaults;
    for (std::size_t index = 0; index < static_cast<std::size_t>(CaptionId::Count); ++index) {
        const auto id = static_cast<CaptionId>(index);
        EXPECT_EQ(captions.Text(id), Trim(defaults.Text(id))) << CaptionTable::Entry(id).key;
    }
    EXPECT_EQ(categories.categories, CategoryTexts::Defaults().categories);
}

// The reader tidies a file it opens and writes it back when that changed it; a shipped file
// must already be tidy, or every start would rewrite it (and fail to, in Program Files).
// English is plain ASCII, the same in every ANSI code page; French says it is UTF-8.
TEST_F(LanguageFilesTest, ShippedFilesAreReadAsWrittenAndEveryLineMeansSomething) {
    for (const auto& [name, content] : shipped_) {
        SCOPED_TRACE(name);
        (void)Open(name);
        Result<std::vector<std::uint8_t>> after = files_.ReadFile(std::string(kFolder) + name);
        ASSERT_TRUE(after.ok());
        EXPECT_EQ(std::string(after->begin(), after->end()), content) << "the reader rewrote it";

        const std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
        // The original bytes are decoded to learn how the program reads them. English must come
        // out as Ansi with every byte below 0x80, and French must carry a UTF-8 byte order mark.
        const TextFile file = DecodeTextFile(bytes, Windows1252());
        if (name == "English.lng") {
            EXPECT_EQ(file.encoding, TextEncoding::Ansi);
            for (char character : content) EXPECT_LT(static_cast<unsigned char>(character), 0x80);
        } else {
            EXPECT_EQ(file.encoding, TextEncoding::Utf8WithBom);
        }
        for (const std::string& line : file.lines) {
            // A line passes when it is a comment, a section header or a key=value pair, so a blank
            // line fails.
            const bool meaningful = line.starts_with(';') ||
                                    (line.starts_with('[') && line.ends_with(']')) ||
                                    line.find('=') != std::string::npos;
            EXPECT_TRUE(meaningful) << line;
            // These bytes are U+FFFD in UTF-8, the replacement character a decoder puts where the
            // input bytes were not valid.
            EXPECT_EQ(line.find("\xEF\xBF\xBD"), std::string::npos) << "not valid text: " << line;
        }
    }
}

TEST(LanguageTextTest, BackslashNIsALineBreak) {
    struct Case {
        const char* value;
        const char* text;
    } cases[] = {
        {"One line", "One line"},
        {"First\\nSecond", "First\r\nSecond"},
        {"Gap\\n\\nAfter", "Gap\r\n\r\nAfter"},
        {"Ends with \\", "Ends with \\"},
        {"C:\\Temp", "C:\\Temp"},
        {"\\n", "\r\n"},
    };
    // Only the two characters backslash and n become CRLF. A backslash before anything else, or at
    // the end, stays as written, as in "C:\Temp".
    for (const Case& value : cases) EXPECT_EQ(LanguageText(value.value), value.text) << value.value;
}

TEST(LanguageTextTest, AMnemonicMarkLeavesTheLabel) {
    struct Case {
        const char* caption;
        const char* label;
    } cases[] = {
        {"&Registry", "Registry"},
        {"Select &All", "Select All"},
        {"Tom && Jerry", "Tom & Jerry"},
        {"Ends with &", "Ends with &"},
        {"No mark", "No mark"},
    };
    // A single & is dropped, && becomes one &, and a trailing & is kept.
    for (const Case& caption : cases) {
        EXPECT_EQ(WithoutMnemonic(caption.caption), caption.label) << caption.caption;
    }
}

}  // namespace
}  // namespace kestrover::gui
