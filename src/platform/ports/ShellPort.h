// The shell port: what the program asks of the Windows shell and of other programs — showing
// a registry key in the system registry editor and a file in Explorer, deleting files the
// way Explorer deletes them (to the recycle bin or for good), and file icons.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/Result.h"

namespace kestrover {

enum class ShellDeletion { RecycleBin, Permanent };

class ShellPort {
public:
    virtual ~ShellPort() = default;

    // Shows the key in the system registry editor. target is the key as the editor names it:
    // a full root name, a backslash and the path ("HKEY_LOCAL_MACHINE\Software\Vendor"), or the
    // root name alone. A running editor is closed first and waited for, since it writes the
    // key it shows as its "LastKey" when it closes; then target is written as "LastKey" of
    // HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Applets\Regedit and the
    // editor started, which opens on it. Unsupported where there is no editor to start.
    virtual Status OpenRegistryEditor(std::string_view target) = 0;

    // Opens an Explorer window on the folder of path with the file or folder itself selected
    // ("explorer.exe /select,"path""). A path holding a double quote or a zero character
    // cannot be passed whole: InvalidData, and nothing is started. Unsupported where there is
    // no Explorer.
    virtual Status ExplorerSelect(std::string_view path) = 0;

    // Opens the folder in the system's file browser. Unsupported where there is none.
    virtual Status OpenFolder(std::string_view path) = 0;
    // Shows the shell's properties dialog of a file or folder (the "properties" verb).
    // Unsupported where there is no shell.
    virtual Status ShowProperties(std::string_view path) = 0;

    // Deletes one file, or one folder with everything in it, silently: no question, no error
    // box, no progress window. With RecycleBin the item goes to the recycle bin whole and can
    // be taken back out from there; with Permanent it is gone. A junction or symbolic link is
    // removed itself: nothing is ever deleted through one, and a folder's deletion never
    // descends into one. Paths longer than 260 characters work. NotFound when nothing is
    // there; AccessDenied when the item, or something in the folder, is in use or protected
    // (a folder may then be left partly deleted, never what a link leads to).
    virtual Status DeleteItem(std::string_view path, ShellDeletion how) = 0;

    // The index of the small icon the system image list shows for an item of this name and
    // attributes, looked up by its kind and extension without reading it; 0 when none.
    virtual int SmallIconIndex(std::string_view path, std::uint32_t attributes) = 0;
};

}  // namespace kestrover
