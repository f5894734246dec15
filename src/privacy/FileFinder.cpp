// The file finder: the walk, the filters, the found-file entries and the duplicate analysis.
#include "privacy/FileFinder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_set>

#include "core/Text.h"
#include "platform/ports/FileMask.h"
#include "scanner/FileReference.h"

namespace kestrover {

namespace {

// The folder searched when the folders field names none. It is a bare drive letter, so the walk's
// own "\\" joins it to names: "C:\\*", "C:\\Docs".
constexpr std::string_view kDefaultFolder = "C:";
// The width to which DuplicateEntryText pads the group number with zeros, so group 7 is written
// "000007". A number with more digits is written whole.
constexpr std::size_t kGroupDigits = 6;


// Case-insensitive order of names, bytes deciding ties, without building lower-cased copies.
bool NameBefore(std::string_view a, std::string_view b) {
    // Compares lower-cased bytes up to the shorter length, so "abc" comes before "ABD" because 'c'
    // < 'd'.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char lowerA = AsciiLower(a[i]);
        const char lowerB = AsciiLower(b[i]);
        if (lowerA != lowerB) {
            return static_cast<unsigned char>(lowerA) < static_cast<unsigned char>(lowerB);
        }
    }
    // When one name is the other's prefix, ignoring case, the shorter one comes first: "ab" before
    // "ABC".
    if (a.size() != b.size()) return a.size() < b.size();
    // Names equal but for case fall back to plain byte order, so "A.txt" comes before "a.txt". The
    // order stays strict and total, as std::sort needs.
    return a < b;
}

// Returns the extension with its dot, taken from the last dot: "a.tar.gz" gives ".gz", "README"
// gives empty, and "name." gives ".".
std::string_view ExtensionOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// The whole text must be decimal digits. An empty text, "12a", "-1" or a value past the uint64
// range all return false.
bool ParseUnsigned(std::string_view text, std::uint64_t& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

void AppendNumber(std::string& text, std::uint64_t number) {
    // 24 characters hold the 20 digits of the largest uint64, so to_chars cannot run out of room
    // and its error is ignored.
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    (void)error;
    text.append(digits, end);
}

// The seeded 64-bit hash behind ContentHash, in four lanes of 8 bytes (the shape of xxHash64).
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

// The callers here pass 1 to 31. The count must stay within 1..63, since a shift by 64 is
// undefined.
inline std::uint64_t RotateLeft(std::uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

// Little-endian loads: the bytes give the same number on every machine.
inline std::uint64_t Load64(const std::uint8_t* bytes) {
    // Builds the number from bytes[7] down to bytes[0], so bytes[0] ends up least significant. The
    // bytes need no alignment.
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}
inline std::uint64_t Load32(const std::uint8_t* bytes) {
    // The same little-endian order for four bytes, placed in the low 32 bits.
    return static_cast<std::uint64_t>(bytes[0]) | static_cast<std::uint64_t>(bytes[1]) << 8 |
           static_cast<std::uint64_t>(bytes[2]) << 16 | static_cast<std::uint64_t>(bytes[3]) << 24;
}

inline std::uint64_t MixLane(std::uint64_t lane, std::uint64_t input) {
    // One round for each 8-byte input: multiply-add, rotate, multiply.
    lane += input * kPrime2;
    lane = RotateLeft(lane, 31);
    return lane * kPrime1;
}

inline std::uint64_t MergeLane(std::uint64_t hash, std::uint64_t lane) {
    // Folds one lane's final state into the combined hash once the 32-byte blocks are done.
    hash ^= MixLane(0, lane);
    return hash * kPrime1 + kPrime4;
}

}  // namespace

// Splits on ';' and trims each piece, dropping blank pieces. A mask that starts with '.' gets a
// '*' in front, so ".txt" means "*.txt". Masks equal ignoring case are kept once, in their first
// spelling: "*.TXT; *.txt ;.doc" gives {"*.TXT", "*.doc"}. An empty result makes Run search
// nothing.
std::vector<std::string> SplitFileMasks(std::string_view text) {
    std::vector<std::string> masks;
    for (const std::string& piece : Split(text, ';')) {
        std::string mask = Trim(piece);
        if (mask.empty()) continue;
        if (mask.front() == '.') mask.insert(mask.begin(), '*');
        const bool known = std::any_of(masks.begin(), masks.end(), [&](const std::string& other) {
            return EqualsNoCase(other, mask);
        });
        if (!known) masks.push_back(std::move(mask));
    }
    return masks;
}

std::vector<std::string> SplitSearchFolders(std::string_view text) {
    std::vector<std::string> folders;
    for (const std::string& piece : Split(text, ';')) {
        std::string folder = Trim(piece);
        while (!folder.empty() && folder.back() == '\\') folder.pop_back();
        if (folder.empty()) continue;
        const bool known = std::any_of(folders.begin(), folders.end(), [&](const std::string& other) {
            return EqualsNoCase(other, folder);
        });
        if (!known) folders.push_back(std::move(folder));
    }
    // When nothing is usable, kDefaultFolder is searched, so the list is never empty.
    if (folders.empty()) folders.emplace_back(kDefaultFolder);
    return folders;
}

double ParseKilobytes(std::string_view text) {
    std::string number = Trim(text);
    // A decimal comma is read as a dot, so "1,5" is 1.5 and "1,000" is 1.0.
    std::replace(number.begin(), number.end(), ',', '.');
    if (number.empty()) return 0;
    double value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A text that is not wholly one number, such as "12 KB" or an out-of-range value, gives 0, as
    // an empty one does.
    if (error != std::errc() || end != number.data() + number.size()) return 0;
    return value;
}

bool PassesSizeFilter(std::uint64_t size, double kilobytes, SizeComparison comparison) {
    // Both bounds are inclusive: 2048 bytes is 2.0 KB and passes both "greater than 2" and "less
    // than 2". Any comparison other than GreaterThan is treated as "at most".
    const double sizeInKilobytes = static_cast<double>(size) / 1024.0;
    return comparison == SizeComparison::GreaterThan ? sizeInKilobytes >= kilobytes
                                                     : sizeInKilobytes <= kilobytes;
}

std::string AttributeLetters(std::uint32_t attributes) {
    // Five fixed positions, d h s r a, with '-' where the flag is clear. ParseFoundFileRow reads
    // them back by position through kFlags, so both orders must match.
    std::string letters = "-----";
    if (attributes & FileAttribute::Directory) letters[0] = 'd';
    if (attributes & FileAttribute::Hidden) letters[1] = 'h';
    if (attributes & FileAttribute::System) letters[2] = 's';
    if (attributes & FileAttribute::ReadOnly) letters[3] = 'r';
    if (attributes & FileAttribute::Archive) letters[4] = 'a';
    return letters;
}

bool IsDriveRoot(std::string_view path) {
    // Accepts only "X:" or "X:\\" with an ASCII letter X. "C:\\x", "CC:" and "1:" are rejected.
    if (path.size() < 2 || path.size() > 3) return false;
    const char letter = path[0];
    const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    return isLetter && path[1] == ':' && (path.size() == 2 || path[2] == '\\');
}

std::string FoundFileDateText(const ClockPort& clock, std::uint64_t lastWriteTime) {
    const LocalDateTime time = clock.ToLocal(lastWriteTime);
    char date[48];
    // Always written day/month/year, zero-padded, as "DD/MM/YYYY hh:mm:ss", whatever the locale.
    std::snprintf(date, sizeof date, "%02d/%02d/%04d %02d:%02d:%02d", time.day, time.month,
                  time.year, time.hour, time.minute, time.second);
    return date;
}

// Builds "|folderIcon|fileIcon|letters|size|date|mark|path". The leading '|' is what
// ParseFoundFileRow uses to tell this row from a duplicate row, and the path goes last because the
// parser splits it off at the last '|'.
std::string FoundFileEntryText(const FoundFile& file, const ClockPort& clock) {
    std::string text;
    text.reserve(file.path.size() + 64);
    text += '|';
    // A negative icon index is written as 0, since AppendNumber takes only unsigned values.
    AppendNumber(text, static_cast<std::uint64_t>(std::max(file.folderIcon, 0)));
    text += '|';
    AppendNumber(text, static_cast<std::uint64_t>(std::max(file.fileIcon, 0)));
    text += '|';
    text += AttributeLetters(file.entry.attributes);
    text += '|';
    AppendNumber(text, file.entry.IsDirectory() ? 0 : file.entry.size);
    text += '|';
    text += FoundFileDateText(clock, file.entry.lastWriteTime);
    text += '|';
    // 'x' marks a shortcut whose target is missing. Otherwise the field stays empty and the row
    // has "||" there.
    if (file.linkTargetMissing) text += 'x';
    text += '|';
    text += file.path;
    return text;
}

// Builds "000012|4096|C:\\a.txt". The padding makes a plain text sort of rows order the groups by
// number, up to 999999.
std::string DuplicateEntryText(const FoundFile& file) {
    std::string group;
    AppendNumber(group, file.duplicateGroup);
    std::string text;
    if (group.size() < kGroupDigits) text.assign(kGroupDigits - group.size(), '0');
    text += group;
    text += '|';
    AppendNumber(text, file.entry.size);
    text += '|';
    text += file.path;
    return text;
}

bool FoundFileRow::IsFolder() const { return (attributes & FileAttribute::Directory) != 0; }

// The path is everything after the last '|', and the rest is split into fields. A text with no '|'
// is rejected.
std::optional<FoundFileRow> ParseFoundFileRow(std::string_view text) {
    const std::size_t last = text.rfind('|');
    if (last == std::string_view::npos) return std::nullopt;
    FoundFileRow row;
    row.path = std::string(text.substr(last + 1));
    const std::vector<std::string> fields = Split(text.substr(0, last), '|');
    // A found-file row starts with '|', and a duplicate row starts with its padded group number.
    if (!text.empty() && text.front() == '|') {
        // "", folder icon, file icon, attributes, size, date, link mark
        if (fields.size() != 7) return std::nullopt;
        const std::string& letters = fields[3];
        if (letters.size() != 5) return std::nullopt;
        constexpr std::uint32_t kFlags[] = {FileAttribute::Directory, FileAttribute::Hidden,
                                            FileAttribute::System, FileAttribute::ReadOnly,
                                            FileAttribute::Archive};
        for (std::size_t i = 0; i < 5; ++i) {
            // Any character other than '-' sets the flag of its position. The icon fields are not
            // read, and the date is kept as text.
            if (letters[i] != '-') row.attributes |= kFlags[i];
        }
        if (!ParseUnsigned(fields[4], row.size)) return std::nullopt;
        row.date = fields[5];
        row.linkTargetMissing = fields[6] == "x";
        return row;
    }
    // group, size
    if (fields.size() != 2) return std::nullopt;
    std::uint64_t group = 0;
    if (!ParseUnsigned(fields[0], group) || !ParseUnsigned(fields[1], row.size)) {
        return std::nullopt;
    }
    row.duplicate = true;
    row.duplicateGroup = static_cast<std::size_t>(group);
    return row;
}

// With 32 bytes or more, four lanes take 32-byte blocks. The tail, or all of the input when it is
// shorter, then goes in 8, then 4, then 1 byte at a time. For 45 bytes that is one block (to 32),
// one 8-byte step (to 40), one 4-byte step (to 44) and one single byte.
std::uint64_t ContentHash(const std::uint8_t* bytes, std::size_t size, std::uint64_t seed) {
    const std::uint8_t* at = bytes;
    const std::uint8_t* const end = bytes + size;
    std::uint64_t hash = 0;
    if (size >= 32) {
        std::uint64_t lane1 = seed + kPrime1 + kPrime2;
        std::uint64_t lane2 = seed + kPrime2;
        std::uint64_t lane3 = seed;
        std::uint64_t lane4 = seed - kPrime1;
        // The last position at which a whole 32-byte block still fits. The do-while may run once
        // without a test because size is at least 32 here.
        const std::uint8_t* const lastBlock = end - 32;
        do {
            lane1 = MixLane(lane1, Load64(at));
            lane2 = MixLane(lane2, Load64(at + 8));
            lane3 = MixLane(lane3, Load64(at + 16));
            lane4 = MixLane(lane4, Load64(at + 24));
            at += 32;
        } while (at <= lastBlock);
        hash = RotateLeft(lane1, 1) + RotateLeft(lane2, 7) + RotateLeft(lane3, 12) +
               RotateLeft(lane4, 18);
        hash = MergeLane(hash, lane1);
        hash = MergeLane(hash, lane2);
        hash = MergeLane(hash, lane3);
        hash = MergeLane(hash, lane4);
    } else {
        hash = seed + kPrime5;
    }
    // The length is mixed in, so inputs that differ only in length hash apart.
    hash += static_cast<std::uint64_t>(size);
    while (end - at >= 8) {
        hash ^= MixLane(0, Load64(at));
        hash = RotateLeft(hash, 27) * kPrime1 + kPrime4;
        at += 8;
    }
    if (end - at >= 4) {
        hash ^= Load32(at) * kPrime1;
        hash = RotateLeft(hash, 23) * kPrime2 + kPrime3;
        at += 4;
    }
    while (at < end) {
        hash ^= static_cast<std::uint64_t>(*at) * kPrime5;
        hash = RotateLeft(hash, 11) * kPrime1;
        ++at;
    }
    // Final xor-shift and multiply steps spread every input bit across the whole result.
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
}

// A folder being searched: its entries, sorted by name, and the subfolders still to walk.
struct FileFinder::Frame {
    std::string path;
    // Sorted with NameBefore in OpenFolder.
    std::vector<FileEntry> entries;
    std::vector<std::size_t> subfolders;  // indexes into entries
    // The walk's cursor into subfolders. It lets a frame resume where it stopped after each child
    // frame is popped.
    std::size_t nextSubfolder = 0;
};

// A file the duplicate analysis compares.
struct FileFinder::Candidate {
    FoundFile file;
    // Filled only for non-empty files, in AnalyzeDuplicates.
    std::string lowerName;
    std::string lowerPath;
    // Set only when GroupByContent hashes, and 0 otherwise.
    std::uint64_t hash = 0;
};

FileFinder::FileFinder(Platform& platform, FileFinderCallbacks callbacks)
    : platform_(platform), callbacks_(std::move(callbacks)) {}

FileFinder::~FileFinder() = default;

void FileFinder::Pump() {
    // Called before each listed match and each file read, so the caller can keep the interface
    // alive and make Stopped turn true.
    if (callbacks_.pumpMessages) callbacks_.pumpMessages();
}

FileFinderReport FileFinder::Run(const FileFinderOptions& options) {
    // Every field a run uses is reset here, so one FileFinder can run again. options_ points at
    // the caller's options only until Run returns.
    report_ = FileFinderReport{};
    options_ = &options;
    masks_ = SplitFileMasks(options.masks);
    kilobytes_ = ParseKilobytes(options.sizeText);
    folderIcon_.reset();
    iconsByExtension_.clear();
    candidates_.clear();
    localDrives_.clear();
    systemRoot_.clear();
    if (options.duplicates) {
        std::optional<std::string> root = platform_.environment.GetVariable("SystemRoot");
        // Falls back from SystemRoot to windir, then to "C:\\Windows". Trailing backslashes are
        // stripped so the path compares equal to walked paths, which have none.
        if (!root || root->empty()) root = platform_.environment.GetVariable("windir");
        systemRoot_ = root && !root->empty() ? *root : std::string("C:\\Windows");
        while (!systemRoot_.empty() && systemRoot_.back() == '\\') systemRoot_.pop_back();
    }
    // Drives are needed only for the shortcut check, which TakeEntry runs only outside duplicate
    // mode.
    if (options.linkCheck && !options.duplicates) {
        localDrives_ = BuildLocalDrives(platform_.fileSystem);
    }

    // No mask, no search: a field of blanks and semicolons must not list everything.
    if (!masks_.empty()) {
        for (const std::string& folder : SplitSearchFolders(options.folders)) {
            if (Stopped()) break;
            std::vector<Frame> stack;
            // A folder that cannot be listed still gives a frame, with no entries, so the loop
            // needs no special case.
            stack.push_back(OpenFolder(folder));
            // Depth first, each folder's subfolders before its own entries.
            while (!stack.empty() && !Stopped()) {
                // This reference is not used after push_back, which may move the stack. The
                // continue re-reads back() instead.
                Frame& top = stack.back();
                if (top.nextSubfolder < top.subfolders.size()) {
                    const FileEntry& child = top.entries[top.subfolders[top.nextSubfolder++]];
                    // The child's path is built before the push, because child refers into
                    // top.entries.
                    std::string childPath = top.path + "\\" + child.name;
                    stack.push_back(OpenFolder(std::move(childPath)));
                    continue;
                }
                // A folder's own matches are listed only after all of its subfolders. For C:\\A
                // holding B, B's files come before A's entries, B itself included.
                ListMatches(top);
                stack.pop_back();
            }
        }
    }
    // A stopped run skips the analysis, and the candidates it collected are never emitted.
    if (options.duplicates && !Stopped()) AnalyzeDuplicates();
    report_.stopped = Stopped();
    options_ = nullptr;
    // Frees the candidates, which are needed only within one run.
    candidates_.clear();
    return report_;
}

FileFinder::Frame FileFinder::OpenFolder(std::string path) {
    Frame frame;
    frame.path = std::move(path);
    // Every folder is reported before it is listed, including ones that are skipped or fail.
    if (callbacks_.showStatus) callbacks_.showStatus(frame.path);
    // In duplicate mode the system folder is skipped whole, so its subfolders are never reached.
    // It is counted neither as searched nor as not listed. Only an exact match, ignoring case, is
    // skipped: a search that starts below it is still walked.
    if (options_->duplicates && EqualsNoCase(frame.path, systemRoot_)) return frame;

    Result<std::vector<FileEntry>> listed = platform_.fileSystem.FindFiles(frame.path + "\\*");
    if (!listed) {
        report_.foldersNotListed.push_back(frame.path);
        return frame;
    }
    ++report_.foldersSearched;
    frame.entries = std::move(listed.value());
    // Sorting by name makes both the walk order and the listing order independent of the order the
    // port returns.
    std::sort(frame.entries.begin(), frame.entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return NameBefore(a.name, b.name); });
    for (std::size_t i = 0; i < frame.entries.size(); ++i) {
        const std::uint32_t attributes = frame.entries[i].attributes;
        if ((attributes & FileAttribute::Directory) == 0) continue;
        // A junction or symbolic link leads elsewhere: out of the folders asked for, or round
        // in a circle.
        if (attributes & FileAttribute::ReparsePoint) continue;
        // Hidden or system folders are walked only when asked for, but they can still be listed as
        // matches in their parent, since ListMatches looks at every entry.
        if ((attributes & FileAttribute::Hidden) && !options_->hiddenFolders) continue;
        if ((attributes & FileAttribute::System) && !options_->systemFolders) continue;
        frame.subfolders.push_back(i);
    }
    return frame;
}

void FileFinder::ListMatches(Frame& frame) {
    if (frame.entries.empty()) return;
    // Each entry is listed once, under the first mask it matches. The port may have matched
    // a mask against a short 8.3 name as well; the long name alone counts here.
    std::vector<bool> taken(masks_.size() > 1 ? frame.entries.size() : 0, false);
    for (const std::string& mask : masks_) {
        for (std::size_t i = 0; i < frame.entries.size(); ++i) {
            if (!taken.empty() && taken[i]) continue;
            const FileEntry& entry = frame.entries[i];
            if (!MatchesFileMask(entry.name, mask)) continue;
            if (!taken.empty()) taken[i] = true;
            Pump();
            // Stopping ends this folder partway, and Run then ends the walk.
            if (Stopped()) return;
            TakeEntry(frame.path, entry);
        }
    }
}

void FileFinder::TakeEntry(const std::string& folder, const FileEntry& entry) {
    const bool folderEntry = entry.IsDirectory();
    const std::uint64_t size = folderEntry ? 0 : entry.size;
    // Folders are filtered with size 0, so "greater than" with a positive limit drops them, while
    // a limit of 0 lets them through.
    if (options_->sizeFilter && !PassesSizeFilter(size, kilobytes_, options_->sizeComparison)) {
        return;
    }
    if (options_->duplicates) {
        // Folders are never duplicates, nor are links, whose bytes are another file's.
        if (folderEntry || (entry.attributes & FileAttribute::ReparsePoint)) return;
        // Duplicate mode only collects here. Nothing is emitted until AnalyzeDuplicates has
        // grouped the candidates.
        Candidate& candidate = candidates_.emplace_back();
        candidate.file.path = folder + "\\" + entry.name;
        candidate.file.entry = entry;
        return;
    }
    FoundFile file;
    file.path = folder + "\\" + entry.name;
    file.entry = entry;
    if (folderEntry) file.entry.size = 0;
    // Only non-folder entries whose names end in ".lnk", ignoring case, are resolved.
    if (options_->linkCheck && !folderEntry && EndsWithNoCase(entry.name, ".lnk")) {
        file.linkTargetMissing = LinkTargetMissing(file.path, file.linkTarget);
    }
    file.folderIcon = FolderIcon(folder);
    file.fileIcon = folderEntry ? file.folderIcon : FileIcon(file.path, entry);
    Emit(file);
}

int FileFinder::FolderIcon(const std::string& folder) {
    // Every folder shows the one folder icon: asking the shell for each would cost a lookup
    // per file.
    if (!folderIcon_) {
        // Cached for the whole run from the first folder asked, and reset in Run.
        folderIcon_ = platform_.shell.SmallIconIndex(folder, FileAttribute::Directory);
    }
    return *folderIcon_;
}

int FileFinder::FileIcon(const std::string& path, const FileEntry& entry) {
    // The shell picks a file's small icon by its extension alone.
    std::string extension = AsciiLower(ExtensionOf(entry.name));
    auto known = iconsByExtension_.find(extension);
    if (known != iconsByExtension_.end()) return known->second;
    const int icon = platform_.shell.SmallIconIndex(path, entry.attributes);
    iconsByExtension_.emplace(std::move(extension), icon);
    return icon;
}

bool FileFinder::LinkTargetMissing(const std::string& path, std::string& target) {
    Result<ShortcutTarget> shortcut = platform_.shellLink.ResolveShortcut(path);
    // A shortcut that cannot be resolved, or that has no target, counts as not missing, and target
    // is left as it was.
    if (!shortcut || shortcut->target.empty()) return false;
    target = shortcut->target;
    // A target on a removable, network or optical drive may only be away with its medium.
    if (target.size() >= 3 && target[1] == ':' && target[2] == '\\') {
        const std::string root = AsciiUpper(target.substr(0, 3));
        if (std::find(localDrives_.begin(), localDrives_.end(), root) == localDrives_.end()) {
            return false;
        }
    }
    // The check uses the same file-system redirection as the running process, so a 32-bit process
    // sees the paths a shortcut would reach.
    const Wow64Redirection redirection = platform_.environment.IsWow64Redirected()
                                             ? Wow64Redirection::On
                                             : Wow64Redirection::Off;
    return !PathExists(platform_.fileSystem, target, redirection);
}

void FileFinder::Emit(FoundFile& file) {
    ++report_.listed;
    // Folders add nothing, since their size was set to 0. Duplicate members are counted once each.
    report_.totalSize += file.entry.size;
    if (callbacks_.found) callbacks_.found(file);
}

void FileFinder::AnalyzeDuplicates() {
    if (callbacks_.beginAnalysis) callbacks_.beginAnalysis();
    // The count includes the empty files dropped below.
    report_.candidates = candidates_.size();

    // Files of one size (and, by default, one name) can be equal; empty files are all equal
    // and there is nothing to gain by listing them.
    std::vector<Candidate*> sorted;
    sorted.reserve(candidates_.size());
    for (Candidate& candidate : candidates_) {
        if (candidate.file.entry.size == 0) continue;
        candidate.lowerName = AsciiLower(candidate.file.entry.name);
        candidate.lowerPath = AsciiLower(candidate.file.path);
        sorted.push_back(&candidate);
    }
    const bool byName = !options_->byContent;
    // Sorts by size, then by lower-cased name when matching by name, then by path. Candidates that
    // may be equal thus sit next to each other.
    std::sort(sorted.begin(), sorted.end(), [byName](const Candidate* a, const Candidate* b) {
        if (a->file.entry.size != b->file.entry.size) {
            return a->file.entry.size < b->file.entry.size;
        }
        if (byName && a->lowerName != b->lowerName) return a->lowerName < b->lowerName;
        return a->lowerPath < b->lowerPath;
    });

    std::vector<std::vector<Candidate*>> groups;
    std::vector<Candidate*> same;
    // A stop ends the scan, but the groups already found are still sorted and emitted below.
    for (std::size_t first = 0; first < sorted.size() && !Stopped();) {
        std::size_t last = first + 1;
        // A run is a stretch with one size, plus one name when matching by name. Given a.txt (10
        // bytes), b.txt (10 bytes) and another a.txt (10 bytes), matching by name gives the run
        // {a, a}, and matching by content gives {a, a, b}.
        while (last < sorted.size() &&
               sorted[last]->file.entry.size == sorted[first]->file.entry.size &&
               (!byName || sorted[last]->lowerName == sorted[first]->lowerName)) {
            ++last;
        }
        if (last - first >= 2) {
            same.assign(sorted.begin() + static_cast<std::ptrdiff_t>(first),
                        sorted.begin() + static_cast<std::ptrdiff_t>(last));
            GroupByContent(same, groups);
        }
        first = last;
    }

    const DuplicateOrder order = options_->duplicateOrder;
    for (std::vector<Candidate*>& group : groups) {
        std::sort(group.begin(), group.end(), [](const Candidate* a, const Candidate* b) {
            // Members are sorted by path, so front() is each group's first path, which the group
            // order below relies on.
            return a->lowerPath < b->lowerPath;
        });
    }
    // By name: the name, then the larger files first; by size: the larger files first (they
    // free the most), then the name.
    std::sort(groups.begin(), groups.end(),
              [order](const std::vector<Candidate*>& a, const std::vector<Candidate*>& b) {
                  const Candidate& first = *a.front();
                  const Candidate& second = *b.front();
                  const std::uint64_t sizeA = first.file.entry.size;
                  const std::uint64_t sizeB = second.file.entry.size;
                  if (order == DuplicateOrder::BySize && sizeA != sizeB) return sizeA > sizeB;
                  if (first.lowerName != second.lowerName) {
                      return first.lowerName < second.lowerName;
                  }
                  if (sizeA != sizeB) return sizeA > sizeB;
                  return first.lowerPath < second.lowerPath;
              });
    report_.duplicateGroups = groups.size();
    // Groups are numbered from 1 in their final order, and every member of every group is emitted.
    for (std::size_t number = 0; number < groups.size(); ++number) {
        for (Candidate* member : groups[number]) {
            member->file.duplicateGroup = number + 1;
            Emit(member->file);
        }
    }
}

void FileFinder::KeepOneNamePerFile(std::vector<Candidate*>& group) {
    // Two names of one file (hard links) hold equal bytes, so they meet in one group; the first
    // name by path stands for the file. Only the files of a group are asked for their identity.
    std::set<std::pair<std::uint64_t, std::uint64_t>> identities;
    std::vector<Candidate*> kept;
    for (Candidate* candidate : group) {
        std::optional<FileIdentity> identity =
            platform_.fileSystem.GetFileIdentity(candidate->file.path);
        // The first candidate in the group's current order with a given identity stays, and later
        // names of the same file are dropped.
        if (identity && !identities.insert({identity->volume, identity->index}).second) continue;
        kept.push_back(candidate);
    }
    group.swap(kept);
}

void FileFinder::GroupByContent(std::vector<Candidate*>& same,
                                std::vector<std::vector<Candidate*>>& groups) {
    FileSystemPort& fileSystem = platform_.fileSystem;
    // One file reached twice (two folders of the search holding it) is one file.
    std::vector<Candidate*> distinct;
    std::unordered_set<std::string> paths;
    for (Candidate* candidate : same) {
        // Paths are compared lower-cased, so "C:\\A.txt" found through two search folders counts
        // once.
        if (paths.insert(candidate->lowerPath).second) distinct.push_back(candidate);
    }
    if (distinct.size() < 2) return;

    // Files that fit in memory together are read once and sorted by their bytes, so that equal
    // files meet. Larger ones are compared as they are read again: two at once, more after a
    // hash of their bytes has told most of them apart. Files are only ever called equal when
    // every byte is.
    const std::uint64_t size = distinct.front()->file.entry.size;
    // Files are kept in memory when they all fit together. If comparisonMemory_ holds 100 MB, four
    // files of 20 MB fit (100/4 = 25 ≥ 20), but five of 25 MB do not (100/5 = 20 < 25).
    const bool keep = size <= comparisonMemory_ / distinct.size();
    // Two large files are compared directly. A hash first pays off only with three or more.
    const bool hash = !keep && distinct.size() > 2;
    struct Member {
        Candidate* candidate;
        std::vector<std::uint8_t> content;  // while kept
    };
    auto read = [&](const Candidate* candidate) {
        ++report_.filesRead;
        return fileSystem.ReadFile(candidate->file.path);
    };
    std::vector<Member> members;
    members.reserve(distinct.size());
    for (Candidate* candidate : distinct) {
        candidate->hash = 0;
        // Two large files are not read here. The comparison loop reads them both.
        if (!keep && !hash) {
            members.push_back({candidate, {}});
            continue;
        }
        Pump();
        if (Stopped()) return;
        Result<std::vector<std::uint8_t>> content = read(candidate);
        // A file that cannot be read (in use, refused, gone) cannot be compared.
        if (!content || content->size() != size) continue;
        // The hash covers the whole file. Unless files are kept, the bytes are let go right after.
        if (hash) candidate->hash = ContentHash(content->data(), content->size());
        members.push_back({candidate, keep ? std::move(content.value()) : std::vector<std::uint8_t>()});
    }

    if (keep) {
        std::sort(members.begin(), members.end(),
                  [](const Member& a, const Member& b) { return a.content < b.content; });
        for (std::size_t first = 0; first < members.size();) {
            std::size_t last = first + 1;
            while (last < members.size() && members[last].content == members[first].content) ++last;
            if (last - first >= 2) {
                std::vector<Candidate*> group;
                for (std::size_t i = first; i < last; ++i) group.push_back(members[i].candidate);
                KeepOneNamePerFile(group);
                if (group.size() >= 2) groups.push_back(std::move(group));
            }
            first = last;
        }
        return;
    }

    // Stable, so members with equal hashes keep their path order. Without hashing, all hashes are
    // 0 and the members form one run.
    std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return a.candidate->hash < b.candidate->hash;
    });
    std::vector<Member*> remaining;
    std::vector<Member*> unequal;
    for (std::size_t first = 0; first < members.size();) {
        std::size_t last = first + 1;
        while (last < members.size() &&
               members[last].candidate->hash == members[first].candidate->hash) {
            ++last;
        }
        remaining.clear();
        for (std::size_t i = first; i < last; ++i) remaining.push_back(&members[i]);
        first = last;
        // Each round reads the first member as the reference and every other member against it.
        // Equal ones form a group, and unequal ones go on to the next round. With A = C and B = D
        // under one hash, round 1 reads A, B, C and D and groups {A, C}, then round 2 reads B and
        // D and groups {B, D}.
        while (remaining.size() >= 2) {
            Pump();
            if (Stopped()) return;
            Result<std::vector<std::uint8_t>> loaded = read(remaining.front()->candidate);
            if (!loaded) {
                // A reference that cannot be read is dropped, and the next member becomes the
                // reference.
                remaining.erase(remaining.begin());
                continue;
            }
            const std::vector<std::uint8_t> reference = std::move(loaded.value());
            std::vector<Candidate*> group{remaining.front()->candidate};
            unequal.clear();
            for (std::size_t i = 1; i < remaining.size(); ++i) {
                Pump();
                if (Stopped()) return;
                Result<std::vector<std::uint8_t>> other = read(remaining[i]->candidate);
                // A member that cannot be read leaves this run entirely, joining neither the group
                // nor unequal.
                if (!other) continue;
                // Whole-vector equality, which requires the lengths to match as well.
                if (*other == reference) {
                    group.push_back(remaining[i]->candidate);
                } else {
                    unequal.push_back(remaining[i]);
                }
            }
            KeepOneNamePerFile(group);
            if (group.size() >= 2) groups.push_back(std::move(group));
            // Only the unequal members go on, so each round removes at least the reference.
            remaining.swap(unequal);
        }
    }
}

}  // namespace kestrover
