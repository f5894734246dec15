// What only the memory shell does: items taken back out of its recycle bin, deletions refused
// as a file in use refuses them, and the requests it records.
#include <gtest/gtest.h>

#include "platform/memory/MemoryFileSystem.h"
#include "platform/memory/MemoryShell.h"
#include "platform/memory/MemoryShellLink.h"

namespace kestrover {
namespace {

// Each test gets a memory file system and a shell that is given its address.
class MemoryShellTest : public ::testing::Test {
protected:
    // Returns the file content as text, or "<missing>" when the read fails.
    std::string Read(std::string_view path) {
        Result<std::vector<std::uint8_t>> bytes = files_.ReadFile(path);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
    }

    MemoryFileSystem files_;
    MemoryShell shell_{&files_};
};

// A recycled item moves into a hidden $Recycle.Bin on its own drive, under a folder numbered in
// deletion order: 1 for the tree and 2 for b.txt. The bin path keeps the item's stored name
// ("tree"), while the original path keeps the request's spelling with the drive letter
// upper-cased.
TEST_F(MemoryShellTest, RecycledItemsGoToTheirDrivesBinAndComeBack) {
    files_.AddDrive('D', DriveType::Fixed);
    ASSERT_TRUE(files_.AddFile("C:\\tree\\sub\\a.txt", "a").ok());
    ASSERT_TRUE(files_.AddFile("D:\\b.txt", "b").ok());
    ASSERT_TRUE(shell_.DeleteItem("c:\\TREE", ShellDeletion::RecycleBin).ok());
    ASSERT_TRUE(shell_.DeleteItem("D:\\b.txt", ShellDeletion::RecycleBin).ok());

    ASSERT_EQ(shell_.RecycleBin().size(), 2u);
    EXPECT_EQ(shell_.RecycleBin()[0].originalPath, "C:\\TREE");
    EXPECT_EQ(shell_.RecycleBin()[0].binPath, "C:\\$Recycle.Bin\\1\\tree");
    EXPECT_EQ(shell_.RecycleBin()[1].binPath, "D:\\$Recycle.Bin\\2\\b.txt");
    EXPECT_NE(files_.GetFileInfo("C:\\$Recycle.Bin")->attributes & FileAttribute::Hidden, 0u);

    // A restore matches the original path case-blind. It moves the tree back, removes its numbered
    // bin folder and drops the record, so a second restore finds nothing.
    ASSERT_TRUE(shell_.RestoreFromRecycleBin("C:\\tree").ok());
    EXPECT_EQ(Read("C:\\tree\\sub\\a.txt"), "a");
    EXPECT_FALSE(files_.DirectoryExists("C:\\$Recycle.Bin\\1"));
    ASSERT_EQ(shell_.RecycleBin().size(), 1u);
    EXPECT_EQ(shell_.RestoreFromRecycleBin("C:\\tree").code(), ErrorCode::NotFound);
}

// RefuseDeletion makes a path behave as if it were in use, matched case-blind. Recycling a tree is
// all or nothing. A permanent deletion removes what it can and keeps the refused file, yet still
// reports AccessDenied.
TEST_F(MemoryShellTest, RefusedItemsStayAndTheRestGoes) {
    ASSERT_TRUE(files_.AddFile("C:\\tree\\busy\\open.txt", "x").ok());
    ASSERT_TRUE(files_.AddFile("C:\\tree\\busy\\other.txt", "x").ok());
    ASSERT_TRUE(files_.AddFile("C:\\tree\\free.txt", "x").ok());
    shell_.RefuseDeletion("c:\\TREE\\BUSY\\open.txt");

    // The bin takes nothing of a tree that holds a refused item.
    Status recycled = shell_.DeleteItem("C:\\tree", ShellDeletion::RecycleBin);
    EXPECT_EQ(recycled.code(), ErrorCode::AccessDenied);
    EXPECT_TRUE(files_.FileExists("C:\\tree\\free.txt"));
    EXPECT_TRUE(shell_.RecycleBin().empty());

    Status deleted = shell_.DeleteItem("C:\\tree", ShellDeletion::Permanent);
    EXPECT_EQ(deleted.code(), ErrorCode::AccessDenied);
    EXPECT_TRUE(files_.FileExists("C:\\tree\\busy\\open.txt"));
    EXPECT_FALSE(files_.FileExists("C:\\tree\\busy\\other.txt"));
    EXPECT_FALSE(files_.FileExists("C:\\tree\\free.txt"));

    // A refused folder refuses everything in it.
    shell_.RefuseDeletion("C:\\locked");
    ASSERT_TRUE(files_.AddFile("C:\\locked\\in.txt", "x").ok());
    EXPECT_EQ(shell_.DeleteItem("C:\\locked\\in.txt", ShellDeletion::Permanent).code(),
              ErrorCode::AccessDenied);

    // Every DeleteItem call is recorded with its path as given, the refused calls included.
    EXPECT_EQ(shell_.DeletionRequests(),
              (std::vector<std::string>{"C:\\tree", "C:\\tree", "C:\\locked\\in.txt"}));
}

// A file held by an open writer can be neither deleted nor recycled. After Close it can be
// recycled.
TEST_F(MemoryShellTest, OpenWriterKeepsItsFile) {
    ASSERT_TRUE(files_.AddFile("C:\\open.txt", "x").ok());
    Result<std::unique_ptr<FileWriter>> writer = files_.CreateFile("C:\\open.txt");
    ASSERT_TRUE(writer.ok());
    for (ShellDeletion how : {ShellDeletion::Permanent, ShellDeletion::RecycleBin}) {
        EXPECT_EQ(shell_.DeleteItem("C:\\open.txt", how).code(), ErrorCode::AccessDenied);
    }
    ASSERT_TRUE((*writer)->Close().ok());
    EXPECT_TRUE(shell_.DeleteItem("C:\\open.txt", ShellDeletion::RecycleBin).ok());
}

// A shell built without a file system refuses deletion as Unsupported. It still gives icon indexes
// by attribute and records the folders it opened and the properties it showed.
TEST_F(MemoryShellTest, WithoutAFileSystemNothingIsDeleted) {
    MemoryShell alone;
    EXPECT_EQ(alone.DeleteItem("C:\\a.txt", ShellDeletion::Permanent).code(),
              ErrorCode::Unsupported);
    EXPECT_EQ(alone.SmallIconIndex("C:\\a", FileAttribute::Directory), 3);
    EXPECT_EQ(alone.SmallIconIndex("C:\\a.txt", FileAttribute::Archive), 1);
    ASSERT_TRUE(alone.OpenFolder("C:\\a").ok());
    ASSERT_TRUE(alone.ShowProperties("C:\\a.txt").ok());
    EXPECT_EQ(alone.OpenedFolders(), std::vector<std::string>{"C:\\a"});
    EXPECT_EQ(alone.PropertiesShown(), std::vector<std::string>{"C:\\a.txt"});
}

// Targets are registered by path and matched case-blind, but resolving succeeds only once a file
// exists at that path. The target and arguments come from Set, not from the file's content.
TEST_F(MemoryShellTest, ShortcutTargetsSetByTheTestWinWhileTheFileExists) {
    MemoryShellLink links(files_);
    links.Set("C:\\App.lnk", {"C:\\app.exe", "-x"});
    EXPECT_EQ(links.ResolveShortcut("C:\\app.lnk").code(), ErrorCode::NotFound);
    ASSERT_TRUE(files_.AddFile("C:\\app.lnk", "not parsed").ok());
    Result<ShortcutTarget> read = links.ResolveShortcut("C:\\APP.LNK");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->target, "C:\\app.exe");
    EXPECT_EQ(read->arguments, "-x");
}

}  // namespace
}  // namespace kestrover
