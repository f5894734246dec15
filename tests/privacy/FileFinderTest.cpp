// The file finder on a memory platform: masks and folders as the panel's fields give them, the
// walk's order and the folders it leaves out, the size filter, the found-file entries, broken
// shortcuts, and duplicates by content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ports/ForwardingFileSystem.h"
#include "platform/ports/ShellLinkFile.h"
#include "privacy/FileFinder.h"
#include "support/MemoryPlatform.h"

namespace kestrover {
namespace {

// Only masks and folders are set; every other option keeps its default.
FileFinderOptions Options(std::string masks, std::string folders) {
    FileFinderOptions options;
    options.masks = std::move(masks);
    options.folders = std::move(folders);
    return options;
}

std::vector<std::string> PathsOf(const std::vector<FoundFile>& found) {
    std::vector<std::string> paths;
    for (const FoundFile& file : found) paths.push_back(file.path);
    return paths;
}

// Each group's paths, in the order the finder lists them.
std::vector<std::vector<std::string>> GroupsOf(const std::vector<FoundFile>& found) {
    // Group numbers count from 1, so group n goes at index n-1. The vector grows to the highest
    // number seen, and each group's paths stay in the order they were found.
    std::vector<std::vector<std::string>> groups;
    for (const FoundFile& file : found) {
        if (file.duplicateGroup > groups.size()) groups.resize(file.duplicateGroup);
        groups[file.duplicateGroup - 1].push_back(file.path);
    }
    return groups;
}

class FileFinderTest : public ::testing::Test, protected testing::MemoryPlatformParts {
protected:
    // A fixed system root is set because duplicate searches leave that folder out; one test
    // changes it.
    FileFinderTest() { environment_.SetVariable("SystemRoot", "C:\\Windows"); }

    void Add(std::string_view path, std::string_view content = "") {
        ASSERT_TRUE(files_.AddFile(path, content).ok()) << path;
    }
    void Folder(std::string_view path, std::uint32_t attributes = FileAttribute::Directory) {
        ASSERT_TRUE(files_.AddDirectories(path).ok()) << path;
        ASSERT_TRUE(files_.SetAttributes(path, attributes).ok()) << path;
    }

    // Runs a FileFinder on the fixture's platform, or on the one given. Found files are collected
    // through the callback, and each folder shown as status goes into statuses_. report_ keeps
    // only the latest run, so a check on it must come right after the Find it refers to.
    std::vector<FoundFile> Find(FileFinderOptions options, Platform* platform = nullptr) {
        std::vector<FoundFile> found;
        FileFinderCallbacks callbacks;
        callbacks.found = [&](const FoundFile& file) { found.push_back(file); };
        callbacks.showStatus = [&](std::string_view folder) { statuses_.emplace_back(folder); };
        FileFinder finder(platform ? *platform : platform_, std::move(callbacks));
        report_ = finder.Run(options);
        return found;
    }
    // Gives only the found paths, in the order they were listed.
    std::vector<std::string> FindPaths(std::string masks, std::string folders) {
        FileFinderOptions options;
        options.masks = std::move(masks);
        options.folders = std::move(folders);
        return PathsOf(Find(options));
    }
    // Searches everything with duplicates on, with grouping by name or by content and in the order
    // asked for, and returns the groups as lists of paths.
    std::vector<std::vector<std::string>> Duplicates(std::string folders, bool byContent = false,
                                                     DuplicateOrder order = DuplicateOrder::ByName) {
        FileFinderOptions options;
        options.masks = "*";
        options.folders = std::move(folders);
        options.duplicates = true;
        options.byContent = byContent;
        options.duplicateOrder = order;
        return GroupsOf(Find(options));
    }

