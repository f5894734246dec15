// What only the in-memory file system does: fault injection, drives of every type, its clock,
// open files, and the attributes kept exactly as set.
#include <gtest/gtest.h>

#include "platform/memory/MemoryFileSystem.h"

namespace kestrover {
namespace {

// 2026-01-01 00:00:00 UTC, and one second, in FILETIME ticks.
constexpr std::uint64_t kClockStart = 134116992000000000ULL;
// The clock moves by this step for each change. It is ten million FILETIME ticks of 100
// nanoseconds each.
constexpr std::uint64_t kSecond = 10000000ULL;

// Converts text to the byte vector that writers take and reads return, one byte per character.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Turns a read result into text that can be compared. A failed read becomes a marked string
// carrying its description, so it shows in the assertion message and never matches empty content.
std::string Text(const Result<std::vector<std::uint8_t>>& content) {
    if (!content) return "<error " + content.error().Describe() + ">";
    return std::string(content->begin(), content->end());
}

class MemoryFileSystemTest : public ::testing::Test {
protected:
    // When creation fails, this records a non-fatal failure and returns null. Callers that need
    // the writer assert on it before using it.
    std::unique_ptr<FileWriter> Open(std::string_view path) {
        Result<std::unique_ptr<FileWriter>> writer = fileSystem_.CreateFile(path);
        EXPECT_TRUE(writer.ok()) << path;
        return writer.ok() ? std::move(*writer) : nullptr;
    }
    // A missing entry records a failure and yields a default FileEntry. The test can then go on,
    // and the comparisons that follow fail.
    FileEntry Entry(std::string_view path) {
        std::optional<FileEntry> entry = fileSystem_.GetFileInfo(path);
        if (!entry) ADD_FAILURE() << "no entry for " << path;
        return entry.value_or(FileEntry{});
    }

