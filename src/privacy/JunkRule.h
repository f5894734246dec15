// One rule of "junkfiles.ini": a folder written with path variables, a backslash, a file mask
// and optionally " -recurse", as the junk-file cleaner applies it to the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ports/WindowsPath.h"
#include "privacy/PathTokens.h"

namespace kestrover {

struct JunkRule {
    std::string text;    // the rule as written, without "#" and without " -recurse"
    std::string folder;  // expanded, without a trailing backslash ("C:\Windows\Temp")
    std::string mask;    // the text after the last backslash or colon ("*.tmp")
    bool recursive = false;   // " -recurse" was written (any letter case)...
    bool recurses = false;    // ...and the cleaner descends: never in a protected folder
    // Why the cleaner does not use the rule at all; empty when it does. A relative folder, a
    // variable that is not known, a mask that matches everything in a protected folder.
    std::string refusal;
    // Why the rule runs other than written (a recursive rule in a protected folder runs on
    // that folder alone); empty otherwise.
    std::string note;

    bool Usable() const { return refusal.empty(); }
};

// Reads a rule line (a switched-off rule without its "#"). Only rules that begin with a
// percent sign or whose second character is a colon name a folder the cleaner may search.
JunkRule ParseJunkRule(std::string_view line, const PathTokenValues& values);

// Protected folders: a drive root, the Windows folder and its System32 (and SysWOW64), the
// program-files folders, the Users folder (the parent of the user profile) and a profile root
// (the user profile, the all-users profile). A rule there never recurses, and a mask that
// matches every name ("*", "*.*") is refused there.
bool IsProtectedFolder(std::string_view folder, const PathTokenValues& values);

// The same test for many folders (every folder a recursive search enters): the protected
// folders are found once.
class ProtectedFolders {
public:
    explicit ProtectedFolders(const PathTokenValues& values);
    bool Contains(std::string_view folder) const;
    bool Contains(const WindowsPath& folder) const;

private:
    std::vector<WindowsPath> folders_;
};

}  // namespace kestrover
