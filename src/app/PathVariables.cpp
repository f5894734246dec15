// The path variables, filled once at start-up.
#include "app/PathVariables.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "core/IniReader.h"
#include "core/KestroverError.h"
#include "core/Text.h"
#include "platform/ports/WindowsPath.h"

namespace kestrover {

namespace {

constexpr std::string_view kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::string_view kFirefoxFolder = "\\Mozilla\\Firefox\\";

// Both an unset variable and one too long to hold give the same empty string, so callers cannot
// tell them apart and treat either as a missing folder.
std::string ReadFolderVariable(const EnvironmentPort& environment, std::string_view name) {
    std::optional<std::string> value = environment.GetVariable(name);
    if (!value || Utf16Length(*value) > kPathVariableMaxLength) return {};
    return std::move(*value);
}

// A string value of the shell folders key, or empty when the key or the value is missing or
// the value is not text.
std::string ReadShellFolder(RegistryContext& registry, RegRoot root, std::string_view valueName) {
    RegistryProvider provider(registry);
    provider.SetRootKey(root);
    if (!provider.OpenKeyReadOnly(kShellFoldersKey)) return {};
    RegValueKind kind = provider.GetDataType(valueName);
    // The type is checked before reading, so a number or binary value under the same name counts
    // as missing rather than being read as text.
    if (kind != RegValueKind::String && kind != RegValueKind::ExpandString) return {};
    try {
        return provider.ReadString(valueName);
    } catch (const KestroverError&) {
        return {};
    }
}

// The number StartWithLastProfile holds; missing or not a number counts as 1.
int StartProfileNumber(std::string_view text) {
    // Surrounding blanks are dropped first, so " 2 " gives 2. Anything that is not wholly a
    // number, including an empty value, gives 1; "0" gives 0, and the caller then looks for a
    // section named "Profile-1".
    text = TrimView(text);
    int number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return 1;
    return number;
}

}  // namespace

PathVariables FillPathVariables(EnvironmentPort& environment, FileSystemPort& fileSystem,
                                RegistryContext& registry) {
    PathVariables variables;
    // The registry view flags, not the environment, decide which variable names are read. On
    // 64-bit Windows the W6432 forms name the native Program Files folders even when the process
    // runs as 32-bit.
    const bool windows64 = registry.views.is64BitWindows;
    variables.is64BitWindows = windows64;
    auto read = [&environment](std::string_view name) {
        return ReadFolderVariable(environment, name);
    };
    variables.systemRoot = read("systemroot");
    variables.windowsFolder = read("windir");
    variables.systemDrive = read("systemdrive");
    variables.commonProgramFiles = read(windows64 ? "commonprogramw6432" : "commonprogramfiles");
    variables.programFiles = read(windows64 ? "programw6432" : "programfiles");
    if (windows64) {
        variables.programFilesX86 = read("ProgramFiles(x86)");
        variables.commonProgramFilesX86 = read("CommonProgramFiles(x86)");
    }
    variables.userProfile = read("userprofile");
    variables.allUsersProfile = read("allusersprofile");
    variables.applicationData = read("appdata");
    variables.localApplicationData = read("localappdata");
    variables.programData = read("programdata");
    variables.publicFolder = read("public");
    variables.commonProgramsMenu = ReadShellFolder(registry, RegRoot::LocalMachine, "Common Programs");
    variables.userProgramsMenu = ReadShellFolder(registry, RegRoot::CurrentUser, "Programs");

    // The same redirection state is passed down, so the profile folders' existence is checked in
    // the file-system view the program itself sees.
    const Wow64Redirection redirection =
        environment.IsWow64Redirected() ? Wow64Redirection::On : Wow64Redirection::Off;
    DetectFirefoxProfile(variables, fileSystem, environment.AnsiCodePage(), redirection);
    return variables;
}

void DetectFirefoxProfile(PathVariables& variables, FileSystemPort& fileSystem,
                          const TextCodec& ansiCodePage, Wow64Redirection redirection) {
    // Both markers are set before any check, so every early return below leaves both profiles
    // marked as not found.
    variables.firefoxProfile = std::string(kMissingFolderMarker);
    variables.localFirefoxProfile = std::string(kMissingFolderMarker);
    if (variables.applicationData.empty()) return;

    const std::string iniPath =
        variables.applicationData + std::string(kFirefoxFolder) + "profiles.ini";
    if (!fileSystem.FileExists(iniPath)) return;
    IniReader reader(fileSystem, ansiCodePage);
    if (!reader.Open(iniPath)) return;

    // A missing StartWithLastProfile reads as "", which gives 1, so the section becomes
    // "Profile0". A value of 3 gives "Profile2".
    int number = StartProfileNumber(reader.ReadValue("General", "StartWithLastProfile", "", KeepWide::Yes));
    const std::string section = "Profile" + std::to_string(static_cast<long long>(number) - 1);
    std::string profilePath = reader.ReadValue(section, "Path", "", KeepWide::Yes);
    // A missing IsRelative defaults to "1". Only a value that is exactly "0" after trimming makes
    // the path absolute.
    const bool relative = Trim(reader.ReadValue(section, "IsRelative", "1", KeepWide::Yes)) != "0";
    reader.Close();

    // Without a profile path the folder would be Firefox's own folder, and rules meant for a
    // profile's junk would reach profiles.ini and every profile beside it.
    for (char& c : profilePath) {
        // Paths in profiles.ini use forward slashes, so "Profiles/x.default" becomes
        // "Profiles\x.default" before it is joined to a folder.
        if (c == '/') c = '\\';
    }
    if (Trim(profilePath).empty()) return;

    if (!relative) {
        // A profile created outside Firefox's folder is named by its full path, and keeps its
        // local data there too.
        if (PathExists(fileSystem, profilePath, redirection)) {
            variables.firefoxProfile = profilePath;
            variables.localFirefoxProfile = profilePath;
        }
        return;
    }

    const std::string roaming = variables.applicationData + std::string(kFirefoxFolder) + profilePath;
    // The roaming profile is set only when its folder exists. The local profile below is set
    // whenever the local application-data folder is known, whether or not that folder exists, and
    // otherwise keeps its marker.
    if (PathExists(fileSystem, roaming, redirection)) variables.firefoxProfile = roaming;
    if (!variables.localApplicationData.empty()) {
        variables.localFirefoxProfile =
            variables.localApplicationData + std::string(kFirefoxFolder) + profilePath;
    }
}

// A field-by-field copy. The programs menus, the profiles and the Firefox values are not carried
// over.
KnownFolders ToKnownFolders(const PathVariables& variables) {
    KnownFolders folders;
    folders.systemRoot = variables.systemRoot;
    folders.windowsFolder = variables.windowsFolder;
    folders.systemDrive = variables.systemDrive;
    folders.applicationData = variables.applicationData;
    folders.localApplicationData = variables.localApplicationData;
    folders.userProfile = variables.userProfile;
    folders.allUsersProfile = variables.allUsersProfile;
    folders.programData = variables.programData;
    folders.publicFolder = variables.publicFolder;
    folders.programFiles = variables.programFiles;
    folders.commonProgramFiles = variables.commonProgramFiles;
    folders.programFilesX86 = variables.programFilesX86;
    folders.commonProgramFilesX86 = variables.commonProgramFilesX86;
    folders.is64BitWindows = variables.is64BitWindows;
    return folders;
}

// Unlike the known folders, the token values carry both Firefox profiles but not the program-data
// or public folders.
PathTokenValues ToPathTokenValues(const PathVariables& variables) {
    PathTokenValues values;
    values.windowsFolder = variables.windowsFolder;
    values.applicationData = variables.applicationData;
    values.localApplicationData = variables.localApplicationData;
    values.userProfile = variables.userProfile;
    values.allUsersProfile = variables.allUsersProfile;
    values.programFilesX86 = variables.programFilesX86;
    values.programFiles = variables.programFiles;
    values.commonProgramFilesX86 = variables.commonProgramFilesX86;
    values.commonProgramFiles = variables.commonProgramFiles;
    values.systemRoot = variables.systemRoot;
    values.systemDrive = variables.systemDrive;
    values.firefoxProfile = variables.firefoxProfile;
    values.localFirefoxProfile = variables.localFirefoxProfile;
    return values;
}

}  // namespace kestrover
