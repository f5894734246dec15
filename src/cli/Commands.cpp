// The commands of kestrover-cli.
#include "cli/Commands.h"

#include <algorithm>
#include <cstdio>

#include "core/Unicode.h"
#include "registry/RegExportReader.h"
#include "registry/RegExportWriter.h"
#include "registry/RegRoot.h"
#include "registry/RegistryProvider.h"

namespace kestrover::cli {

namespace {

// Names shown after each drive root by ShowInfo; a value outside the listed cases falls out of the
// switch and is also shown as "unknown".
const char* DriveTypeName(DriveType type) {
    switch (type) {
        case DriveType::Unknown: return "unknown";
        case DriveType::NoRootDirectory: return "no root folder";
        case DriveType::Removable: return "removable";
        case DriveType::Fixed: return "fixed";
        case DriveType::Remote: return "network";
        case DriveType::CdRom: return "CD-ROM";
        case DriveType::RamDisk: return "RAM disk";
    }
    return "unknown";
}

// The array position is the registry type number, so 4 gives "REG_DWORD" and 11 gives "REG_QWORD";
// any number from 12 up, past the twelve names, gives "REG_UNKNOWN".
const char* TypeName(std::uint32_t type) {
    static const char* const kNames[] = {
        "REG_NONE",      "REG_SZ",        "REG_EXPAND_SZ",
        "REG_BINARY",    "REG_DWORD",     "REG_DWORD_BIG_ENDIAN",
        "REG_LINK",      "REG_MULTI_SZ",  "REG_RESOURCE_LIST",
        "REG_FULL_RESOURCE_DESCRIPTOR",   "REG_RESOURCE_REQUIREMENTS_LIST",
        "REG_QWORD"};
    return type < std::size(kNames) ? kNames[type] : "REG_UNKNOWN";
}

// Upper-case hex with no separators, high nibble first: the bytes 0x0A 0xFF give "0AFF", and an
// empty vector gives an empty text.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// The data as one line for ListKey: strings up to their first NUL, multi-strings with visible
// separators, a four-byte DWORD in hex, and everything else, including a DWORD of any other
// length, as raw hex bytes.
std::string DataText(const RegistryData& data) {
    switch (data.type) {
        case RegistryType::String:
        case RegistryType::ExpandString: {
            std::u16string units = Utf16LeBytesToUtf16(data.bytes.data(), data.bytes.size());
            // The text is cut at the first NUL, so a terminator and anything stored after it are
            // not printed.
            std::size_t zero = units.find(u'\0');
            if (zero != std::u16string::npos) units.resize(zero);
            return Utf16ToUtf8(units);
        }
        case RegistryType::MultiString: {
            std::u16string units = Utf16LeBytesToUtf16(data.bytes.data(), data.bytes.size());
            while (!units.empty() && units.back() == u'\0') units.pop_back();
            std::string text = Utf16ToUtf8(units);
            std::string shown;
            // Each zero byte becomes the two characters backslash and 0: the strings "a" and "b"
            // stored as a, NUL, b, NUL, NUL print as a\0b.
            for (char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
            return shown;
        }
        case RegistryType::Dword:
            if (data.bytes.size() == 4) {
                // Little-endian: the bytes 78 56 34 12 give 0x12345678. The top byte is widened to
                // 32 bits before its shift because shifting a promoted int by 24 would overflow
                // for bytes of 0x80 and above.
                std::uint32_t value = data.bytes[0] | (data.bytes[1] << 8) |
                                      (data.bytes[2] << 16) |
                                      (static_cast<std::uint32_t>(data.bytes[3]) << 24);
                char text[16];
                std::snprintf(text, sizeof text, "0x%x", value);
                return text;
            }
            return Hex(data.bytes);
        default: return Hex(data.bytes);
    }
}

// Prints the key's full name, its values one per indented line, a blank line, then its subkeys;
// with recursive each subkey is listed the same way, depth first, otherwise only its full name is
// printed.
void ListKey(RegistryContext& context, RegRoot root, const std::string& path, bool recursive,
             std::ostream& out) {
    RegistryProvider reg(context);
    reg.SetRootKey(root);
    out << RegPath{root, path}.FullText() << "\n";
    // A key that cannot be opened still gets its header line, so the listing shows where access
    // stopped instead of leaving the branch out.
    if (!reg.OpenKeyReadOnly("\\" + path)) {
        out << "    (cannot be opened)\n\n";
        return;
    }
    std::vector<std::string> names;
    reg.GetValueNames(names);
    for (const std::string& name : names) {
        auto data = reg.ReadRawValue(name);
        // A value that cannot be read is left out without any message.
        if (!data) continue;
        out << "    " << (name.empty() ? "(Default)" : name) << "    " << TypeName(data->type)
            << "    " << DataText(*data) << "\n";
    }
    out << "\n";
    std::vector<std::string> subkeys;
    reg.GetKeyNames(subkeys);
    for (const std::string& subkey : subkeys) {
        // An empty path stands for the root itself, so its children must not start with a
        // backslash.
        std::string child = path.empty() ? subkey : path + "\\" + subkey;
        if (recursive) {
            ListKey(context, root, child, recursive, out);
        } else {
            out << RegPath{root, child}.FullText() << "\n";
        }
    }
}

// The context stores the address of the code page the environment hands out, so it must not be
// used after that platform's environment is gone.
RegistryContext ContextOf(Platform& platform) {
    return RegistryContext{
        platform.registry,
        ViewFlagsFromArchitecture(platform.environment.OperatingSystemArchitecture()),
        &platform.environment.AnsiCodePage()};
}

// The key a command names, with the message for a text that names none.
std::optional<RegPath> ParseCommandKey(const std::string& text, std::ostream& err) {
    auto path = ParseKeyPath(text, RootNames::FullOrShort);
    if (!path) {
        err << "kestrover-cli: not a registry key: \"" << text
            << "\" (expected ROOT\\PATH, e.g. HKLM\\Software)\n";
        return std::nullopt;
    }
    while (!path->path.empty() && path->path.back() == '\\') path->path.pop_back();
    return path;
}

// The file a command reads, or nothing after telling why it cannot be read.
std::optional<CommandLineFile> ExistingFile(NativePlatform& native, const std::string& argument,
                                            std::ostream& err) {
    // Locating can fail before any file system is known; only a located file is then checked for
    // existence, and each failure has its own message.
    auto file = native.LocateCommandLineFile(argument);
    if (!file) {
        err << "kestrover-cli: " << file.error().Describe() << "\n";
        return std::nullopt;
    }
    if (!file->fileSystem->FileExists(file->path)) {
        err << "kestrover-cli: " << argument << ": no such file\n";
        return std::nullopt;
    }
    return *file;
}

// The short mark in front of each line of a printed tree.
const char* StatusMark(const ExportNode& node, bool keyNode) {
    // The "?" for a key under no known root wins over its status; values never get it because they
    // are passed with keyNode false.
    if (keyNode && !node.root) return "?";  // a root this program never restores
    switch (node.status) {
        case ExportNodeStatus::RootIcon: return " ";
        case ExportNodeStatus::Created: return "+";
        case ExportNodeStatus::Writable: return "=";
        case ExportNodeStatus::Failed: return "!";
        case ExportNodeStatus::Restored: return "*";
        case ExportNodeStatus::ViewOnly: return " ";
        case ExportNodeStatus::TooLong: return "~";
    }
    return " ";
}

}  // namespace

// Counts while it prints. TooLong values are printed but not counted, so restored is out of the
// countable values. A restore might end "3 keys: 1 created (+), 2 writable (=), 0 failed (!); 4 of
// 5 values restored (*)", a view "3 keys, 5 values".
void PrintTree(const std::vector<ExportNode>& nodes, LoadMode mode, std::ostream& out) {
    std::size_t keys = 0, values = 0, restored = 0, created = 0, writable = 0, failed = 0,
                unknown = 0;
    for (const ExportNode& key : nodes) {
        ++keys;
        if (!key.root) ++unknown;
        if (key.status == ExportNodeStatus::Created) ++created;
        if (key.status == ExportNodeStatus::Writable) ++writable;
        if (key.status == ExportNodeStatus::Failed) ++failed;
        out << StatusMark(key, true) << " " << key.text << "\n";
        for (const ExportNode& value : key.children) {
            if (value.status != ExportNodeStatus::TooLong) ++values;
            if (value.status == ExportNodeStatus::Restored) ++restored;
            out << "    " << StatusMark(value, false) << " " << value.text << "\n";
        }
    }
    out << keys << (keys == 1 ? " key" : " keys");
    if (mode == LoadMode::Restore) {
        out << ": " << created << " created (+), " << writable << " writable (=), " << failed
            << " failed (!)";
        if (unknown != 0) out << ", " << unknown << " under no known root, not restored (?)";
        out << "; " << restored << " of " << values << (values == 1 ? " value" : " values")
            << " restored (*)\n";
    } else {
        if (unknown != 0) out << " (" << unknown << " under no known root (?))";
        out << ", " << values << (values == 1 ? " value" : " values") << "\n";
    }
}

namespace {

// A file that is missing or cannot be loaded gives 1 and no tree; a loaded file is always printed
// first, and only then does RestoreExitCode judge a restore.
int LoadAndPrint(NativePlatform& native, const CommandOptions& options, LoadMode mode,
                 std::ostream& out, std::ostream& err) {
    auto file = ExistingFile(native, options.file, err);
    if (!file) return 1;
    // The ports are taken after the file is located, and the reader works on the located file's
    // own file system rather than the platform's.
    Platform platform = native.Ports();
    RegistryContext context = ContextOf(platform);
    RegExportReader reader(context, *file->fileSystem);
    Status loaded = reader.LoadExportFile(file->path, mode);
    if (!loaded) {
        err << "kestrover-cli: " << options.file << ": cannot be read ("
            << loaded.error().Describe() << ")\n";
        return 1;
    }
    PrintTree(reader.Nodes(), mode, out);
    return RestoreExitCode(reader, mode, err);
}

}  // namespace

// Checks in a fixed order and reports only the first problem found, so a restore with both failed
// keys and unknown roots prints only the failed-keys line.
int RestoreExitCode(const RegExportReader& reader, LoadMode mode, std::ostream& err) {
    if (mode != LoadMode::Restore) return 0;
    if (reader.Failed()) {
        err << "kestrover-cli: some keys could not be written (marked !)\n";
        return 1;
    }
    if (reader.SectionsAbandoned()) {
        err << "kestrover-cli: some values could not be written (bad data or refused)\n";
        return 1;
    }
    const std::vector<ExportNode>& nodes = reader.Nodes();
    if (std::any_of(nodes.begin(), nodes.end(), [](const ExportNode& key) { return !key.root; })) {
        err << "kestrover-cli: some sections name no registry key and were not restored "
               "(marked ?)\n";
        return 1;
    }
    return 0;
}

int ShowInfo(Platform& platform, std::ostream& out) {
    EnvironmentPort& environment = platform.environment;
    std::string architecture = environment.OperatingSystemArchitecture();
    // The view flags come from the same architecture text that is printed, so the two lines always
    // agree.
    RegistryViewFlags views = ViewFlagsFromArchitecture(architecture);
    out << "Operating system      " << (architecture.empty() ? "(unknown)" : architecture) << "\n";
    out << "Registry view         "
        << (views.is64BitWindows ? "64-bit (32-bit view on request)" : "one view (32-bit Windows)")
        << "\n";
    out << "WOW64 redirection     "
        << (environment.IsWow64Redirected() ? "applies (32-bit process)" : "does not apply")
        << "\n";
    out << "Executable            " << environment.ExecutablePath() << "\n";
    ScreenSize screen = environment.PrimaryScreenSize();
    out << "Screen                " << screen.width << " x " << screen.height << "\n";
    out << "Drives\n";
    std::uint32_t drives = platform.fileSystem.LogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((drives & (1u << i)) == 0) continue;
        std::string root = std::string(1, static_cast<char>('A' + i)) + ":\\";
        out << "    " << root << "  " << DriveTypeName(platform.fileSystem.GetDriveType(root))
            << "\n";
    }
    out << "Folders\n";
    for (const char* name : {"SystemDrive", "SystemRoot", "windir", "ProgramFiles",
                             "ProgramFiles(x86)", "CommonProgramFiles", "ProgramData",
                             "USERPROFILE", "APPDATA", "LOCALAPPDATA", "TEMP"}) {
        auto value = environment.GetVariable(name);
        // Pads each name to 20 columns so the values line up; the longest name, ProgramFiles(x86),
        // has 17 characters, which keeps the count of spaces positive.
        out << "    " << name << std::string(20 - std::string(name).size(), ' ')
            << (value ? *value : "(not set)") << "\n";
    }
    return 0;
}

int QueryKey(Platform& platform, const CommandOptions& options, std::ostream& out,
             std::ostream& err) {
    // A text that names no key is a usage error and gives 2; a well-formed key that does not exist
    // gives 1.
    auto path = ParseCommandKey(options.key, err);
    if (!path) return 2;
    const std::string& subkey = path->path;
    RegistryContext context = ContextOf(platform);
    RegistryProvider probe(context);
    probe.SetRootKey(path->root);
    // Existence is checked first so a missing key becomes an error on err; ListKey alone would
    // print its header and "(cannot be opened)" on out and return 0.
    if (!probe.KeyExists("\\" + subkey)) {
        err << "kestrover-cli: the key " << RegPath{path->root, subkey}.FullText()
            << " does not exist\n";
        return 1;
    }
    ListKey(context, path->root, subkey, options.recursive, out);
    return 0;
}

int ExportBranch(NativePlatform& native, const CommandOptions& options, std::ostream& out,
                 std::ostream& err) {
    auto path = ParseCommandKey(options.key, err);
    if (!path) return 2;
    Platform platform = native.Ports();
    RegistryContext context = ContextOf(platform);
    RegistryProvider probe(context);
    probe.SetRootKey(path->root);
    // The key is checked before the output file is located or begun, so a missing key leaves no
    // file behind.
    if (!probe.KeyExists("\\" + path->path)) {
        err << "kestrover-cli: the key " << path->FullText() << " does not exist\n";
        return 1;
    }
    auto file = native.LocateCommandLineFile(options.file);
    if (!file) {
        err << "kestrover-cli: " << file.error().Describe() << "\n";
        return 1;
    }
    RegExportWriter writer(context, *file->fileSystem);
    // The file is only complete after EndExportFile, and its status decides whether the export is
    // reported as done.
    if (!writer.BeginExportFile(file->path)) {
        err << "kestrover-cli: " << options.file << ": cannot be created\n";
        return 1;
    }
    writer.ExportKey(path->root, path->path, options.valueName);
    const ExportFileForm form = writer.Form();  // the form EndExportFile writes
    Status written = writer.EndExportFile();
    if (!written) {
        err << "kestrover-cli: " << options.file << ": cannot be written ("
            << written.error().Describe() << ")\n";
        return 1;
    }
    out << "Exported " << path->FullText() << " to " << options.file << " ("
        << (form == ExportFileForm::Regedit4 ? "REGEDIT4" : "Unicode, version 5.00")
        << ")\n";
    return 0;
}

// A view writes nothing to the registry, so its exit code is 0 whenever the file could be read.
int ViewFile(NativePlatform& native, const CommandOptions& options, std::ostream& out,
             std::ostream& err) {
    return LoadAndPrint(native, options, LoadMode::ViewOnly, out, err);
}

// A restore writes while it loads, so the printed tree carries the outcome marks, and
// RestoreExitCode can still make the result 1 after the tree is printed.
int RestoreFile(NativePlatform& native, const CommandOptions& options, std::ostream& out,
                std::ostream& err) {
    return LoadAndPrint(native, options, LoadMode::Restore, out, err);
}

}  // namespace kestrover::cli
