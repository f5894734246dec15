// FileFinder: searches folders for files by masks, with filters on size and attributes, marks
// shortcuts that lead nowhere, and finds duplicate files by their content; each found file
// becomes a found-file entry of the result list.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Result.h"
#include "platform/ports/Platform.h"

namespace kestrover {

enum class SizeComparison { GreaterThan, LessThan };  // the size filter's "greater" / "lesser"
enum class DuplicateOrder { ByName, BySize };         // rName / rSize

// The file panel's options.
struct FileFinderOptions {
    std::string masks;    // FindT: masks separated by semicolons (see SplitFileMasks)
    std::string folders;  // FindPath: folders separated by semicolons; empty means "C:"
    bool sizeFilter = false;  // cSize
    std::string sizeText;     // eSize: kilobytes, fractions allowed (see ParseKilobytes)
    SizeComparison sizeComparison = SizeComparison::GreaterThan;
    bool hiddenFolders = false;  // cHid: also walk hidden folders
    bool systemFolders = false;  // cSys: also walk system folders
    bool duplicates = false;     // cDouble
    DuplicateOrder duplicateOrder = DuplicateOrder::ByName;
    // Duplicates are always files of equal content; by default they must also share their name
    // (ignoring case). With byContent equal files group whatever their names.
    bool byContent = false;
    bool linkCheck = false;  // cLnk: mark shortcuts whose target does not exist
};

// The masks of the mask field: split at semicolons, each piece trimmed; empty pieces are
// ignored, so ";;" holds no mask at all (and a search with no mask finds nothing, rather than
// everything). A piece that begins with a full stop gets "*" in front: ".tmp" is "*.tmp", and a
// lone "." becomes "*.", which matches the names without a dot (files without an extension,
// and such folders). A mask given twice (ignoring case) is kept once.
std::vector<std::string> SplitFileMasks(std::string_view text);

// The folders of the folder field: split at semicolons, each piece trimmed, empty pieces
// ignored, trailing backslashes removed ("C:\Data\" is "C:\Data", "C:\" is "C:"); a folder
// given twice (ignoring case) is kept once. No folder at all means "C:".
std::vector<std::string> SplitSearchFolders(std::string_view text);

// The size field as kilobytes: a decimal number, with a full stop or a comma before its
// fractions ("1.5", "1,5"); an empty text or anything that is not a number counts as 0.
double ParseKilobytes(std::string_view text);

// The size filter: the size in kilobytes (bytes / 1024, with fractions) at least the number
// with GreaterThan, at most the number with LessThan. Folders count as size 0, so with LessThan
// and 0 only empty files and folders pass.
bool PassesSizeFilter(std::uint64_t size, double kilobytes, SizeComparison comparison);

// "dhsra": folder, hidden, system, read-only, archive, each a hyphen when absent.
std::string AttributeLetters(std::uint32_t attributes);

// A drive root: a drive letter and a colon, with or without a backslash ("C:", "c:\").
bool IsDriveRoot(std::string_view path);

// One file (or folder) the finder lists.
struct FoundFile {
    std::string path;  // the full path: the folder searched, a backslash and the name
    FileEntry entry;   // name, attributes, size and times as listed
    int folderIcon = 0;  // the system image list's small icons of the folder and of the file
    int fileIcon = 0;
    bool linkTargetMissing = false;  // a shortcut whose target is set and does not exist
    std::string linkTarget;          // the shortcut's target, when the link check read one
    // Duplicates: the number of the file's group (1, 2, ... in the order asked for); 0 for a
    // file listed by a plain search.
    std::size_t duplicateGroup = 0;
};

// A last-write time in local time as the entries show it: "dd/mm/yyyy hh:mm:ss".
std::string FoundFileDateText(const ClockPort& clock, std::uint64_t lastWriteTime);

// The found-file entry of a plain search: "|", then each followed by "|": the folder's icon
// index, the file's icon index, the attribute letters, the size in bytes, the last-write time
// in local time as "dd/mm/yyyy hh:mm:ss", the link mark ("x" or empty); last the full path.
// The text begins with "|", which the list draws as a found file.
std::string FoundFileEntryText(const FoundFile& file, const ClockPort& clock);

// The entry of a duplicate: the group number in six digits (more when there are more groups),
// "|", the size in bytes, "|" and the full path ("000002|4096|C:\Music\song.mp3"). The groups
// are numbered in the order rName or rSize asks for, so a list sorted by its whole texts (the
// list filter) keeps each group together and the groups in that order.
std::string DuplicateEntryText(const FoundFile& file);

// A row of the finder's list taken apart: what the file menu and the command line need.
struct FoundFileRow {
    std::string path;  // the text after the last "|"
    bool duplicate = false;
    std::size_t duplicateGroup = 0;
    std::uint32_t attributes = 0;  // from the attribute letters (duplicates: none)
    std::uint64_t size = 0;
    std::string date;  // "dd/mm/yyyy hh:mm:ss"; empty for duplicates
    bool linkTargetMissing = false;

