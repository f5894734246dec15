// The posix shell: what the trash records of a recycled item, names taken twice, the trash
// folder kept out of the drive's listings, links deleted as themselves, and what Linux lacks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixProcessWindows.h"
#include "platform/posix/PosixShell.h"
#include "platform/posix/TemporaryHostFolder.h"

namespace kestrover {
namespace {

using testing::TemporaryHostFolder;

// Each test gets a fresh temporary host folder mapped as fixed drive C: and a shell working
// through that mapping.
class PosixShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.Made());
        files_.MapDrive('C', host_.Host(), DriveType::Fixed);
    }

    // Host path below the drive root's trash folder. For example, Trash("files/x") gives the host
    // folder, then TrashFolderName(), then "/files/x".
    std::string Trash(std::string_view relative) {
        return host_.Host(TrashFolderName() + "/" + std::string(relative));
    }

    TemporaryHostFolder host_;
    PosixFileSystem files_;
    PosixShell shell_{files_};
};

TEST_F(PosixShellTest, RecycledItemIsRecordedForTheDesktopTrash) {
    host_.Write("dir/a b%.txt", "content");

    // The drive path is upper case while the host file is lower case, so the shell has to find the
    // entry without regard to letter case.
    ASSERT_TRUE(shell_.DeleteItem("C:\\DIR\\A B%.TXT", ShellDeletion::RecycleBin).ok());
    EXPECT_FALSE(host_.Exists("dir/a b%.txt"));
    EXPECT_EQ(host_.Read(TrashFolderName() + "/files/a b%.txt"), "content");
    const std::string info = host_.Read(TrashFolderName() + "/info/a b%.txt.trashinfo");
    // Path must be the host path with the space written as %20 and the percent sign as %25, and
    // the dot is escaped for the regex. DeletionDate must be a time such as 2000-01-02T03:04:05
    // with no zone, followed by a newline.
    const std::regex expected("\\[Trash Info\\]\nPath=" + host_.Host() +
                              "/dir/a%20b%25\\.txt\n"
                              "DeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\n");
    EXPECT_TRUE(std::regex_match(info, expected)) << info;
}

TEST_F(PosixShellTest, NameAlreadyInTheTrashGetsANumber) {
    // The same name is recycled three times, each time with new content, so the trash has to keep
    // every copy apart.
    for (const char* content : {"first", "second", "third"}) {
        host_.Write("x.txt", content);
        ASSERT_TRUE(shell_.DeleteItem("C:\\x.txt", ShellDeletion::RecycleBin).ok());
    }
    // The first copy keeps the plain name. Later copies get ".2" and ".3" after the whole name,
    // extension included, and the info file carries the same name plus ".trashinfo".
    EXPECT_EQ(host_.Read(TrashFolderName() + "/files/x.txt"), "first");
    EXPECT_EQ(host_.Read(TrashFolderName() + "/files/x.txt.2"), "second");
    EXPECT_EQ(host_.Read(TrashFolderName() + "/files/x.txt.3"), "third");
    EXPECT_TRUE(host_.Exists(TrashFolderName() + "/info/x.txt.3.trashinfo"));
}

TEST_F(PosixShellTest, TrashFolderIsNoPartOfTheDrive) {
    host_.Write("junk.tmp", "x");
    // A folder with the trash's name deeper in the drive, to show that only the one at the root is
    // hidden.
    host_.Write("sub/" + TrashFolderName() + "/kept.txt", "x");
    ASSERT_TRUE(shell_.DeleteItem("C:\\junk.tmp", ShellDeletion::RecycleBin).ok());
    ASSERT_TRUE(host_.Exists(TrashFolderName()));

    // Only "sub" may be listed, because junk.tmp went to the trash and the root trash folder
    // itself is not listed.
    Result<std::vector<FileEntry>> root = files_.FindFiles("C:\\*");
    ASSERT_TRUE(root.ok());
    ASSERT_EQ(root->size(), 1u);
    EXPECT_EQ(root->front().name, "sub");
    // Asked for by its drive path, the trash folder gives neither entries nor file info.
    EXPECT_TRUE(files_.FindFiles("C:\\" + TrashFolderName())->empty());
    EXPECT_FALSE(files_.GetFileInfo("C:\\" + TrashFolderName()).has_value());
    // Only the drive root's trash is the bin's.
    EXPECT_EQ(files_.FindFiles("C:\\sub\\*")->size(), 1u);
}