    // The fixture builds a fresh file system for each test, and it starts with drive C only.
    MemoryFileSystem fileSystem_;
};

TEST_F(MemoryFileSystemTest, StartsWithAnEmptyFixedDriveC) {
    // LogicalDrives returns a bitmask in which bit n stands for the n-th letter counted from A.
    // Drive C alone is therefore 1 << 2.
    EXPECT_EQ(fileSystem_.LogicalDrives(), 1u << 2);
    EXPECT_EQ(fileSystem_.GetDriveType("C:\\"), DriveType::Fixed);
    EXPECT_TRUE(fileSystem_.DirectoryExists("C:\\"));
    // Listing an empty root returns an empty list rather than an error.
    EXPECT_TRUE(fileSystem_.FindFiles("C:\\*")->empty());
}

// Drive letters are case-blind: adding 'n' sets bit 13, the same bit as N. D and E add bits 3 and
// 4, and the file on D makes no difference to the mask.
TEST_F(MemoryFileSystemTest, DrivesComeWithTypesAndGoWithTheirContent) {
    fileSystem_.AddDrive('D', DriveType::Removable);
    fileSystem_.AddDrive('n', DriveType::Remote);
    fileSystem_.AddDrive('E', DriveType::CdRom);
    ASSERT_TRUE(fileSystem_.AddFile("D:\\stick\\photo.jpg", "jpeg").ok());
    EXPECT_EQ(fileSystem_.LogicalDrives(), (1u << 2) | (1u << 3) | (1u << 4) | (1u << 13));

    // GetDriveType accepts "d:" without a separator and "D:/" with a forward slash. A path below a
    // root, an empty string or a relative name reports NoRootDirectory, as an unknown letter does.
    const struct {
        const char* root;
        DriveType type;
    } cases[] = {
        {"C:\\", DriveType::Fixed},           {"D:\\", DriveType::Removable},
        {"d:", DriveType::Removable},         {"D:/", DriveType::Removable},
        {"N:\\", DriveType::Remote},          {"E:\\", DriveType::CdRom},
        {"F:\\", DriveType::NoRootDirectory}, {"D:\\stick", DriveType::NoRootDirectory},
        {"", DriveType::NoRootDirectory},     {"stick", DriveType::NoRootDirectory},
    };
    for (const auto& test : cases)
        EXPECT_EQ(fileSystem_.GetDriveType(test.root), test.type) << test.root;

    // Adding a drive again only changes its type.
    fileSystem_.AddDrive('D', DriveType::Fixed);
    EXPECT_EQ(fileSystem_.GetDriveType("D:\\"), DriveType::Fixed);
    EXPECT_TRUE(fileSystem_.FileExists("D:\\stick\\photo.jpg"));

    // Removing a drive drops its whole tree: the file is gone, listing reports NotFound and
    // creation fails. Adding the letter again afterwards gives an empty drive, not the old
    // content.
    fileSystem_.RemoveDrive('D');
    EXPECT_EQ(fileSystem_.GetDriveType("D:\\"), DriveType::NoRootDirectory);
    EXPECT_EQ(fileSystem_.LogicalDrives() & (1u << 3), 0u);
    EXPECT_FALSE(fileSystem_.FileExists("D:\\stick\\photo.jpg"));
    EXPECT_EQ(fileSystem_.FindFiles("D:\\*").code(), ErrorCode::NotFound);
    EXPECT_FALSE(fileSystem_.CreateDirectory("D:\\new").ok());
    fileSystem_.AddDrive('D', DriveType::Removable);
    EXPECT_FALSE(fileSystem_.DirectoryExists("D:\\stick"));
}

// A file moves to another drive together with its content. A folder move across drives fails with
// Io and leaves both drives as they were.
TEST_F(MemoryFileSystemTest, FilesMoveAcrossDrivesButFoldersDoNot) {
    fileSystem_.AddDrive('D', DriveType::Fixed);
    ASSERT_TRUE(fileSystem_.AddFile("C:\\from\\file.txt", "content").ok());
    ASSERT_TRUE(fileSystem_.AddFile("C:\\from\\folder\\inner.txt", "inner").ok());

    ASSERT_TRUE(
        fileSystem_.MoveFile("C:\\from\\file.txt", "D:\\file.txt", ExistingTarget::Fail).ok());
    EXPECT_EQ(Text(fileSystem_.ReadFile("D:\\file.txt")), "content");
    EXPECT_FALSE(fileSystem_.FileExists("C:\\from\\file.txt"));

    Status folder = fileSystem_.MoveFile("C:\\from\\folder", "D:\\folder", ExistingTarget::Fail);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.code(), ErrorCode::Io);
    EXPECT_TRUE(fileSystem_.FileExists("C:\\from\\folder\\inner.txt"));
    EXPECT_FALSE(fileSystem_.DirectoryExists("D:\\folder"));
}

TEST_F(MemoryFileSystemTest, TheNextCreationFailsOnceWhenAsked) {
    fileSystem_.FailNextFileCreation();
    Result<std::unique_ptr<FileWriter>> refused = fileSystem_.CreateFile("C:\\backup.reg");
    ASSERT_FALSE(refused.ok());
    // The refusal is reported as AccessDenied, and no file is left behind at the path.
    EXPECT_EQ(refused.code(), ErrorCode::AccessDenied);
    EXPECT_FALSE(fileSystem_.FileExists("C:\\backup.reg"));

    // Folders are not files; set-up helpers are not the program's own creations.
    fileSystem_.FailNextFileCreation();
    // CreateDirectory and AddFile leave the armed failure in place. The first CreateFile uses it
    // up, and the retry straight after succeeds.
    EXPECT_TRUE(fileSystem_.CreateDirectory("C:\\Backup").ok());
    EXPECT_TRUE(fileSystem_.AddFile("C:\\Backup\\old.reg", "REGEDIT4").ok());
    EXPECT_FALSE(fileSystem_.CreateFile("C:\\Backup\\new.reg").ok());
    EXPECT_TRUE(fileSystem_.CreateFile("C:\\Backup\\new.reg").ok());
}

// The limit counts bytes across all writers. "123456" uses 6 of the 10 bytes. The next 6-byte
// write stores only "789a", which reaches 10, and then fails with Io.
TEST_F(MemoryFileSystemTest, AFullDiskKeepsWhatFitAndRefusesTheRest) {
    fileSystem_.FailWritesAfter(10);
    std::unique_ptr<FileWriter> writer = Open("C:\\full.txt");
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->Write(Bytes("123456")).ok());
    Status crossing = writer->Write(Bytes("789abc"));
    ASSERT_FALSE(crossing.ok());
    EXPECT_EQ(crossing.code(), ErrorCode::Io);
    // Once the limit is reached, any further non-empty write fails.
    EXPECT_FALSE(writer->Write(Bytes("x")).ok());
    // An empty write still succeeds at the limit, because it adds no bytes.
    EXPECT_TRUE(writer->Write({}).ok());
    EXPECT_TRUE(writer->Close().ok());
    EXPECT_EQ(Text(fileSystem_.ReadFile("C:\\full.txt")), "123456789a");

