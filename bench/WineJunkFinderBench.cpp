// kestrover_bench_wine_junk_finder.exe: the junk-file scan and the file finder over one tree of
// files on the Windows file system, against a bare FindFirstFileExW walk of the same tree, in
// the same process and the same run. Under Wine every directory listing is a round trip to the
// wineserver and a host readdir, so the walk is the floor both stand on.
//   (a) the walk: FindFirstFileExW with FindExInfoBasic and FIND_FIRST_EX_LARGE_FETCH, every
//       folder once, the files' sizes added up; links are not entered;
//   (b) the junk scan (JunkScanner, as "junk scan" runs it, the running browsers asked about
//       first) with the single rule "TREE\*.* -recurse";
//   (c) the file finder (FileFinder, as "find" runs it) with the mask "*" over the tree.
// Each is run --repeat times, interleaved; the best run of each counts. Outside the timings the
// benchmark checks that the scan found every file the walk found and the finder every file and
// folder.
//
// The tree is made on first use (files of 0 to 4 KB with five extensions, spread evenly over two
// levels of folders) and kept for the next runs: a run that finds it with the same shape takes
// it as it is.
//
// Usage: kestrover_bench_wine_junk_finder.exe [--files N] [--folders N] [--tree C:\PATH]
//                                             [--repeat N] [--remove]
//   --files N    files in the tree (default 100000)
//   --folders N  folders in the tree, the tree's own folder left out (default 10000)
//   --tree PATH  where the tree is (default C:\kestrover-bench-junk)
//   --repeat N   timed runs of each step (default 3)
//   --remove     delete the tree at the end
//   --profile    after the timed runs, one junk scan and one finder run more, through a file
//                system that times its folder listings: how much of each is the listing
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/PathVariables.h"
#include "core/Unicode.h"
#include "platform/NativePlatform.h"
#include "platform/ports/ForwardingFileSystem.h"
#include "privacy/FileFinder.h"
#include "privacy/JunkCleaner.h"
#include "registry/RegistryProvider.h"
// Last: its macros (CreateFile, DeleteFile ...) would rename the ports' members above.
#include <windows.h>

