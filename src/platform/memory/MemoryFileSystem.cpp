// In-memory file system: a tree of folders and files per drive, behaving as kernel32 does on
// an NTFS drive where the tests can tell (errors, attributes, times, open files).
#include "platform/memory/MemoryFileSystem.h"

#include <algorithm>

#include "core/Unicode.h"
#include "platform/ports/FileMask.h"

namespace kestrover {

namespace {

// The Win32 codes kernel32 gives for the same failures, kept as the errors' native codes.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kNotSameDevice = 17;
constexpr std::uint32_t kSharingViolation = 32;
constexpr std::uint32_t kInvalidParameter = 87;
constexpr std::uint32_t kDiskFull = 112;
constexpr std::uint32_t kInvalidName = 123;
constexpr std::uint32_t kDirectoryNotEmpty = 145;
constexpr std::uint32_t kAlreadyExists = 183;
constexpr std::uint32_t kNotADirectory = 267;

// Links followed to reach one path before it counts as a loop, as the system gives up too.
constexpr int kMostLinksFollowed = 32;

// 2026-01-01 00:00:00 UTC in FILETIME ticks.
constexpr std::uint64_t kClockStart = 134116992000000000ULL;
// FILETIME counts 100-nanosecond intervals, so 10,000,000 ticks make one second; each Tick moves
// the clock on by that much.
constexpr std::uint64_t kTicksPerSecond = 10000000ULL;

// The attributes SetFileAttributes can change; Directory and Normal follow from the node.
constexpr std::uint32_t kSettableAttributes = FileAttribute::ReadOnly | FileAttribute::Hidden |
                                              FileAttribute::System | FileAttribute::Archive |
                                              0x100 /* temporary */ | 0x1000 /* offline */ |
                                              0x2000 /* not content indexed */;

// Every unparsable path reports InvalidData with the invalid-name native code, and a message
// shaped like: add file "C:\a": invalid path.
Error InvalidPath(std::string_view path, std::string_view action) {
    return MakeError(ErrorCode::InvalidData,
                     std::string(action) + " \"" + std::string(path) + "\": invalid path",
                     kInvalidName);
}

// Same message shape without the suffix. Each caller picks the code and native code to match the
// failure.
Error Failure(ErrorCode code, std::uint32_t nativeCode, std::string_view action,
              std::string_view path) {
    return MakeError(code, std::string(action) + " \"" + std::string(path) + "\"", nativeCode);
}

}  // namespace

// A folder or a file. Its names are the keys it is kept under in its folders: a file with hard
// links is one node kept under several names.
struct MemoryFileSystem::Node {
    // Taken from nextNodeId_, which only grows, so ids are never shared except by one node's
    // several hard-link names.
    std::uint64_t id = 0;  // the file index of its identity
    // Raised by AddHardLink and lowered by DeleteFile and MoveFile; folders stay at 1.
    int names = 1;         // how many folder entries name it
    bool directory = false;
    // A junction: the folder it leads to. It is a folder of its own with no children; paths
    // through it continue in the target.
    std::optional<WindowsPath> link;
    std::uint32_t attributes = 0;  // settable bits only
    std::uint64_t creationTime = 0;
    std::uint64_t lastAccessTime = 0;
    std::uint64_t lastWriteTime = 0;
    std::vector<std::uint8_t> content;
    // The shared_ptr values let one file sit under several keys. Open writers also keep a node
    // alive after its entry is removed. FindFiles lists entries in NameLess order.
    std::map<std::string, std::shared_ptr<Node>, NameLess> children;
    // Counts the Writer objects holding this node; nonzero makes InUse true.
    int openWriters = 0;

    // Files start with Archive set and folders with no attributes; all three times equal now.
    static std::shared_ptr<Node> Make(std::uint64_t id, bool directory, std::uint64_t now) {
        auto node = std::make_shared<Node>();
        node->id = id;
        node->directory = directory;
        node->attributes = directory ? 0 : FileAttribute::Archive;
        node->creationTime = node->lastAccessTime = node->lastWriteTime = now;
        return node;
    }

