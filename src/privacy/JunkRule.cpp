// Rules of "junkfiles.ini" taken apart, and the folders a rule may never sweep.
#include "privacy/JunkRule.h"

#include <optional>

#include "core/Text.h"
#include "platform/ports/FileMask.h"
#include "platform/ports/WindowsPath.h"

namespace kestrover {

namespace {

constexpr std::string_view kRecurseSuffix = " -recurse";

// Names every folder of a Windows installation holds in one form or another: a mask that
// matches all of them matches, in effect, everything ("*", "*.*", "*.???", "*?").
constexpr std::string_view kEverydayNames[] = {
    "Windows", "hosts", "ntuser.dat", "desktop.ini", "explorer.exe", "a", "pagefile.sys",
    "Program Files", "bootmgr", "web.config", "x.y.z",
};

std::string_view TrimRightView(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    return text;
}

bool MatchesEverything(std::string_view mask) {
    for (std::string_view name : kEverydayNames) {
        if (!MatchesFileMask(name, mask)) return false;
    }
    return true;
}

// The folder text as a path, "." and ".." resolved: what a search of it would reach.
std::optional<WindowsPath> FolderPath(std::string_view folder) {
    std::optional<WindowsPath> path = ParseWindowsPath(folder);
    if (path) path->trailingSeparator = false;
    return path;
}

void AddFolder(std::vector<WindowsPath>& folders, std::string_view text) {
    if (text.empty()) return;
    if (std::optional<WindowsPath> path = FolderPath(text)) folders.push_back(std::move(*path));
}

std::vector<WindowsPath> ProtectedFolderList(const PathTokenValues& values) {
    std::vector<WindowsPath> folders;
    for (const std::string* windows : {&values.windowsFolder, &values.systemRoot}) {
        if (windows->empty()) continue;
        AddFolder(folders, *windows);
        AddFolder(folders, *windows + "\\System32");
        AddFolder(folders, *windows + "\\SysWOW64");
    }
    AddFolder(folders, values.programFiles);
    AddFolder(folders, values.programFilesX86);
    AddFolder(folders, values.commonProgramFiles);
    AddFolder(folders, values.commonProgramFilesX86);
    AddFolder(folders, values.userProfile);
    AddFolder(folders, values.allUsersProfile);
    // The folder holding every user's profile ("C:\Users").
    if (std::optional<WindowsPath> profile = FolderPath(values.userProfile);
        profile && !profile->IsRoot()) {
        folders.push_back(profile->Parent());
    }
    return folders;
}

// "C:\Windows\Temp" for a folder, "C:" for a drive root: the search appends "\" and the mask.
std::string FolderText(const WindowsPath& folder) {
    std::string text = folder.ToString();
    if (folder.IsRoot()) text.pop_back();
    return text;
}

}  // namespace

JunkRule ParseJunkRule(std::string_view line, const PathTokenValues& values) {
    JunkRule rule;
    // Trailing blanks (a CR of a file edited elsewhere) are no part of a mask.
    std::string_view text = TrimRightView(line);
    if (std::size_t recurse = FindNoCase(text, kRecurseSuffix); recurse != std::string_view::npos) {
        rule.recursive = true;
        text = TrimRightView(text.substr(0, recurse));
    }
    rule.text = std::string(text);

    const std::size_t separator = text.find_last_of("\\:");
    if (separator != std::string_view::npos) rule.mask = std::string(text.substr(separator + 1));

    // A folder that is neither a variable nor on a drive would be taken from wherever the
    // program happens to run.
    const bool startsWithVariable = !text.empty() && text.front() == '%';
    const bool startsWithDrive = text.size() >= 2 && text[1] == ':';
    if (!startsWithVariable && !startsWithDrive) {
        rule.refusal = "relative folder: no variable or drive";
        return rule;
    }
    // The folder runs up to and with its last backslash or colon ("C:" of "C:*.tmp").
    std::string_view folderText =
        separator == std::string_view::npos ? text : text.substr(0, separator + 1);
    std::string expanded = ExpandPathVariables(folderText, values);
    if (expanded == folderText && expanded.find('%') != std::string::npos) {
        rule.refusal = "unknown variable";
        return rule;
    }
    if (!expanded.empty() && expanded.back() == '\\') expanded.pop_back();
    rule.folder = expanded;
    // A variable without a value here ("%programfiles(x86)%" on 32-bit Windows) or one that
    // names no folder ("notfound-" for a missing Firefox profile) leaves no absolute path.
    std::optional<WindowsPath> folder = FolderPath(expanded);
    if (!folder) {
        rule.refusal = "no valid absolute folder once expanded";
        return rule;
    }
    rule.folder = FolderText(*folder);
    if (rule.mask.empty()) {
        rule.refusal = "no file mask";
        return rule;
    }
    if (Utf16Length(rule.mask) > kMaxFileNameLength) {
        rule.refusal = "file mask longer than a name can be";
        return rule;
    }
    const bool isProtected = ProtectedFolders(values).Contains(*folder);
    if (isProtected && MatchesEverything(rule.mask)) {
        rule.refusal = "matches everything in a protected folder";
        return rule;
    }
    rule.recurses = rule.recursive && !isProtected;
    if (rule.recursive && isProtected) rule.note = "protected folder: searched without its subfolders";
    return rule;
}

bool IsProtectedFolder(std::string_view folder, const PathTokenValues& values) {
    return ProtectedFolders(values).Contains(folder);
}

ProtectedFolders::ProtectedFolders(const PathTokenValues& values)
    : folders_(ProtectedFolderList(values)) {}

bool ProtectedFolders::Contains(std::string_view folder) const {
    std::optional<WindowsPath> path = FolderPath(folder);
    // A folder that cannot be read as a path gets the careful answer.
    if (!path) return true;
    return Contains(*path);
}

bool ProtectedFolders::Contains(const WindowsPath& folder) const {
    if (folder.IsRoot()) return true;
    for (const WindowsPath& candidate : folders_) {
        if (candidate.SameAs(folder)) return true;
    }
    return false;
}

}  // namespace kestrover
