// The Win32 file-system port under Wine: the contract suite on a scratch folder below C:\, and
// what only the real system shows: long paths and their "\\?\" form, and paths beyond any limit.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "contracts/FileSystemContract.h"
#include "platform/win32/UniqueResource.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/WindowsApi.h"

namespace kestrover::testing {
namespace {

using win32::ToWide;

// Removes a folder with everything in it, read-only entries included. It works on the
// "\\?\" form directly, so that it cleans up even what the port under test left behind.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    // When FindFirstFileW fails, the handle is empty and the loop body never runs, so only the
    // folder itself is removed.
    win32::UniqueFind find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    // The first entry comes from FindFirstFileW; each later one comes from FindNextFileW until it
    // returns FALSE.
    for (bool more = static_cast<bool>(find); more; more = ::FindNextFileW(find.get(), &data)) {
        std::wstring name = data.cFileName;
        // The "." and ".." entries must be skipped, or the recursion would climb back into this
        // folder or its parent.
        if (name == L"." || name == L"..") continue;
        // The path keeps the "\\?\" prefix that folder carries, so deep entries are reached past
        // MAX_PATH.
        std::wstring path = folder + L"\\" + name;
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // Attributes are reset to normal first, so read-only files and folders can still be
        // deleted.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            RemoveTree(path);
        } else {
            EXPECT_TRUE(::DeleteFileW(path.c_str())) << "error " << ::GetLastError();
        }
    }
    // The search handle is released before the folder itself has its attributes reset and is
    // removed.
    find.reset();
    ::SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(::RemoveDirectoryW(folder.c_str())) << "error " << ::GetLastError();
}

// A harness owns one scratch folder below C:, made with the raw Win32 API in its constructor and
// removed with all its contents in its destructor.
class Win32FileSystemHarness final : public FileSystemHarness {
public:
    Win32FileSystemHarness() {
        // The counter is shared by every harness in the process, so consecutive cases get distinct
        // folders such as C:\KestroverFs-1234-1 and C:\KestroverFs-1234-2.
        static std::atomic<int> counter{0};
        scratchPath_ = "C:\\KestroverFs-" + std::to_string(::GetCurrentProcessId()) + "-" +
                       std::to_string(++counter);
        EXPECT_TRUE(::CreateDirectoryW(ToWide(scratchPath_).c_str(), nullptr))
            << "creating " << scratchPath_ << ": error " << ::GetLastError();
    }
    // Cleanup uses the "\\?\" form, so trees that the tests built past MAX_PATH can still be
    // removed.
    ~Win32FileSystemHarness() override { RemoveTree(L"\\\\?\\" + ToWide(scratchPath_)); }

    FileSystemPort& Port() override { return fileSystem_; }
    std::string ScratchPath() override { return scratchPath_; }
    // Folder links cannot be made here: Wine's CreateSymbolicLinkW reports success and makes
    // nothing, and junctions fail. Links are tested from the host side (tests/e2e).
    bool MakeHardLink(std::string_view existingFile, std::string_view newPath) override {
        // CreateHardLinkW takes the new name first and the existing file second, and its nonzero
        // BOOL becomes true.
        return ::CreateHardLinkW(ToWide(newPath).c_str(), ToWide(existingFile).c_str(), nullptr);
    }

private:
    Win32FileSystem fileSystem_;
    std::string scratchPath_;
};

// The name generator gives "Win32" as the suffix of each contract test name.
INSTANTIATE_TEST_SUITE_P(Win32, FileSystemContract,
                         ::testing::Values(FileSystemHarnessFactory{
                             "Win32", [] { return std::make_unique<Win32FileSystemHarness>(); }}),
                         [](const ::testing::TestParamInfo<FileSystemHarnessFactory>& info) {
                             return info.param.name;
                         });

