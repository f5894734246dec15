// The shell port on Linux: there is no registry editor, Explorer or properties dialog to
// start; deletions go to the freedesktop trash of the mapped drive, or for good.
#pragma once

#include <string>

#include "platform/posix/PosixFileSystem.h"
#include "platform/ports/ShellPort.h"

namespace kestrover {

// DeleteItem works on the host items the Windows paths of the file system name:
// - Permanent removes a file, or a folder depth first, looking at each entry with lstat: a
//   symbolic link is unlinked itself and never followed, whatever it leads to.
// - RecycleBin moves the item whole with rename(2) into the freedesktop trash of the user at
//   the root of its drive's host folder: "<drive folder>/.Trash-<uid>/files/<name>", with
//   "info/<name>.trashinfo" naming its host path (percent-encoded) and the local deletion time,
//   so a desktop's trash can put it back. A name already in the trash becomes "name.2",
//   "name.3"... An item on another host file system than its drive's folder cannot be moved
//   there (rename fails) and stays. The trash folder itself is hidden from the file system's
//   listings (PosixFileSystem).
class PosixShell final : public ShellPort {
public:
    explicit PosixShell(PosixFileSystem& fileSystem) : fileSystem_(fileSystem) {}

    // Unsupported, naming the target; the last target asked for is kept.
    Status OpenRegistryEditor(std::string_view target) override {
        lastRegistryEditorTarget_ = target;
        return MakeError(ErrorCode::Unsupported,
                         "no registry editor on this system to show " + std::string(target));
    }
    const std::string& LastRegistryEditorTarget() const { return lastRegistryEditorTarget_; }

    Status ExplorerSelect(std::string_view path) override {
        return MakeError(ErrorCode::Unsupported,
                         "no Explorer on this system to show " + std::string(path));
    }
    Status OpenFolder(std::string_view path) override {
        return MakeError(ErrorCode::Unsupported,
                         "no file browser on this system to open " + std::string(path));
    }
    Status ShowProperties(std::string_view path) override {
        return MakeError(ErrorCode::Unsupported,
                         "no properties dialog on this system for " + std::string(path));
    }

    Status DeleteItem(std::string_view path, ShellDeletion how) override;

    // There is no system image list: every item gets the first icon.
    int SmallIconIndex(std::string_view, std::uint32_t) override { return 0; }

private:
    Status MoveToTrash(const std::string& host, char drive, std::string_view path);

    PosixFileSystem& fileSystem_;
    std::string lastRegistryEditorTarget_;
};

}  // namespace kestrover