    // The limit is for all files together, and -1 lifts it.
    std::unique_ptr<FileWriter> other = Open("C:\\other.txt");
    // The shared count already stands at 10 from full.txt, so even one byte is refused for this
    // second file.
    EXPECT_FALSE(other->Write(Bytes("y")).ok());
    fileSystem_.FailWritesAfter(-1);
    EXPECT_TRUE(other->Write(Bytes("y")).ok());
    EXPECT_TRUE(other->Close().ok());
    EXPECT_EQ(Text(fileSystem_.ReadFile("C:\\other.txt")), "y");
}

// Each change stamps the current time and then moves the clock on by a second. The folder gets the
// start time, and creating the file stamps +1s on both the file and its folder. Writing and
// closing leave the last write time at +3s.
TEST_F(MemoryFileSystemTest, TheClockStartsIn2026AndTicksASecondPerChange) {
    ASSERT_TRUE(fileSystem_.CreateDirectory("C:\\Folder").ok());
    FileEntry folder = Entry("C:\\Folder");
    EXPECT_EQ(folder.creationTime, kClockStart);
    EXPECT_EQ(folder.lastWriteTime, kClockStart);

    std::unique_ptr<FileWriter> writer = Open("C:\\Folder\\file.txt");
    FileEntry created = Entry("C:\\Folder\\file.txt");
    EXPECT_EQ(created.creationTime, kClockStart + kSecond);
    EXPECT_EQ(created.lastAccessTime, kClockStart + kSecond);
    EXPECT_EQ(created.lastWriteTime, kClockStart + kSecond);
    // A new entry changes its folder too.
    EXPECT_EQ(Entry("C:\\Folder").lastWriteTime, kClockStart + kSecond);

    ASSERT_TRUE(writer->Write(Bytes("a")).ok());
    ASSERT_TRUE(writer->Write(Bytes("b")).ok());
    ASSERT_TRUE(writer->Close().ok());
    FileEntry written = Entry("C:\\Folder\\file.txt");
    EXPECT_EQ(written.creationTime, kClockStart + kSecond);
    EXPECT_EQ(written.lastWriteTime, kClockStart + 3 * kSecond);

    // Moving keeps the file's times.
    ASSERT_TRUE(
        fileSystem_.MoveFile("C:\\Folder\\file.txt", "C:\\file.txt", ExistingTarget::Fail).ok());
    // The moved file keeps +3s, while the folder it left is stamped with the next tick, +4s.
    EXPECT_EQ(Entry("C:\\file.txt").lastWriteTime, kClockStart + 3 * kSecond);
    EXPECT_EQ(Entry("C:\\Folder").lastWriteTime, kClockStart + 4 * kSecond);

    // SetClock sets the time that the next change is stamped with, so the file added right after
    // carries exactly that value.
    fileSystem_.SetClock(kClockStart + 1000 * kSecond);
    ASSERT_TRUE(fileSystem_.AddFile("C:\\later.txt", "later").ok());
    EXPECT_EQ(Entry("C:\\later.txt").creationTime, kClockStart + 1000 * kSecond);

    // The arguments are creation, last access and last write, in that order. They are stored
    // exactly as given, however small, and a missing path reports NotFound.
    ASSERT_TRUE(fileSystem_.SetFileTimes("C:\\later.txt", 1, 2, 3).ok());
    FileEntry set = Entry("C:\\later.txt");
    EXPECT_EQ(set.creationTime, 1u);
    EXPECT_EQ(set.lastAccessTime, 2u);
    EXPECT_EQ(set.lastWriteTime, 3u);
    EXPECT_EQ(fileSystem_.SetFileTimes("C:\\missing.txt", 1, 2, 3).code(), ErrorCode::NotFound);
}