namespace kestrover::bench {
namespace {

constexpr double kTarget = 1.3;
constexpr const char* kShapeFileName = "kestrover-bench-tree.txt";
constexpr const wchar_t* kExtensions[] = {L".tmp", L".log", L".dat", L".txt", L".bak"};

struct Options {
    std::size_t files = 100000;
    std::size_t folders = 10000;
    std::string tree = "C:\\kestrover-bench-junk";
    int repeat = 3;
    bool remove = false;
    bool profile = false;
};

std::wstring Wide(std::string_view text) {
    std::u16string units = Utf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

bool IsDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// ---- the tree ------------------------------------------------------------------------------

// The folders of the tree: about the square root of the count at the top, the rest below them.
std::vector<std::wstring> FolderPaths(const std::wstring& tree, std::size_t count) {
    std::vector<std::wstring> folders;
    if (count == 0) return folders;
    const std::size_t top = std::max<std::size_t>(1, static_cast<std::size_t>(std::sqrt(count)));
    const std::size_t below = count - std::min(top, count);
    wchar_t name[32];
    for (std::size_t t = 0; t < std::min(top, count); ++t) {
        std::swprintf(name, 32, L"\\folder%04zu", t);
        folders.push_back(tree + name);
    }
    for (std::size_t b = 0; b < below; ++b) {
        std::swprintf(name, 32, L"\\sub%05zu", b);
        folders.push_back(folders[b % top] + name);
    }
    return folders;
}

std::string ShapeText(const Options& options) {
    return "files " + std::to_string(options.files) + " folders " + std::to_string(options.folders) +
           "\r\n";
}

bool TreeHasShape(const Options& options) {
    const std::wstring path = Wide(options.tree + "\\" + kShapeFileName);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char text[128] = {};
    DWORD read = 0;
    const BOOL ok = ::ReadFile(file, text, sizeof text - 1, &read, nullptr);
    ::CloseHandle(file);
    return ok && std::string(text, read) == ShapeText(options);
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = bytes.empty() || ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                                 &written, nullptr);
    ::CloseHandle(file);
    return ok && written == bytes.size();
}

// Deletes a folder with everything in it (links as themselves).
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (IsDotEntry(data.cFileName)) continue;
            const std::wstring path = folder + L"\\" + data.cFileName;
            const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if (directory && !link) {
                RemoveTree(path);
            } else if (directory) {
                ::RemoveDirectoryW(path.c_str());
            } else {
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(folder.c_str());
}

bool MakeTree(const Options& options) {
    const std::wstring tree = Wide(options.tree);
    RemoveTree(tree);
    if (!::CreateDirectoryW(tree.c_str(), nullptr)) {
        std::fprintf(stderr, "cannot create %s (error %lu)\n", options.tree.c_str(),
                     ::GetLastError());
        return false;
    }
    std::vector<std::wstring> folders = FolderPaths(tree, options.folders);
    for (const std::wstring& folder : folders) {
        if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
            std::fprintf(stderr, "cannot create a folder of the tree (error %lu)\n", ::GetLastError());
            return false;
        }
    }
    if (folders.empty()) folders.push_back(tree);
    std::string content(4096, 'x');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    wchar_t name[48];
    for (std::size_t i = 0; i < options.files; ++i) {
        std::swprintf(name, 48, L"\\file%07zu%ls", i,
                      kExtensions[i % (sizeof kExtensions / sizeof kExtensions[0])]);
        // Sizes from 0 to 4 KB, every folder a mix of them.
        const std::size_t size = (i * 2654435761u) % (content.size() + 1);
        if (!WriteWholeFile(folders[i % folders.size()] + name, content.substr(0, size))) {
            std::fprintf(stderr, "cannot write a file of the tree (error %lu)\n", ::GetLastError());
            return false;
        }
        if ((i + 1) % 10000 == 0) {
            std::fprintf(stderr, "\r  %zu files", i + 1);
            std::fflush(stderr);
        }
    }
    std::fprintf(stderr, "\n");
    // Written last: a tree cut short is never taken for a whole one.
    return WriteWholeFile(tree + L"\\" + Wide(kShapeFileName), ShapeText(options));
}

// ---- the three timed steps -----------------------------------------------------------------

struct Counts {
    std::size_t files = 0;
    std::size_t folders = 0;  // below the tree's own folder
    std::uint64_t size = 0;
};

Counts BareWalk(const std::wstring& tree) {
    Counts counts;
    std::vector<std::wstring> pending{tree};
    WIN32_FIND_DATAW data;
    while (!pending.empty()) {
        const std::wstring folder = std::move(pending.back());
        pending.pop_back();
        HANDLE find = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            if (IsDotEntry(data.cFileName)) continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                ++counts.folders;
                if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                    pending.push_back(folder + L"\\" + data.cFileName);
                }
                continue;
            }
            ++counts.files;
            counts.size += (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    return counts;
}

Counts JunkScan(Platform& ports, const PathTokenValues& values, const std::string& tree) {
    Counts counts;
    JunkScanCallbacks callbacks;
    callbacks.itemFound = [&counts](const JunkItem& item, std::size_t, std::uint64_t) {
        ++counts.files;
        counts.size += item.size;
    };
    JunkScanner scanner(ports.fileSystem, ports.processWindows, ports.environment.AnsiCodePage(),
                        values, std::move(callbacks));
    const JunkScanReport report =
        scanner.ScanLines({"!Benchmark : the tree", tree + "\\*.* -recurse"});
    for (const SkippedJunkRule& skipped : report.skippedRules) {
        std::fprintf(stderr, "the rule was skipped: %s: %s\n", skipped.line.c_str(),
                     skipped.reason.c_str());
    }
    return counts;
}

Counts Finder(Platform& ports, const std::string& tree) {
    Counts counts;
    FileFinderCallbacks callbacks;
    callbacks.found = [&counts](const FoundFile& file) {
        if (file.entry.IsDirectory()) {
            ++counts.folders;
        } else {
            ++counts.files;
            counts.size += file.entry.size;
        }
    };
    FileFinder finder(ports, std::move(callbacks));
    FileFinderOptions options;
    options.masks = "*";
    options.folders = tree;
    (void)finder.Run(options);
    return counts;
}

// The file system with its folder listings timed.
class TimedListings final : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    Result<std::vector<FileEntry>> FindFiles(std::string_view pattern) override {
        Stopwatch watch;
        Result<std::vector<FileEntry>> entries = ForwardingFileSystem::FindFiles(pattern);
        seconds += watch.Seconds();
        ++calls;
        return entries;
    }
    double seconds = 0;
    std::size_t calls = 0;
};

