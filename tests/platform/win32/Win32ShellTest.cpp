// The Win32 shell port's Explorer: the command lines it starts, and the paths it refuses to
// pass on (nothing is started for them); small icons; shortcuts the shell itself saves, read by
// the byte reader, and ours read by the shell.
#include <gtest/gtest.h>

#include <string>

#include "core/Text.h"
#include "platform/ports/ShellLinkFile.h"
#include "platform/win32/ComApartment.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32ShellLink.h"
#include "platform/win32/WindowsApi.h"

#include <objidl.h>
#include <shlguid.h>
#include <shobjidl.h>

namespace kestrover {
namespace {

// Both the explorer path and the selected path are quoted whole, so the comma in "a,b.exe" stays
// part of the path and does not split the argument.
TEST(Win32ShellTest, ExplorerSelectsThePathGivenWhole) {
    EXPECT_EQ(
        ExplorerSelectCommandLine(L"C:\\windows\\explorer.exe", L"C:\\Program Files\\a,b.exe"),
        L"\"C:\\windows\\explorer.exe\" /select,\"C:\\Program Files\\a,b.exe\"");

    Win32Shell shell;
    // The first path holds a quote that would close the quoted argument and add a /root switch.
    // The second holds an embedded NUL; its length of 6 keeps "b" after it. Both are refused with
    // InvalidData.
    for (const std::string& path :
         {std::string("C:\\a\" /root,\"C:\\b"), std::string("C:\\a\0b", 6)}) {
        const Status shown = shell.ExplorerSelect(path);
        ASSERT_FALSE(shown);
        EXPECT_EQ(shown.error().code, ErrorCode::InvalidData);
    }
}

TEST(Win32ShellTest, ExplorerOpensTheFolderGivenWhole) {
    // Opening a folder passes the quoted folder path alone, with no /select switch.
    EXPECT_EQ(ExplorerOpenCommandLine(L"C:\\windows\\explorer.exe", L"C:\\Program Files\\a,b"),
              L"\"C:\\windows\\explorer.exe\" \"C:\\Program Files\\a,b\"");

    Win32Shell shell;
    EXPECT_EQ(shell.OpenFolder("C:\\a\" /root,\"C:\\b").code(), ErrorCode::InvalidData);
    // A folder that does not exist is reported as NotFound.
    EXPECT_EQ(shell.OpenFolder("C:\\no such folder here").code(), ErrorCode::NotFound);
}

TEST(Win32ShellTest, SmallIconsComeFromTheSystemImageList) {
    Win32Shell shell;
    // A file that does not exist still gets an icon index of 0 or more, because the attributes
    // passed describe the entry. A path with an embedded NUL gets index 0.
    EXPECT_GE(shell.SmallIconIndex("C:\\no such folder\\file.txt", FileAttribute::Normal), 0);
    EXPECT_GE(shell.SmallIconIndex("C:\\Windows", FileAttribute::Directory), 0);
    EXPECT_EQ(shell.SmallIconIndex(std::string("C:\\a\0b", 6), 0), 0);
}

TEST(Win32ShellTest, RecycleBinRefusesPathsTooLongForTheShell) {
    Win32FileSystem files;
    const std::string folder = "C:\\KestroverLongRecycle-" + std::to_string(::GetCurrentProcessId());
    // The deep folder is the base folder plus two 120-character names, well past MAX_PATH. The
    // shell's recycle bin refuses such a path with Unsupported and leaves it in place.
    const std::string deep = folder + "\\" + std::string(120, 'd') + "\\" + std::string(120, 'e');
    ASSERT_TRUE(files.CreateDirectory(folder).ok());
    ASSERT_TRUE(files.CreateDirectory(folder + "\\" + std::string(120, 'd')).ok());
    ASSERT_TRUE(files.CreateDirectory(deep).ok());

    Win32Shell shell;
    Status recycled = shell.DeleteItem(deep, ShellDeletion::RecycleBin);
    EXPECT_EQ(recycled.code(), ErrorCode::Unsupported);
    EXPECT_TRUE(files.DirectoryExists(deep));
    // Permanent deletion takes the long form and has no such limit.
    ASSERT_TRUE(shell.DeleteItem(folder, ShellDeletion::Permanent).ok());
    // Deleting the base folder permanently takes the deep folders below it as well.
    EXPECT_FALSE(files.DirectoryExists(folder));
}

// A shortcut saved by the shell's own IShellLinkW, for the byte reader to read.
std::vector<std::uint8_t> ShortcutSavedByTheShell(const std::wstring& file, const wchar_t* target,
                                                  const wchar_t* arguments) {
    // COM has to be set up on this thread before CoCreateInstance can make the shell link object.
    win32::EnsureComApartment();
    win32::ComPointer<IShellLinkW> link;
    EXPECT_TRUE(SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IShellLinkW, link.put())));
    // Each failure returns an empty vector, which the caller's ASSERT_FALSE(saved.empty()) turns
    // into a stopped test.
    if (!link) return {};
    EXPECT_TRUE(SUCCEEDED(link->SetPath(target)));
    EXPECT_TRUE(SUCCEEDED(link->SetArguments(arguments)));
    win32::ComPointer<IPersistFile> persist;
    EXPECT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, persist.put())));
    if (!persist) return {};
    EXPECT_TRUE(SUCCEEDED(persist->Save(file.c_str(), TRUE)));
    Win32FileSystem files;
    // The saved shortcut is read back through the file-system port as raw bytes for
    // ParseShellLinkFile.
    Result<std::vector<std::uint8_t>> bytes = files.ReadFile(win32::FromWide(file));
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