// A new file starts with Archive and a new folder with Directory. In the cases below, zero reads
// back as Normal and a Directory bit given to a file is dropped. Normal given to a folder leaves
// just Directory, and other bits are stored as given.
TEST_F(MemoryFileSystemTest, AttributesAreKeptAsSetWithTheFolderBitAsItWas) {
    ASSERT_TRUE(fileSystem_.AddFile("C:\\file.txt", "x").ok());
    ASSERT_TRUE(fileSystem_.AddDirectories("C:\\Folder").ok());
    EXPECT_EQ(Entry("C:\\file.txt").attributes, FileAttribute::Archive);
    EXPECT_EQ(Entry("C:\\Folder").attributes, FileAttribute::Directory);

    const struct {
        const char* path;
        std::uint32_t given;
        std::uint32_t reported;
    } cases[] = {
        {"C:\\file.txt", FileAttribute::Hidden | FileAttribute::System,
         FileAttribute::Hidden | FileAttribute::System},
        {"C:\\file.txt", 0, FileAttribute::Normal},
        {"C:\\file.txt", FileAttribute::Normal, FileAttribute::Normal},
        {"C:\\file.txt", FileAttribute::Directory | FileAttribute::ReadOnly,
         FileAttribute::ReadOnly},
        {"C:\\Folder", FileAttribute::Normal, FileAttribute::Directory},
        {"C:\\Folder", FileAttribute::Hidden, FileAttribute::Directory | FileAttribute::Hidden},
        {"C:\\Folder", FileAttribute::ReadOnly, FileAttribute::Directory | FileAttribute::ReadOnly},
    };
    for (const auto& test : cases) {
        // Each SetAttributes call replaces the bits left by the previous case instead of adding to
        // them.
        ASSERT_TRUE(fileSystem_.SetAttributes(test.path, test.given).ok());
        EXPECT_EQ(Entry(test.path).attributes, test.reported) << test.path << " " << test.given;
    }
    // None of the attribute changes above turned an entry from one kind into the other.
    EXPECT_TRUE(fileSystem_.FileExists("C:\\file.txt"));
    EXPECT_TRUE(fileSystem_.DirectoryExists("C:\\Folder"));

    // Writing a file again marks it for backup.
    ASSERT_TRUE(fileSystem_.SetAttributes("C:\\file.txt", FileAttribute::Hidden).ok());
    ASSERT_TRUE(Open("C:\\file.txt")->Close().ok());
    // The Hidden bit set just before stays, and Archive is added alongside it.
    EXPECT_EQ(Entry("C:\\file.txt").attributes, FileAttribute::Hidden | FileAttribute::Archive);
}

