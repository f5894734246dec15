// The rows of the history and traces commands.
#include "cli/PrivacyRows.h"

#include "scanner/ScanEntry.h"

namespace kestrover::cli {

// The context holds a pointer to the environment's ANSI code page rather than its own copy, so the
// platform must outlive every context built here.
RegistryContext RegistryContextOf(Platform& platform) {
    return RegistryContext{
        platform.registry,
        ViewFlagsFromArchitecture(platform.environment.OperatingSystemArchitecture()),
        &platform.environment.AnsiCodePage()};
}

// Members are initialised in the order the struct declares them, not the order written here.
// results is built from registry, and commands from window, results and backupFolder, so moving a
// field above one it depends on would hand it an unconstructed member. For example, a dataFolder
// of "C:\Data\" gives the backup folder "C:\Data\Backup\".
PrivacyRun::PrivacyRun(Platform& ports, Prompts& prompts, std::string_view dataFolder)
    : platform(ports),
      registry(RegistryContextOf(ports)),
      results(registry),
      backupFolder(std::string(dataFolder) + "Backup\\"),
      commands(ports, registry, window, results, prompts, std::string(dataFolder), backupFolder) {}

// An existing folder is left as it is. The outcome of CreateDirectory is discarded, so a later
// backup write is where a missing folder shows up.
void PrivacyRun::PrepareBackupFolder() {
    if (!platform.fileSystem.DirectoryExists(backupFolder)) {
        (void)platform.fileSystem.CreateDirectory(backupFolder);
    }
}

// Copies the parsed entry field by field. display is filled only when the entry carries inventory
// text and otherwise stays empty.
PrivacyRow RegistryRowOf(std::string_view group, const ResultRow& row) {
    const ScanEntry entry = ParseScanEntry(row.text);
    PrivacyRow shown;
    shown.group = std::string(group);
    shown.root = entry.rootName;
    shown.key = entry.keyPath;
    shown.hasValue = entry.hasValue;
    shown.value = entry.valueName;
    shown.hasData = entry.hasData;
    shown.data = entry.data;
    if (entry.inventoryText) shown.display = *entry.inventoryText;
    return shown;
}

// Root, key and display become JSON null when empty. Value and data follow their has-flags
// instead, so a value whose name is empty prints as "" while an absent value prints as null.
nlohmann::json RowJson(const PrivacyRow& row) {
    auto orNull = [](bool present, const std::string& text) {
        return present ? nlohmann::json(text) : nlohmann::json();
    };
    return {
        {"group", row.group},
        {"root", orNull(!row.root.empty(), row.root)},
        {"key", orNull(!row.key.empty(), row.key)},
        {"value", orNull(row.hasValue, row.value)},
        {"data", orNull(row.hasData, row.data)},
        {"display", orNull(!row.display.empty(), row.display)},
    };
}

// Each part is printed only when present. For example, group "history", root "ROOT", key "A\B",
// value "v" and data "1" with no display print as "history  ROOT\A\B  [v] = 1".
void PrintRow(const PrivacyRow& row, std::ostream& out) {
    out << row.group << "  ";
    if (!row.root.empty()) out << row.root << "\\";
    out << row.key;
    if (row.hasValue) out << "  [" << row.value << "]";
    if (row.hasData) out << " = " << row.data;
    if (!row.display.empty()) out << "  -> " << row.display;
    out << "\n";
}

// Indents by two spaces and leaves non-ASCII text as UTF-8 (ensure_ascii false). Invalid UTF-8 is
// replaced with U+FFFD instead of making dump throw.
void PrintJson(const nlohmann::json& document, std::ostream& out) {
    out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

}  // namespace kestrover::cli
