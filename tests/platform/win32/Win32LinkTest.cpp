// Links under Wine, made on the host side: a Windows program cannot make one there (Wine's
// CreateSymbolicLinkW makes nothing, junctions fail), so tests/e2e/wine-links.sh plants host
// symbolic links to folders in drive_c and names their folder in KESTROVER_LINK_FIXTURE;
// without it these cases are skipped. The folder holds:
//   target\file.txt, empty\, tree\inner.txt, tree\link -> target, top link -> target,
//   empty link -> empty, recycled link -> target
// (Host links to files are left out: Wine lists them as plain files, and deleting one there
// deletes its target, which nothing on the Windows side can prevent.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/win32/WideText.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/WindowsApi.h"

namespace kestrover {
namespace {

class Win32LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t value[1024];
        DWORD length = ::GetEnvironmentVariableW(L"KESTROVER_LINK_FIXTURE", value, 1024);
        if (length == 0 || length >= 1024) GTEST_SKIP() << "no links planted by the host";
        fixture_ = win32::FromWide(std::wstring_view(value, length));
    }
    std::string Path(std::string_view relative) { return fixture_ + "\\" + std::string(relative); }
    std::string Read(std::string_view relative) {
        Result<std::vector<std::uint8_t>> bytes = files_.ReadFile(Path(relative));
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
    }
    // The attributes the folder listing gives the entry; 0 when it is not listed.
    std::uint32_t Listed(std::string_view relative) {
        const std::string path = Path(relative);
        const std::size_t separator = path.find_last_of('\\');
        Result<std::vector<FileEntry>> entries = files_.FindFiles(path.substr(0, separator) + "\\*");
        if (!entries) return 0;
        auto entry = std::find_if(entries->begin(), entries->end(), [&](const FileEntry& e) {
            return e.name == path.substr(separator + 1);
        });
        return entry == entries->end() ? 0 : entry->attributes;
    }

    std::string fixture_;
    Win32FileSystem files_;
    Win32Shell shell_;
};

constexpr std::uint32_t kFolderLink = FileAttribute::Directory | FileAttribute::ReparsePoint;

TEST_F(Win32LinkTest, FolderLinksAreListedAsThemselves) {
    EXPECT_EQ(Listed("top link") & kFolderLink, kFolderLink);
    EXPECT_EQ(files_.GetFileInfo(Path("top link")).value_or(FileEntry{}).attributes & kFolderLink,
              kFolderLink);
    EXPECT_EQ(Listed("tree\\link") & kFolderLink, kFolderLink);
    EXPECT_EQ(Listed("target") & FileAttribute::ReparsePoint, 0u);
    EXPECT_EQ(Read("top link\\file.txt"), "kept");
}

// Where the system cannot remove a link alone (Wine), the deletion is refused and the link
// stays; either way nothing it leads to is touched, an empty target folder included.
TEST_F(Win32LinkTest, DeletionNeverReachesThroughALink) {
    Status deleted = shell_.DeleteItem(Path("tree"), ShellDeletion::Permanent);
    if (deleted.ok()) {
        EXPECT_FALSE(files_.DirectoryExists(Path("tree")));
    } else {
        EXPECT_EQ(deleted.code(), ErrorCode::AccessDenied) << deleted.error().Describe();
        EXPECT_EQ(Listed("tree\\link") & kFolderLink, kFolderLink);
        EXPECT_EQ(Listed("tree\\inner.txt"), 0u) << "what is no link still goes";
    }
    for (const char* link : {"top link", "empty link"}) {
        deleted = shell_.DeleteItem(Path(link), ShellDeletion::Permanent);
        if (deleted.ok()) {
            EXPECT_EQ(Listed(link), 0u) << link;
        } else {
            EXPECT_EQ(deleted.code(), ErrorCode::AccessDenied) << link;
        }
    }
    Status removed = files_.RemoveDirectory(Path("empty link"));
    if (!removed.ok()) {
        EXPECT_EQ(removed.code(), ErrorCode::AccessDenied);
    }
    EXPECT_EQ(Read("target\\file.txt"), "kept");
    EXPECT_TRUE(files_.DirectoryExists(Path("empty")));
}

// The recycle bin takes a link as itself, or refuses it where the system's bin would take
// what it leads to (Wine).
TEST_F(Win32LinkTest, RecycleBinNeverTakesWhatALinkLeadsTo) {
    Status recycled = shell_.DeleteItem(Path("recycled link"), ShellDeletion::RecycleBin);
    if (recycled.ok()) {
        EXPECT_EQ(Listed("recycled link"), 0u);
    } else {
        EXPECT_EQ(recycled.code(), ErrorCode::AccessDenied) << recycled.error().Describe();
        EXPECT_EQ(Listed("recycled link") & kFolderLink, kFolderLink);
    }
    EXPECT_EQ(Read("target\\file.txt"), "kept");
}

}  // namespace
}  // namespace kestrover