// While the writer holds the file open, each of these is refused with AccessDenied: deleting it,
// moving it, replacing it with another file, renaming its parent folder, and creating it again.
TEST_F(MemoryFileSystemTest, AnOpenFileCannotBeDeletedMovedOrReopened) {
    ASSERT_TRUE(fileSystem_.AddDirectories("C:\\Folder").ok());
    std::unique_ptr<FileWriter> writer = Open("C:\\Folder\\open.txt");
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Write(Bytes("partial")).ok());
    ASSERT_TRUE(fileSystem_.AddFile("C:\\other.txt", "other").ok());

    // Data reaches the file as it is written.
    EXPECT_EQ(Text(fileSystem_.ReadFile("C:\\Folder\\open.txt")), "partial");

    EXPECT_EQ(fileSystem_.DeleteFile("C:\\Folder\\open.txt").code(), ErrorCode::AccessDenied);
    EXPECT_EQ(
        fileSystem_.MoveFile("C:\\Folder\\open.txt", "C:\\moved.txt", ExistingTarget::Fail).code(),
        ErrorCode::AccessDenied);
    EXPECT_EQ(fileSystem_.MoveFile("C:\\other.txt", "C:\\Folder\\open.txt", ExistingTarget::Replace)
                  .code(),
              ErrorCode::AccessDenied);
    EXPECT_EQ(fileSystem_.MoveFile("C:\\Folder", "C:\\Renamed", ExistingTarget::Fail).code(),
              ErrorCode::AccessDenied);
    // Names compare case-blind, so OPEN.TXT is the open file and creating it again is refused.
    EXPECT_EQ(fileSystem_.CreateFile("C:\\Folder\\OPEN.TXT").code(), ErrorCode::AccessDenied);

    ASSERT_TRUE(writer->Close().ok());
    // A second Close on the same writer fails.
    EXPECT_FALSE(writer->Close().ok());
    // Once the writer is closed, the folder can be renamed and the file deleted through its new
    // path.
    EXPECT_TRUE(fileSystem_.MoveFile("C:\\Folder", "C:\\Renamed", ExistingTarget::Fail).ok());
    EXPECT_TRUE(fileSystem_.DeleteFile("C:\\Renamed\\open.txt").ok());
}

// Removing the drive does not invalidate a writer already opened on it: its writes and Close still
// succeed.
TEST_F(MemoryFileSystemTest, AWriterOutlivesItsDrive) {
    fileSystem_.AddDrive('D', DriveType::Removable);
    Result<std::unique_ptr<FileWriter>> writer = fileSystem_.CreateFile("D:\\file.txt");
    ASSERT_TRUE(writer.ok());
    fileSystem_.RemoveDrive('D');
    EXPECT_TRUE((*writer)->Write(Bytes("into the void")).ok());
    EXPECT_TRUE((*writer)->Close().ok());
}

// Paths are matched case-blind and may use forward slashes. The stored name keeps the casing it
// was first created with.
TEST_F(MemoryFileSystemTest, SetUpHelpersBuildTheTree) {
    ASSERT_TRUE(fileSystem_.AddDirectories("C:\\a\\b\\c").ok());
    ASSERT_TRUE(fileSystem_.AddDirectories("C:\\A\\B\\c").ok());  // already there
    ASSERT_TRUE(fileSystem_.AddFile("c:/Windows/System32/shell32.dll", "MZ").ok());
    EXPECT_TRUE(fileSystem_.DirectoryExists("C:\\a\\b\\c"));
    EXPECT_EQ(Text(fileSystem_.ReadFile("C:\\WINDOWS\\system32\\SHELL32.DLL")), "MZ");
    // A lookup in lower case still reports the name as it was stored, "Windows".
    EXPECT_EQ(Entry("C:\\windows").name, "Windows");

    // AddFile on an existing file replaces its content instead of failing.
    ASSERT_TRUE(fileSystem_.AddFile("C:\\Windows\\System32\\shell32.dll", "MZ again").ok());
    EXPECT_EQ(Text(fileSystem_.ReadFile("C:\\Windows\\System32\\shell32.dll")), "MZ again");

    // The set-up helpers fail in these cases: an entry of the other kind is in the way, the drive
    // is unknown, or the path has a doubled separator. The failing doubled-separator call does not
    // leave C:\bad behind.
    EXPECT_FALSE(fileSystem_.AddFile("C:\\a\\b", "a folder is in the way").ok());
    EXPECT_FALSE(fileSystem_.AddFile("C:\\Windows\\System32\\shell32.dll\\x", "a file is").ok());
    EXPECT_FALSE(fileSystem_.AddDirectories("C:\\Windows\\System32\\shell32.dll").ok());
    EXPECT_FALSE(fileSystem_.AddFile("Q:\\no\\drive.txt", "").ok());
    EXPECT_FALSE(fileSystem_.AddFile("C:\\bad\\\\path.txt", "").ok());
    EXPECT_TRUE(fileSystem_.DirectoryExists("C:\\a\\b"));
    EXPECT_FALSE(fileSystem_.DirectoryExists("C:\\bad"));
}