void Profile(Platform& ports, const PathTokenValues& values, const std::string& tree) {
    std::printf("Profile: the time spent in FindFiles\n");
    for (int step = 0; step < 2; ++step) {
        TimedListings listings(ports.fileSystem);
        Platform timed{ports.registry, listings, ports.environment, ports.clock, ports.shell,
                       ports.security, ports.urlCache, ports.shellLink, ports.processWindows};
        Stopwatch watch;
        if (step == 0) {
            (void)JunkScan(timed, values, tree);
        } else {
            (void)Finder(timed, tree);
        }
        const double whole = watch.Seconds();
        std::printf("  %-28s %8.3f s, of which FindFiles %8.3f s (%zu calls), the rest %.3f s\n",
                    step == 0 ? "junk scan" : "file finder", whole, listings.seconds,
                    listings.calls, whole - listings.seconds);
    }
}

void PrintStep(const char* name, const std::vector<double>& samples, std::size_t entries) {
    const double best = *std::min_element(samples.begin(), samples.end());
    std::printf("  %-40s %8.3f s  %10.0f entries/s   (runs:", name, best,
                best > 0 ? static_cast<double>(entries) / best : 0.0);
    for (double sample : samples) std::printf(" %.3f", sample);
    std::printf(")\n");
}

bool ParseOptions(const std::vector<std::string>& arguments, Options& options) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (option == "--files" && hasValue) {
            options.files = std::strtoull(arguments[++i].c_str(), nullptr, 10);
        } else if (option == "--folders" && hasValue) {
            options.folders = std::strtoull(arguments[++i].c_str(), nullptr, 10);
        } else if (option == "--tree" && hasValue) {
            options.tree = arguments[++i];
            while (options.tree.size() > 3 && options.tree.back() == '\\') options.tree.pop_back();
        } else if (option == "--repeat" && hasValue) {
            options.repeat = std::max(1, std::atoi(arguments[++i].c_str()));
        } else if (option == "--remove") {
            options.remove = true;
        } else if (option == "--profile") {
            options.profile = true;
        } else {
            std::fprintf(stderr,
                         "usage: kestrover_bench_wine_junk_finder.exe [--files N] [--folders N] "
                         "[--tree C:\\PATH] [--repeat N] [--remove] [--profile]\n");
            return false;
        }
    }
    return true;
}