    Node* Child(std::string_view childName) {
        auto found = children.find(childName);
        return found == children.end() ? nullptr : found->second.get();
    }

    // The creation time is left as it is.
    void Touch(std::uint64_t now) { lastWriteTime = lastAccessTime = now; }

    bool IsReadOnly() const { return (attributes & FileAttribute::ReadOnly) != 0; }

    // Windows refuses to delete, replace or move a file someone has open, and to move a
    // folder with an open file below it.
    bool InUse() const {
        if (openWriters > 0) return true;
        // A folder is in use when any file beneath it is open. A junction has no children, so open
        // files under its target do not count.
        return std::any_of(children.begin(), children.end(),
                           [](const auto& child) { return child.second->InUse(); });
    }

    // Reported attributes combine the stored bits with Directory for folders and ReparsePoint for
    // junctions. A file whose bits were all cleared reports Normal rather than 0, and folders
    // report size 0.
    FileEntry Entry(std::string_view name) const {
        FileEntry entry;
        entry.name = std::string(name);
        entry.attributes = attributes | (directory ? FileAttribute::Directory : 0);
        if (link) entry.attributes |= FileAttribute::ReparsePoint;
        if (entry.attributes == 0) entry.attributes = FileAttribute::Normal;
        entry.size = directory ? 0 : content.size();
        entry.creationTime = creationTime;
        entry.lastAccessTime = lastAccessTime;
        entry.lastWriteTime = lastWriteTime;
        return entry;
    }
};

// Each Writer counts as one open handle on its node from construction until Close or destruction.
// Release clears file_, so the count drops only once whichever comes first.
class MemoryFileSystem::Writer final : public FileWriter {
public:
    Writer(MemoryFileSystem& fileSystem, std::shared_ptr<Node> file, std::string path)
        : fileSystem_(fileSystem), file_(std::move(file)), path_(std::move(path)) {
        ++file_->openWriters;
    }
    ~Writer() override { Release(); }

    Status Write(std::span<const std::uint8_t> bytes) override {
        if (!file_) return MakeError(ErrorCode::Io, "write to a closed file");
        std::size_t size = bytes.size();
        std::int64_t& budget = fileSystem_.writeBudget_;
        // A negative writeBudget_ means no limit; otherwise the write is cut to what is left.
        // Example: with budget 10 and 25 bytes, 10 bytes are appended, the budget drops to 0, and
        // the call reports disk full with the partial content kept.
        if (budget >= 0 && static_cast<std::uint64_t>(budget) < size) {
            size = static_cast<std::size_t>(budget);
        }
        file_->content.insert(file_->content.end(), bytes.begin(), bytes.begin() + size);
        // The times move only when bytes were actually added.
        if (size > 0) file_->Touch(fileSystem_.Tick());
        if (budget >= 0) budget -= static_cast<std::int64_t>(size);
        if (size < bytes.size()) {
            return Failure(ErrorCode::Io, kDiskFull, "write to", path_);
        }
        return {};
    }

    Status Close() override {
        // A second Close fails with Io without touching the node, and so does a Write after Close.
        if (!file_) return MakeError(ErrorCode::Io, "close of a closed file");
        Release();
        return {};
    }

private:
    void Release() {
        if (!file_) return;
        --file_->openWriters;
        file_.reset();
    }