// The in-memory file system refuses doubled separators rather than folding them.
TEST_F(MemoryFileSystemTest, DoubledSeparatorsAreInvalidPaths) {
    // A path with a doubled separator is reported as absent by the existence checks. Calls that
    // return a status reject it with InvalidData, and the real file stays where it was.
    ASSERT_TRUE(fileSystem_.AddFile("C:\\a\\b.txt", "x").ok());
    EXPECT_FALSE(fileSystem_.FileExists("C:\\a\\\\b.txt"));
    EXPECT_FALSE(fileSystem_.DirectoryExists("C:\\\\a"));
    EXPECT_EQ(fileSystem_.CreateFile("C:\\a\\\\c.txt").code(), ErrorCode::InvalidData);
    EXPECT_EQ(fileSystem_.FindFiles("C:\\\\a\\*").code(), ErrorCode::InvalidData);
    EXPECT_EQ(fileSystem_.DeleteFile("C:\\a\\\\b.txt").code(), ErrorCode::InvalidData);
    EXPECT_TRUE(fileSystem_.FileExists("C:\\a\\b.txt"));
}

// Each case pairs the portable ErrorCode with the native code carried in nativeCode. Every call
// runs while the array is being built, in order, before any assertion is checked.
TEST_F(MemoryFileSystemTest, ErrorsCarryTheWin32Codes) {
    ASSERT_TRUE(fileSystem_.AddFile("C:\\Full\\file.txt", "x").ok());
    const struct {
        Status status;
        ErrorCode code;
        std::uint32_t win32;
    } cases[] = {
        {fileSystem_.DeleteFile("C:\\missing.txt"), ErrorCode::NotFound, 2},
        {fileSystem_.CreateDirectory("C:\\Missing\\New"), ErrorCode::NotFound, 3},
        {fileSystem_.DeleteFile("C:\\Full"), ErrorCode::AccessDenied, 5},
        {fileSystem_.RemoveDirectory("C:\\Full"), ErrorCode::Io, 145},
        {fileSystem_.CreateDirectory("C:\\Full"), ErrorCode::AlreadyExists, 183},
        {fileSystem_.RemoveDirectory("C:\\Full\\file.txt"), ErrorCode::InvalidData, 267},
        {fileSystem_.DeleteFile("C:\\bad|name"), ErrorCode::InvalidData, 123},
    };
    for (const auto& test : cases) {
        ASSERT_FALSE(test.status.ok());
        EXPECT_EQ(test.status.code(), test.code) << test.status.error().Describe();
        EXPECT_EQ(test.status.error().nativeCode, test.win32) << test.status.error().Describe();
    }
}

