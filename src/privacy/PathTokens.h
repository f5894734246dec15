// The path variables of the junk-file rules ("%windir%", "%appdata%"...): a rule names its
// folder with them so that one rule file serves every machine and every user.
#pragma once

#include <string>
#include <string_view>

namespace kestrover {

// The values the tokens stand for, as the program found them at start-up. An empty value
// expands to nothing (the "(x86)" folders on 32-bit Windows) and is never contracted.
struct PathTokenValues {
    std::string windowsFolder;          // %windir%
    std::string applicationData;        // %appdata%
    std::string localApplicationData;   // %localappdata%
    std::string userProfile;            // %userprofile%
    std::string allUsersProfile;        // %allusersprofile%
    std::string programFilesX86;        // %programfiles(x86)%
    std::string programFiles;           // %programfiles%
    std::string commonProgramFilesX86;  // %commonprogramfiles(x86)%
    std::string commonProgramFiles;     // %commonprogramfiles%
    std::string systemRoot;             // %systemroot%
    std::string systemDrive;            // %systemdrive%
    std::string firefoxProfile;         // %firefoxprof% ("notfound-" when there is none)
    std::string localFirefoxProfile;    // %localfirefoxprof%
};

// Replaces every occurrence of each token, in letter case as written or any other, by its
// value, token by token in a fixed order ("%programfiles(x86)%" before "%programfiles%"). A
// token that is not known stays in the text.
std::string ExpandPathVariables(std::string_view text, const PathTokenValues& values);

// The reverse, for a folder the user picked: every occurrence of a value (any letter case) is
// replaced by its token, the longest-reaching values first (the Windows folder, the
// application-data folders, the profiles, the program-files folders, then the system root and
// drive, then the Firefox profiles). The "(x86)" folders are never contracted.
std::string ContractPathVariables(std::string_view path, const PathTokenValues& values);

// The tokens the rules dialog offers, in its list's order.
inline constexpr std::string_view kOfferedPathTokens[] = {
    "%windir%",      "%appdata%",    "%localappdata%", "%userprofile%",
    "%allusersprofile%", "%programfiles%", "%commonprogramfiles%", "%systemroot%",
    "%systemdrive%", "%firefoxprof%", "%localfirefoxprof%"};

// The value a token stands for ("%APPDATA%" as "%appdata%"); nothing for an unknown token.
const std::string* PathTokenValue(std::string_view token, const PathTokenValues& values);

}  // namespace kestrover