// Joins count copies of piece. For example, Repeat("\\a", 3) gives the three characters backslash
// and 'a' three times over, six characters in all.
std::string Repeat(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

std::wstring Wide(const std::string& text) { return ToWide(text); }

TEST(Win32FileSystemPath, LongAbsolutePathsTakeThePrefixedForm) {
    const std::string name(100, 'n');
    // 100 + 1 + 100 + 1 + 100 = 302 characters, past MAX_PATH even with nothing before it.
    const std::string longTail = name + "\\" + name + "\\" + name;  // 302 characters
    struct Case {
        const char* what;
        std::string given;
        std::wstring expected;
    };
    // Short and relative paths come back as given, slashes included. A long absolute path gets
    // "\\?\" (or "\\?\UNC\" for a share), backslashes, and "." and ".." resolved:
    // "c:/x/../n/./n/n" becomes "\\?\c:\n\n\n", keeping the drive letter's case. An already
    // prefixed path stays unchanged.
    const Case cases[] = {
        {"short stays", "C:\\Windows\\win.ini", L"C:\\Windows\\win.ini"},
        {"short keeps slashes", "C:/Windows/win.ini", L"C:/Windows/win.ini"},
        {"long on a drive", "C:\\" + longTail, Wide("\\\\?\\C:\\" + longTail)},
        {"long with slashes and dots", "c:/x/../" + name + "/./" + name + "/" + name,
         Wide("\\\\?\\c:\\" + longTail)},
        {"long UNC", "\\\\server\\share\\" + longTail,
         Wide("\\\\?\\UNC\\server\\share\\" + longTail)},
        {"long already prefixed", "\\\\?\\C:\\" + longTail, Wide("\\\\?\\C:\\" + longTail)},
        {"long relative stays", longTail, Wide(longTail)},
    };
    for (const Case& c : cases) {
        Result<std::wstring> path = Win32FileSystem::SystemPath(c.given);
        ASSERT_TRUE(path.ok()) << c.what;
        EXPECT_TRUE(*path == c.expected) << c.what;
    }
}

TEST(Win32FileSystemPath, PathsNoSystemCanHoldAreRefused) {
    // The first path has an embedded NUL; its length of 12 keeps "\0.txt" in the string. The
    // second is 3 + 32765 = 32768 characters, the third 70003, and the fourth 3 + 99000 bytes.
    const std::string refused[] = {
        std::string("C:\\file\0.txt", 12), "C:\\" + std::string(32765, 'a'),  // 32768 characters
        "C:\\" + std::string(70000, 'a'),        // would wrap a 16-bit byte count
        "C:\\" + Repeat("\xE2\x9C\x93", 33000),  // counted in UTF-16, not bytes
    };
    for (const std::string& path : refused) {
        Result<std::wstring> converted = Win32FileSystem::SystemPath(path);
        ASSERT_FALSE(converted.ok()) << path.size();
        EXPECT_EQ(converted.code(), ErrorCode::InvalidData) << path.size();
    }
    // The limit holds for the "\\?\" form a long path takes: four characters go to the prefix.
    EXPECT_TRUE(Win32FileSystem::SystemPath("C:\\" + std::string(32760, 'a')).ok());
    // 3 + 32760 = 32763 characters plus the 4-character prefix gives 32767, which is accepted; one
    // more character gives 32768, which is refused.
    EXPECT_FALSE(Win32FileSystem::SystemPath("C:\\" + std::string(32761, 'a')).ok());
}

// Each test gets its own harness and scratch folder. fileSystem_ is declared after harness_, so it
// binds to a harness that is already constructed.
class Win32FileSystemTest : public ::testing::Test {
protected:
    std::string Path(const std::string& relative) {
        return harness_.ScratchPath() + "\\" + relative;
    }

    Win32FileSystemHarness harness_;
    FileSystemPort& fileSystem_ = harness_.Port();
};

// Folders nested past MAX_PATH work through every operation, without the caller adding the
// "\\?\" prefix.
TEST_F(Win32FileSystemTest, EveryOperationWorksBeyondMaxPath) {
    std::string folder = harness_.ScratchPath();
    // Each level adds a backslash and 60 letters, so the five levels add 305 characters to the
    // scratch path and pass MAX_PATH.
    for (int level = 0; level < 5; ++level) {
        folder += "\\" + std::string(60, static_cast<char>('a' + level));
        ASSERT_TRUE(fileSystem_.CreateDirectory(folder).ok()) << folder.size();
    }
    ASSERT_GT(folder.size(), static_cast<std::size_t>(MAX_PATH));
    const std::string file = folder + "\\file.txt";

    auto writer = fileSystem_.CreateFile(file);
    ASSERT_TRUE(writer.ok()) << writer.error().Describe();
    const std::vector<std::uint8_t> content = {'l', 'o', 'n', 'g'};
    ASSERT_TRUE((*writer)->Write(content).ok());
    ASSERT_TRUE((*writer)->Close().ok());

    EXPECT_TRUE(fileSystem_.FileExists(file));
    EXPECT_TRUE(fileSystem_.DirectoryExists(folder));
    auto read = fileSystem_.ReadFile(file);
    ASSERT_TRUE(read.ok()) << read.error().Describe();
    EXPECT_EQ(*read, content);
    auto info = fileSystem_.GetFileInfo(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "file.txt");
    EXPECT_EQ(info->size, 4u);
    auto found = fileSystem_.FindFiles(folder + "\\*.txt");
    ASSERT_TRUE(found.ok()) << found.error().Describe();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().name, "file.txt");

    ASSERT_TRUE(fileSystem_.SetAttributes(file, FileAttribute::ReadOnly).ok());
    // A read-only file is refused with AccessDenied, so the attribute is cleared again before the
    // move and the final delete.
    EXPECT_EQ(fileSystem_.DeleteFile(file).code(), ErrorCode::AccessDenied);
    ASSERT_TRUE(fileSystem_.SetAttributes(file, FileAttribute::Normal).ok());
    const std::string moved = folder + "\\moved.txt";
    ASSERT_TRUE(fileSystem_.MoveFile(file, moved, ExistingTarget::Replace).ok());
    EXPECT_FALSE(fileSystem_.FileExists(file));
    ASSERT_TRUE(fileSystem_.DeleteFile(moved).ok());
    EXPECT_TRUE(fileSystem_.RemoveDirectory(folder).ok());
    EXPECT_FALSE(fileSystem_.DirectoryExists(folder));
}