TEST_F(PosixShellTest, LinksAreDeletedAsThemselves) {
    host_.Write("target/file.txt", "kept");
    host_.Write("target.txt", "kept too");
    ASSERT_EQ(::symlink(host_.Host("target.txt").c_str(), host_.Host("file link").c_str()), 0);
    // The dangling link points at a relative name that does not exist, so its deletion cannot
    // depend on following it.
    ASSERT_EQ(::symlink("nowhere", host_.Host("dangling").c_str()), 0);
    ASSERT_EQ(::symlink(host_.Host("target").c_str(), host_.Host("folder link").c_str()), 0);

    // Permanent deletion removes each link itself, whether it leads to a file, to nothing or to a
    // folder; the checks after the loop show both targets keep their content.
    for (const char* link : {"file link", "dangling", "folder link"}) {
        Status deleted = shell_.DeleteItem(std::string("C:\\") + link, ShellDeletion::Permanent);
        EXPECT_TRUE(deleted.ok()) << link;
        EXPECT_FALSE(host_.Exists(link)) << link;
    }
    EXPECT_EQ(host_.Read("target.txt"), "kept too");
    EXPECT_EQ(host_.Read("target/file.txt"), "kept");

    // The bin takes a link as itself.
    ASSERT_EQ(::symlink(host_.Host("target").c_str(), host_.Host("folder link").c_str()), 0);
    ASSERT_TRUE(shell_.DeleteItem("C:\\folder link", ShellDeletion::RecycleBin).ok());
    // is_symlink does not follow the link, so this proves the trash holds the link and not a copy
    // of the folder.
    EXPECT_TRUE(std::filesystem::is_symlink(Trash("files/folder link")));
    EXPECT_EQ(host_.Read("target/file.txt"), "kept");

    // The file system removes links the same way, each by the call for its kind.
    ASSERT_EQ(::symlink(host_.Host("target.txt").c_str(), host_.Host("file link").c_str()), 0);
    ASSERT_EQ(::symlink(host_.Host("target").c_str(), host_.Host("folder link").c_str()), 0);
    EXPECT_TRUE(files_.DeleteFile("C:\\file link").ok());
    EXPECT_FALSE(files_.RemoveDirectory("C:\\file link").ok());
    // RemoveDirectory takes away the folder link while target/file.txt behind it stays readable.
    EXPECT_TRUE(files_.RemoveDirectory("C:\\folder link").ok());
    EXPECT_EQ(host_.Read("target.txt"), "kept too");
    EXPECT_EQ(host_.Read("target/file.txt"), "kept");
}

TEST_F(PosixShellTest, DriveRootIsNeverDeleted) {
    for (ShellDeletion how : {ShellDeletion::Permanent, ShellDeletion::RecycleBin}) {
        // The drive root is refused with AccessDenied both permanently and through the bin, and
        // the host folder still exists afterwards.
        Status deleted = shell_.DeleteItem("C:\\", how);
        ASSERT_FALSE(deleted.ok());
        EXPECT_EQ(deleted.code(), ErrorCode::AccessDenied);
    }
    EXPECT_TRUE(std::filesystem::is_directory(host_.Path()));
}

TEST_F(PosixShellTest, WhatLinuxHasNotIsUnsupportedOrEmpty) {
    host_.MakeFolder("dir");
    // Opening a folder and showing properties report Unsupported, and the small icon index is 0.
    EXPECT_EQ(shell_.OpenFolder("C:\\dir").code(), ErrorCode::Unsupported);
    EXPECT_EQ(shell_.ShowProperties("C:\\dir").code(), ErrorCode::Unsupported);
    EXPECT_EQ(shell_.SmallIconIndex("C:\\dir", FileAttribute::Directory), 0);

    // The posix process port finds no process or top window by name, and closing the handle given
    // reports NotFound.
    PosixProcessWindows processes;
    EXPECT_FALSE(processes.IsRunning("chrome.exe"));
    EXPECT_FALSE(processes.FindTopWindow("chrome.exe").has_value());
    EXPECT_EQ(processes.SendCloseCommand(0x10010).code(), ErrorCode::NotFound);
}

}  // namespace
}  // namespace kestrover
