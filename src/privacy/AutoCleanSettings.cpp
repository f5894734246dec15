// "autoclean.ini": reading it with the settings reader, writing it in its fixed order.
#include "privacy/AutoCleanSettings.h"

#include <charconv>

#include "core/IniReader.h"
#include "core/Text.h"
#include "core/TextFile.h"

namespace kestrover {

namespace {

// The settings in the order they are written, with the key each is written under.
struct FlagKey {
    // A pointer to one bool member, so a single table can drive both reading and writing.
    std::string_view key;
    bool AutoCleanSettings::*flag;
};

// Read and written after Registry and the pass count, in this order; 13 entries.
constexpr FlagKey kFlagsAfterPassCount[] = {
    {"active", &AutoCleanSettings::activeX},       {"select", &AutoCleanSettings::selectAll},
    {"Index", &AutoCleanSettings::index},          {"Exec", &AutoCleanSettings::execute},
    {"Map", &AutoCleanSettings::networkDrives},    {"Find", &AutoCleanSettings::findFiles},
    {"Compat", &AutoCleanSettings::compatibility}, {"URL", &AutoCleanSettings::urls},
    {"Files", &AutoCleanSettings::openFiles},      {"Junk", &AutoCleanSettings::junk},
    {"NotToBin", &AutoCleanSettings::notToBin},    {"Start", &AutoCleanSettings::startMenu},
    {"Stream", &AutoCleanSettings::streams},
};

// A whole number, with an optional sign; 1 for anything else (a pass count written by hand as
// "three" still runs one pass).
int PassCountOf(std::string_view text) {
    // Worked cases: " +3 " becomes "3", giving 3; "3x" leaves characters unread, giving 1; "-2"
    // gives -2.
    text = TrimView(text);
    // from_chars accepts a leading minus but not a plus, so a plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int count = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // A number too large for an int also comes back as 1, because from_chars reports it out of
    // range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 1;
    return count;
}

std::string FlagLine(std::string_view key, bool set) {
    std::string line(key);
    line += set ? "=1" : "=0";
    return line;
}

}  // namespace

Result<AutoCleanSettings> ReadAutoCleanSettings(FileSystemPort& fileSystem, std::string_view path,
                                                const TextCodec& ansiCodePage) {
    IniReader reader(fileSystem, ansiCodePage);
    if (Status opened = reader.Open(path); !opened) return opened.error();
    auto isSet = [&reader](std::string_view key) {
        return reader.ReadValue("", key, "", KeepWide::Yes) == "1";
    };
    AutoCleanSettings settings;
    settings.registry = isSet("Registry");
    // The key is written as "nbpass" and read as "NbPass"; the reader matches keys in any letter
    // case, so both refer to the same line.
    settings.passCount = PassCountOf(reader.ReadValue("", "NbPass", "", KeepWide::Yes));
    for (const FlagKey& flag : kFlagsAfterPassCount) settings.*flag.flag = isSet(flag.key);
    reader.Close();
    return settings;
}

std::vector<std::string> AutoCleanSettingsLines(const AutoCleanSettings& settings) {
    std::vector<std::string> lines;
    // 2 + 13 = 15 lines: Registry, nbpass, then one line per table entry.
    lines.reserve(2 + std::size(kFlagsAfterPassCount));
    lines.push_back(FlagLine("Registry", settings.registry));
    lines.push_back("nbpass=" + std::to_string(settings.passCount));
    for (const FlagKey& flag : kFlagsAfterPassCount) {
        lines.push_back(FlagLine(flag.key, settings.*flag.flag));
    }
    return lines;
}

Status WriteAutoCleanSettings(FileSystemPort& fileSystem, std::string_view path,
                              const AutoCleanSettings& settings, const TextCodec& ansiCodePage) {
    // Written in the ANSI encoding through the given code page, the same one ReadAutoCleanSettings
    // reads with.
    return WriteTextFile(fileSystem, path,
                         TextFile{AutoCleanSettingsLines(settings), TextEncoding::Ansi},
                         ansiCodePage);
}

}  // namespace kestrover
