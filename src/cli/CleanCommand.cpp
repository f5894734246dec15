// kestrover-cli clean and export-results.
#include "cli/CleanCommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "app/DeleteCommands.h"
#include "app/MainWindowState.h"
#include "app/PathVariables.h"
#include "app/RegistryScanCommand.h"
#include "app/ScanOptions.h"
#include "cli/CliPrompts.h"
#include "cli/CommandLineDialogs.h"
#include "cli/DataFolder.h"
#include "cli/DeletionOutcome.h"
#include "cli/ScanCommand.h"
#include "scanner/ResultList.h"

namespace kestrover::cli {

namespace {

// Joined directly onto the data folder, so the backup folder path ends in a backslash.
constexpr std::string_view kBackupFolderName = "Backup\\";

// The code page is passed by address into platform.environment, so the context is valid only while
// that platform lives.
RegistryContext ContextOf(Platform& platform) {
    return RegistryContext{
        platform.registry,
        ViewFlagsFromArchitecture(platform.environment.OperatingSystemArchitecture()),
        &platform.environment.AnsiCodePage()};
}

// Everything the two commands run on: the window's state and its list, filled by a scan.
struct ScannedList {
    // registry must be declared before results, because results is built from it; reordering the
    // fields would hand ResultList an unconstructed context.
    explicit ScannedList(Platform& platform)
        : registry(ContextOf(platform)), results(registry) {}