    MemoryFileSystem& fileSystem_;
    std::shared_ptr<Node> file_;
    std::string path_;
};

// Every new file system starts at the same clock value, with one fixed drive C.
MemoryFileSystem::MemoryFileSystem() : clock_(kClockStart) { AddDrive('C', DriveType::Fixed); }

MemoryFileSystem::~MemoryFileSystem() = default;

// Returns the current time and then moves the clock one second on, so each later change gets a
// later stamp.
std::uint64_t MemoryFileSystem::Tick() {
    std::uint64_t now = clock_;
    clock_ += kTicksPerSecond;
    return now;
}

// Lower-case letters are stored upper-case. Adding an existing drive only changes its type and
// keeps its tree, and a new root takes the clock as it is, without a tick.
void MemoryFileSystem::AddDrive(char letter, DriveType type) {
    assert(((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) &&
           "a drive is a letter");
    if (letter >= 'a') letter = static_cast<char>(letter - 'a' + 'A');
    Drive& drive = drives_[letter];
    drive.type = type;
    if (!drive.root) drive.root = Node::Make(nextNodeId_++, true, clock_);
}

// Drops the drive's whole tree. Open Writers keep their nodes alive through their shared_ptr, but
// nothing can find those nodes any more.
void MemoryFileSystem::RemoveDrive(char letter) {
    if (letter >= 'a') letter = static_cast<char>(letter - 'a' + 'A');
    drives_.erase(letter);
}

// Walks the components from the drive's root, following junctions on each folder it passes through
// but not on the last node, so a path naming a junction yields the junction itself. A path with no
// components yields the root, and a trailing separator on a file yields nullptr.
MemoryFileSystem::Node* MemoryFileSystem::Find(const WindowsPath& path, int linksFollowed) {
    auto drive = drives_.find(path.drive);
    if (drive == drives_.end()) return nullptr;
    Node* node = drive->second.root.get();
    for (const std::string& name : path.components) {
        node = Follow(node, linksFollowed);
        if (!node || !node->directory) return nullptr;
        node = node->Child(name);
        if (!node) return nullptr;
    }
    if (path.trailingSeparator && !node->directory) return nullptr;
    return node;
}

// Find and Follow call each other, and linksFollowed grows with every hop across both. Past
// kMostLinksFollowed the result is nullptr: a junction leading to itself resolves back to itself
// on each hop and fails on the 33rd.
MemoryFileSystem::Node* MemoryFileSystem::Follow(Node* node, int linksFollowed) {
    while (node && node->link) {
        if (++linksFollowed > kMostLinksFollowed) return nullptr;
        node = Find(*node->link, linksFollowed);
    }
    return node;
}

// Unlike Find, this also follows a junction at the end of the path, and it returns only folders.
MemoryFileSystem::Node* MemoryFileSystem::FindFolder(const WindowsPath& path) {
    Node* node = Follow(Find(path), 0);
    return node && node->directory ? node : nullptr;
}

// Creates each missing component as a folder and follows junctions on the way down. A component
// that is a file fails with AlreadyExists, and folders made before a failure stay in place.
Result<MemoryFileSystem::Node*> MemoryFileSystem::MakeFolders(const WindowsPath& path) {
    auto drive = drives_.find(path.drive);
    if (drive == drives_.end()) {
        return Failure(ErrorCode::NotFound, kPathNotFound, "create folder", path.ToString());
    }
    Node* node = drive->second.root.get();
    for (const std::string& name : path.components) {
        Node* child = node->Child(name);
        if (!child) {
            std::uint64_t now = Tick();
            auto made = Node::Make(nextNodeId_++, true, now);
            child = made.get();
            // Each new folder and its parent's write time share one tick.
            node->children.emplace(name, std::move(made));
            node->Touch(now);
        }
        if (!child->directory) {
            return Failure(ErrorCode::AlreadyExists, kAlreadyExists, "create folder",
                           path.ToString());
        }
        node = Follow(child, 0);
        if (!node) {
            return Failure(ErrorCode::NotFound, kPathNotFound, "create folder", path.ToString());
        }
    }
    return node;
}

// Goes through OpenForWriting rather than CreateFile, so failNextCreation_ does not fire. An
// existing read-only or open file at the path makes it fail.
Status MemoryFileSystem::AddFile(std::string_view path, std::string_view content) {
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed || parsed->IsRoot()) return InvalidPath(path, "add file");
    Result<Node*> folder = MakeFolders(parsed->Parent());
    if (!folder) return folder.error();
    auto writer = OpenForWriting(path);
    if (!writer) return writer.error();
    // Set-up data is not subject to the injected disk limit.
    Node* file = Find(*parsed);
    // The node is looked up again by path because the Writer keeps it private.
    if (!file) return Failure(ErrorCode::NotFound, kPathNotFound, "add file", path);
    file->content.assign(content.begin(), content.end());
    return (*writer)->Close();
}

// Creates every missing folder along the path; a drive root has no components and succeeds
// whenever its drive exists.
Status MemoryFileSystem::AddDirectories(std::string_view path) {
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) return InvalidPath(path, "add folders");
    Result<Node*> folder = MakeFolders(*parsed);
    if (!folder) return folder.error();
    return {};
}