// Beyond the system's 32767 characters every operation fails with an error, never a crash, and
// never on a shorter path the system cut the long one to.
TEST_F(Win32FileSystemTest, PathsBeyondTheSystemLimitFail) {
    ASSERT_TRUE(fileSystem_.CreateDirectory(Path("a")).ok());
    // The four paths are 40000 trailing backslashes, a single 32800-character name, 40000 nested
    // "\a" levels, and 40000 ".." steps. If its dots were resolved, that last path would shrink to
    // something short, yet every operation must still fail with InvalidData.
    const std::string paths[] = {
        Path("a") + std::string(40000, '\\'),
        Path(std::string(32800, 'a')),
        Path("a" + Repeat("\\a", 40000)),
        Path("a" + Repeat("\\..", 40000)),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path.size());
        EXPECT_EQ(fileSystem_.CreateDirectory(path).code(), ErrorCode::InvalidData);
        EXPECT_EQ(fileSystem_.RemoveDirectory(path).code(), ErrorCode::InvalidData);
        EXPECT_EQ(fileSystem_.DeleteFile(path).code(), ErrorCode::InvalidData);
        EXPECT_EQ(fileSystem_.SetAttributes(path, FileAttribute::ReadOnly).code(),
                  ErrorCode::InvalidData);
        EXPECT_EQ(fileSystem_.ReadFile(path).code(), ErrorCode::InvalidData);
        EXPECT_EQ(fileSystem_.CreateFile(path).code(), ErrorCode::InvalidData);
        EXPECT_EQ(fileSystem_.FindFiles(path + "\\*").code(), ErrorCode::InvalidData);
        // The existing folder a is the move source, so a refusal that reached the system could
        // only show up as a missing a, which the final check rules out.
        EXPECT_EQ(fileSystem_.MoveFile(Path("a"), path, ExistingTarget::Fail).code(),
                  ErrorCode::InvalidData);
        EXPECT_FALSE(fileSystem_.FileExists(path));
        EXPECT_FALSE(fileSystem_.DirectoryExists(path));
        EXPECT_FALSE(fileSystem_.GetFileInfo(path));
    }
    EXPECT_TRUE(fileSystem_.DirectoryExists(Path("a")));
}

// A second Close on the same writer fails instead of succeeding again.
TEST_F(Win32FileSystemTest, WriterClosesOnce) {
    auto writer = fileSystem_.CreateFile(Path("once.txt"));
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE((*writer)->Close().ok());
    EXPECT_FALSE((*writer)->Close().ok());
    // The file is free again: it can be replaced at once.
    EXPECT_TRUE(fileSystem_.DeleteFile(Path("once.txt")).ok());
}

TEST_F(Win32FileSystemTest, WineDrivesAreThere) {
    std::uint32_t drives = fileSystem_.LogicalDrives();
    // Bit (letter - 'A') of the LogicalDrives mask stands for that drive, so C: is bit 2, value 4.
    EXPECT_NE(drives & (1u << ('C' - 'A')), 0u);
    EXPECT_EQ(fileSystem_.GetDriveType("C:\\"), DriveType::Fixed);
    auto root = fileSystem_.GetFileInfo("C:\\");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->IsDirectory());
}

}  // namespace
}  // namespace kestrover::testing