    bool IsFolder() const;
};
// Nothing for a text that is neither form.
std::optional<FoundFileRow> ParseFoundFileRow(std::string_view text);

// The content hash the duplicate search groups files by: 64 bits, fast, seeded, stable across
// runs and platforms. Equal hashes are confirmed by comparing the bytes.
std::uint64_t ContentHash(const std::uint8_t* bytes, std::size_t size, std::uint64_t seed = 0);

// How the finder talks to whoever runs it. Every callback may be left empty.
struct FileFinderCallbacks {
    // The status label: the folder being searched.
    std::function<void(std::string_view)> showStatus;
    // The duplicate analysis begins ("Analyzing ..." in the labels).
    std::function<void()> beginAnalysis;
    // Called between entries and between the files of the analysis.
    std::function<void()> pumpMessages;
    // Each file listed: at once in a plain search, in group order after the analysis.
    std::function<void(const FoundFile&)> found;
};

struct FileFinderReport {
    bool stopped = false;
    std::size_t listed = 0;           // files handed to `found`
    std::uint64_t totalSize = 0;      // their sizes added up
    std::size_t foldersSearched = 0;  // folders listed
    // Folders that could not be listed (missing, refused): they yield nothing.
    std::vector<std::string> foldersNotListed;
    std::size_t candidates = 0;       // duplicates: the files compared
    std::size_t duplicateGroups = 0;
    std::size_t filesRead = 0;  // duplicates: files whose content was read (some twice)
};

class FileFinder {
public:
    explicit FileFinder(Platform& platform, FileFinderCallbacks callbacks = {});
    ~FileFinder();
    FileFinder(const FileFinder&) = delete;
    FileFinder& operator=(const FileFinder&) = delete;

    // Searches every folder of the options, one after the other, into one list. In each
    // folder the subfolders are searched first, depth first; then the folder's entries that
    // match a mask (each entry once, checked against its long name) are listed. The walk never
    // enters a junction or symbolic link (one that matches a mask is listed itself), nor a
    // hidden or system folder unless asked to. A duplicate search never walks the Windows
    // folder (%SystemRoot%), compares the files found when the walk is done, and lists the
    // groups: files of equal size and equal bytes (and by default equal names); empty files
    // are never duplicates, and two names of one file (hard links) count as one.
    FileFinderReport Run(const FileFinderOptions& options);

    // How many bytes of files of one size the duplicate analysis may hold in memory, so that
    // each is read once (64 MB by default); larger sets are hashed first and read again to be
    // compared.
    void SetComparisonMemory(std::uint64_t bytes) { comparisonMemory_ = bytes; }

    // The stop button; safe to call from another thread. The search ends before its next
    // entry; what was found stays.
    void Stop() { stopRequested_.store(true); }

private:
    struct Frame;
    struct Candidate;

    bool Stopped() const { return stopRequested_.load(); }
    void Pump();
    Frame OpenFolder(std::string path);
    void ListMatches(Frame& frame);
    void TakeEntry(const std::string& folder, const FileEntry& entry);
    int FolderIcon(const std::string& folder);
    int FileIcon(const std::string& path, const FileEntry& entry);
    bool LinkTargetMissing(const std::string& path, std::string& target);
    void AnalyzeDuplicates();
    // Splits files of one size (and name) into groups of equal content.
    void GroupByContent(std::vector<Candidate*>& same, std::vector<std::vector<Candidate*>>& groups);
    // Drops the second and later names of one file (hard links) from a group of equal files.
    void KeepOneNamePerFile(std::vector<Candidate*>& group);
    void Emit(FoundFile& file);

    Platform& platform_;
    FileFinderCallbacks callbacks_;
    std::atomic<bool> stopRequested_{false};
    std::uint64_t comparisonMemory_ = 64ull * 1024 * 1024;

    // One run's state.
    const FileFinderOptions* options_ = nullptr;
    std::vector<std::string> masks_;
    double kilobytes_ = 0;
    std::string systemRoot_;
    std::vector<std::string> localDrives_;
    std::optional<int> folderIcon_;
    std::unordered_map<std::string, int> iconsByExtension_;  // by lower-cased extension
    std::vector<Candidate> candidates_;
    FileFinderReport report_;
};

}  // namespace kestrover
