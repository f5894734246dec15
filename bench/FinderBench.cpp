// kestrover_bench_finder: the file finder and the junk-file scan (one recursive "*.*" rule over
// the tree) on a real folder tree of the Linux build (the posix file system, the tree mapped as
// drive T:, its parent as U:) against find(1) listing the same tree with sizes and times, and
// the duplicate search by content against jdupes(1) over the same tree, all
// measured in the same run. The tree is written into a temporary host folder: files of random
// sizes and bytes spread over nested folders, a share of them copies of earlier files under
// other names.
//
// Usage: kestrover_bench_finder [--files N] [--folders N] [--duplicates PERCENT] [--repeat N]
//            [--dir DIR] [--keep] [--no-duplicates] [--check-targets]
//   --dir DIR   write the tree there (it must not exist yet); default a new folder in /tmp
//   --keep      leave the tree on the disk
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/FormatSize.h"
#include "platform/NativePlatform.h"
#include "privacy/FileFinder.h"
#include "privacy/JunkCleaner.h"

namespace kestrover::bench {
namespace {

constexpr double kWalkTarget = 1.5;
constexpr double kDuplicateTarget = 1.0;

struct Options {
    std::size_t files = 100000;
    std::size_t folders = 10000;
    std::size_t duplicatePercent = 10;
    int repeat = 3;
    std::string dir;
    bool keep = false;
    bool duplicates = true;
    bool checkTargets = false;
};

struct Tree {
    std::string root;                  // host folder
    std::vector<std::string> folders;  // relative to the root, "d0/d3"
    std::size_t files = 0;
    std::size_t copies = 0;
    double bytes = 0;
};

bool WriteFile(const std::string& path, const std::vector<char>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && written;
}

// Folders in an eight-way tree (depth about five for 10 000), files dealt out over them in
// turn. Sizes run from 1 byte to 4 KB, so that many files share a size with others of other
// content; every copy takes the bytes of an earlier file (original or copy) under its own name.
bool BuildTree(const Options& options, Tree& tree) {
    std::mt19937_64 random(20260105);
    tree.folders.reserve(options.folders);
    for (std::size_t i = 0; i < options.folders; ++i) {
        std::string folder = i == 0 ? "d0" : tree.folders[(i - 1) / 8] + "/d" + std::to_string(i);
        if (!std::filesystem::create_directory(tree.root + "/" + folder)) return false;
        tree.folders.push_back(std::move(folder));
    }
    static const char* const kExtensions[] = {".txt", ".dat", ".bin", ".log", ".jpg"};
    std::vector<std::string> written;
    written.reserve(options.files);
    std::vector<char> bytes;
    std::uniform_int_distribution<std::size_t> sizes(1, 4096);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> percent(0, 99);
    for (std::size_t i = 0; i < options.files; ++i) {
        const std::string path = tree.root + "/" + tree.folders[i % tree.folders.size()] + "/f" +
                                 std::to_string(i) + kExtensions[i % 5];
        if (!written.empty() && percent(random) < options.duplicatePercent) {
            const std::string& original = written[random() % written.size()];
            std::ifstream in(original, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            ++tree.copies;
        } else {
            bytes.resize(sizes(random));
            for (char& c : bytes) c = static_cast<char>(byte(random));
        }
        if (!WriteFile(path, bytes)) return false;
        tree.bytes += static_cast<double>(bytes.size());
        written.push_back(path);
    }
    tree.files = options.files;
    return true;
}

// Runs a shell command; its time in seconds, or a negative number when it failed.
double TimeCommand(const std::string& command) {
    Stopwatch watch;
    const int status = std::system(command.c_str());
    const double seconds = watch.Seconds();
    return status == 0 ? seconds : -1;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct FinderRun {
    double seconds = 0;
    std::size_t entries = 0;
    std::size_t groups = 0;
    std::vector<std::vector<std::string>> groupPaths;  // host paths, each group sorted
};

// The junk scan of one recursive rule over the whole tree, which the parent's drive U: reaches
// as a folder (a drive root is a protected folder, where a rule never recurses). Each item
// becomes its row text, as the window's list shows it.
FinderRun RunJunkScan(Platform& platform, const std::string& treeName) {
    FinderRun run;
    std::string rowText;
    JunkScanCallbacks callbacks;
    callbacks.itemFound = [&](const JunkItem& item, std::size_t, std::uint64_t) {
        ++run.entries;
        rowText = item.name + "\r\n" + item.folder + "\r\n" +
                  FormatSize(static_cast<std::int64_t>(item.size)) + "\r\n" + item.group;
    };
    JunkScanner scanner(platform.fileSystem, platform.processWindows,
                        platform.environment.AnsiCodePage(), PathTokenValues{},
                        std::move(callbacks));
    const std::vector<std::string> lines = {"!Bench : the generated tree",
                                            "U:\\" + treeName + "\\*.* -recurse"};
    Stopwatch watch;
    JunkScanReport report = scanner.ScanLines(lines);
    run.seconds = watch.Seconds();
    if (!report.skippedRules.empty()) {
        std::fprintf(stderr, "the junk rule was skipped: %s\n", report.skippedRules[0].reason.c_str());
    }
    return run;
}

FinderRun RunFinder(Platform& platform, const std::string& hostRoot, bool duplicates) {
    FinderRun run;
    std::string entryText;
    FileFinderCallbacks callbacks;
    callbacks.found = [&](const FoundFile& file) {
        ++run.entries;
        if (!duplicates) {
            // What the window does with each entry: its row text.
            entryText = FoundFileEntryText(file, platform.clock);
            return;
        }
        if (file.duplicateGroup > run.groupPaths.size()) run.groupPaths.resize(file.duplicateGroup);
        // "T:\d0\f1.txt" is hostRoot + "/d0/f1.txt".
        std::string host = hostRoot;
        for (char c : std::string_view(file.path).substr(2)) host += c == '\\' ? '/' : c;
        run.groupPaths[file.duplicateGroup - 1].push_back(std::move(host));
    };
    FileFinder finder(platform, std::move(callbacks));
    FileFinderOptions options;
    options.masks = "*";
    options.folders = "T:";
    options.duplicates = duplicates;
    options.byContent = true;
    Stopwatch watch;
    FileFinderReport report = finder.Run(options);
    run.seconds = watch.Seconds();
    run.groups = report.duplicateGroups;
    for (auto& group : run.groupPaths) std::sort(group.begin(), group.end());
    std::sort(run.groupPaths.begin(), run.groupPaths.end());
    return run;
}

// jdupes prints each group's paths one a line, the groups separated by an empty line.
std::vector<std::vector<std::string>> ReadJdupesGroups(const std::string& file) {
    std::vector<std::vector<std::string>> groups;
    std::ifstream in(file);
    std::vector<std::string> group;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            if (!group.empty()) groups.push_back(std::move(group));
            group.clear();
            continue;
        }
        group.push_back(line);
    }
    if (!group.empty()) groups.push_back(std::move(group));
    for (auto& paths : groups) std::sort(paths.begin(), paths.end());
    std::sort(groups.begin(), groups.end());
    return groups;
}

void PrintTimes(const char* name, const std::vector<double>& samples) {
    std::printf("  %-30s %8.3f s   (runs:", name, Median(samples));
    for (double sample : samples) std::printf(" %.3f", sample);
    std::printf(")\n");
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (Arguments arguments(argc, argv); arguments.Next();) {
        if (arguments.Is("--files") && arguments.Number(options.files) && options.files > 0) continue;
        if (arguments.Is("--folders") && arguments.Number(options.folders) && options.folders > 0) {
            continue;
        }
        if (arguments.Is("--duplicates") && arguments.Number(options.duplicatePercent) &&
            options.duplicatePercent <= 100) {
            continue;
        }
        std::size_t repeat = 0;
        if (arguments.Is("--repeat") && arguments.Number(repeat) && repeat > 0) {
            options.repeat = static_cast<int>(repeat);
            continue;
        }
        if (arguments.Is("--dir") && arguments.Text(options.dir)) continue;
        if (arguments.Is("--keep")) {
            options.keep = true;
            continue;
        }
        if (arguments.Is("--no-duplicates")) {
            options.duplicates = false;
            continue;
        }
        if (arguments.Is("--check-targets")) {
            options.checkTargets = true;
            continue;
        }
        std::fprintf(stderr,
                     "usage: kestrover_bench_finder [--files N] [--folders N] [--duplicates "
                     "PERCENT] [--repeat N] [--dir DIR] [--keep] [--no-duplicates] "
                     "[--check-targets]\n");
        return false;
    }
    return true;
}

int Run(const Options& options) {
    Tree tree;
    if (options.dir.empty()) {
        char pattern[] = "/tmp/kestrover-finder-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        tree.root = pattern;
    } else {
        tree.root = std::filesystem::absolute(options.dir).string();
        if (!std::filesystem::create_directory(tree.root)) {
            std::fprintf(stderr, "%s exists already or cannot be made\n", tree.root.c_str());
            return 1;
        }
    }
    struct Cleanup {
        const std::string& root;
        bool keep;
        ~Cleanup() {
            if (keep) {
                std::printf("Tree kept in %s\n", root.c_str());
                return;
            }
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    } cleanup{tree.root, options.keep};

    Stopwatch building;
    if (!BuildTree(options, tree)) {
        std::fprintf(stderr, "the tree could not be written in %s\n", tree.root.c_str());
        return 1;
    }
    std::printf("Tree in %s: %s files in %s folders, %s copies of other files, %s; written in "
                "%.1f s\n",
                tree.root.c_str(), Grouped(tree.files).c_str(), Grouped(tree.folders.size()).c_str(),
                Grouped(tree.copies).c_str(), Megabytes(tree.bytes).c_str(), building.Seconds());

    NativePlatformOptions platformOptions;
    platformOptions.drives.push_back(DriveMapping{'T', tree.root});
    const std::filesystem::path treePath(tree.root);
    platformOptions.drives.push_back(DriveMapping{'U', treePath.parent_path().string()});
    auto native = CreateNativePlatform(platformOptions);
    if (!native) {
        std::fprintf(stderr, "%s\n", native.error().Describe().c_str());
        return 1;
    }
    Platform platform = native.value()->Ports();

    const std::string findCommand =
        "find " + Quoted(tree.root) + " -type f -printf '%s %T@ %p\\n' > /dev/null";
    const std::string jdupesOutput = tree.root + ".jdupes.txt";
    const std::string jdupesCommand =
        "jdupes -q -r " + Quoted(tree.root) + " > " + Quoted(jdupesOutput);
    const bool jdupes = options.duplicates && std::system("command -v jdupes > /dev/null") == 0;
    if (options.duplicates && !jdupes) {
        std::printf("jdupes is not installed (apt-get install jdupes): the duplicate search is "
                    "not measured\n");
    }

    // One untimed pass of each warms the page cache for all of them alike.
    if (TimeCommand(findCommand) < 0) {
        std::fprintf(stderr, "find failed\n");
        return 1;
    }
    if (jdupes) (void)TimeCommand(jdupesCommand);

    std::vector<double> findTimes;
    std::vector<double> walkTimes;
    std::vector<double> junkTimes;
    FinderRun junk;
    std::vector<double> jdupesTimes;
    std::vector<double> duplicateTimes;
    FinderRun walk;
    FinderRun duplicates;
    for (int run = 0; run < options.repeat; ++run) {
        findTimes.push_back(TimeCommand(findCommand));
        walk = RunFinder(platform, tree.root, false);
        walkTimes.push_back(walk.seconds);
        junk = RunJunkScan(platform, treePath.filename().string());
        junkTimes.push_back(junk.seconds);
        if (!jdupes) continue;
        jdupesTimes.push_back(TimeCommand(jdupesCommand));
        duplicates = RunFinder(platform, tree.root, true);
        duplicateTimes.push_back(duplicates.seconds);
    }

    std::printf("Finder: %s entries listed (files and folders); junk scan: %s files\n",
                Grouped(walk.entries).c_str(), Grouped(junk.entries).c_str());
    bool met = true;
    bool sameGroups = true;
    if (jdupes) {
        const std::vector<std::vector<std::string>> theirs = ReadJdupesGroups(jdupesOutput);
        std::remove(jdupesOutput.c_str());
        std::size_t theirFiles = 0;
        for (const auto& group : theirs) theirFiles += group.size();
        sameGroups = theirs == duplicates.groupPaths;
        std::printf("Duplicate groups: ours %s (%s files), jdupes %s (%s files): %s\n",
                    Grouped(duplicates.groups).c_str(), Grouped(duplicates.entries).c_str(),
                    Grouped(theirs.size()).c_str(), Grouped(theirFiles).c_str(),
                    sameGroups ? "the same sets" : "DIFFERENT SETS");
        if (!sameGroups) {
            std::set<std::vector<std::string>> ours(duplicates.groupPaths.begin(),
                                                    duplicates.groupPaths.end());
            std::size_t shown = 0;
            for (const auto& group : theirs) {
                if (ours.count(group) || shown++ >= 3) continue;
                std::printf("  jdupes only: %s ... (%zu files)\n", group.front().c_str(), group.size());
            }
        }
    }
    std::printf("Median of %d runs:\n", options.repeat);
    PrintTimes("find -printf (baseline)", findTimes);
    PrintTimes("finder, every entry", walkTimes);
    PrintTimes("junk scan, *.* -recurse", junkTimes);
    if (jdupes) {
        PrintTimes("jdupes -r (baseline)", jdupesTimes);
        PrintTimes("finder duplicates by content", duplicateTimes);
    }
    std::printf("Ratios:\n");
    met = PrintRatio("finder / find", Median(walkTimes), Median(findTimes), kWalkTarget) && met;
    met = PrintRatio("junk scan / find", Median(junkTimes), Median(findTimes), kWalkTarget) && met;
    if (jdupes) {
        met = PrintRatio("duplicates / jdupes", Median(duplicateTimes), Median(jdupesTimes),
                         kDuplicateTarget) &&
              met;
    }
    std::fflush(stdout);
    if (!sameGroups) return 1;
    return options.checkTargets && !met ? 2 : 0;
}

}  // namespace
}  // namespace kestrover::bench

int main(int argc, char** argv) {
    kestrover::bench::Options options;
    if (!kestrover::bench::ParseOptions(argc, argv, options)) return 2;
    return kestrover::bench::Run(options);
}
