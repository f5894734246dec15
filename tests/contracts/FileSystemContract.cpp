// File-system contract cases: finding by mask, existence, folders, moves, deletion, content,
// letter case, drives and malformed paths, as kernel32 behaves on a fixed NTFS drive.
#include "contracts/FileSystemContract.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace kestrover::testing {

namespace {

// Each character becomes one byte with no terminator, so an empty text gives an empty vector.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// FILETIME ticks of 2000-01-01 and 2200-01-01: any clock a test runs under lies between.
constexpr std::uint64_t kYear2000 = 125911584000000000ULL;
constexpr std::uint64_t kYear2200 = 189027936000000000ULL;

// Both bounds are strict, so a zero time that was never filled in fails.
bool IsPlausibleTime(std::uint64_t fileTime) {
    return fileTime > kYear2000 && fileTime < kYear2200;
}

// Names are compared exactly, case included, and the first match is returned; callers ASSERT on
// the optional before they use it.
std::optional<FileEntry> FindEntry(const std::vector<FileEntry>& entries, std::string_view name) {
    for (const FileEntry& entry : entries) {
        if (entry.name == name) return entry;
    }
    return std::nullopt;
}

// Error text is wrapped in angle brackets, so a failed read or find shows up inside an EXPECT_EQ
// mismatch and cannot pass for empty content.
std::string DescribeError(const Error& error) { return "<error " + error.Describe() + ">"; }

// The drive root of a full path ("C:\").
std::string RootOf(const std::string& path) { return path.substr(0, 3); }

}  // namespace

::testing::AssertionResult FileSystemContract::WriteBytes(std::string_view path,
                                                          const std::vector<std::uint8_t>& bytes) {
    // Create, write and close are each checked, and a failure names the call that failed. On a
    // Write failure the writer is dropped without Close. Returning an AssertionResult lets the
    // caller's ASSERT_TRUE print that message.
    Result<std::unique_ptr<FileWriter>> writer = Port().CreateFile(path);
    if (!writer) {
        return ::testing::AssertionFailure()
               << "CreateFile(" << path << "): " << writer.error().Describe();
    }
    Status written = (*writer)->Write(bytes);
    if (!written) {
        return ::testing::AssertionFailure()
               << "Write(" << path << "): " << written.error().Describe();
    }
    Status closed = (*writer)->Close();
    if (!closed) {
        return ::testing::AssertionFailure()
               << "Close(" << path << "): " << closed.error().Describe();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FileSystemContract::WriteText(std::string_view path,
                                                         std::string_view text) {
    return WriteBytes(path, Bytes(text));
}

::testing::AssertionResult FileSystemContract::MakeFolder(std::string_view path) {
    // Creates one level only; the parent must already exist, as
    // CreateFolderNeedsItsParentAndRefusesExistingNames requires.
    Status created = Port().CreateDirectory(path);
    if (!created) {
        return ::testing::AssertionFailure()
               << "CreateDirectory(" << path << "): " << created.error().Describe();
    }
    return ::testing::AssertionSuccess();
}

// A missing entry records a non-fatal failure and returns a default FileEntry, so the test goes on
// and its later attribute or size checks fail against that default.
FileEntry FileSystemContract::EntryOf(std::string_view path) {
    std::optional<FileEntry> entry = Port().GetFileInfo(path);
    if (!entry) {
        ADD_FAILURE() << "GetFileInfo(" << path << ") found nothing";
        return {};
    }
    return *entry;
}

// A failed read returns the bracketed error text, so it can never equal the content a test
// expects.
std::string FileSystemContract::ReadText(std::string_view path) {
    Result<std::vector<std::uint8_t>> content = Port().ReadFile(path);
    if (!content) return DescribeError(content.error());
    return std::string(content->begin(), content->end());
}

// Sorting makes the comparison independent of listing order; std::sort orders by byte, so "B.TXT"
// comes before "a.txt". A failed find gives a single element holding the error text.
std::vector<std::string> FileSystemContract::FoundNames(std::string_view pattern) {
    Result<std::vector<FileEntry>> entries = Port().FindFiles(pattern);
    if (!entries) return {DescribeError(entries.error())};
    std::vector<std::string> names;
    for (const FileEntry& entry : *entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

// --- The scratch folder and its drive ---------------------------------------------------------

TEST_P(FileSystemContract, ScratchFolderExistsEmptyOnAFixedDrive) {
    // The scratch folder must start empty, because tests compare full listings of Path("*").
    EXPECT_TRUE(Port().DirectoryExists(Scratch()));
    EXPECT_FALSE(Port().FileExists(Scratch()));
    EXPECT_EQ(FoundNames(Path("*")), Names{});

    std::string root = RootOf(Scratch());
    ASSERT_EQ(root[1], ':');
    ASSERT_EQ(root[2], '\\');
    char letter = root[0];
    // The mask bit below is computed as letter minus 'A', so a lower-case letter would shift to a
    // wrong bit.
    ASSERT_TRUE(letter >= 'A' && letter <= 'Z') << "drive letters are upper case: " << root;
    // Bit 0 stands for A, so for C the test checks 1u << 2, which is 4.
    EXPECT_NE(Port().LogicalDrives() & (1u << (letter - 'A')), 0u);
    EXPECT_TRUE(Port().DirectoryExists(root));

    const std::string lowerRoot{static_cast<char>(letter - 'A' + 'a'), ':', '\\'};
    // "X:\", "X:" and "x:\" must all be reported as the same fixed drive.
    const std::string roots[] = {root, root.substr(0, 2), lowerRoot};
    for (const std::string& given : roots) {
        EXPECT_EQ(Port().GetDriveType(given), DriveType::Fixed) << given;
    }
}

// Every letter whose bit is clear must have no root: the drive type, the folder check and a find
// at that root all agree.
TEST_P(FileSystemContract, DriveLettersMissingFromTheMaskHaveNoRoot) {
    std::uint32_t drives = Port().LogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if ((drives & (1u << (letter - 'A'))) != 0) continue;
        const std::string root{letter, ':', '\\'};
        EXPECT_EQ(Port().GetDriveType(root), DriveType::NoRootDirectory) << root;
        EXPECT_FALSE(Port().DirectoryExists(root)) << root;
        EXPECT_FALSE(Port().FindFiles(root + "*").ok()) << root;
    }
}

// substr(3) drops "X:\", so the test needs the scratch folder to sit directly in the drive root.
// Find must not return "." or "..".
TEST_P(FileSystemContract, RootListingShowsTheScratchFolderWithoutDotEntries) {
    Names names = FoundNames(RootOf(Scratch()) + "*");
    std::string scratchName = Scratch().substr(3);
    EXPECT_NE(std::find(names.begin(), names.end(), scratchName), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "."), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), ".."), names.end());
}