// Stores the given values as they are, without a tick. Find does not follow a final junction, so a
// junction's own times change.
Status MemoryFileSystem::SetFileTimes(std::string_view path, std::uint64_t creation,
                                      std::uint64_t lastAccess, std::uint64_t lastWrite) {
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) return InvalidPath(path, "set times of");
    Node* node = Find(*parsed);
    if (!node) return Failure(ErrorCode::NotFound, kFileNotFound, "set times of", path);
    node->creationTime = creation;
    node->lastAccessTime = lastAccess;
    node->lastWriteTime = lastWrite;
    return {};
}

// Only real children of the folder are listed, with no "." or ".." entries. Each is listed under
// the key it is stored under, so a hard-linked file appears once per name in that folder.
Result<std::vector<FileEntry>> MemoryFileSystem::FindFiles(std::string_view pattern) {
    std::optional<FindPattern> parsed = ParseFindPattern(pattern);
    if (!parsed) return InvalidPath(pattern, "find");
    Node* folder = FindFolder(parsed->folder);
    if (!folder) return Failure(ErrorCode::NotFound, kPathNotFound, "find", pattern);
    std::vector<FileEntry> entries;
    for (const auto& [name, child] : folder->children) {
        if (MatchesFileMask(name, parsed->mask)) entries.push_back(child->Entry(name));
    }
    return entries;
}

std::optional<FileEntry> MemoryFileSystem::GetFileInfo(std::string_view path) {
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    // Like a search for the one name: a root or a name followed by a separator finds nothing.
    if (!parsed || parsed->IsRoot() || parsed->trailingSeparator) return std::nullopt;
    // The name is looked up in its parent, so the entry's name is the key as stored, and a
    // junction is reported as itself.
    Node* folder = FindFolder(parsed->Parent());
    if (!folder) return std::nullopt;
    auto found = folder->children.find(parsed->Name());
    if (found == folder->children.end()) return std::nullopt;
    return found->second->Entry(found->first);
}

// volume is the drive letter's character code, index the node id and linkCount its names. Two
// hard-link names of one file give equal identities with linkCount 2.
std::optional<FileIdentity> MemoryFileSystem::GetFileIdentity(std::string_view path) {
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) return std::nullopt;
    Node* node = Find(*parsed);
    if (!node) return std::nullopt;
    FileIdentity identity;
    identity.volume = static_cast<std::uint64_t>(parsed->drive);
    identity.index = node->id;
    identity.linkCount = static_cast<std::uint32_t>(node->names);
    return identity;
}

// The target must already be a folder, and the link's parent must exist without taking the name.
// The junction is a childless folder node whose link holds the target path, stored without a
// trailing separator.
Status MemoryFileSystem::AddLink(std::string_view linkPath, std::string_view targetFolder) {
    static constexpr std::string_view kAction = "add link";
    std::optional<WindowsPath> link = ParseWindowsPath(linkPath);
    if (!link || link->IsRoot()) return InvalidPath(linkPath, kAction);
    std::optional<WindowsPath> target = ParseWindowsPath(targetFolder);
    if (!target) return InvalidPath(targetFolder, kAction);
    if (!FindFolder(*target)) {
        return Failure(ErrorCode::NotFound, kPathNotFound, kAction, targetFolder);
    }
    Node* parent = FindFolder(link->Parent());
    if (!parent) return Failure(ErrorCode::NotFound, kPathNotFound, kAction, linkPath);
    if (parent->Child(link->Name())) {
        return Failure(ErrorCode::AlreadyExists, kAlreadyExists, kAction, linkPath);
    }
    std::uint64_t now = Tick();
    auto node = Node::Make(nextNodeId_++, true, now);
    target->trailingSeparator = false;
    node->link = *target;
    parent->children.emplace(link->Name(), std::move(node));
    parent->Touch(now);
    return {};
}

