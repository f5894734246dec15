// kestrover-cli find.
#include "cli/FindCommand.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "cli/CliPrompts.h"
#include "cli/PrivacyRows.h"
#include "core/FormatSize.h"
#include "core/Text.h"
#include "privacy/FileFinder.h"

namespace kestrover::cli {

namespace {

// Ctrl+C stops the search before its next entry; what was found is printed, nothing deleted.
std::atomic<bool> g_interrupted{false};

// The handler only stores the flag; the search sees it through its message pump and stops itself
// there.
extern "C" void OnFindInterrupt(int) { g_interrupted.store(true); }

constexpr std::string_view kDeletionCaption = "Warning : File suppression !";

// FILETIME ticks as "YYYY-MM-DD hh:mm:ss" (UTC), as the one-folder listing prints them.
std::string UtcTimeText(std::uint64_t ticks) {
    // Zero ticks means no time and prints "-". Ticks count 100-nanosecond units from 1601, so
    // dividing by ten million and subtracting 11644473600 seconds gives seconds since 1970.
    if (ticks == 0) return "-";
    std::int64_t seconds = static_cast<std::int64_t>(ticks / 10000000) - 11644473600LL;
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates toward zero, so one second before 1970 gives days 0 and rest -1; the
    // correction turns that into day -1 at 86399 seconds, 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01.
    days += 719468;
    // Years here run from March and are grouped in 400-year eras of 146097 days, so a leap day
    // falls at the end of a counted year. For seconds 0: days 719468, era 4, dayOfEra 135080,
    // yearOfEra 369, year 1969, dayOfYear 306, monthIndex 10, day 1, month 1, and since month is
    // at most 2 the year becomes 1970.
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    std::int64_t dayOfEra = days - era * 146097;
    std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    std::int64_t year = yearOfEra + era * 400;
    std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    if (month <= 2) ++year;
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

// "DRHSA" with hyphens, as the one-folder listing prints them.
std::string ListingAttributes(std::uint32_t attributes) {
    std::string text;
    // One letter per flag in the fixed order D, R, H, S, A: a hidden folder gives "D-H--".
    text += (attributes & FileAttribute::Directory) ? 'D' : '-';
    text += (attributes & FileAttribute::ReadOnly) ? 'R' : '-';
    text += (attributes & FileAttribute::Hidden) ? 'H' : '-';
    text += (attributes & FileAttribute::System) ? 'S' : '-';
    text += (attributes & FileAttribute::Archive) ? 'A' : '-';
    return text;
}

std::string SizeColumn(const FileEntry& entry) {
    // Folders get 12 blanks where files get their size right-aligned in 12 columns, so the names
    // stay aligned.
    if (entry.IsDirectory()) return std::string(12, ' ');
    char size[32];
    std::snprintf(size, sizeof size, "%12llu", static_cast<unsigned long long>(entry.size));
    return size;
}

// One folder by a FOLDER\MASK pattern: the entries the port lists, nothing below.
int ListFolder(Platform& platform, const std::string& pattern, std::ostream& out,
               std::ostream& err) {
    // The pattern goes to the port as given; only that folder is listed, with no descent into
    // subfolders.
    auto found = platform.fileSystem.FindFiles(pattern);
    if (!found) {
        err << "kestrover-cli: " << pattern << ": " << found.error().Describe() << "\n";
        return 1;
    }
    std::uint64_t total = 0;
    for (const FileEntry& entry : *found) {
        out << ListingAttributes(entry.attributes) << "  " << UtcTimeText(entry.lastWriteTime)
            << "  " << SizeColumn(entry) << "  " << entry.name << "\n";
        // The entry count includes folders but the total adds only file sizes: two files and one
        // folder print "3 entries" with the size of the two files.
        if (!entry.IsDirectory()) total += entry.size;
    }
    out << found->size() << " entries, " << FormatSize(static_cast<std::int64_t>(total)) << "\n";
    return 0;
}

// A pattern naming its folder ("C:\Windows\*.exe") rather than masks alone.
bool HasFolderPart(std::string_view masks) {
    // Any semicolon makes it a mask list, so "C:\Temp\*.tmp;*.bak" is not a folder pattern;
    // without one, a backslash, slash or colon, as in "C:\Windows\*.exe", makes it one, while
    // ".tmp" stays a mask.
    return masks.find(';') == std::string_view::npos &&
           masks.find_first_of("\\/:") != std::string_view::npos;
}

bool UsesFinderOptions(const FindCommandOptions& options) {
    // Any option beyond the masks counts, including --order set to anything but its default
    // "name"; --yes is not among them since it is not held in these options.
    return !options.folders.empty() || !options.larger.empty() || !options.smaller.empty() ||
           options.hidden || options.system || options.links || options.duplicates ||
           options.byContent || options.order != "name" || options.deleteFound ||
           options.permanent || options.json;
}

// A size in kilobytes as the command line takes it: a number, fractions allowed.
bool ValidKilobytes(std::string_view text) {
    // Trimmed, with a comma read as a decimal point, so " 1,5 " is 1.5; the whole text must be
    // consumed, so "12kb" and an empty text are refused.
    std::string number = Trim(text);
    std::replace(number.begin(), number.end(), ',', '.');
    double value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return !number.empty() && error == std::errc() && end == number.data() + number.size();
}

std::string LocalTimeText(const ClockPort& clock, std::uint64_t ticks) {
    // The clock turns the ticks into local time; this form with a "T" is used for the JSON date,
    // while the printed listing gets its date from FoundFileDateText.
    const LocalDateTime time = clock.ToLocal(ticks);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return text;
}

void PrintFound(const ClockPort& clock, const FoundFile& file, std::string_view indent,
                std::ostream& out) {
    out << indent << AttributeLetters(file.entry.attributes) << "  " << FoundFileDateText(clock, file.entry.lastWriteTime)
        << "  " << SizeColumn(file.entry) << "  " << file.path;
    // Only a shortcut whose target was found missing gets the note with that target.
    if (file.linkTargetMissing) out << "  [broken shortcut -> " << file.linkTarget << "]";
    out << "\n";
}

nlohmann::json FoundJson(const ClockPort& clock, const FoundFile& file) {
    // An empty link target and group 0 become JSON null rather than "" or 0, so "none" stays apart
    // from a value.
    return {
        {"path", file.path},
        {"folder", file.entry.IsDirectory()},
        {"size", file.entry.size},
        {"attributes", AttributeLetters(file.entry.attributes)},
        {"date", LocalTimeText(clock, file.entry.lastWriteTime)},
        {"link_missing", file.linkTargetMissing},
        {"link_target", file.linkTarget.empty() ? nlohmann::json() : nlohmann::json(file.linkTarget)},
        {"duplicate_group",
         file.duplicateGroup == 0 ? nlohmann::json() : nlohmann::json(file.duplicateGroup)},
    };
}

// Kept is the first file of a duplicate group; the Skipped fates never reach the shell; Deleted is
// the planned fate and turns into NotDeleted when the shell refuses.
enum class Fate { Kept, SkippedFolder, SkippedDriveRoot, Deleted, NotDeleted };

const char* FateText(Fate fate) {
    switch (fate) {
        case Fate::Kept: return "kept";
        case Fate::SkippedFolder: return "skipped (folder)";
        case Fate::SkippedDriveRoot: return "skipped (drive root)";
        case Fate::Deleted: return "deleted";
        case Fate::NotDeleted: return "not deleted";
    }
    return "";
}

struct Deletion {
    // Points into the found vector, which must outlive the plan.
    const FoundFile* file = nullptr;
    Fate fate = Fate::Deleted;
    std::string reason;
};

int DeleteFound(Platform& platform, const FindCommandOptions& options,
                const std::vector<FoundFile>& found, Prompts& prompts, std::ostream& out,
                std::ostream& err) {
    // What is to go: every file found; of each duplicate group, all but its first file.
    std::vector<Deletion> plan;
    std::size_t lastGroup = 0;
    std::size_t toDelete = 0;
    for (const FoundFile& file : found) {
        Deletion& deletion = plan.emplace_back();
        deletion.file = &file;
        // Files of a group arrive one after another, so the first file with a new group number is
        // kept: groups 1, 1, 1, 2, 2 keep one file of each and delete three. A kept file is not
        // checked further; later members still go through the drive-root and folder checks.
        if (file.duplicateGroup != 0 && file.duplicateGroup != lastGroup) {
            lastGroup = file.duplicateGroup;
            deletion.fate = Fate::Kept;
        } else if (IsDriveRoot(file.path)) {
            deletion.fate = Fate::SkippedDriveRoot;
        } else if (file.entry.IsDirectory()) {
            deletion.fate = Fate::SkippedFolder;
        } else {
            ++toDelete;
        }
    }
    const ShellDeletion how = options.permanent ? ShellDeletion::Permanent : ShellDeletion::RecycleBin;
    const char* howText = options.permanent ? "permanently" : "to the recycle bin";
    // With nothing to delete no question is asked; the run goes on to report every entry as kept
    // or skipped and returns 0.
    if (toDelete == 0) {
        if (!options.json) out << "Nothing to delete\n";
    } else if (!prompts.Confirm(kDeletionCaption, "Delete " + std::to_string(toDelete) +
                                                      (toDelete == 1 ? " file " : " files ") +
                                                      howText + " ?")) {
        // A refused confirmation returns before any DeleteItem call, so nothing has been deleted.
        err << "kestrover-cli: cancelled: nothing was deleted\n";
        return 1;
    }

    std::size_t deleted = 0;
    std::size_t notDeleted = 0;
    for (Deletion& deletion : plan) {
        if (deletion.fate != Fate::Deleted) continue;
        const Status status = platform.shell.DeleteItem(deletion.file->path, how);
        if (status) {
            ++deleted;
            continue;
        }
        // A failure is recorded on that file with the port's description, and deletion goes on
        // with the rest.
        deletion.fate = Fate::NotDeleted;
        deletion.reason = status.error().Describe();
        ++notDeleted;
    }

    // The JSON lists every planned entry, kept and skipped ones too, each with its outcome; reason
    // is null unless deletion failed.
    if (options.json) {
        nlohmann::json entries = nlohmann::json::array();
        for (const Deletion& deletion : plan) {
            nlohmann::json entry = FoundJson(platform.clock, *deletion.file);
            entry["outcome"] = FateText(deletion.fate);
            entry["reason"] = deletion.reason.empty() ? nlohmann::json() : nlohmann::json(deletion.reason);
            entries.push_back(std::move(entry));
        }
        PrintJson({{"how", options.permanent ? "permanent" : "recycle-bin"},
                   {"deleted", deleted},
                   {"not_deleted", notDeleted},
                   {"entries", entries}},
                  out);
    } else {
        for (const Deletion& deletion : plan) {
            out << FateText(deletion.fate) << "  " << deletion.file->path;
            if (!deletion.reason.empty()) out << ": " << deletion.reason;
            out << "\n";
        }
        out << deleted << " deleted " << howText << ", " << notDeleted << " not deleted\n";
    }
    // Only failed deletions make the result 1; skipped folders and drive roots do not.
    return notDeleted == 0 ? 0 : 1;
}

}  // namespace

int RunFind(Platform& platform, const FindCommandOptions& options, Prompts& prompts,
            std::ostream& out, std::ostream& err) {
    // A folder pattern lists one folder and takes no other options; mixing the two is a usage
    // error with exit 2, like every check before the search.
    if (HasFolderPart(options.masks)) {
        if (UsesFinderOptions(options)) {
            err << "kestrover-cli: a FOLDER\\MASK pattern lists that one folder; to search with "
                   "options give the masks alone and the folders with --in\n";
            return 2;
        }
        return ListFolder(platform, options.masks, out, err);
    }
    if (SplitFileMasks(options.masks).empty()) {
        err << "kestrover-cli: find needs at least one mask (e.g. *.tmp;*.bak)\n";
        return 2;
    }
    FileFinderOptions finder;
    finder.masks = options.masks;
    finder.folders = options.folders;
    if (!options.larger.empty() || !options.smaller.empty()) {
        // One size text serves either filter: --larger compares greater, --smaller less; the check
        // for both repeats the parser's rule that the two exclude each other.
        const std::string& size = options.larger.empty() ? options.smaller : options.larger;
        if (!options.larger.empty() && !options.smaller.empty()) {
            err << "kestrover-cli: give --larger or --smaller, not both\n";
            return 2;
        }
        if (!ValidKilobytes(size)) {
            err << "kestrover-cli: not a size in kilobytes: \"" << size << "\"\n";
            return 2;
        }
        finder.sizeFilter = true;
        finder.sizeText = size;
        finder.sizeComparison =
            options.larger.empty() ? SizeComparison::LessThan : SizeComparison::GreaterThan;
    }
    if (options.order != "name" && options.order != "size") {
        err << "kestrover-cli: --order is name or size, not \"" << options.order << "\"\n";
        return 2;
    }
    // --by-content and a non-default --order only shape duplicate groups, so without --duplicates
    // they are refused.
    if ((options.byContent || options.order != "name") && !options.duplicates) {
        err << "kestrover-cli: --by-content and --order go with --duplicates\n";
        return 2;
    }
    if (options.permanent && !options.deleteFound) {
        err << "kestrover-cli: --permanent goes with --delete\n";
        return 2;
    }
    finder.hiddenFolders = options.hidden;
    finder.systemFolders = options.system;
    finder.linkCheck = options.links;
    finder.duplicates = options.duplicates;
    finder.byContent = options.byContent;
    finder.duplicateOrder = options.order == "size" ? DuplicateOrder::BySize : DuplicateOrder::ByName;

    std::vector<FoundFile> found;
    FileFinderCallbacks callbacks;
    callbacks.found = [&](const FoundFile& file) { found.push_back(file); };
    // The callbacks are moved into the finder before it exists, so they reach it through this
    // pointer, set right after it is built; until then pumpMessages does nothing.
    FileFinder* running = nullptr;
    callbacks.pumpMessages = [&] {
        if (g_interrupted.load() && running) running->Stop();
    };
    FileFinder search(platform, std::move(callbacks));
    running = &search;
    // The flag is cleared before the handler goes in, so a Ctrl+C from an earlier run cannot stop
    // this one; the previous handler is back as soon as Run returns, so Ctrl+C while deleting or
    // printing is handled as before.
    g_interrupted.store(false);
    auto previous = std::signal(SIGINT, OnFindInterrupt);
    const FileFinderReport report = search.Run(finder);
    std::signal(SIGINT, previous);

    for (const std::string& folder : report.foldersNotListed) {
        err << "kestrover-cli: " << folder << ": the folder cannot be listed\n";
    }
    // A run fails when no folder at all could be searched and at least one could not be listed;
    // folders that fail beside listed ones only get their message.
    const bool nothingListed = report.foldersSearched == 0 && !report.foldersNotListed.empty();

    // A stopped search never deletes; otherwise DeleteFound makes all the output, and a run that
    // searched no folder still returns 1 whatever DeleteFound gave.
    if (options.deleteFound && !report.stopped) {
        const int status = DeleteFound(platform, options, found, prompts, out, err);
        return nothingListed ? 1 : status;
    }

    if (options.json) {
        nlohmann::json entries = nlohmann::json::array();
        for (const FoundFile& file : found) entries.push_back(FoundJson(platform.clock, file));
        PrintJson(entries, out);
    } else {
        for (std::size_t i = 0; i < found.size(); ++i) {
            const FoundFile& file = found[i];
            // The files of a group come one after the other.
            const bool firstOfGroup =
                file.duplicateGroup != 0 && (i == 0 || found[i - 1].duplicateGroup != file.duplicateGroup);
            // The group size is found by scanning forward while the number stays the same, and the
            // first file's size is shown for the group: three files of group 4 give "Group 4 (3
            // files, ... each)".
            if (firstOfGroup) {
                std::size_t members = 1;
                while (i + members < found.size() &&
                       found[i + members].duplicateGroup == file.duplicateGroup) {
                    ++members;
                }
                out << "Group " << file.duplicateGroup << " (" << members << " files, "
                    << FormatSize(static_cast<std::int64_t>(file.entry.size)) << " each)\n";
            }
            PrintFound(platform.clock, file, file.duplicateGroup != 0 ? "  " : "", out);
        }
        // The totals come from the finder's report, not from the found vector.
        out << report.listed << (report.listed == 1 ? " entry, " : " entries, ")
            << FormatSize(static_cast<std::int64_t>(report.totalSize));
        if (options.duplicates) {
            out << " in " << report.duplicateGroups
                << (report.duplicateGroups == 1 ? " group of duplicates" : " groups of duplicates");
        }
        out << (report.stopped ? " (stopped)" : "") << "\n";
    }
    // What was found is printed first; the stop is then reported as failure because the requested
    // deletion did not take place.
    if (options.deleteFound && report.stopped) {
        err << "kestrover-cli: the search was stopped: nothing was deleted\n";
        return 1;
    }
    return nothingListed ? 1 : 0;
}

void FindCommandLine::AddTo(CLI::App& app) {
    // The subcommand is kept so Chosen can tell afterwards whether it was parsed.
    find_ = app.add_subcommand(
        "find",
        "Find files by masks in folders and their subfolders, with size and folder filters, "
        "broken shortcuts and duplicates; or list one folder by a pattern (C:\\Windows\\*.exe)");
    find_->add_option("masks", options_.masks,
                      "Masks separated by semicolons (*.tmp;*.bak; .tmp stands for *.tmp), or "
                      "one FOLDER\\MASK pattern that lists that folder alone")
        ->required();
    find_->add_option("--in", options_.folders,
                      "Folders to search, separated by semicolons (default C:)")
        ->type_name("FOLDERS");
    CLI::Option* larger = find_->add_option("--larger", options_.larger,
                                            "Only files of at least this many kilobytes")
                              ->type_name("KB");
    CLI::Option* smaller =
        find_->add_option("--smaller", options_.smaller,
                          "Only files of at most this many kilobytes (0: empty files and folders)")
            ->type_name("KB");
    // The parser itself rejects --larger and --smaller given together, before RunFind runs.
    larger->excludes(smaller);
    find_->add_flag("--hidden", options_.hidden, "Also search hidden folders");
    find_->add_flag("--system", options_.system, "Also search system folders");
    find_->add_flag("--links", options_.links, "Mark shortcuts whose target does not exist");
    find_->add_flag("--duplicates", options_.duplicates,
                    "List groups of duplicate files: equal content and equal names (the Windows "
                    "folder is never searched)");
    find_->add_flag("--by-content", options_.byContent,
                    "With --duplicates: equal content groups files whatever their names");
    find_->add_option("--order", options_.order, "Order of the duplicate groups: name or size")
        ->type_name("name|size");
    find_->add_flag("--delete", options_.deleteFound,
                    "Delete the files found, after one question (folders are left alone; of "
                    "each duplicate group the first file is kept)");
    find_->add_flag("--permanent", options_.permanent,
                    "With --delete: delete for good instead of to the recycle bin");
    // This flag is kept outside the options; Run uses it only to pick the prompt mode.
    find_->add_flag("--yes,-y", yes_, "Delete without asking");
    find_->add_flag("--json", options_.json, "Print the entries as JSON");
}

// False before AddTo has run.
bool FindCommandLine::Chosen() const { return find_ != nullptr && find_->parsed(); }

int FindCommandLine::Run(NativePlatform& native, std::ostream& out, std::ostream& err) {
    Platform platform = native.Ports();
    // The prompts read standard input and are handed err, not out, so out carries only the listing
    // or JSON.
    CliPrompts prompts(CliPrompts::ModeFor(yes_), std::cin, err);
    return RunFind(platform, options_, prompts, out, err);
}

}  // namespace kestrover::cli
