// The shell port on Windows: the registry editor opened on a key through its "LastKey" value,
// Explorer started on a folder or on a file's folder with the file selected, the properties
// dialog, deletion to the recycle bin or for good, and the system image list's icons.
#pragma once

#include <string>

#include "platform/ports/ShellPort.h"

namespace kestrover {

// DeleteItem:
// - RecycleBin goes through SHFileOperationW (FO_DELETE with FOF_ALLOWUNDO, silent, no
//   confirmation, no error box). The shell cannot recycle a path of MAX_PATH (260) characters
//   or more: such a path fails with Unsupported, saying it is too long for the recycle bin,
//   and nothing is deleted. Where a drive has no recycle bin the shell deletes for good
//   without asking, since no question may be shown. The item is checked gone afterwards: an
//   item the shell left in place is AccessDenied. A link the system cannot open as itself is
//   refused (AccessDenied): Wine's bin would take what a host symbolic link leads to.
// - Permanent is a walk of our own in the "\\?\" long-path form: depth first with
//   FindFirstFileExW, a read-only attribute cleared before an item is removed, and never into
//   an entry with FILE_ATTRIBUTE_REPARSE_POINT: a link to a folder is removed with
//   RemoveDirectoryW and a link to a file with DeleteFileW, which remove the link itself. A
//   link the system cannot open as itself (Wine's host symbolic links) is left in place and
//   the deletion fails with AccessDenied, see Win32FileSystem::OpensLinkItself.
class Win32Shell final : public ShellPort {
public:
    // editorCommand: the command line that starts the editor; the Windows folder's
    // "regedit.exe" when empty (this process is a 64-bit one, so it is the 64-bit editor).
    explicit Win32Shell(std::wstring editorCommand = {})
        : editorCommand_(std::move(editorCommand)) {}

    Status OpenRegistryEditor(std::string_view target) override;
    Status ExplorerSelect(std::string_view path) override;
    // Starts the Windows folder's Explorer on the folder. NotFound when it is no folder;
    // InvalidData for a path that cannot be passed whole (a quote or a zero character).
    Status OpenFolder(std::string_view path) override;
    // ShellExecuteExW with the "properties" verb (SEE_MASK_INVOKEIDLIST). The dialog belongs to
    // this process and closes with it.
    Status ShowProperties(std::string_view path) override;
    Status DeleteItem(std::string_view path, ShellDeletion how) override;
    // SHGetFileInfoW with SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES.
    int SmallIconIndex(std::string_view path, std::uint32_t attributes) override;

private:
    std::wstring editorCommand_;
};

// The command line that starts explorer (a program path) on path's folder with path selected:
// the program quoted, then /select, and the quoted path.
std::wstring ExplorerSelectCommandLine(std::wstring_view explorer, std::wstring_view path);
// The command line that starts explorer on a folder: the program and the folder, each quoted.
std::wstring ExplorerOpenCommandLine(std::wstring_view explorer, std::wstring_view folder);

}  // namespace kestrover