TEST(Win32ShellTest, ShortcutsTheShellSavesAreReadByTheByteReaderToo) {
    const std::string folder = "C:\\KestroverLinks-" + std::to_string(::GetCurrentProcessId());
    Win32FileSystem files;
    ASSERT_TRUE(files.CreateDirectory(folder).ok());
    // The target exists, so that the shell stores it as a file path.
    ASSERT_TRUE(files.CreateDirectory(folder + "\\Zoë app").ok());
    {
        // The block scope destroys the writer, after Close, before the shell is asked to save a
        // link to the file.
        auto writer = files.CreateFile(folder + "\\Zoë app\\run.exe");
        ASSERT_TRUE(writer.ok());
        ASSERT_TRUE((*writer)->Close().ok());
    }
    // The folder name contains a non-ASCII letter, so both readers have to carry it through their
    // text conversion.
    const std::string target = folder + "\\Zoë app\\run.exe";
    const std::vector<std::uint8_t> saved = ShortcutSavedByTheShell(
        win32::ToWide(folder + "\\saved.lnk"), win32::ToWide(target).c_str(), L"--now \"x y\"");
    ASSERT_FALSE(saved.empty());

    // The byte reader parses the bytes saved by the shell; the target is compared ignoring letter
    // case, and the arguments exactly, quotes and space included.
    Result<ShortcutTarget> read = ParseShellLinkFile(saved);
    ASSERT_TRUE(read.ok()) << read.error().Describe();
    EXPECT_TRUE(EqualsNoCase(read->target, target)) << read->target;
    EXPECT_EQ(read->arguments, "--now \"x y\"");

    // The same file is read again through the shell, so both readers must agree on one shortcut.
    Result<ShortcutTarget> resolved = Win32ShellLink().ResolveShortcut(folder + "\\saved.lnk");
    ASSERT_TRUE(resolved.ok()) << resolved.error().Describe();
    EXPECT_TRUE(EqualsNoCase(resolved->target, target)) << resolved->target;
    EXPECT_EQ(resolved->arguments, "--now \"x y\"");
    // Permanent deletion removes the test folder together with the shortcut and the target it
    // holds.
    ASSERT_TRUE(Win32Shell().DeleteItem(folder, ShellDeletion::Permanent).ok());
}

}  // namespace
}  // namespace kestrover