// The existing name must be a file (a folder gives AccessDenied) on the same drive as the new
// name. Missing folders of the new name are created, and the new key shares the node, raising
// names.
Status MemoryFileSystem::AddHardLink(std::string_view existingFile, std::string_view newPath) {
    static constexpr std::string_view kAction = "add hard link";
    std::optional<WindowsPath> existing = ParseWindowsPath(existingFile);
    if (!existing) return InvalidPath(existingFile, kAction);
    std::optional<WindowsPath> added = ParseWindowsPath(newPath);
    if (!added || added->IsRoot()) return InvalidPath(newPath, kAction);
    Node* existingFolder = existing->IsRoot() ? nullptr : FindFolder(existing->Parent());
    if (!existingFolder || !existingFolder->Child(existing->Name())) {
        return Failure(ErrorCode::NotFound, kFileNotFound, kAction, existingFile);
    }
    std::shared_ptr<Node> shared = existingFolder->children.find(existing->Name())->second;
    if (shared->directory) {
        return Failure(ErrorCode::AccessDenied, kAccessDenied, kAction, existingFile);
    }
    if (existing->drive != added->drive) {
        return Failure(ErrorCode::Io, kNotSameDevice, kAction, newPath);
    }
    Result<Node*> parent = MakeFolders(added->Parent());
    if (!parent) return parent.error();
    if ((*parent)->Child(added->Name())) {
        return Failure(ErrorCode::AlreadyExists, kAlreadyExists, kAction, newPath);
    }
    ++shared->names;
    (*parent)->children.emplace(added->Name(), std::move(shared));
    (*parent)->Touch(Tick());
    return {};
}

// A final junction is not followed, and a junction never counts as a file.
bool MemoryFileSystem::FileExists(std::string_view path) {
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) return false;
    Node* node = Find(*parsed);
    return node && !node->directory;
}

// A junction counts as a folder here because its node is one, whether or not its target still
// exists.
bool MemoryFileSystem::DirectoryExists(std::string_view path) {
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) return false;
    Node* node = Find(*parsed);
    return node && node->directory;
}

// Unlike AddDirectories, the parent must already exist. A root reports AlreadyExists when its
// drive exists, and PathNotFound otherwise.
Status MemoryFileSystem::CreateDirectory(std::string_view path) {
    static constexpr std::string_view kAction = "create folder";
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) return InvalidPath(path, kAction);
    if (parsed->IsRoot()) {
        if (Find(*parsed)) return Failure(ErrorCode::AlreadyExists, kAlreadyExists, kAction, path);
        return Failure(ErrorCode::NotFound, kPathNotFound, kAction, path);
    }
    Node* parent = FindFolder(parsed->Parent());
    if (!parent) return Failure(ErrorCode::NotFound, kPathNotFound, kAction, path);
    if (parent->Child(parsed->Name())) {
        return Failure(ErrorCode::AlreadyExists, kAlreadyExists, kAction, path);
    }
    std::uint64_t now = Tick();
    parent->children.emplace(parsed->Name(), Node::Make(nextNodeId_++, true, now));
    parent->Touch(now);
    return {};
}

Status MemoryFileSystem::RemoveDirectory(std::string_view path) {
    static constexpr std::string_view kAction = "remove folder";
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) return InvalidPath(path, kAction);
    Node* node = Find(*parsed);
    // The checks run in order: missing, not a folder, root, not empty.
    if (!node) return Failure(ErrorCode::NotFound, kFileNotFound, kAction, path);
    if (!node->directory) return Failure(ErrorCode::InvalidData, kNotADirectory, kAction, path);
    if (parsed->IsRoot()) return Failure(ErrorCode::AccessDenied, kAccessDenied, kAction, path);
    // A link has no children of its own: removing it leaves its target alone.
    if (!node->children.empty()) {
        return Failure(ErrorCode::Io, kDirectoryNotEmpty, kAction, path);
    }
    // The parent exists, because Find reached the node through it.
    Node* parent = FindFolder(parsed->Parent());
    parent->children.erase(parsed->Name());
    parent->Touch(Tick());
    return {};
}