// Folder links are followed through chains, so Via leads through Link to Target. A folder made
// through Via appears in Target, and the file reached through Via has the same identity as the one
// in Target. The link entry itself has an identity of its own.
TEST_F(MemoryFileSystemTest, LinksLeadThroughUntilTheyGoRoundInCircles) {
    ASSERT_TRUE(fileSystem_.AddFile("C:\\Target\\file.txt", "x").ok());
    ASSERT_TRUE(fileSystem_.AddLink("C:\\Link", "C:\\Target").ok());
    ASSERT_TRUE(fileSystem_.AddLink("C:\\Via", "C:\\Link").ok());

    // Writes through a chain of links land in the target.
    ASSERT_TRUE(fileSystem_.CreateDirectory("C:\\Via\\Made").ok());
    EXPECT_TRUE(fileSystem_.DirectoryExists("C:\\Target\\Made"));
    EXPECT_TRUE(fileSystem_.GetFileIdentity("C:\\Via\\file.txt")
                    ->SameFile(*fileSystem_.GetFileIdentity("C:\\Target\\file.txt")));
    EXPECT_FALSE(fileSystem_.GetFileIdentity("C:\\Link")
                     ->SameFile(*fileSystem_.GetFileIdentity("C:\\Target")));

    // Set-up refuses what Windows would: a name taken, a target that is missing or a file.
    EXPECT_EQ(fileSystem_.AddLink("C:\\Link", "C:\\Target").code(), ErrorCode::AlreadyExists);
    // A link needs an existing folder as its target: a missing path and a file both report
    // NotFound.
    EXPECT_EQ(fileSystem_.AddLink("C:\\Other", "C:\\Missing").code(), ErrorCode::NotFound);
    EXPECT_EQ(fileSystem_.AddLink("C:\\Other", "C:\\Target\\file.txt").code(),
              ErrorCode::NotFound);

    // A -> X, then X replaced by a link to A: a circle, which finds nothing instead of
    // running forever.
    ASSERT_TRUE(fileSystem_.AddDirectories("C:\\X").ok());
    ASSERT_TRUE(fileSystem_.AddLink("C:\\A", "C:\\X").ok());
    ASSERT_TRUE(fileSystem_.AddLink("C:\\B", "C:\\A").ok());
    // Removing X frees its name, so renaming B, which links to A, to X closes the loop.
    ASSERT_TRUE(fileSystem_.RemoveDirectory("C:\\X").ok());
    ASSERT_TRUE(fileSystem_.MoveFile("C:\\B", "C:\\X", ExistingTarget::Fail).ok());
    // Resolving a path through the loop gives up with NotFound for listing, lookup and creation
    // alike, while DirectoryExists on the link path itself still succeeds.
    EXPECT_EQ(fileSystem_.FindFiles("C:\\A\\*").code(), ErrorCode::NotFound);
    EXPECT_FALSE(fileSystem_.FileExists("C:\\A\\file.txt"));
    EXPECT_EQ(fileSystem_.CreateDirectory("C:\\A\\new").code(), ErrorCode::NotFound);
    EXPECT_TRUE(fileSystem_.DirectoryExists("C:\\A")) << "the link itself is still there";
}

// A hard link gives the same file a second name, and AddHardLink creates the missing folder C:\dir
// on the way. It refuses a name that is already taken, and refuses a folder as the source with
// AccessDenied.
TEST_F(MemoryFileSystemTest, HardLinksShareContentAndTimes) {
    ASSERT_TRUE(fileSystem_.AddFile("C:\\a.txt", "old").ok());
    EXPECT_EQ(fileSystem_.AddHardLink("C:\\missing.txt", "C:\\b.txt").code(),
              ErrorCode::NotFound);
    ASSERT_TRUE(fileSystem_.AddHardLink("C:\\a.txt", "C:\\dir\\b.txt").ok());
    EXPECT_EQ(fileSystem_.AddHardLink("C:\\a.txt", "C:\\dir\\b.txt").code(),
              ErrorCode::AlreadyExists);
    EXPECT_EQ(fileSystem_.AddHardLink("C:\\dir", "C:\\dir2").code(), ErrorCode::AccessDenied);

    {
        std::unique_ptr<FileWriter> writer = Open("C:\\dir\\b.txt");
        ASSERT_TRUE(writer->Write(Bytes("new")).ok());
        ASSERT_TRUE(writer->Close().ok());
    }
    // Writing through one name changes the content and last write time seen through the other,
    // while each name keeps its own name.
    EXPECT_EQ(Text(fileSystem_.ReadFile("C:\\a.txt")), "new");
    EXPECT_EQ(Entry("C:\\a.txt").lastWriteTime, Entry("C:\\dir\\b.txt").lastWriteTime);
    EXPECT_EQ(Entry("C:\\dir\\b.txt").name, "b.txt");

    // A move onto another name of the same file leaves that one name.
    ASSERT_TRUE(fileSystem_.MoveFile("C:\\a.txt", "C:\\dir\\b.txt", ExistingTarget::Replace).ok());
    EXPECT_FALSE(fileSystem_.FileExists("C:\\a.txt"));
    EXPECT_EQ(Text(fileSystem_.ReadFile("C:\\dir\\b.txt")), "new");
    // The move removes the name a.txt, so only b.txt is left and the link count falls to 1.
    EXPECT_EQ(fileSystem_.GetFileIdentity("C:\\dir\\b.txt")->linkCount, 1u);
}

}  // namespace
}  // namespace kestrover