// --- Finding ----------------------------------------------------------------------------------

TEST_P(FileSystemContract, FindGivesNamesAttributesSizesAndTimes) {
    // Sub\inner.txt checks that "*" lists only the top level of the scratch folder.
    ASSERT_TRUE(WriteText(Path("Bar.txt"), "hello"));
    ASSERT_TRUE(WriteText(Path("empty.dat"), ""));
    ASSERT_TRUE(MakeFolder(Path("Sub")));
    ASSERT_TRUE(WriteText(Path("Sub\\inner.txt"), "not listed from above"));

    Result<std::vector<FileEntry>> entries = Port().FindFiles(Path("*"));
    ASSERT_TRUE(entries.ok()) << entries.error().Describe();
    EXPECT_EQ(FoundNames(Path("*")), (Names{"Bar.txt", "Sub", "empty.dat"}));

    std::optional<FileEntry> file = FindEntry(*entries, "Bar.txt");
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->IsDirectory());
    // "hello" is five bytes; a size read from elsewhere would differ.
    EXPECT_EQ(file->size, 5u);
    EXPECT_EQ(file->attributes & FileAttribute::ReadOnly, 0u);
    EXPECT_TRUE(IsPlausibleTime(file->creationTime)) << file->creationTime;
    EXPECT_TRUE(IsPlausibleTime(file->lastAccessTime)) << file->lastAccessTime;
    EXPECT_TRUE(IsPlausibleTime(file->lastWriteTime)) << file->lastWriteTime;

    std::optional<FileEntry> empty = FindEntry(*entries, "empty.dat");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->IsDirectory());
    EXPECT_EQ(empty->size, 0u);

    std::optional<FileEntry> folder = FindEntry(*entries, "Sub");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->IsDirectory());
    // Only the creation and write times of the folder are checked; its access time is not.
    EXPECT_TRUE(IsPlausibleTime(folder->creationTime)) << folder->creationTime;
    EXPECT_TRUE(IsPlausibleTime(folder->lastWriteTime)) << folder->lastWriteTime;
}