    FileFinderReport report_;
    std::vector<std::string> statuses_;
};

// ---------------------------------------------------------------------------------------------
// The fields as text.

TEST(FileFinderFields, MasksAreSplitTrimmedAndCompleted) {
    struct Case {
        const char* text;
        std::vector<std::string> masks;
    };
    // A piece starting with a dot gets "*" in front of it, blanks are trimmed, and empty pieces
    // are dropped. Masks that are equal ignoring case keep only their first spelling, so ".txt"
    // (which becomes "*.txt") and "*.txt" both fall away behind "*.TXT".
    const Case cases[] = {
        {".tmp;.bak", {"*.tmp", "*.bak"}},
        {"*.txt", {"*.txt"}},
        {" *.txt ; readme.* ", {"*.txt", "readme.*"}},
        {";;", {}},
        {"", {}},
        {" ; ", {}},
        {".", {"*."}},  // the names without a dot
        {"*.TXT;*.txt;.txt", {"*.TXT"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitFileMasks(c.text), c.masks) << "\"" << c.text << "\"";
    }
}

TEST(FileFinderFields, FoldersLoseTheirTrailingBackslashAndDefaultToC) {
    struct Case {
        const char* text;
        std::vector<std::string> folders;
    };
    // An empty field gives "C:". Trailing backslashes are removed, even doubled ones, so "C:\"
    // becomes "C:". Folders equal ignoring case keep only their first spelling.
    const Case cases[] = {
        {"", {"C:"}},
        {";;", {"C:"}},
        {"C:\\", {"C:"}},
        {"C:\\Data\\", {"C:\\Data"}},
        {"C:\\One;D:\\Two\\\\", {"C:\\One", "D:\\Two"}},
        {" C:\\One ;c:\\one", {"C:\\One"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitSearchFolders(c.text), c.folders) << "\"" << c.text << "\"";
    }
}

TEST(FileFinderFields, SizesInKilobytes) {
    struct Case {
        const char* text;
        double kilobytes;
    };
    // A comma or a full stop can be the decimal sign. Text after the number makes the whole field
    // 0 ("12abc"), rather than the number read up to the text.
    const Case cases[] = {{"", 0},      {"12", 12},   {" 1.5 ", 1.5}, {"1,5", 1.5},
                          {"abc", 0},   {"12abc", 0}, {"0", 0},       {".25", 0.25}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseKilobytes(c.text), c.kilobytes) << c.text;

    struct Filter {
        std::uint64_t size;
        double kilobytes;
        SizeComparison comparison;
        bool passes;
    };
    // 1.5 KB is 1.5 × 1024 = 1536 bytes. GreaterThan passes at or above the limit and LessThan at
    // or below it, so a size equal to the limit passes both, including 0 against 0.
    const Filter filters[] = {
        {1536, 1.5, SizeComparison::GreaterThan, true},  // at least
        {1535, 1.5, SizeComparison::GreaterThan, false},
        {1536, 1.5, SizeComparison::LessThan, true},  // at most
        {1537, 1.5, SizeComparison::LessThan, false},
        {0, 0, SizeComparison::LessThan, true},
        {1, 0, SizeComparison::LessThan, false},
        {0, 0, SizeComparison::GreaterThan, true},
    };
    for (const Filter& f : filters) {
        EXPECT_EQ(PassesSizeFilter(f.size, f.kilobytes, f.comparison), f.passes)
            << f.size << " against " << f.kilobytes;
    }
}

TEST(FileFinderFields, AttributeLettersAndDriveRoots) {
    // Five fixed places, d h s r a, with '-' wherever the attribute is not set.
    EXPECT_EQ(AttributeLetters(0), "-----");
    EXPECT_EQ(AttributeLetters(FileAttribute::Archive), "----a");
    EXPECT_EQ(AttributeLetters(FileAttribute::Directory | FileAttribute::Hidden |
                               FileAttribute::System | FileAttribute::ReadOnly |
                               FileAttribute::Archive),
              "dhsra");
    EXPECT_EQ(AttributeLetters(FileAttribute::Hidden | FileAttribute::ReadOnly), "-h-r-");

    // A drive root is a letter, a colon and an optional backslash, in either letter case. A digit,
    // a forward slash, a longer path or a UNC name is not one.
    for (const char* root : {"C:", "c:\\", "Z:"}) EXPECT_TRUE(IsDriveRoot(root)) << root;
    for (const char* other : {"C:\\a", "C", "", "1:", "C:/", "\\\\server"}) {
        EXPECT_FALSE(IsDriveRoot(other)) << other;
    }
}

TEST(FileFinderFields, EntryTextsAndTheirParsing) {
    MemoryClock clock;
    // With an offset of +60 minutes, the write time of 08:04:07 shows as 09:04:07 in the entry
    // text.
    clock.SetUtcOffsetMinutes(60);
    FoundFile file;
    file.path = "C:\\Data\\report.lnk";
    file.entry.name = "report.lnk";
    file.entry.attributes = FileAttribute::Archive | FileAttribute::ReadOnly;
    file.entry.size = 1234;
    file.entry.lastWriteTime = DateTimeToFileTime({2026, 12, 5, 8, 4, 7});
    file.folderIcon = 3;
    file.fileIcon = 17;
    file.linkTargetMissing = true;
    const std::string text = FoundFileEntryText(file, clock);
    // The fields are: an empty first field, the folder icon, the file icon, the attribute letters,
    // the size, the local date, "x" for a missing shortcut target, and the path.
    EXPECT_EQ(text, "|3|17|---ra|1234|05/12/2026 09:04:07|x|C:\\Data\\report.lnk");

    std::optional<FoundFileRow> row = ParseFoundFileRow(text);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->path, "C:\\Data\\report.lnk");
    EXPECT_FALSE(row->duplicate);
    EXPECT_EQ(row->attributes, FileAttribute::Archive | FileAttribute::ReadOnly);
    EXPECT_EQ(row->size, 1234u);
    EXPECT_EQ(row->date, "05/12/2026 09:04:07");
    EXPECT_TRUE(row->linkTargetMissing);
    EXPECT_FALSE(row->IsFolder());

    // A duplicate entry holds the group number padded to six digits, the size and the path.
    // Parsing tells this form apart from the full entry and marks it as a duplicate.
    file.duplicateGroup = 12;
    const std::string duplicate = DuplicateEntryText(file);
    EXPECT_EQ(duplicate, "000012|1234|C:\\Data\\report.lnk");
    row = ParseFoundFileRow(duplicate);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->duplicate);
    EXPECT_EQ(row->duplicateGroup, 12u);
    EXPECT_EQ(row->size, 1234u);
    EXPECT_EQ(row->path, "C:\\Data\\report.lnk");

    // Rejected texts: an empty one, one without bars, attribute letters shorter than five, the
    // wrong number of fields, and a size that is not a number.
    for (const char* bad : {"", "C:\\no\\bars", "|1|2|---|5|d||C:\\x", "a|b|C:\\x", "|1|2|-----|z|d||C:\\x"}) {
        EXPECT_FALSE(ParseFoundFileRow(bad)) << bad;
    }
}

TEST(FileFinderFields, ContentHashTellsBytesApart) {
    std::vector<std::uint8_t> bytes(5000);
    // i * 7 is cut to its low 8 bits, which gives varied bytes across all 5000.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    const std::uint64_t whole = ContentHash(bytes.data(), bytes.size());
    EXPECT_EQ(whole, ContentHash(bytes.data(), bytes.size()));
    // Every shorter prefix, empty included, must hash differently from the whole. The lengths sit
    // on both sides of 4, 8 and 32, plus a 4096-byte prefix. A changed last byte also changes the
    // hash, and a third argument of 1 gives another hash of the same bytes.
    for (std::size_t length : {0, 1, 3, 4, 7, 8, 31, 32, 33, 4096}) {
        EXPECT_NE(ContentHash(bytes.data(), length), whole) << length;
    }
    bytes[4999] ^= 1;
    EXPECT_NE(ContentHash(bytes.data(), bytes.size()), whole);
    EXPECT_NE(ContentHash(bytes.data(), bytes.size(), 1), ContentHash(bytes.data(), bytes.size()));
}

// ---------------------------------------------------------------------------------------------
// The search.

TEST_F(FileFinderTest, MasksWrittenAsExtensionsSearchStarDotThem) {
    Add("C:\\Data\\a.tmp");
    Add("C:\\Data\\b.bak");
    Add("C:\\Data\\c.txt");
    // "*.tmp" matches the whole extension, so "d.tmpx" is left out.
    Add("C:\\Data\\d.tmpx");
    EXPECT_EQ(FindPaths(".tmp;.bak", "C:\\Data"),
              (std::vector<std::string>{"C:\\Data\\a.tmp", "C:\\Data\\b.bak"}));
}

TEST_F(FileFinderTest, TwoFoldersAreSearchedOneAfterTheOtherIntoOneList) {
    Add("C:\\One\\b.txt");
    Add("C:\\Two\\a.txt");
    Add("C:\\Three\\c.txt");
    // Folders are searched in the order the field gives them, not sorted, and C:\Three is never
    // searched. The trailing backslash does not stop "C:\Two" from being walked.
    EXPECT_EQ(FindPaths("*.txt", "C:\\Two\\;C:\\One"),
              (std::vector<std::string>{"C:\\Two\\a.txt", "C:\\One\\b.txt"}));
    EXPECT_EQ(report_.foldersSearched, 2u);
}

TEST_F(FileFinderTest, SubfoldersComeFirstDepthFirst) {
    Add("C:\\Root\\z.txt");
    Add("C:\\Root\\b\\y.txt");
    Add("C:\\Root\\a\\deep\\x.txt");
    Add("C:\\Root\\a\\w.txt");
    // Subfolders, in name order, are walked before a folder's own files. That puts z.txt last even
    // though it sits at the top.
    EXPECT_EQ(FindPaths("*.txt", "C:\\Root"),
              (std::vector<std::string>{"C:\\Root\\a\\deep\\x.txt", "C:\\Root\\a\\w.txt",
                                        "C:\\Root\\b\\y.txt", "C:\\Root\\z.txt"}));
    // Each folder is reported as it is entered, a parent before its children, so deep comes before
    // b.
    EXPECT_EQ(statuses_, (std::vector<std::string>{"C:\\Root", "C:\\Root\\a", "C:\\Root\\a\\deep",
                                                   "C:\\Root\\b"}));
}

TEST_F(FileFinderTest, EmptyFolderFieldSearchesDriveC) {
    Add("C:\\top.txt");
    Add("C:\\Sub\\low.txt");
    // An empty field searches the whole of drive C, with the subfolder's file first.
    EXPECT_EQ(FindPaths("*.txt", ""),
              (std::vector<std::string>{"C:\\Sub\\low.txt", "C:\\top.txt"}));
}

TEST_F(FileFinderTest, EachEntryIsListedOnceWhateverMasksMatchIt) {
    Add("C:\\Data\\notes.txt");
    Add("C:\\Data\\other.log");
    // notes.txt matches all three masks but is listed once.
    EXPECT_EQ(FindPaths("*.txt;notes.*;*", "C:\\Data"),
              (std::vector<std::string>{"C:\\Data\\notes.txt", "C:\\Data\\other.log"}));
}

TEST_F(FileFinderTest, MatchingFoldersAreListedAsFolders) {
    Add("C:\\Data\\Backup.old\\inside.txt");
    // The folder's name matches "*.old". Its own file is not listed, since "inside.txt" matches no
    // mask.
    std::vector<FoundFile> found = Find(Options("*.old", "C:\\Data"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, "C:\\Data\\Backup.old");
    EXPECT_TRUE(found[0].entry.IsDirectory());
    // A folder gets icon 3 as both its folder icon and its file icon, and 'd' in the first letter
    // place.
    EXPECT_EQ(FoundFileEntryText(found[0], clock_).substr(0, 11), "|3|3|d----|");
}

TEST_F(FileFinderTest, BadMaskFieldsNeitherCrashNorMatchEverything) {
    Add("C:\\Data\\README");
    Add("C:\\Data\\a.txt");
    Add("C:\\Data\\bin\\tool.exe");
    // A field with no masks lists nothing, rather than every file.
    EXPECT_EQ(FindPaths(";;", "C:\\Data"), std::vector<std::string>{});
    EXPECT_EQ(FindPaths("", "C:\\Data"), std::vector<std::string>{});
    // A lone full stop is "*.": the names without a dot, files and folders alike.
    EXPECT_EQ(FindPaths(".", "C:\\Data"),
              (std::vector<std::string>{"C:\\Data\\bin", "C:\\Data\\README"}));
}

// The masks run from e0 to e999, so c.e1000 is left out. The subfolder's file comes first, as the
// walk always puts subfolders first.
TEST_F(FileFinderTest, AThousandMasksWork) {
    std::string masks;
    for (int i = 0; i < 1000; ++i) masks += "*.e" + std::to_string(i) + ";";
    Add("C:\\Data\\a.e500");
    Add("C:\\Data\\b.e999");
    Add("C:\\Data\\c.e1000");
    Add("C:\\Data\\Sub\\d.e0");
    EXPECT_EQ(FindPaths(masks, "C:\\Data"),
              (std::vector<std::string>{"C:\\Data\\Sub\\d.e0", "C:\\Data\\a.e500",
                                        "C:\\Data\\b.e999"}));
}

// Hidden or System folders are walked only when their option is set, and a folder that is both
// needs both. ReadOnly folders are always walked. The results come in folder-name order.
TEST_F(FileFinderTest, HiddenAndSystemFoldersAreWalkedOnlyWhenAsked) {
    Add("C:\\Data\\Hidden\\h.txt");
    Add("C:\\Data\\System\\s.txt");
    Add("C:\\Data\\Both\\b.txt");
    Add("C:\\Data\\ReadOnly\\r.txt");
    Folder("C:\\Data\\Hidden", FileAttribute::Directory | FileAttribute::Hidden);
    Folder("C:\\Data\\System", FileAttribute::Directory | FileAttribute::System);
    Folder("C:\\Data\\Both",
           FileAttribute::Directory | FileAttribute::Hidden | FileAttribute::System);
    Folder("C:\\Data\\ReadOnly", FileAttribute::Directory | FileAttribute::ReadOnly);
    struct Case {
        bool hidden;
        bool system;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {false, false, {"C:\\Data\\ReadOnly\\r.txt"}},
        {true, false, {"C:\\Data\\Hidden\\h.txt", "C:\\Data\\ReadOnly\\r.txt"}},
        {false, true, {"C:\\Data\\ReadOnly\\r.txt", "C:\\Data\\System\\s.txt"}},
        {true, true,
         {"C:\\Data\\Both\\b.txt", "C:\\Data\\Hidden\\h.txt", "C:\\Data\\ReadOnly\\r.txt",
          "C:\\Data\\System\\s.txt"}},
    };
    for (const Case& c : cases) {
        FileFinderOptions options = Options("*.txt", "C:\\Data");
        options.hiddenFolders = c.hidden;
        options.systemFolders = c.system;
        EXPECT_EQ(PathsOf(Find(options)), c.found) << c.hidden << c.system;
    }
}

TEST_F(FileFinderTest, HiddenFilesAreListedWithTheirLetters) {
    Add("C:\\Data\\secret.txt");
    ASSERT_TRUE(files_.SetAttributes("C:\\Data\\secret.txt",
                                     FileAttribute::Hidden | FileAttribute::System).ok());
    // Attributes only decide which folders are walked; a hidden system file is still listed.
    std::vector<FoundFile> found = Find(Options("*.txt", "C:\\Data"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(AttributeLetters(found[0].entry.attributes), "-hs--");
}

TEST_F(FileFinderTest, AJunctionIsNeverWalkedButMayBeListedItself) {
    Add("C:\\Outside\\secret.txt");
    Add("C:\\Outside\\Deeper\\more.txt");
    Add("C:\\Data\\mine.txt");
    // Link is a link to a folder outside the search; its files must never be reached.
    ASSERT_TRUE(files_.AddLink("C:\\Data\\Link", "C:\\Outside").ok());
    // A junction back up the tree would walk in a circle.
    ASSERT_TRUE(files_.AddLink("C:\\Data\\Loop", "C:\\Data").ok());
    EXPECT_EQ(FindPaths("*.txt", "C:\\Data"), std::vector<std::string>{"C:\\Data\\mine.txt"});
    // With "*" both links are listed as entries, but neither is entered, so nothing from
    // C:\Outside appears and Loop does not recurse.
    EXPECT_EQ(FindPaths("*", "C:\\Data"),
              (std::vector<std::string>{"C:\\Data\\Link", "C:\\Data\\Loop", "C:\\Data\\mine.txt"}));
}

// Windows matches masks against 8.3 short names too: "*.htm" finds "PAGE~1.HTM", that is
// "page.html". This file system lists every entry of the folder whatever the mask, as such a
// match would, so only a check of the long name keeps "page.html" out.
class ShortNameFileSystem final : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    // Swaps the mask after the last backslash for "*", so every entry of the folder comes back
    // whatever was asked for.
    Result<std::vector<FileEntry>> FindFiles(std::string_view pattern) override {
        const std::size_t slash = pattern.rfind('\\');
        return ForwardingFileSystem::FindFiles(std::string(pattern.substr(0, slash)) + "\\*");
    }
};

TEST_F(FileFinderTest, MasksAreCheckedAgainstTheLongName) {
    Add("C:\\Web\\page.htm");
    Add("C:\\Web\\page.html");
    ShortNameFileSystem shortNames(files_);
    // The fixture's parts, except that the file system is the one that ignores masks.
    Platform platform{memory_, shortNames, environment_, clock_, shell_,
                      security_, urlCache_, shellLink_, processWindows_};
    FileFinderOptions options = Options("*.htm", "C:\\Web");
    // Only the finder's own check of the long name against "*.htm" drops page.html.
    EXPECT_EQ(PathsOf(Find(options, &platform)), std::vector<std::string>{"C:\\Web\\page.htm"});
}

// A folder that refuses to be listed.
class RefusingFileSystem final : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    Result<std::vector<FileEntry>> FindFiles(std::string_view pattern) override {
        if (pattern.starts_with("C:\\Data\\Locked\\")) {
            return MakeError(ErrorCode::AccessDenied, "list", 5);
        }
        return ForwardingFileSystem::FindFiles(pattern);
    }
};

TEST_F(FileFinderTest, AFolderThatCannotBeListedYieldsNothing) {
    Add("C:\\Data\\Locked\\hidden.txt");
    Add("C:\\Data\\open.txt");
    RefusingFileSystem refusing(files_);
    Platform platform{memory_, refusing, environment_, clock_, shell_,
                      security_, urlCache_, shellLink_, processWindows_};
    // C:\Missing does not exist. Both it and Locked end up in foldersNotListed, in the order met,
    // and neither failure stops the run.
    FileFinderOptions options = Options("*.txt", "C:\\Data;C:\\Missing");
    EXPECT_EQ(PathsOf(Find(options, &platform)), std::vector<std::string>{"C:\\Data\\open.txt"});
    EXPECT_EQ(report_.foldersNotListed,
              (std::vector<std::string>{"C:\\Data\\Locked", "C:\\Missing"}));
    EXPECT_FALSE(report_.stopped);
}

TEST_F(FileFinderTest, ADeepTreeWithLongPathsIsWalked) {
    std::string folder = "C:\\Deep";
    // Each "\levelN" adds 7 characters, so 200 levels add 1400. The path goes well past the
    // 260-character limit of classic Windows paths.
    for (int level = 0; level < 200; ++level) folder += "\\level" + std::to_string(level % 10);
    ASSERT_GT(folder.size(), 260u);
    Add(folder + "\\bottom.txt", "x");
    Add("C:\\Deep\\top.txt");
    std::vector<std::string> found = FindPaths("*.txt", "C:\\Deep");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], folder + "\\bottom.txt");
    EXPECT_EQ(found[1], "C:\\Deep\\top.txt");
    // 201 folders are searched: C:\Deep and its 200 levels.
    EXPECT_EQ(report_.foldersSearched, 201u);
}

TEST_F(FileFinderTest, SizeFilter) {
    Add("C:\\Data\\empty.txt");
    Add("C:\\Data\\small.txt", std::string(1023, 'a'));
    Add("C:\\Data\\kilo.txt", std::string(1536, 'a'));
    Add("C:\\Data\\Folder\\inside.bin", std::string(4096, 'a'));
    struct Case {
        SizeComparison comparison;
        const char* size;
        std::vector<std::string> found;
    };
    // The sizes are 0, 1023, 1536 and 4096 bytes, and the folder counts as 0. "1" KB is 1024, so
    // the 1023-byte file passes LessThan. "1,6" KB is 1638.4 bytes, which shuts out the 1536-byte
    // file. A folder that fails the filter is still walked, so inside.bin is found.
    const Case cases[] = {
        // With less-than and 0 (or nothing) only empty files and folders pass.
        {SizeComparison::LessThan, "0", {"C:\\Data\\Folder", "C:\\Data\\empty.txt"}},
        {SizeComparison::LessThan, "", {"C:\\Data\\Folder", "C:\\Data\\empty.txt"}},
        {SizeComparison::LessThan, "nonsense", {"C:\\Data\\Folder", "C:\\Data\\empty.txt"}},
        {SizeComparison::LessThan, "1",
         {"C:\\Data\\Folder", "C:\\Data\\empty.txt", "C:\\Data\\small.txt"}},
        {SizeComparison::GreaterThan, "1.5", {"C:\\Data\\Folder\\inside.bin", "C:\\Data\\kilo.txt"}},
        {SizeComparison::GreaterThan, "1,6", {"C:\\Data\\Folder\\inside.bin"}},
    };
    for (const Case& c : cases) {
        FileFinderOptions options = Options("*", "C:\\Data");
        options.sizeFilter = true;
        options.sizeText = c.size;
        options.sizeComparison = c.comparison;
        std::vector<std::string> found = PathsOf(Find(options));
        // The order is not under test here, so the paths are sorted first.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found) << c.size;
    }
}

TEST_F(FileFinderTest, TotalsAddUpTheListedSizes) {
    Add("C:\\Data\\a.txt", "12345");
    Add("C:\\Data\\b.txt", "123");
    Find(Options("*", "C:\\Data"));
    EXPECT_EQ(report_.listed, 2u);
    // Two files are listed, and their sizes add up to 5 + 3 = 8 bytes.
    EXPECT_EQ(report_.totalSize, 8u);
}

TEST_F(FileFinderTest, AShortcutToADeletedProgramIsMarked) {
    // D is a removable drive. A shortcut to it is not marked even though its target is missing,
    // because the medium may simply be away.
    files_.AddDrive('D', DriveType::Removable);
    Add("C:\\Program Files\\App\\app.exe", "MZ");
    auto shortcut = [&](const char* path, const char* target) {
        // A real shortcut file pointing to the target is written as the file's content.
        const std::vector<std::uint8_t> bytes = BuildShellLinkFile({target, ""});
        Add(path, std::string(bytes.begin(), bytes.end()));
    };
    shortcut("C:\\Links\\gone.lnk", "C:\\Program Files\\Gone\\gone.exe");
    shortcut("C:\\Links\\app.lnk", "C:\\Program Files\\App\\app.exe");
    shortcut("C:\\Links\\stick.lnk", "D:\\Tools\\tool.exe");  // the medium may be away
    Add("C:\\Links\\broken.lnk", "not a shortcut");
    // The shell-link port gives this path an empty target, the way a shell item with no file would
    // look. That shortcut is not marked.
    shellLink_.Set("C:\\Links\\applet.lnk", {"", ""});  // a shell item that is no file
    Add("C:\\Links\\applet.lnk", "L");
    Add("C:\\Links\\gone.txt");

    FileFinderOptions options = Options("*", "C:\\Links");
    options.linkCheck = true;
    std::vector<std::string> marked;
    for (const FoundFile& file : Find(options)) {
        if (file.linkTargetMissing) marked.push_back(file.path + " -> " + file.linkTarget);
    }
    // Only the shortcut whose target on a fixed drive is gone gets marked. A file that is no
    // shortcut and a .txt file are not marked.
    EXPECT_EQ(marked, std::vector<std::string>{
                          "C:\\Links\\gone.lnk -> C:\\Program Files\\Gone\\gone.exe"});

    // With the check off, no file is marked.
    options.linkCheck = false;
    for (const FoundFile& file : Find(options)) EXPECT_FALSE(file.linkTargetMissing) << file.path;
}

// Counts the icon lookups the finder makes.
class CountingShell final : public ShellPort {
public:
    // Forwards every call to the wrapped shell and only counts the SmallIconIndex calls.
    explicit CountingShell(ShellPort& inner) : inner_(inner) {}
    Status OpenRegistryEditor(std::string_view target) override {
        return inner_.OpenRegistryEditor(target);
    }
    Status ExplorerSelect(std::string_view path) override { return inner_.ExplorerSelect(path); }
    Status OpenFolder(std::string_view path) override { return inner_.OpenFolder(path); }
    Status ShowProperties(std::string_view path) override { return inner_.ShowProperties(path); }
    Status DeleteItem(std::string_view path, ShellDeletion how) override {
        return inner_.DeleteItem(path, how);
    }
    int SmallIconIndex(std::string_view path, std::uint32_t attributes) override {
        ++lookups;
        return inner_.SmallIconIndex(path, attributes);
    }
    int lookups = 0;

private:
    ShellPort& inner_;
};

TEST_F(FileFinderTest, IconsAreLookedUpOncePerExtension) {
    for (int i = 0; i < 20; ++i) Add("C:\\Data\\f" + std::to_string(i) + ".txt");
    Add("C:\\Data\\A.TXT.log");
    Add("C:\\Data\\Sub\\x.Txt");
    Add("C:\\Data\\noextension");
    CountingShell counting(shell_);
    Platform platform{memory_, files_,    environment_, clock_,         counting,
                      security_, urlCache_, shellLink_,   processWindows_};
    std::vector<FoundFile> found = Find(Options("*", "C:\\Data"), &platform);
    // 23 files and the Sub folder give 24 entries.
    EXPECT_EQ(found.size(), 24u);
    // Extensions are compared ignoring case, so ".Txt" and ".TXT" reuse the ".txt" lookup.
    EXPECT_EQ(counting.lookups, 4);  // the folder icon, ".txt", ".log", none
    for (const FoundFile& file : found) {
        EXPECT_EQ(file.folderIcon, 3) << file.path;
        // Here, files get icon 1 and folders icon 3.
        EXPECT_EQ(file.fileIcon, file.entry.IsDirectory() ? 3 : 1) << file.path;
    }
}

TEST_F(FileFinderTest, StopKeepsWhatWasFound) {
    for (int i = 0; i < 10; ++i) Add("C:\\Data\\f" + std::to_string(i) + ".txt");
    std::vector<FoundFile> found;
    FileFinderCallbacks callbacks;
    // The pointer is set after the finder is built, because the callbacks are handed over before
    // the finder exists. Stop is called from inside the callback for the third file.
    FileFinder* finder = nullptr;
    callbacks.found = [&](const FoundFile& file) {
        found.push_back(file);
        if (found.size() == 3) finder->Stop();
    };
    FileFinder running(platform_, callbacks);
    finder = &running;
    const FileFinderReport report = running.Run(Options("*.txt", "C:\\Data"));
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(found.size(), 3u);
    // The run ends right after the third file, and both the list and the report keep exactly
    // three.
    EXPECT_EQ(report.listed, 3u);
}

// ---------------------------------------------------------------------------------------------
// Duplicates.

TEST_F(FileFinderTest, EqualNamesOfDifferentContentAreNeverAGroup) {
    Add("C:\\Music\\A\\song.mp3", "aaaa");
    Add("C:\\Music\\B\\song.mp3", "bbbb");  // same size, same name
    // Files with the same name and size but different bytes form no group, whether grouping is by
    // name or by content.
    EXPECT_TRUE(Duplicates("C:\\Music").empty());
    EXPECT_TRUE(Duplicates("C:\\Music", true).empty());
}

TEST_F(FileFinderTest, EqualContentGroupsByNameUnlessByContent) {
    Add("C:\\Data\\A\\copy.bin", "same bytes");
    Add("C:\\Data\\B\\COPY.bin", "same bytes");
    Add("C:\\Data\\C\\other name.bin", "same bytes");
    Add("C:\\Data\\C\\unique.bin", "some bytes");
    // By name, names equal ignoring case form the group. other name.bin matches them only by
    // content, and unique.bin has the same 10-byte size but different bytes.
    EXPECT_EQ(Duplicates("C:\\Data"), (std::vector<std::vector<std::string>>{
                                          {"C:\\Data\\A\\copy.bin", "C:\\Data\\B\\COPY.bin"}}));
    EXPECT_EQ(Duplicates("C:\\Data", true),
              (std::vector<std::vector<std::string>>{{"C:\\Data\\A\\copy.bin",
                                                      "C:\\Data\\B\\COPY.bin",
                                                      "C:\\Data\\C\\other name.bin"}}));
    EXPECT_EQ(report_.duplicateGroups, 1u);
    // The report is from the by-content run. Its total is 3 × 10 bytes for the three grouped
    // files, so unique.bin is not counted.
    EXPECT_EQ(report_.totalSize, 30u);
}

TEST_F(FileFinderTest, FilesOfOneSizeSplitIntoTheirContents) {
    // Six files of one size and name: two pairs of equal bytes, and two alone; and a pair.
    Add("C:\\D\\1\\f.dat", "aaaa");
    Add("C:\\D\\2\\f.dat", "bbbb");
    Add("C:\\D\\3\\f.dat", "aaaa");
    Add("C:\\D\\4\\f.dat", "cccc");
    Add("C:\\D\\5\\f.dat", "bbbb");
    Add("C:\\D\\6\\f.dat", "dddd");
    Add("C:\\D\\1\\pair.dat", "pair");
    Add("C:\\D\\2\\pair.dat", "pair");
    // All eight files are 4 bytes long, so only name and content split them. The two single f.dat
    // files fall out.
    const std::vector<std::vector<std::string>> expected = {
        {"C:\\D\\1\\f.dat", "C:\\D\\3\\f.dat"},
        {"C:\\D\\1\\pair.dat", "C:\\D\\2\\pair.dat"},
        {"C:\\D\\2\\f.dat", "C:\\D\\5\\f.dat"}};
    // Held in memory and read once, or hashed and read again to be compared.
    struct Case {
        std::uint64_t memory;
        std::size_t reads;
    };
    // With 1 MiB of comparison memory, each of the eight files is read once. With none, twelve
    // reads are needed in all.
    for (const Case c : {Case{1 << 20, 8}, Case{0, 6 + 4 + 2}}) {
        std::vector<FoundFile> found;
        FileFinderCallbacks callbacks;
        callbacks.found = [&](const FoundFile& file) { found.push_back(file); };
        FileFinder running(platform_, callbacks);
        running.SetComparisonMemory(c.memory);
        FileFinderOptions options = Options("*.dat", "C:\\D");
        options.duplicates = true;
        const FileFinderReport report = running.Run(options);
        std::vector<std::vector<std::string>> groups = GroupsOf(found);
        // Groups are sorted, so only their make-up is compared, not their numbering.
        std::sort(groups.begin(), groups.end());
        EXPECT_EQ(groups, expected) << c.memory;
        EXPECT_EQ(report.filesRead, c.reads) << c.memory;
    }
}

TEST_F(FileFinderTest, HardLinksOfOneFileCountOnce) {
    Add("C:\\Data\\A\\f.dat", "linked");
    ASSERT_TRUE(files_.AddHardLink("C:\\Data\\A\\f.dat", "C:\\Data\\B\\f.dat").ok());
    // A hard link is the same file reached twice, so it is no duplicate.
    EXPECT_TRUE(Duplicates("C:\\Data").empty());
    Add("C:\\Data\\C\\f.dat", "linked");  // a real copy
    // The real copy is grouped with A; the hard link B is left out.
    EXPECT_EQ(Duplicates("C:\\Data"), (std::vector<std::vector<std::string>>{
                                          {"C:\\Data\\A\\f.dat", "C:\\Data\\C\\f.dat"}}));
}

TEST_F(FileFinderTest, AFileReachedTwiceIsNoDuplicateOfItself) {
    Add("C:\\Data\\Sub\\f.dat", "once");
    // The three folders cover f.dat twice: through C:\Data and through C:\Data\Sub. "c:\data\"
    // falls away as a repeat of C:\Data. One file found twice must not group with itself.
    EXPECT_TRUE(Duplicates("C:\\Data;C:\\Data\\Sub;c:\\data\\").empty());
}

TEST_F(FileFinderTest, DuplicateSearchNeverWalksTheSystemRoot) {
    // Another letter case and a trailing backslash still point at C:\Windows.
    environment_.SetVariable("SystemRoot", "c:\\WINDOWS\\");
    Add("C:\\Windows\\dup.txt", "x");
    Add("C:\\Windows\\System32\\dup.txt", "x");
    Add("C:\\Data\\dup.txt", "x");
    Add("C:\\Data\\Sub\\dup.txt", "x");
    // Searching from C:, the Windows tree is skipped and only the two Data files group. Naming
    // C:\Windows directly also finds nothing.
    EXPECT_EQ(Duplicates("C:"), (std::vector<std::vector<std::string>>{
                                    {"C:\\Data\\dup.txt", "C:\\Data\\Sub\\dup.txt"}}));
    EXPECT_TRUE(Duplicates("C:\\Windows").empty());
    // A plain search does walk it.
    EXPECT_EQ(FindPaths("dup.txt", "C:\\Windows").size(), 2u);
}

TEST_F(FileFinderTest, EmptyFilesAndFoldersAreNeverDuplicates) {
    Add("C:\\Data\\A\\empty.txt");
    Add("C:\\Data\\B\\empty.txt");
    Add("C:\\Data\\A\\Same\\x.txt", "1");
    Add("C:\\Data\\B\\Same\\y.txt", "2");
    // Empty files are never grouped, and neither are folders with equal names.
    EXPECT_TRUE(Duplicates("C:\\Data", true).empty());
}

TEST_F(FileFinderTest, GroupsAreOrderedByNameOrBySizeAndNumbered) {
    Add("C:\\Data\\1\\b.txt", "bigger file");
    Add("C:\\Data\\2\\b.txt", "bigger file");
    Add("C:\\Data\\1\\a.txt", "small");
    Add("C:\\Data\\2\\a.txt", "small");
    const std::vector<std::vector<std::string>> byName = {
        {"C:\\Data\\1\\a.txt", "C:\\Data\\2\\a.txt"}, {"C:\\Data\\1\\b.txt", "C:\\Data\\2\\b.txt"}};
    EXPECT_EQ(Duplicates("C:\\Data", false, DuplicateOrder::ByName), byName);
    // By size, the group of 11-byte files comes before the group of 5-byte files.
    EXPECT_EQ(Duplicates("C:\\Data", false, DuplicateOrder::BySize),
              (std::vector<std::vector<std::string>>{byName[1], byName[0]}));

    // No order is set here, and the numbering that comes out matches the by-name order.
    FileFinderOptions options = Options("*", "C:\\Data");
    options.duplicates = true;
    std::vector<std::string> texts;
    for (const FoundFile& file : Find(options)) texts.push_back(DuplicateEntryText(file));
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "000001|5|C:\\Data\\1\\a.txt", "000001|5|C:\\Data\\2\\a.txt",
                         "000002|11|C:\\Data\\1\\b.txt", "000002|11|C:\\Data\\2\\b.txt"}));
}

TEST_F(FileFinderTest, DuplicatesFollowTheFilters) {
    Add("C:\\Data\\A\\big.bin", std::string(4096, 'z'));
    Add("C:\\Data\\B\\big.bin", std::string(4096, 'z'));
    Add("C:\\Data\\A\\small.bin", "tiny");
    Add("C:\\Data\\B\\small.bin", "tiny");
    FileFinderOptions options = Options("*.bin", "C:\\Data");
    options.duplicates = true;
    options.sizeFilter = true;
    options.sizeText = "2";
    // The size filter applies before grouping. With the default comparison, only the two 4096-byte
    // files pass a 2 KB filter, and only they are counted as candidates.
    EXPECT_EQ(GroupsOf(Find(options)), (std::vector<std::vector<std::string>>{
                                           {"C:\\Data\\A\\big.bin", "C:\\Data\\B\\big.bin"}}));
    EXPECT_EQ(report_.candidates, 2u);
}

}  // namespace
}  // namespace kestrover