int Run(const Options& options) {
    auto native = CreateNativePlatform({});
    if (!native) {
        std::fprintf(stderr, "%s\n", native.error().Describe().c_str());
        return 1;
    }
    Platform ports = (*native)->Ports();
    RegistryContext context{
        ports.registry,
        ViewFlagsFromArchitecture(ports.environment.OperatingSystemArchitecture()),
        &ports.environment.AnsiCodePage()};
    const PathTokenValues values =
        ToPathTokenValues(FillPathVariables(ports.environment, ports.fileSystem, context));

    if (TreeHasShape(options)) {
        std::printf("Tree %s: taken as it is\n", options.tree.c_str());
    } else {
        std::printf("Tree %s: making %s files in %s folders\n", options.tree.c_str(),
                    Grouped(options.files).c_str(), Grouped(options.folders).c_str());
        std::fflush(stdout);
        Stopwatch making;
        if (!MakeTree(options)) return 1;
        std::printf("  made in %.1f s\n", making.Seconds());
    }
    const std::wstring tree = Wide(options.tree);
    // The first listing of a tree fills the caches: it is nobody's time.
    const Counts expected = BareWalk(tree);
    std::printf("%s files in %s folders, %s\n", Grouped(expected.files).c_str(),
                Grouped(expected.folders).c_str(),
                Megabytes(static_cast<double>(expected.size)).c_str());

    std::vector<double> walks;
    std::vector<double> scans;
    std::vector<double> finds;
    Counts walked;
    Counts scanned;
    Counts found;
    for (int run = 0; run < options.repeat; ++run) {
        Stopwatch walkWatch;
        walked = BareWalk(tree);
        walks.push_back(walkWatch.Seconds());
        Stopwatch scanWatch;
        scanned = JunkScan(ports, values, options.tree);
        scans.push_back(scanWatch.Seconds());
        Stopwatch findWatch;
        found = Finder(ports, options.tree);
        finds.push_back(findWatch.Seconds());
    }

    bool complete = true;
    if (scanned.files != walked.files || scanned.size != walked.size) {
        std::printf("MISMATCH: the junk scan found %zu files (%llu bytes), the walk %zu (%llu)\n",
                    scanned.files, static_cast<unsigned long long>(scanned.size), walked.files,
                    static_cast<unsigned long long>(walked.size));
        complete = false;
    }
    if (found.files != walked.files || found.folders != walked.folders ||
        found.size != walked.size) {
        std::printf("MISMATCH: the finder found %zu files and %zu folders, the walk %zu and %zu\n",
                    found.files, found.folders, walked.files, walked.folders);
        complete = false;
    }

    std::printf("Best of %d runs:\n", options.repeat);
    PrintStep("(a) bare FindFirstFileExW walk", walks, walked.files + walked.folders);
    PrintStep("(b) junk scan, \"*.* -recurse\"", scans, scanned.files);
    PrintStep("(c) file finder, mask \"*\"", finds, found.files + found.folders);
    const double walk = *std::min_element(walks.begin(), walks.end());
    // What the junk scan does before it lists anything: it asks whether each browser runs.
    Stopwatch browserWatch;
    for (const JunkBrowser& browser : JunkBrowsers()) (void)ports.processWindows.IsRunning(browser.process);
    const double browserCheck = browserWatch.Seconds();
    std::printf("  %-40s %8.3f s   (information: part of (b))\n", "the running-browser check",
                browserCheck);
    std::printf("Ratios:\n");
    PrintRatio("junk scan / bare walk", *std::min_element(scans.begin(), scans.end()), walk, kTarget);
    PrintRatio("file finder / bare walk", *std::min_element(finds.begin(), finds.end()), walk, kTarget);
    std::printf("BENCH walk_seconds %.6f\n", walk);
    std::printf("BENCH junk_seconds %.6f\n", *std::min_element(scans.begin(), scans.end()));
    std::printf("BENCH finder_seconds %.6f\n", *std::min_element(finds.begin(), finds.end()));

    if (options.profile) Profile(ports, values, options.tree);
    if (options.remove) RemoveTree(tree);
    return complete ? 0 : 1;
}

}  // namespace
}  // namespace kestrover::bench

int wmain(int argc, wchar_t** argv) {
    kestrover::PrepareConsoleForUtf8();
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        std::wstring_view argument(argv[i]);
        std::u16string units(argument.begin(), argument.end());
        arguments.push_back(kestrover::Utf16ToUtf8(units));
    }
    kestrover::bench::Options options;
    if (!kestrover::bench::ParseOptions(arguments, options)) return 2;
    return kestrover::bench::Run(options);
}