TEST_P(FileSystemContract, FindMatchesMasksWithoutRegardToCase) {
    for (const char* file : {"a.txt", "B.TXT", "c.log", "readme", "data.txt.bak"}) {
        ASSERT_TRUE(WriteText(Path(file), file));
    }
    // A folder named docs.txt shows that masks match folders as well as files.
    ASSERT_TRUE(MakeFolder(Path("docs.txt")));

    // "*.*" also finds "readme", which has no dot. "*.txt" must end the name, so "data.txt.bak" is
    // missed. "?" stands for one character, so "docs.txt" is missed. Each listing keeps the case
    // of the stored name, not that of the mask.
    const struct {
        const char* mask;
        Names expected;
    } cases[] = {
        {"*", {"B.TXT", "a.txt", "c.log", "data.txt.bak", "docs.txt", "readme"}},
        {"*.*", {"B.TXT", "a.txt", "c.log", "data.txt.bak", "docs.txt", "readme"}},
        {"*.txt", {"B.TXT", "a.txt", "docs.txt"}},
        {"*.TXT", {"B.TXT", "a.txt", "docs.txt"}},
        {"?.txt", {"B.TXT", "a.txt"}},
        {"c.*", {"c.log"}},
        {"*.bak", {"data.txt.bak"}},
        {"d*", {"data.txt.bak", "docs.txt"}},
        {"readme", {"readme"}},
        {"README", {"readme"}},
        {"b.txt", {"B.TXT"}},
        {"nothing*", {}},
        {"missing.txt", {}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(FoundNames(Path(test.mask)), test.expected) << "mask " << test.mask;
    }
}

// A missing folder gives NotFound for a one-level path; deeper paths and a file used as a folder
// only have to fail.
TEST_P(FileSystemContract, FindFailsForAFolderThatIsNotThere) {
    ASSERT_TRUE(WriteText(Path("file.txt"), "x"));

    Result<std::vector<FileEntry>> missing = Port().FindFiles(Path("Missing\\*"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.code(), ErrorCode::NotFound);
    EXPECT_FALSE(Port().FindFiles(Path("Missing\\Deeper\\*.txt")).ok());
    // A file is no folder to search in.
    EXPECT_FALSE(Port().FindFiles(Path("file.txt\\*")).ok());
}

// --- Existence and entries --------------------------------------------------------------------

TEST_P(FileSystemContract, FileAndFolderExistence) {
    ASSERT_TRUE(MakeFolder(Path("Folder")));
    ASSERT_TRUE(WriteText(Path("Folder\\File.txt"), "x"));
    // The same scratch path with forward slashes, to show that '/' separates just as '\' does.
    std::string forwardScratch = Scratch();
    std::replace(forwardScratch.begin(), forwardScratch.end(), '\\', '/');

    // A trailing backslash after a file, any wildcard and a path below a file name nothing. The
    // drive root counts as a folder.
    const struct {
        std::string path;
        bool isFile;
        bool isFolder;
    } cases[] = {
        {Path("Folder\\File.txt"), true, false},
        {Path("FOLDER\\file.TXT"), true, false},
        {forwardScratch + "/Folder/File.txt", true, false},
        {Path("Folder"), false, true},
        {Path("folder"), false, true},
        {Path("Folder\\"), false, true},
        {forwardScratch + "/Folder", false, true},
        {Path("Folder\\File.txt\\"), false, false},
        {Path("Folder\\Missing.txt"), false, false},
        {Path("Missing\\File.txt"), false, false},
        {Path("Folder\\File.txt\\Below"), false, false},
        {Path("Folder\\*.txt"), false, false},
        {Path("F*"), false, false},
        {Path("Folder\\File.tx?"), false, false},
        {RootOf(Scratch()), false, true},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Port().FileExists(test.path), test.isFile) << test.path;
        EXPECT_EQ(Port().DirectoryExists(test.path), test.isFolder) << test.path;
    }
}

TEST_P(FileSystemContract, FileInfoGivesTheStoredEntry) {
    ASSERT_TRUE(MakeFolder(Path("Folder")));
    ASSERT_TRUE(WriteText(Path("Folder\\Mixed Case.Txt"), "twelve bytes"));

    // The lookup spelling differs in case from both stored names, yet the entry returns the names
    // as they were created.
    std::optional<FileEntry> file = Port().GetFileInfo(Path("folder\\MIXED CASE.TXT"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "Mixed Case.Txt");
    EXPECT_EQ(file->size, 12u);
    EXPECT_FALSE(file->IsDirectory());
    EXPECT_TRUE(IsPlausibleTime(file->lastWriteTime));

    std::optional<FileEntry> folder = Port().GetFileInfo(Path("FOLDER"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->name, "Folder");
    EXPECT_TRUE(folder->IsDirectory());

    EXPECT_FALSE(Port().GetFileInfo(Path("Folder\\Missing.txt")));
    EXPECT_FALSE(Port().GetFileInfo(Path("Missing\\Mixed Case.Txt")));
    // A file followed by a backslash names nothing, and neither does a mask.
    EXPECT_FALSE(Port().GetFileInfo(Path("Folder\\Mixed Case.Txt\\")));
    EXPECT_FALSE(Port().GetFileInfo(Path("Folder\\*.txt")));
}

// Case folding must cover non-ASCII letters in folder and file names, for lookups, reads and masks
// alike.
TEST_P(FileSystemContract, NamesMatchWithoutRegardToCaseBeyondAscii) {
    ASSERT_TRUE(MakeFolder(Path("Ärger")));
    ASSERT_TRUE(WriteText(Path("Ärger\\Файл.txt"), "unicode"));

    EXPECT_TRUE(Port().DirectoryExists(Path("äRGER")));
    EXPECT_TRUE(Port().FileExists(Path("ärger\\ФАЙЛ.TXT")));
    EXPECT_EQ(ReadText(Path("ÄRGER\\файл.txt")), "unicode");
    EXPECT_EQ(FoundNames(Path("ärger\\ф*")), Names{"Файл.txt"});
}

// --- Letter case ------------------------------------------------------------------------------

TEST_P(FileSystemContract, EveryOperationFindsAnEntryWhateverItsCase) {
    // Every call below spells the path differently from how it was created, yet each must reach
    // the same entries.
    ASSERT_TRUE(MakeFolder(Path("foo")));
    ASSERT_TRUE(WriteText(Path("foo\\Bar.txt"), "original"));

    EXPECT_TRUE(Port().FileExists(Path("FOO\\bar.TXT")));
    EXPECT_EQ(ReadText(Path("FOO\\bar.TXT")), "original");

    // Writing through another spelling overwrites the file and keeps its name.
    ASSERT_TRUE(WriteText(Path("Foo\\BAR.txt"), "rewritten"));
    EXPECT_EQ(FoundNames(Path("foo\\*")), Names{"Bar.txt"});
    EXPECT_EQ(ReadText(Path("foo\\Bar.txt")), "rewritten");

    // A new entry below a folder reached by another spelling lands in that folder, as given.
    ASSERT_TRUE(WriteText(Path("FOO\\New.TXT"), "new"));
    ASSERT_TRUE(MakeFolder(Path("fOO\\Inner")));
    EXPECT_EQ(FoundNames(Path("foo\\*")), (Names{"Bar.txt", "Inner", "New.TXT"}));
    EXPECT_EQ(FoundNames(Path("*")), Names{"foo"});

    // The attribute is set and cleared through another spelling; it is cleared before the move and
    // delete, since DeleteFile refuses read-only files.
    ASSERT_TRUE(Port().SetAttributes(Path("FOO\\BAR.TXT"), FileAttribute::ReadOnly).ok());
    EXPECT_NE(EntryOf(Path("foo\\Bar.txt")).attributes & FileAttribute::ReadOnly, 0u);
    ASSERT_TRUE(Port().SetAttributes(Path("FOO\\BAR.TXT"), FileAttribute::Normal).ok());

    // After the move, the delete and the folder removal, only New.TXT is left, which shows that
    // each call reached the entry it meant.
    ASSERT_TRUE(
        Port().MoveFile(Path("FOO\\BAR.TXT"), Path("foo\\Moved.txt"), ExistingTarget::Fail).ok());
    ASSERT_TRUE(Port().DeleteFile(Path("FOO\\MOVED.TXT")).ok());
    ASSERT_TRUE(Port().RemoveDirectory(Path("FOO\\INNER")).ok());
    EXPECT_EQ(FoundNames(Path("foo\\*")), Names{"New.TXT"});
}

// --- Folders ----------------------------------------------------------------------------------

TEST_P(FileSystemContract, CreateFolderNeedsItsParentAndRefusesExistingNames) {
    // Folders are made one level at a time, and a trailing backslash on the new name is accepted.
    ASSERT_TRUE(MakeFolder(Path("New")));
    EXPECT_TRUE(Port().DirectoryExists(Path("New")));
    EXPECT_EQ(FoundNames(Path("*")), Names{"New"});
    ASSERT_TRUE(MakeFolder(Path("New\\Child")));
    EXPECT_TRUE(Port().DirectoryExists(Path("New\\Child")));
    ASSERT_TRUE(MakeFolder(Path("Trailing\\")));
    EXPECT_TRUE(Port().DirectoryExists(Path("Trailing")));
    ASSERT_TRUE(WriteText(Path("file.txt"), "x"));

    // An existing name of either kind, in any case, gives AlreadyExists; a missing parent gives
    // NotFound.
    const struct {
        std::string path;
        ErrorCode code;
    } refused[] = {
        {Path("New"), ErrorCode::AlreadyExists},
        {Path("NEW"), ErrorCode::AlreadyExists},
        {Path("file.txt"), ErrorCode::AlreadyExists},
        {Path("Missing\\Child"), ErrorCode::NotFound},
    };
    for (const auto& test : refused) {
        Status created = Port().CreateDirectory(test.path);
        ASSERT_FALSE(created.ok()) << test.path;
        EXPECT_EQ(created.code(), test.code) << test.path << ": " << created.error().Describe();
    }
    EXPECT_FALSE(Port().DirectoryExists(Path("Missing")));
    EXPECT_TRUE(Port().FileExists(Path("file.txt")));
    // A file as the parent must fail, whatever the code; the listing after it shows nothing was
    // added.
    EXPECT_FALSE(Port().CreateDirectory(Path("file.txt\\Child")).ok());
    EXPECT_EQ(FoundNames(Path("*")), (Names{"New", "Trailing", "file.txt"}));
}

// Only an empty folder can be removed; a folder holding a file or a subfolder stays, contents and
// all.
TEST_P(FileSystemContract, RemoveFolderTakesOnlyEmptyFolders) {
    ASSERT_TRUE(MakeFolder(Path("Empty")));
    ASSERT_TRUE(MakeFolder(Path("Full")));
    ASSERT_TRUE(WriteText(Path("Full\\file.txt"), "x"));
    ASSERT_TRUE(MakeFolder(Path("Nested")));
    ASSERT_TRUE(MakeFolder(Path("Nested\\Inner")));

    ASSERT_TRUE(Port().RemoveDirectory(Path("Empty")).ok());
    EXPECT_FALSE(Port().DirectoryExists(Path("Empty")));

    EXPECT_FALSE(Port().RemoveDirectory(Path("Full")).ok());
    EXPECT_FALSE(Port().RemoveDirectory(Path("Nested")).ok());
    EXPECT_TRUE(Port().FileExists(Path("Full\\file.txt")));
    EXPECT_TRUE(Port().DirectoryExists(Path("Nested\\Inner")));

    // Removing the already removed folder again must report NotFound.
    Status missing = Port().RemoveDirectory(Path("Empty"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.code(), ErrorCode::NotFound);

    // RemoveDirectory refuses a file and leaves it in place.
    EXPECT_FALSE(Port().RemoveDirectory(Path("Full\\file.txt")).ok());
    EXPECT_TRUE(Port().FileExists(Path("Full\\file.txt")));
}

// --- Moving -----------------------------------------------------------------------------------

TEST_P(FileSystemContract, MoveRenamesAndMovesFilesAndFolders) {
    ASSERT_TRUE(MakeFolder(Path("From")));
    ASSERT_TRUE(MakeFolder(Path("To")));
    ASSERT_TRUE(WriteText(Path("From\\a.txt"), "a"));
    ASSERT_TRUE(WriteText(Path("From\\b.txt"), "b"));
    ASSERT_TRUE(MakeFolder(Path("From\\Folder")));
    ASSERT_TRUE(WriteText(Path("From\\Folder\\inside.txt"), "inside"));

    // The moves run in order and depend on one another: Folder becomes Renamed, and that Renamed
    // then moves into To as Moved, taking inside.txt along.
    const struct {
        const char* from;
        const char* to;
    } moves[] = {
        {"From\\a.txt", "From\\renamed.txt"},  // rename in place
        {"From\\b.txt", "To\\b.txt"},          // into another folder
        {"From\\Folder", "From\\Renamed"},     // a folder with its content
        {"From\\Renamed", "To\\Moved"},        // a folder into another folder
    };
    for (const auto& move : moves) {
        Status moved = Port().MoveFile(Path(move.from), Path(move.to), ExistingTarget::Fail);
        ASSERT_TRUE(moved.ok()) << move.from << " -> " << move.to << ": "
                                << moved.error().Describe();
        EXPECT_FALSE(Port().GetFileInfo(Path(move.from))) << move.from;
        EXPECT_TRUE(Port().GetFileInfo(Path(move.to))) << move.to;
    }
    EXPECT_EQ(FoundNames(Path("From\\*")), Names{"renamed.txt"});
    EXPECT_EQ(FoundNames(Path("To\\*")), (Names{"Moved", "b.txt"}));
    EXPECT_EQ(ReadText(Path("From\\renamed.txt")), "a");
    EXPECT_EQ(ReadText(Path("To\\b.txt")), "b");
    EXPECT_EQ(ReadText(Path("To\\Moved\\inside.txt")), "inside");
}

TEST_P(FileSystemContract, MoveChangesOnlyTheLetterCase) {
    ASSERT_TRUE(WriteText(Path("name.txt"), "content"));
    ASSERT_TRUE(MakeFolder(Path("folder")));

    // Fail does not refuse a target that differs only in case, because it names the same entry;
    // the listing then shows the new spelling.
    ASSERT_TRUE(Port().MoveFile(Path("name.txt"), Path("NAME.TXT"), ExistingTarget::Fail).ok());
    ASSERT_TRUE(Port().MoveFile(Path("folder"), Path("Folder"), ExistingTarget::Fail).ok());
    EXPECT_EQ(FoundNames(Path("*")), (Names{"Folder", "NAME.TXT"}));
    // The old spelling still reaches the renamed file, because lookups ignore case.
    EXPECT_EQ(ReadText(Path("name.txt")), "content");
}

TEST_P(FileSystemContract, MoveOntoAnExistingFileNeedsReplace) {
    ASSERT_TRUE(WriteText(Path("new.ini"), "new settings"));
    ASSERT_TRUE(WriteText(Path("settings.ini"), "old settings"));

    // Fail on an existing file gives AlreadyExists and leaves both files as they were.
    Status refused = Port().MoveFile(Path("new.ini"), Path("settings.ini"), ExistingTarget::Fail);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.code(), ErrorCode::AlreadyExists);
    EXPECT_EQ(ReadText(Path("new.ini")), "new settings");
    EXPECT_EQ(ReadText(Path("settings.ini")), "old settings");

    ASSERT_TRUE(
        Port().MoveFile(Path("new.ini"), Path("settings.ini"), ExistingTarget::Replace).ok());
    EXPECT_EQ(ReadText(Path("settings.ini")), "new settings");
    EXPECT_EQ(FoundNames(Path("*")), Names{"settings.ini"});

    // Replace without a file to replace is a plain move.
    ASSERT_TRUE(
        Port().MoveFile(Path("settings.ini"), Path("other.ini"), ExistingTarget::Replace).ok());
    EXPECT_EQ(FoundNames(Path("*")), Names{"other.ini"});
}

// Each refused move must leave everything unchanged, as the listings and reads after the loop
// check.
TEST_P(FileSystemContract, MoveRefusesWhatWindowsRefuses) {
    ASSERT_TRUE(WriteText(Path("file.txt"), "file"));
    ASSERT_TRUE(WriteText(Path("locked.txt"), "locked"));
    ASSERT_TRUE(Port().SetAttributes(Path("locked.txt"), FileAttribute::ReadOnly).ok());
    ASSERT_TRUE(MakeFolder(Path("Folder")));
    ASSERT_TRUE(WriteText(Path("Folder\\inside.txt"), "inside"));
    ASSERT_TRUE(MakeFolder(Path("Other")));

    // Replace neither makes a missing source appear nor replaces a folder or a read-only file. A
    // folder never replaces anything, and it cannot move into its own subfolder.
    const struct {
        const char* from;
        const char* to;
        ExistingTarget existing;
    } refused[] = {
        {"missing.txt", "anything.txt", ExistingTarget::Replace},
        {"file.txt", "Missing\\file.txt", ExistingTarget::Fail},
        {"file.txt", "Folder", ExistingTarget::Replace},      // a folder is not replaced
        {"file.txt", "locked.txt", ExistingTarget::Replace},  // nor is a read-only file
        {"Folder", "Other", ExistingTarget::Fail},
        {"Folder", "Other", ExistingTarget::Replace},
        {"Folder", "file.txt", ExistingTarget::Replace},
        {"Folder", "Folder\\Below", ExistingTarget::Fail},  // into itself
    };
    for (const auto& move : refused) {
        EXPECT_FALSE(Port().MoveFile(Path(move.from), Path(move.to), move.existing).ok())
            << move.from << " -> " << move.to;
    }
    // Only the missing-source case has its code checked; the other refusals just have to fail.
    Status missing = Port().MoveFile(Path("missing.txt"), Path("x.txt"), ExistingTarget::Fail);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.code(), ErrorCode::NotFound);

    EXPECT_EQ(FoundNames(Path("*")), (Names{"Folder", "Other", "file.txt", "locked.txt"}));
    EXPECT_EQ(ReadText(Path("file.txt")), "file");
    EXPECT_EQ(ReadText(Path("locked.txt")), "locked");
    EXPECT_EQ(FoundNames(Path("Folder\\*")), Names{"inside.txt"});
    EXPECT_EQ(FoundNames(Path("Other\\*")), Names{});
    // ReadOnly is cleared before the test ends, as in every test here that sets it, so no
    // read-only file is left in the scratch folder.
    ASSERT_TRUE(Port().SetAttributes(Path("locked.txt"), FileAttribute::Normal).ok());
}

// --- Deleting and attributes ------------------------------------------------------------------

TEST_P(FileSystemContract, DeleteTakesFilesButNotFoldersOrReadOnlyFiles) {
    ASSERT_TRUE(WriteText(Path("file.txt"), "x"));
    ASSERT_TRUE(WriteText(Path("locked.txt"), "x"));
    ASSERT_TRUE(MakeFolder(Path("Folder")));
    ASSERT_TRUE(Port().SetAttributes(Path("locked.txt"), FileAttribute::ReadOnly).ok());

    ASSERT_TRUE(Port().DeleteFile(Path("file.txt")).ok());
    EXPECT_FALSE(Port().FileExists(Path("file.txt")));

    // Deleting a folder or a read-only file gives AccessDenied. A second delete or a missing
    // parent gives NotFound.
    const struct {
        const char* path;
        ErrorCode code;
    } refused[] = {
        {"file.txt", ErrorCode::NotFound},
        {"Missing\\file.txt", ErrorCode::NotFound},
        {"Folder", ErrorCode::AccessDenied},
        {"locked.txt", ErrorCode::AccessDenied},
    };
    for (const auto& test : refused) {
        Status deleted = Port().DeleteFile(Path(test.path));
        ASSERT_FALSE(deleted.ok()) << test.path;
        EXPECT_EQ(deleted.code(), test.code) << test.path << ": " << deleted.error().Describe();
    }
    EXPECT_TRUE(Port().DirectoryExists(Path("Folder")));
    EXPECT_TRUE(Port().FileExists(Path("locked.txt")));

    // Once ReadOnly is cleared the same file deletes normally.
    ASSERT_TRUE(Port().SetAttributes(Path("locked.txt"), FileAttribute::Normal).ok());
    ASSERT_TRUE(Port().DeleteFile(Path("locked.txt")).ok());
    EXPECT_EQ(FoundNames(Path("*")), Names{"Folder"});
}

TEST_P(FileSystemContract, ReadOnlyAttributeComesAndGoes) {
    ASSERT_TRUE(WriteText(Path("file.txt"), "x"));
    ASSERT_TRUE(MakeFolder(Path("Folder")));
    // Each call reads the entry again, so every check sees the attributes as they are at that
    // moment.
    auto attributes = [&](const char* name) { return EntryOf(Path(name)).attributes; };

    // A new file has neither ReadOnly nor Directory set.
    EXPECT_EQ(attributes("file.txt") & (FileAttribute::ReadOnly | FileAttribute::Directory), 0u);
    ASSERT_TRUE(Port().SetAttributes(Path("file.txt"), FileAttribute::ReadOnly).ok());
    EXPECT_NE(attributes("file.txt") & FileAttribute::ReadOnly, 0u);
    ASSERT_TRUE(Port().SetAttributes(Path("file.txt"), FileAttribute::Normal).ok());
    EXPECT_EQ(attributes("file.txt") & FileAttribute::ReadOnly, 0u);

    // The folder bit is no attribute one sets: a folder stays a folder.
    ASSERT_TRUE(Port().SetAttributes(Path("Folder"), FileAttribute::Normal).ok());
    EXPECT_NE(attributes("Folder") & FileAttribute::Directory, 0u);
    ASSERT_TRUE(Port().SetAttributes(Path("file.txt"), FileAttribute::Normal).ok());
    EXPECT_TRUE(Port().FileExists(Path("file.txt")));

    // Setting attributes on a missing path reports NotFound.
    Status missing = Port().SetAttributes(Path("missing.txt"), FileAttribute::Normal);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.code(), ErrorCode::NotFound);
}

// --- Content ----------------------------------------------------------------------------------

TEST_P(FileSystemContract, WrittenBytesReadBackExactly) {
    // Three rounds of all 256 byte values, seven zeros and CR LF make 3 × 265 = 795 bytes; the
    // read must return CR LF as two bytes.
    std::vector<std::uint8_t> bytes;
    for (int round = 0; round < 3; ++round) {
        for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
        bytes.insert(bytes.end(), 7, 0);  // runs of zeros, and a CR LF that must stay two bytes
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    // 300000 bytes of i × 31 cut to eight bits; for example, i = 9 gives 279, which is stored as
    // 23.
    std::vector<std::uint8_t> large(300000);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 31);

    const struct {
        const char* name;
        std::vector<std::uint8_t> content;
    } cases[] = {
        {"empty.bin", {}},
        {"zero.bin", {0}},
        {"binary.bin", bytes},
        {"large.bin", large},
    };
    for (const auto& test : cases) {
        ASSERT_TRUE(WriteBytes(Path(test.name), test.content));
        Result<std::vector<std::uint8_t>> read = Port().ReadFile(Path(test.name));
        ASSERT_TRUE(read.ok()) << test.name << ": " << read.error().Describe();
        EXPECT_EQ(*read, test.content) << test.name;
        // The size in the entry must equal the number of bytes written, zero included.
        EXPECT_EQ(EntryOf(Path(test.name)).size, test.content.size()) << test.name;
    }
}

TEST_P(FileSystemContract, WritesInPiecesFormOneFile) {
    Result<std::unique_ptr<FileWriter>> writer = Port().CreateFile(Path("pieces.txt"));
    ASSERT_TRUE(writer.ok()) << writer.error().Describe();
    // The empty piece must add nothing, so the three pieces join with no gap.
    for (std::string_view piece : {"first ", "", "second ", "third"}) {
        ASSERT_TRUE((*writer)->Write(Bytes(piece)).ok());
    }
    ASSERT_TRUE((*writer)->Close().ok());
    EXPECT_EQ(ReadText(Path("pieces.txt")), "first second third");
    // Write after Close fails, and the read after it shows the file unchanged.
    EXPECT_FALSE((*writer)->Write(Bytes("after close")).ok());
    EXPECT_EQ(ReadText(Path("pieces.txt")), "first second third");
}

// With the writer destroyed without Close, its data must still be on disk and its handle released,
// or the delete at the end would fail.
TEST_P(FileSystemContract, AWriterDroppedWithoutCloseKeepsItsData) {
    {
        Result<std::unique_ptr<FileWriter>> writer = Port().CreateFile(Path("dropped.txt"));
        ASSERT_TRUE(writer.ok()) << writer.error().Describe();
        ASSERT_TRUE((*writer)->Write(Bytes("kept")).ok());
    }
    EXPECT_EQ(ReadText(Path("dropped.txt")), "kept");
    // With the writer gone, nothing holds the file any more.
    EXPECT_TRUE(Port().DeleteFile(Path("dropped.txt")).ok());
}

TEST_P(FileSystemContract, CreatingAnExistingFileStartsItAfresh) {
    ASSERT_TRUE(WriteText(Path("file.txt"), "a long first content"));
    std::uint64_t firstWrite = EntryOf(Path("file.txt")).lastWriteTime;

    // Some file systems keep times to a few milliseconds; rewrite until the time moves on.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::uint64_t lastWrite = firstWrite;
    while (lastWrite == firstWrite && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(WriteText(Path("file.txt"), "short"));
        lastWrite = EntryOf(Path("file.txt")).lastWriteTime;
        if (lastWrite == firstWrite) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(lastWrite, firstWrite);
    EXPECT_EQ(ReadText(Path("file.txt")), "short");
    // Five bytes shows that the old file was truncated, not overwritten in place, since the first
    // content was longer.
    EXPECT_EQ(EntryOf(Path("file.txt")).size, 5u);
    EXPECT_EQ(FoundNames(Path("*")), Names{"file.txt"});
}

TEST_P(FileSystemContract, CreateAndReadRefuseFoldersMissingParentsAndReadOnlyFiles) {
    ASSERT_TRUE(MakeFolder(Path("Folder")));
    ASSERT_TRUE(WriteText(Path("locked.txt"), "locked"));
    ASSERT_TRUE(Port().SetAttributes(Path("locked.txt"), FileAttribute::ReadOnly).ok());

    // CreateFile must refuse a folder, a missing parent, a read-only file and a path below a file,
    // and it must leave the folder and the locked content as they were.
    for (const char* refused : {"Folder", "Missing\\new.txt", "locked.txt", "locked.txt\\new"}) {
        EXPECT_FALSE(Port().CreateFile(Path(refused)).ok()) << refused;
    }
    EXPECT_TRUE(Port().DirectoryExists(Path("Folder")));
    EXPECT_FALSE(Port().DirectoryExists(Path("Missing")));
    EXPECT_EQ(ReadText(Path("locked.txt")), "locked");

    // A missing file gives NotFound; the other failed reads only have to fail.
    Result<std::vector<std::uint8_t>> missing = Port().ReadFile(Path("missing.txt"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.code(), ErrorCode::NotFound);
    EXPECT_FALSE(Port().ReadFile(Path("Folder")).ok());
    EXPECT_FALSE(Port().ReadFile(Path("Missing\\file.txt")).ok());

    ASSERT_TRUE(Port().SetAttributes(Path("locked.txt"), FileAttribute::Normal).ok());
}

// --- Malformed paths --------------------------------------------------------------------------

// Every operation on a path that cannot name anything fails without touching what exists.
TEST_P(FileSystemContract, MalformedPathsFailWithoutHarm) {
    ASSERT_TRUE(WriteText(Path("file.txt"), "kept"));
    ASSERT_TRUE(MakeFolder(Path("Folder")));
    // longName is 32000 characters in one component. deepPath grows by "\a", two characters at a
    // time, until it has at least 32000.
    std::string longName(32000, 'a');
    std::string deepPath = Scratch();
    while (deepPath.size() < 32000) deepPath += "\\a";

    // The empty path, overlong names, paths below a file, characters that names cannot hold, and
    // wildcards each name nothing.
    const std::string paths[] = {
        "",
        Path(longName),
        Path(longName + "\\file.txt"),
        deepPath,
        deepPath + "\\file.txt",
        Path("file.txt\\"),
        Path("file.txt\\inner.txt"),
        Path("bad<name>.txt"),
        Path("bad|name.txt"),
        Path("*.txt"),
        Path("file.tx?"),
    };
    for (const std::string& path : paths) {
        // Paths over 200 characters are traced as their first 60 characters plus their length, so
        // failure messages stay readable.
        SCOPED_TRACE(path.size() > 200 ? path.substr(0, 60) + "... (" +
                                             std::to_string(path.size()) + " characters)"
                                       : path);
        EXPECT_FALSE(Port().FileExists(path));
        EXPECT_FALSE(Port().GetFileInfo(path));
        EXPECT_FALSE(Port().ReadFile(path).ok());
        EXPECT_FALSE(Port().CreateFile(path).ok());
        EXPECT_FALSE(Port().DeleteFile(path).ok());
        EXPECT_FALSE(Port().MoveFile(path, Path("moved.txt"), ExistingTarget::Replace).ok());
        EXPECT_FALSE(Port().MoveFile(Path("file.txt"), path, ExistingTarget::Fail).ok());
        EXPECT_FALSE(Port().DirectoryExists(path));
        EXPECT_FALSE(Port().CreateDirectory(path).ok());
        EXPECT_FALSE(Port().RemoveDirectory(path).ok());
        // "\*" alone would be the root of the current drive.
        if (path.empty()) continue;
        // Find may accept the mask, but it must then list nothing.
        Result<std::vector<FileEntry>> found = Port().FindFiles(path + "\\*");
        if (found.ok()) {
            EXPECT_TRUE(found->empty());
        }
    }
    // After all those calls the scratch folder holds just what it held before, with its content
    // untouched.
    EXPECT_EQ(FoundNames(Path("*")), (Names{"Folder", "file.txt"}));
    EXPECT_EQ(ReadText(Path("file.txt")), "kept");
}

// A folder named with a trailing backslash is still the folder, but names no file.
TEST_P(FileSystemContract, TrailingBackslashNamesOnlyAFolder) {
    ASSERT_TRUE(MakeFolder(Path("Folder")));
    ASSERT_TRUE(WriteText(Path("Folder\\inner.txt"), "x"));
    // A trailing backslash: the folder checks pass, while every file operation fails.
    std::string folder = Path("Folder\\");

    EXPECT_TRUE(Port().DirectoryExists(folder));
    EXPECT_FALSE(Port().FileExists(folder));
    EXPECT_FALSE(Port().ReadFile(folder).ok());
    EXPECT_FALSE(Port().CreateFile(folder).ok());
    EXPECT_FALSE(Port().DeleteFile(folder).ok());
    // Find on the folder without a mask may succeed only by listing nothing.
    Result<std::vector<FileEntry>> found = Port().FindFiles(folder);
    if (found.ok()) {
        EXPECT_TRUE(found->empty());
    }
    EXPECT_EQ(FoundNames(Path("Folder\\*")), Names{"inner.txt"});
}

// Win32 folds runs of backslashes into one; other implementations may refuse such paths. Either
// way the path must not reach anything but the entry the folded path names.
TEST_P(FileSystemContract, DoubledBackslashesFoldOrFail) {
    ASSERT_TRUE(MakeFolder(Path("Folder")));
    ASSERT_TRUE(WriteText(Path("Folder\\file.txt"), "kept"));
    // Doubled backslashes come both after the scratch folder and between Folder and file.txt.
    std::string doubled = Scratch() + "\\\\Folder\\\\file.txt";

    if (Port().FileExists(doubled)) {
        EXPECT_EQ(ReadText(doubled), "kept");
    }
    // The created file is closed at once, so its existence can be checked under the
    // single-backslash name.
    Result<std::unique_ptr<FileWriter>> writer = Port().CreateFile(Scratch() + "\\\\new.txt");
    if (writer.ok()) {
        ASSERT_TRUE((*writer)->Close().ok());
    }
    // A successful create must have made exactly the folded name; a failed one must leave no file.
    EXPECT_EQ(Port().FileExists(Path("new.txt")), writer.ok());
    Status created = Port().CreateDirectory(Scratch() + "\\\\Folder\\\\Inner");
    EXPECT_EQ(Port().DirectoryExists(Path("Folder\\Inner")), created.ok());
    // The expected listing follows the outcome of the create, so either behaviour passes provided
    // nothing stray appears.
    std::vector<std::string> expected{"Folder"};
    if (writer.ok()) expected.push_back("new.txt");
    EXPECT_EQ(FoundNames(Path("*")), expected);
}

// --- Links and identities ---------------------------------------------------------------------

TEST_P(FileSystemContract, FolderLinkIsListedAsItselfAndLeadsToItsTarget) {
    ASSERT_TRUE(MakeFolder(Path("Target")));
    ASSERT_TRUE(WriteText(Path("Target\\file.txt"), "target's"));
    // The harness may not offer folder links; the test then ends as skipped, not as failed.
    if (!Harness().MakeFolderLink(Path("Link"), Path("Target"))) {
        GTEST_SKIP() << "no folder links on this platform";
    }

    // A folder link carries both the Directory and the ReparsePoint bits, in the listing and in
    // GetFileInfo alike.
    constexpr std::uint32_t kLink = FileAttribute::Directory | FileAttribute::ReparsePoint;
    Result<std::vector<FileEntry>> entries = Port().FindFiles(Path("*"));
    ASSERT_TRUE(entries.ok());
    std::optional<FileEntry> listed = FindEntry(*entries, "Link");
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->attributes & kLink, kLink);
    EXPECT_EQ(EntryOf(Path("Link")).attributes & kLink, kLink);
    // The target itself must not carry the reparse bit.
    EXPECT_EQ(FindEntry(*entries, "Target").value_or(FileEntry{}).attributes &
                  FileAttribute::ReparsePoint,
              0u);
    // Through the link, listing and reading reach the target's file.
    EXPECT_TRUE(Port().DirectoryExists(Path("Link")));
    EXPECT_EQ(FoundNames(Path("Link\\*")), Names{"file.txt"});
    EXPECT_EQ(ReadText(Path("Link\\file.txt")), "target's");
}

TEST_P(FileSystemContract, RemovingAFolderLinkLeavesItsTarget) {
    ASSERT_TRUE(MakeFolder(Path("Target")));
    ASSERT_TRUE(WriteText(Path("Target\\file.txt"), "kept"));
    if (!Harness().MakeFolderLink(Path("Link"), Path("Target"))) {
        GTEST_SKIP() << "no folder links on this platform";
    }

    // A link to a folder is no file: DeleteFile refuses it and touches nothing.
    EXPECT_FALSE(Port().DeleteFile(Path("Link")).ok());
    Status removed = Port().RemoveDirectory(Path("Link"));
    ASSERT_TRUE(removed.ok()) << removed.error().Describe();
    EXPECT_EQ(FoundNames(Path("*")), Names{"Target"});
    EXPECT_EQ(ReadText(Path("Target\\file.txt")), "kept");
}

// Two files with equal content are still two identities, while two spellings of one name give the
// same identity.
TEST_P(FileSystemContract, IdentityTellsNamesOfOneFileFromTwoFiles) {
    ASSERT_TRUE(WriteText(Path("one.txt"), "1"));
    ASSERT_TRUE(WriteText(Path("two.txt"), "1"));
    std::optional<FileIdentity> one = Port().GetFileIdentity(Path("one.txt"));
    std::optional<FileIdentity> two = Port().GetFileIdentity(Path("two.txt"));
    ASSERT_TRUE(one.has_value());
    ASSERT_TRUE(two.has_value());
    EXPECT_FALSE(one->SameFile(*two));
    // A newly written file has one name, so its link count is 1.
    EXPECT_EQ(one->linkCount, 1u);
    std::optional<FileIdentity> again = Port().GetFileIdentity(Path("ONE.TXT"));
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(one->SameFile(*again));
    // The scratch folder also has an identity, while a missing name has none.
    EXPECT_TRUE(Port().GetFileIdentity(Scratch()).has_value());
    EXPECT_FALSE(Port().GetFileIdentity(Path("missing.txt")).has_value());

    // The checks above have already run when a platform without hard links skips the rest.
    if (!Harness().MakeHardLink(Path("one.txt"), Path("other name.txt"))) {
        GTEST_SKIP() << "no hard links on this platform";
    }
    std::optional<FileIdentity> other = Port().GetFileIdentity(Path("other name.txt"));
    ASSERT_TRUE(other.has_value());
    EXPECT_TRUE(other->SameFile(*one));
    // Both names report two links once the second name exists.
    EXPECT_EQ(other->linkCount, 2u);
    EXPECT_EQ(Port().GetFileIdentity(Path("one.txt"))->linkCount, 2u);

    // Deleting one name leaves the data reachable through the other, and its link count drops back
    // to 1.
    ASSERT_TRUE(Port().DeleteFile(Path("one.txt")).ok());
    EXPECT_EQ(ReadText(Path("other name.txt")), "1");
    EXPECT_EQ(Port().GetFileIdentity(Path("other name.txt"))->linkCount, 1u);
}

}  // namespace kestrover::testing
