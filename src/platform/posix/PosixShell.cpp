// Deleting on Linux: host items removed depth first without following links, or moved into
// the drive's freedesktop trash with their ".trashinfo".
#include "platform/posix/PosixShell.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>

#include "platform/ports/WindowsPath.h"

namespace kestrover {

namespace {

Error HostError(int error, std::string_view action, std::string_view path) {
    return MakeError(ErrorCodeFromErrno(error), std::string(action) + " \"" + std::string(path) + "\"",
                     static_cast<std::uint32_t>(error));
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// Removes the host item; a folder with everything in it, depth first. lstat decides what an
// entry is, so a symbolic link is unlinked and what it leads to is never touched. Everything
// that can go goes; the first failure is reported (its errno).
int RemoveHostTree(const std::string& host) {
    struct stat info {};
    if (::lstat(host.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ::unlink(host.c_str()) == 0 ? 0 : errno;
    int firstError = 0;
    {
        std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(host.c_str()));
        if (!directory) return errno;
        while (dirent* entry = ::readdir(directory.get())) {
            std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            int error = RemoveHostTree(host + "/" + std::string(name));
            if (error != 0 && firstError == 0) firstError = error;
        }
    }
    if (firstError != 0) return firstError;
    return ::rmdir(host.c_str()) == 0 ? 0 : errno;
}

// A path as a ".trashinfo" file writes it: bytes other than unreserved characters and "/" as
// %XX.
std::string PercentEncoded(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::string LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool MakeFolder(const std::string& host) {
    return ::mkdir(host.c_str(), 0700) == 0 || errno == EEXIST;
}

// Writes the whole text to a file that must not exist yet; false when it does or on failure.
int WriteNewFile(const std::string& host, const std::string& text) {
    int descriptor = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) return errno;
    std::size_t written = 0;
    int error = 0;
    while (written < text.size()) {
        ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    if (::close(descriptor) != 0 && error == 0) error = errno;
    if (error != 0) ::unlink(host.c_str());
    return error;
}

}  // namespace

Status PosixShell::DeleteItem(std::string_view path, ShellDeletion how) {
    static constexpr std::string_view kAction = "delete";
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) {
        return MakeError(ErrorCode::InvalidData, "delete \"" + std::string(path) + "\": invalid path");
    }
    if (parsed->IsRoot()) {
        return MakeError(ErrorCode::AccessDenied, "delete the drive root " + std::string(path));
    }
    std::optional<std::string> host = fileSystem_.ToHostPath(parsed->ToString());
    struct stat info {};
    if (!host || ::lstat(host->c_str(), &info) != 0) {
        return MakeError(ErrorCode::NotFound, "delete \"" + std::string(path) + "\"");
    }
    if (how == ShellDeletion::RecycleBin) return MoveToTrash(*host, parsed->drive, path);
    int error = RemoveHostTree(*host);
    if (error != 0) return HostError(error, kAction, path);
    return {};
}

Status PosixShell::MoveToTrash(const std::string& host, char drive, std::string_view path) {
    static constexpr std::string_view kAction = "move to the recycle bin";
    std::optional<std::string> driveFolder = fileSystem_.DriveHostFolder(drive);
    if (!driveFolder) return MakeError(ErrorCode::NotFound, "drive of " + std::string(path));
    std::string trash = *driveFolder;
    if (trash.back() != '/') trash += '/';
    trash += TrashFolderName();
    const std::string files = trash + "/files";
    const std::string info = trash + "/info";
    if (!MakeFolder(trash) || !MakeFolder(files) || !MakeFolder(info)) {
        return HostError(errno, kAction, path);
    }

    const std::string name = host.substr(host.find_last_of('/') + 1);
    const std::string record = "[Trash Info]\nPath=" + PercentEncoded(host) +
                               "\nDeletionDate=" + LocalTimeNow() + "\n";
    // The ".trashinfo" file claims the name: created only when it does not exist yet, so two
    // deletions never pick the same one.
    constexpr int kMostNumbers = 100000;
    for (int number = 1; number <= kMostNumbers; ++number) {
        const std::string trashName = number == 1 ? name : name + "." + std::to_string(number);
        const std::string infoFile = info + "/" + trashName + ".trashinfo";
        const std::string target = files + "/" + trashName;
        struct stat existing {};
        if (::lstat(target.c_str(), &existing) == 0) continue;
        int error = WriteNewFile(infoFile, record);
        if (error == EEXIST) continue;
        if (error != 0) return HostError(error, kAction, path);
        if (::rename(host.c_str(), target.c_str()) != 0) {
            error = errno;
            ::unlink(infoFile.c_str());
            return HostError(error, kAction, path);
        }
        return {};
    }
    return MakeError(ErrorCode::AlreadyExists, "no free name in the recycle bin for " +
                                                   std::string(path));
}

}  // namespace kestrover