Status MemoryFileSystem::MoveFile(std::string_view from, std::string_view to,
                                  ExistingTarget existing) {
    static constexpr std::string_view kAction = "move";
    std::optional<WindowsPath> source = ParseWindowsPath(from);
    if (!source) return InvalidPath(from, kAction);
    std::optional<WindowsPath> target = ParseWindowsPath(to);
    if (!target) return InvalidPath(to, kAction);

    // The checks run in order: source missing, either end a root, source in use, trailing
    // separator on a file target, folder across drives, folder into itself, target folder missing.
    // A file may move across drives, since it only changes folders.
    Node* node = Find(*source);
    if (!node) return Failure(ErrorCode::NotFound, kFileNotFound, kAction, from);
    if (source->IsRoot() || target->IsRoot()) {
        return Failure(ErrorCode::AccessDenied, kAccessDenied, kAction, from);
    }
    if (node->InUse()) return Failure(ErrorCode::AccessDenied, kSharingViolation, kAction, from);
    if (target->trailingSeparator && !node->directory) {
        return Failure(ErrorCode::InvalidData, kInvalidName, kAction, to);
    }
    if (node->directory && source->drive != target->drive) {
        return Failure(ErrorCode::Io, kNotSameDevice, kAction, from);
    }
    // Example: moving C:\a to C:\a\b fails with invalid parameter, while moving C:\a onto C:\a
    // passes this check.
    if (node->directory && source->Contains(*target) && !source->SameAs(*target)) {
        return Failure(ErrorCode::InvalidData, kInvalidParameter, kAction, to);
    }
    Node* targetFolder = FindFolder(target->Parent());
    if (!targetFolder) return Failure(ErrorCode::NotFound, kPathNotFound, kAction, to);

    Node* sourceFolder = FindFolder(source->Parent());
    auto sourceEntry = sourceFolder->children.find(source->Name());
    // moving holds its own reference, so the node outlives the erasing of its source entry.
    std::shared_ptr<Node> moving = sourceEntry->second;
    auto occupantEntry = targetFolder->children.find(target->Name());
    Node* occupant =
        occupantEntry == targetFolder->children.end() ? nullptr : occupantEntry->second.get();
    if (occupant == node && (targetFolder != sourceFolder || occupantEntry != sourceEntry)) {
        // Another name of the same file: the source name goes, as a rename onto a hard link
        // of itself leaves one name.
        --node->names;
        sourceFolder->children.erase(sourceEntry);
        sourceFolder->Touch(Tick());
        return {};
    }
    if (occupant && occupant != node) {
        // Replacing needs permission from the caller. It is refused for folders on either side,
        // for a read-only occupant and for an open one; the occupant then loses one name.
        if (existing == ExistingTarget::Fail) {
            return Failure(ErrorCode::AlreadyExists, kAlreadyExists, kAction, to);
        }
        if (occupant->directory || node->directory || occupant->IsReadOnly()) {
            return Failure(ErrorCode::AccessDenied, kAccessDenied, kAction, to);
        }
        if (occupant->InUse()) {
            return Failure(ErrorCode::AccessDenied, kSharingViolation, kAction, to);
        }
        --occupant->names;
        // Erasing the occupant leaves sourceEntry valid even within the same folder, since map
        // erase invalidates only the erased iterator and the occupant's entry differs.
        targetFolder->children.erase(occupantEntry);
    }

    // A move keeps the file's own times; the folders it leaves and enters change.
    sourceFolder->children.erase(sourceEntry);
    // Erasing before emplacing means that when source and target name the same entry, the node
    // goes back under the target's spelling of the name.
    targetFolder->children.emplace(target->Name(), moving);
    std::uint64_t now = Tick();
    sourceFolder->Touch(now);
    targetFolder->Touch(now);
    return {};
}

