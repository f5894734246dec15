// The test shell's deletions: to a recycle bin folder on the item's own drive, or for good
// depth first, never through a link; refusals as a file in use gives them.
#include "platform/memory/MemoryShell.h"

#include <algorithm>
#include <optional>

#include "core/Unicode.h"
#include "platform/ports/WindowsPath.h"

namespace kestrover {

namespace {

// What Windows reports for a file another program holds open.
constexpr std::uint32_t kSharingViolation = 32;

// The sharing-violation native code lets callers tell an in-use refusal from other AccessDenied
// errors.
Error InUse(std::string_view path) {
    return MakeError(ErrorCode::AccessDenied, "delete \"" + std::string(path) + "\": in use",
                     kSharingViolation);
}

// A backslash is added only when the folder lacks one, so "C:\" and "a" give "C:\a", not "C:\\a".
std::string Join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '\\') path += '\\';
    path += name;
    return path;
}

}  // namespace

// A path that does not parse is never refused; otherwise each stored path is parsed again, and any
// that contains this one refuses it, so refusing a folder covers everything below it.
bool MemoryShell::Refused(std::string_view path) const {
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) return false;
    return std::any_of(refused_.begin(), refused_.end(), [&](const std::string& refused) {
        std::optional<WindowsPath> folder = ParseWindowsPath(refused);
        return folder && folder->Contains(*parsed);
    });
}

void MemoryShell::RefuseDeletion(std::string_view path) { refused_.insert(NameUpper(path)); }

// The request is recorded before any check, so DeletionRequests also lists deletions that fail.
Status MemoryShell::DeleteItem(std::string_view path, ShellDeletion how) {
    deletionRequests_.emplace_back(path);
    if (!fileSystem_) {
        return MakeError(ErrorCode::Unsupported, "no file system to delete " + std::string(path));
    }
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) {
        return MakeError(ErrorCode::InvalidData, "delete \"" + std::string(path) + "\": invalid path");
    }
    if (parsed->IsRoot()) {
        return MakeError(ErrorCode::AccessDenied, "delete the drive root " + std::string(path));
    }
    const std::string itemPath = parsed->ToString();
    std::optional<FileEntry> item = fileSystem_->GetFileInfo(itemPath);
    if (!item) return MakeError(ErrorCode::NotFound, "delete \"" + std::string(path) + "\"");

    // Permanent deletion goes entry by entry and may leave part of a folder behind, while the bin
    // path below checks refusals up front.
    if (how == ShellDeletion::Permanent) return DeletePermanently(itemPath);

    // The bin takes the item whole or not at all: anything refused in it keeps it in place.
    for (const std::string& refused : refused_) {
        std::optional<WindowsPath> refusedPath = ParseWindowsPath(refused);
        // Both directions count: a refused file inside a folder keeps the folder out of the bin,
        // and a refused folder above keeps a file in it out too.
        if (refusedPath && (parsed->Contains(*refusedPath) || refusedPath->Contains(*parsed))) {
            return InUse(path);
        }
    }
    // The bin sits on the item's own drive, so the move below never crosses drives.
    const std::string bin = std::string(1, parsed->drive) + ":\\$Recycle.Bin";
    if (!fileSystem_->DirectoryExists(bin)) {
        Status made = fileSystem_->CreateDirectory(bin);
        if (!made) return made;
        // As on Windows, the bin is hidden and a system folder.
        (void)fileSystem_->SetAttributes(bin, FileAttribute::Hidden | FileAttribute::System);
    }
    // Numbering starts after the count of recorded items and skips names already taken: with two
    // recorded items and an existing "C:\$Recycle.Bin\3", the item goes into folder 4.
    std::size_t number = recycleBin_.size() + 1;
    while (fileSystem_->GetFileInfo(bin + "\\" + std::to_string(number))) ++number;
    const std::string folder = bin + "\\" + std::to_string(number);
    Status made = fileSystem_->CreateDirectory(folder);
    if (!made) return made;
    const std::string binPath = Join(folder, item->name);
    Status moved = fileSystem_->MoveFile(itemPath, binPath, ExistingTarget::Fail);
    // A failed move leaves the new numbered folder empty, so it is removed again on a best-effort
    // basis.
    if (!moved) {
        (void)fileSystem_->RemoveDirectory(folder);
        return moved;
    }
    recycleBin_.push_back(RecycledItem{itemPath, binPath});
    return {};
}

Status MemoryShell::DeletePermanently(const std::string& path) {
    std::optional<FileEntry> item = fileSystem_->GetFileInfo(path);
    if (!item) return MakeError(ErrorCode::NotFound, "delete \"" + path + "\"");
    if (Refused(path)) return InUse(path);

    // A folder with ReparsePoint is a link; it is removed but never walked, so what it leads to
    // survives.
    const bool link = (item->attributes & FileAttribute::ReparsePoint) != 0;
    if (item->IsDirectory() && !link) {
        Result<std::vector<FileEntry>> entries = fileSystem_->FindFiles(Join(path, "*"));
        if (!entries) return entries.error();
        std::optional<Error> firstFailure;
        for (const FileEntry& entry : *entries) {
            // Every entry is tried even after a failure, so all that can go goes, and only the
            // first error is kept.
            Status deleted = DeletePermanently(Join(path, entry.name));
            if (!deleted && !firstFailure) firstFailure = deleted.error();
        }
        // What could not go keeps the folder; the first failure says why.
        if (firstFailure) return *firstFailure;
        return fileSystem_->RemoveDirectory(path);
    }
    // A link goes itself, whatever it leads to.
    if (item->IsDirectory()) return fileSystem_->RemoveDirectory(path);
    // ReadOnly is cleared first, and Directory and ReparsePoint are dropped from the new set:
    // ReadOnly|Hidden becomes Hidden, and ReadOnly alone becomes Normal, since a set of zero is
    // not passed.
    if ((item->attributes & FileAttribute::ReadOnly) != 0) {
        std::uint32_t attributes = item->attributes & ~(FileAttribute::ReadOnly |
                                                        FileAttribute::Directory |
                                                        FileAttribute::ReparsePoint);
        Status cleared =
            fileSystem_->SetAttributes(path, attributes == 0 ? FileAttribute::Normal : attributes);
        if (!cleared) return cleared;
    }
    return fileSystem_->DeleteFile(path);
}

Status MemoryShell::RestoreFromRecycleBin(std::string_view originalPath) {
    auto item = std::find_if(recycleBin_.begin(), recycleBin_.end(), [&](const RecycledItem& it) {
        return NamesEqual(it.originalPath, originalPath);
    });
    if (item == recycleBin_.end()) {
        return MakeError(ErrorCode::NotFound,
                         "no recycled item from \"" + std::string(originalPath) + "\"");
    }
    // Fail keeps whatever now sits at the original path; the item then stays in the bin and stays
    // recorded.
    Status moved = fileSystem_->MoveFile(item->binPath, item->originalPath, ExistingTarget::Fail);
    if (!moved) return moved;
    // The numbered folder that held the item is removed afterwards, and a failure there is
    // ignored.
    const std::string folder = item->binPath.substr(0, item->binPath.find_last_of('\\'));
    (void)fileSystem_->RemoveDirectory(folder);
    recycleBin_.erase(item);
    return {};
}

}  // namespace kestrover
