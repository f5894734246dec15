/*
 * Expands and contracts the rule path tokens through two tables that pair each token with a member
 * of PathTokenValues, so one loop serves every field. Expansion walks kExpansionOrder replacing
 * tokens by values; contraction walks kContractionOrder replacing values by tokens; PathTokenValue
 * looks a token up in the expansion table. The order of each table decides the result wherever one
 * value is part of another.
 */
#include "privacy/PathTokens.h"

#include <string>
#include <utility>

#include "core/Text.h"

namespace kestrover {

namespace {

struct TokenField {
    std::string_view token;
    // A pointer to member, read as values.*value for whichever PathTokenValues is passed.
    std::string PathTokenValues::*value;
};

// Expansion order: "(x86)" forms before the names they begin with.
constexpr TokenField kExpansionOrder[] = {
    {"%windir%", &PathTokenValues::windowsFolder},
    {"%appdata%", &PathTokenValues::applicationData},
    {"%localappdata%", &PathTokenValues::localApplicationData},
    {"%userprofile%", &PathTokenValues::userProfile},
    {"%allusersprofile%", &PathTokenValues::allUsersProfile},
    {"%programfiles(x86)%", &PathTokenValues::programFilesX86},
    {"%programfiles%", &PathTokenValues::programFiles},
    {"%commonprogramfiles(x86)%", &PathTokenValues::commonProgramFilesX86},
    {"%commonprogramfiles%", &PathTokenValues::commonProgramFiles},
    {"%systemroot%", &PathTokenValues::systemRoot},
    {"%systemdrive%", &PathTokenValues::systemDrive},
    {"%firefoxprof%", &PathTokenValues::firefoxProfile},
    {"%localfirefoxprof%", &PathTokenValues::localFirefoxProfile},
};

// Contraction order: a folder is replaced before the folders that contain it (the common
// program files before the program files, the profiles' folders before the system drive).
constexpr TokenField kContractionOrder[] = {
    {"%windir%", &PathTokenValues::windowsFolder},
    {"%appdata%", &PathTokenValues::applicationData},
    {"%localappdata%", &PathTokenValues::localApplicationData},
    {"%userprofile%", &PathTokenValues::userProfile},
    {"%allusersprofile%", &PathTokenValues::allUsersProfile},
    {"%commonprogramfiles%", &PathTokenValues::commonProgramFiles},
    {"%programfiles%", &PathTokenValues::programFiles},
    {"%systemroot%", &PathTokenValues::systemRoot},
    {"%systemdrive%", &PathTokenValues::systemDrive},
    {"%localfirefoxprof%", &PathTokenValues::localFirefoxProfile},
    {"%firefoxprof%", &PathTokenValues::firefoxProfile},
};

}  // namespace

std::string ExpandPathVariables(std::string_view text, const PathTokenValues& values) {
    std::string result(text);
    // Text without "%" can hold no token and is returned unchanged.
    if (result.find('%') == std::string::npos) return result;
    for (const TokenField& field : kExpansionOrder) {
        // A token not in the text is skipped, so the string is rebuilt only for tokens present.
        if (FindNoCase(result, field.token) == std::string::npos) continue;
        result = ReplaceAllNoCase(result, field.token, values.*field.value);
    }
    return result;
}

std::string ContractPathVariables(std::string_view path, const PathTokenValues& values) {
    std::string result(path);
    for (const TokenField& field : kContractionOrder) {
        const std::string& value = values.*field.value;
        // An empty value is skipped, so an unset folder such as the "(x86)" ones on 32-bit Windows
        // is never replaced.
        if (value.empty()) continue;
        // Values are replaced anywhere in the path, not only at its start. With commonProgramFiles
        // "C:\Program Files\Common Files" and programFiles "C:\Program Files", the common folder
        // becomes "%commonprogramfiles%" first; in the other order it would become
        // "%programfiles%\Common Files".
        result = ReplaceAllNoCase(result, value, field.token);
    }
    return result;
}

const std::string* PathTokenValue(std::string_view token, const PathTokenValues& values) {
    for (const TokenField& field : kExpansionOrder) {
        // Searches the expansion table, so the "(x86)" tokens are found although the dialog does
        // not offer them; the pointer is into values and lives as long as it does.
        if (EqualsNoCase(field.token, token)) return &(values.*field.value);
    }
    return nullptr;
}

}  // namespace kestrover