Status MemoryFileSystem::DeleteFile(std::string_view path) {
    static constexpr std::string_view kAction = "delete";
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) return InvalidPath(path, kAction);
    Node* node = Find(*parsed);
    if (!node) return Failure(ErrorCode::NotFound, kFileNotFound, kAction, path);
    // A junction is a folder node, so deleting one here fails with AccessDenied.
    if (node->directory || node->IsReadOnly()) {
        return Failure(ErrorCode::AccessDenied, kAccessDenied, kAction, path);
    }
    if (node->InUse()) return Failure(ErrorCode::AccessDenied, kSharingViolation, kAction, path);
    Node* parent = FindFolder(parsed->Parent());
    // The entry may hold the node's last reference.
    --node->names;
    // Other hard-link names keep the node alive with one fewer names.
    parent->children.erase(parsed->Name());
    parent->Touch(Tick());
    return {};
}

Status MemoryFileSystem::SetAttributes(std::string_view path, std::uint32_t attributes) {
    static constexpr std::string_view kAction = "set attributes of";
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) return InvalidPath(path, kAction);
    Node* node = Find(*parsed);
    if (!node) return Failure(ErrorCode::NotFound, kFileNotFound, kAction, path);
    // Only settable bits are stored: Directory|Hidden stores Hidden alone. No tick is taken, so
    // the times stay.
    node->attributes = attributes & kSettableAttributes;
    return {};
}

Result<std::vector<std::uint8_t>> MemoryFileSystem::ReadFile(std::string_view path) {
    static constexpr std::string_view kAction = "read";
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) return InvalidPath(path, kAction);
    Node* node = Find(*parsed);
    if (!node) return Failure(ErrorCode::NotFound, kFileNotFound, kAction, path);
    if (node->directory) return Failure(ErrorCode::AccessDenied, kAccessDenied, kAction, path);
    // Returns a copy of the content, and an open writer does not block reading.
    return node->content;
}

Result<std::unique_ptr<FileWriter>> MemoryFileSystem::CreateFile(std::string_view path) {
    // A one-shot failure: the flag is cleared before failing, so only the next call fails.
    if (failNextCreation_) {
        failNextCreation_ = false;
        return Failure(ErrorCode::AccessDenied, kAccessDenied, "create", path);
    }
    return OpenForWriting(path);
}

Result<std::unique_ptr<FileWriter>> MemoryFileSystem::OpenForWriting(std::string_view path) {
    static constexpr std::string_view kAction = "create";
    std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed || parsed->IsRoot() || parsed->trailingSeparator) {
        return InvalidPath(path, kAction);
    }
    Node* parent = FindFolder(parsed->Parent());
    if (!parent) return Failure(ErrorCode::NotFound, kPathNotFound, kAction, path);
    // The tick is taken before the checks, so a refused open still moves the clock.
    std::uint64_t now = Tick();
    std::shared_ptr<Node> file;
    auto found = parent->children.find(parsed->Name());
    if (found != parent->children.end()) {
        file = found->second;
        if (file->directory || file->IsReadOnly()) {
            return Failure(ErrorCode::AccessDenied, kAccessDenied, kAction, path);
        }
        if (file->InUse()) {
            return Failure(ErrorCode::AccessDenied, kSharingViolation, kAction, path);
        }
        // Overwriting keeps the name's letter case and the creation time, as CREATE_ALWAYS does.
        file->content.clear();
        file->attributes |= FileAttribute::Archive;
        file->Touch(now);
    } else {
        file = Node::Make(nextNodeId_++, false, now);
        parent->children.emplace(parsed->Name(), file);
        parent->Touch(now);
    }
    return std::unique_ptr<FileWriter>(
        std::make_unique<Writer>(*this, std::move(file), std::string(path)));
}

std::uint32_t MemoryFileSystem::LogicalDrives() {
    std::uint32_t mask = 0;
    // Bit 0 stands for A. Drives C and D give 0b1100 = 12; the default single drive C gives 4.
    for (const auto& [letter, drive] : drives_) mask |= 1u << (letter - 'A');
    return mask;
}

DriveType MemoryFileSystem::GetDriveType(std::string_view root) {
    // An unparsable root or an unknown drive reports NoRootDirectory.
    std::optional<char> letter = ParseDriveRoot(root);
    if (!letter) return DriveType::NoRootDirectory;
    auto drive = drives_.find(*letter);
    if (drive == drives_.end()) return DriveType::NoRootDirectory;
    return drive->second.type;
}

}  // namespace kestrover