    RegistryContext registry;
    MainWindowState window;
    ResultList results;
};

// Runs the "GO !" command and selects the findings asked for; false after saying why.
bool ScanAndSelect(Platform& platform, std::string_view dataFolder, const CleanOptions& options,
                   ScannedList& list, std::ostream& err) {
    ScanOptions boxes;
    // Bad roots are reported on err by ScanBoxesFromRoots, and the caller turns false into exit
    // code 2.
    if (!ScanBoxesFromRoots(options.roots, options.noCom, boxes, err)) return false;
    PathVariables variables =
        FillPathVariables(platform.environment, platform.fileSystem, list.registry);
    RegistryScanCommand scan(platform, list.registry, list.window, list.results, variables,
                             std::string(dataFolder));
    // Progress is drawn only when stderr is a terminal and JSON was not asked for, so piped or
    // JSON output gets no carriage-return noise.
    const bool progress = !options.json && StandardErrorIsTerminal();
    int shownPercent = -1;
    scan.pumpMessages = [&] {
        // A maximum of zero or less means no known total and also prevents dividing by zero.
        if (!progress || list.window.progressMaximum <= 0) return;
        // Computed in 64 bits and capped at 100. Example: position 37 of 200 gives 3700 / 200 =
        // 18%. The line is redrawn only when the percent changes.
        int percent = static_cast<int>(std::min<std::int64_t>(
            100, list.window.progressPosition * 100 / list.window.progressMaximum));
        if (percent == shownPercent) return;
        shownPercent = percent;
        // The carriage return rewrites the same terminal line, with the status text padded to 40
        // columns.
        std::fprintf(stderr, "\r%-40s %3d%%", list.window.status.text.c_str(), percent);
        std::fflush(stderr);
    };
    scan.GoClean(boxes);
    // Blanks the progress line with spaces and returns the cursor, so later output starts on a
    // clean line.
    if (progress) std::fprintf(stderr, "\r%-46s\r", "");

    // The selection is made after the scan, over whatever findings GoClean put in the result list.
    switch (options.select) {
        case FindingSelection::Green: list.results.SelectAllGreen(); break;
        case FindingSelection::Red: list.results.SelectAllRed(); break;
        case FindingSelection::All: list.results.SelectAll(); break;
    }
    return true;
}

std::string CategoryText(const EntryReport& entry) {
    return DescribeCategory(entry.entry.category, CategoryTexts::Defaults()).text;
}

// One entry as a line: the outcome, the key, the value and data, why it was listed.
void PrintEntry(const EntryReport& entry, std::ostream& out) {
    // The outcome text is padded to 12 columns. snprintf cuts anything longer than 15 characters
    // to fit the 16-byte buffer.
    char outcome[16];
    std::snprintf(outcome, sizeof outcome, "%-12s", EntryOutcomeText(entry.outcome));
    out << outcome << entry.entry.rootName << "\\" << entry.entry.keyPath;
    if (entry.entry.hasValue) {
        // An empty value name is printed as "(default)".
        out << "  [" << (entry.entry.valueName.empty() ? "(default)" : entry.entry.valueName) << "]";
    }
    if (entry.entry.hasData) out << " = " << entry.entry.data;
    std::string why = CategoryText(entry);
    // The category and the rule are joined with "; " only when both are present; the parentheses
    // appear only if one of them is.
    if (!entry.detail.rule.empty()) why += (why.empty() ? "" : "; ") + entry.detail.rule;
    if (!why.empty()) out << "  (" << why << ")";
    if (entry.reason != NotDeletedReason::None) out << "  - " << NotDeletedReasonText(entry.reason);
    out << "\n";
}

nlohmann::json EntryJson(const EntryReport& entry) {
    const ScanEntry& parsed = entry.entry;
    // Absent values, data, tested paths and reasons become JSON null, so every entry has the same
    // keys.
    return {
        {"root", parsed.rootName},
        {"key", parsed.keyPath},
        {"value", parsed.hasValue ? nlohmann::json(parsed.valueName) : nlohmann::json()},
        {"data", parsed.hasData ? nlohmann::json(parsed.data) : nlohmann::json()},
        {"category", parsed.category},
        {"category_text", CategoryText(entry)},
        {"rule", entry.detail.rule},
        {"tested_path", entry.detail.testedPath.empty() ? nlohmann::json()
                                                        : nlohmann::json(entry.detail.testedPath)},
        {"outcome", EntryOutcomeText(entry.outcome)},
        {"reason", entry.reason == NotDeletedReason::None ? nlohmann::json()
                                                          : nlohmann::json(NotDeletedReasonText(entry.reason))},
    };
}

void PrintReport(const CommandReport& report, const CleanOptions& options, bool backupAsked,
                 std::ostream& out) {
    const std::size_t deleted = report.Count(EntryOutcome::Deleted);
    const std::size_t notDeleted = report.Count(EntryOutcome::NotDeleted);
    if (options.json) {
        nlohmann::json entries = nlohmann::json::array();
        for (const EntryReport& entry : report.entries) entries.push_back(EntryJson(entry));
        nlohmann::json document = {
            {"dry_run", options.dryRun},
            {"backup", report.backupPath.empty() ? nlohmann::json() : nlohmann::json(report.backupPath)},
            {"backup_error", report.backupError.empty() ? nlohmann::json()
                                                        : nlohmann::json(report.backupError)},
            {"deleted", deleted},
            {"not_deleted", notDeleted},
            {"entries", entries},
        };
        // The replace error handler writes U+FFFD for bytes that are not valid UTF-8, where the
        // default would throw while dumping.
        out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return;
    }
    // A backup that was asked for but has no path prints no backup line.
    if (!backupAsked) {
        out << "Backup file: none (--no-backup)\n";
    } else if (!report.backupPath.empty()) {
        out << "Backup file: " << report.backupPath << "\n";
    }
    for (const EntryReport& entry : report.entries) PrintEntry(entry, out);
    if (options.dryRun) {
        // A dry run counts every listed entry, since none of them has an outcome of deleted yet.
        out << report.entries.size() << " entries to delete; dry run: nothing was changed\n";
    } else {
        out << deleted << " deleted, " << notDeleted << " not deleted\n";
    }
}

}  // namespace

// Exit codes: 2 when the roots are rejected, 1 on cancel, on backup failure or when any entry
// fails, 0 otherwise.
int RunClean(Platform& platform, std::string_view dataFolder, const CleanOptions& options,
             Prompts& prompts, std::ostream& out, std::ostream& err) {
    ScannedList list(platform);
    if (!ScanAndSelect(platform, dataFolder, options, list, err)) return 2;

    const std::string backupFolder = std::string(dataFolder) + std::string(kBackupFolderName);
    // The program makes the folder when it starts; a run of the command line does it here.
    if (!options.dryRun && !options.noBackup &&
        !platform.fileSystem.DirectoryExists(backupFolder)) {
        (void)platform.fileSystem.CreateDirectory(backupFolder);
    }
    CommandLineDialogs dialogs(prompts, options.backupName);
    DeleteCommands commands(platform, list.registry, list.window, list.results, dialogs,
                            backupFolder);
    // ckBack tells DeleteCommands whether to write the backup before deleting.
    commands.ckBack = !options.noBackup;

    // With no selection, JSON mode still prints an empty report so the output parses, and the run
    // exits 0.
    if (list.results.SelectedCount() == 0) {
        if (options.json) {
            PrintReport(CommandReport{}, options, !options.noBackup, out);
        } else {
            out << "Nothing to clean: " << list.results.RowCount()
                << " findings, none of them selected\n";
        }
        return 0;
    }
    // The selection summary goes to err, keeping out for the report alone.
    if (!options.json && !options.dryRun) {
        err << list.results.SelectedCount() << " of " << list.results.RowCount()
            << " findings selected\n";
    }

    // A dry run uses the planning command, which builds the same report without deleting.
    CommandReport report = options.dryRun ? commands.PlanMnuDelClick() : commands.MnuDelClick();
    if (report.cancelled) {
        err << "kestrover-cli: cancelled: nothing was deleted\n";
        return 1;
    }
    PrintReport(report, options, !options.noBackup, out);
    // The report is printed before the backup check, so the entries still appear when the backup
    // failed.
    if (report.BackupFailed()) {
        err << "kestrover-cli: the backup " << report.backupPath << " could not be written ("
            << report.backupError << "): nothing was deleted\n";
        return 1;
    }
    // One failed entry is enough for exit code 1; a single message covers all of them.
    for (const EntryReport& entry : report.entries) {
        if (EntryFailed(entry)) {
            err << "kestrover-cli: some entries could not be deleted; they are listed as "
                   "\"not deleted\"\n";
            return 1;
        }
    }
    return 0;
}

int RunExportResults(Platform& platform, std::string_view dataFolder, const CleanOptions& options,
                     Prompts& prompts, std::ostream& out, std::ostream& err) {
    ScannedList list(platform);
    if (!ScanAndSelect(platform, dataFolder, options, list, err)) return 2;
    const std::string backupFolder = std::string(dataFolder) + std::string(kBackupFolderName);
    // The export file is written into the backup folder, so the folder is made here whatever
    // --dry-run or --no-backup say; those flags are registered only on clean.
    if (!platform.fileSystem.DirectoryExists(backupFolder)) {
        (void)platform.fileSystem.CreateDirectory(backupFolder);
    }
    if (list.results.SelectedCount() == 0) {
        out << "Nothing to export: " << list.results.RowCount()
            << " findings, none of them selected\n";
        return 0;
    }
    CommandLineDialogs dialogs(prompts, options.backupName);
    DeleteCommands commands(platform, list.registry, list.window, list.results, dialogs,
                            backupFolder);
    CommandReport report = commands.MnuExpClick();
    // Any backup outcome other than Written is a failure with exit code 1.
    if (report.backup != BackupOutcome::Written) {
        err << "kestrover-cli: the export file " << report.backupPath << " could not be written ("
            << report.backupError << ")\n";
        return 1;
    }
    out << "Exported " << report.Count(EntryOutcome::Exported) << " entries to "
        << report.backupPath;
    // The skipped count is printed only when it is not zero.
    if (std::size_t skipped = report.Count(EntryOutcome::Skipped)) {
        out << " (" << skipped << " skipped: shortcut entries without data)";
    }
    out << "\n";
    return 0;
}

void CleanCommandLine::AddTo(CLI::App& app) {
    const std::map<std::string, FindingSelection> selections = {
        {"green", FindingSelection::Green},
        {"red", FindingSelection::Red},
        {"all", FindingSelection::All}};
    // Both subcommands bind to the same options_ fields, so whichever subcommand is parsed fills
    // them.
    auto addCommon = [&](CLI::App* command) {
        command->add_option("--roots", options_.roots,
                            "Root passes to run: cr,cu,lm,u (default all)");
        command->add_flag("--no-com", options_.noCom,
                          "Leave out the COM class (CLSID) behind an unused file type");
        // CheckedTransformer maps "green", "red" and "all" in any case onto FindingSelection and
        // rejects any other word.
        command->add_option("--select", options_.select,
                            "Which findings: green (default: missing files and obsolete "
                            "entries), red (unused types, application paths, COM classes), all")
            ->transform(CLI::CheckedTransformer(selections, CLI::ignore_case));
        command->add_option("--backup-name", options_.backupName,
                            "The file name in the backup folder (\".reg\" is added), instead of "
                            "the page's default; never replaces an existing file");
    };

    clean_ = app.add_subcommand(
        "clean", "Scan, then delete the selected findings after writing them to a backup");
    addCommon(clean_);
    CLI::Option* noBackup = clean_->add_flag(
        "--no-backup", options_.noBackup, "Delete without writing a backup first");
    // --backup-name and --no-backup cannot be given together on clean.
    clean_->get_option("--backup-name")->excludes(noBackup);
    clean_->add_flag("--dry-run", options_.dryRun,
                     "Print what would be deleted and the backup file it would write; change "
                     "nothing");
    clean_->add_flag("--json", options_.json,
                     "Print a JSON document: the backup file and each entry with its rule, "
                     "category and outcome");
    // yes_ is read by Run to choose the prompt mode.
    clean_->add_flag("--yes,-y", yes_, "Delete without asking");

    export_ = app.add_subcommand(
        "export-results", "Scan, then write the selected findings to an export file in the "
                          "backup folder (deletes nothing)");
    addCommon(export_);
}

bool CleanCommandLine::Chosen() const {
    // The null checks let this be called before AddTo has created the subcommands.
    return (clean_ != nullptr && clean_->parsed()) || (export_ != nullptr && export_->parsed());
}

int CleanCommandLine::Run(NativePlatform& native, std::string_view dataDirOption,
                          std::ostream& out, std::ostream& err) {
    // An unusable data folder ends the run with exit code 2 before any scan.
    Result<std::string> dataFolder = OpenDataFolder(native, dataDirOption);
    if (!dataFolder) {
        err << "kestrover-cli: " << dataFolder.error().Describe() << "\n";
        return 2;
    }
    Platform platform = native.Ports();
    // Prompts read their answers from standard input and write their questions to err.
    CliPrompts prompts(CliPrompts::ModeFor(yes_), std::cin, err);
    // export-results is checked first, and any other parse runs clean. export_ is dereferenced
    // here, so AddTo must have run before Run.
    if (export_->parsed()) {
        return RunExportResults(platform, *dataFolder, options_, prompts, out, err);
    }
    return RunClean(platform, *dataFolder, options_, prompts, out, err);
}

}  // namespace kestrover::cli
