// kestrover-cli traces.
#include "cli/TracesCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "app/DeleteCommands.h"
#include "cli/CliPrompts.h"
#include "cli/CommandLineDialogs.h"
#include "cli/DataFolder.h"
#include "cli/DeletionOutcome.h"
#include "cli/PrivacyRows.h"
#include "core/Text.h"
#include "registry/RegRoot.h"

namespace kestrover::cli {

namespace {

// The root is always the current-user hive. A value item keeps its key path and names the value,
// while a key item joins its name onto the path. For example, path "A\B" with name "7" gives key
// "A\B\7" and no value.
PrivacyRow ShellBagRow(const ShellBagItem& item) {
    PrivacyRow row;
    row.group = std::string(item.group);
    row.root = std::string(RootFullName(RegRoot::CurrentUser));
    if (item.isValue) {
        row.key = item.keyPath;
        row.hasValue = true;
        row.value = item.name;
    } else {
        row.key = item.keyPath + "\\" + item.name;
    }
    return row;
}

// The group is the lowercased kind of the target URL, falling back to "cache" when CacheUrlKind
// returns nothing. The URL fills the value column, and the local file fills data only when it is
// non-empty.
PrivacyRow CacheRow(const ResultRow& row) {
    const CacheRowParts parts = ParseCacheIndexRow(row.text);
    PrivacyRow shown;
    shown.group = AsciiLower(CacheUrlKind(row.detail.target));
    if (shown.group.empty()) shown.group = "cache";
    shown.hasValue = true;
    shown.value = row.detail.target;
    shown.hasData = !parts.localFile.empty();
    shown.data = parts.localFile;
    shown.display = "last access " + parts.lastAccess + ", expires " + parts.expiry;
    return shown;
}

// The final return covers an outcome value outside the four enumerators, since the switch has no
// default.
const char* CacheOutcomeText(CacheDeletionOutcome outcome) {
    switch (outcome) {
        case CacheDeletionOutcome::Deleted: return "deleted";
        case CacheDeletionOutcome::Kept: return "kept";
        case CacheDeletionOutcome::Missing: return "no longer exists";
        case CacheDeletionOutcome::Failed: return "not deleted";
    }
    return "";
}

// Without --clean, only the plan is listed, either as one JSON array or as text lines followed by
// a count, and the result is always 0. The clean path makes the backup folder first, then runs the
// page's stream clean and reports its two lists.
int Streams(PrivacyRun& run, const TracesOptions& options, std::ostream& out, std::ostream& err) {
    if (!options.clean) {
        nlohmann::json rows = nlohmann::json::array();
        const std::vector<ShellBagItem> items = run.commands.PlanStreamClean();
        for (const ShellBagItem& item : items) {
            if (options.json) {
                rows.push_back(RowJson(ShellBagRow(item)));
            } else {
                PrintRow(ShellBagRow(item), out);
            }
        }
        if (options.json) {
            PrintJson(rows, out);
        } else {
            out << items.size() << " entries would be deleted\n";
        }
        return 0;
    }
    run.PrepareBackupFolder();
    const ShellBagCleanReport report = run.commands.mnStreamClick();
    if (report.cancelled) {
        err << "kestrover-cli: cancelled: nothing was deleted\n";
        return 1;
    }
    if (options.json) {
        nlohmann::json deleted = nlohmann::json::array();
        nlohmann::json notDeleted = nlohmann::json::array();
        for (const ShellBagItem& item : report.deleted) deleted.push_back(RowJson(ShellBagRow(item)));
        for (const ShellBagItem& item : report.notDeleted) {
            notDeleted.push_back(RowJson(ShellBagRow(item)));
        }
        // backup and backup_error are null when their strings are empty, so a JSON reader can test
        // for null instead of "".
        PrintJson({{"backup", report.backupPath.empty() ? nlohmann::json()
                                                         : nlohmann::json(report.backupPath)},
                   {"backup_error", report.backupError.empty() ? nlohmann::json()
                                                               : nlohmann::json(report.backupError)},
                   {"deleted", deleted},
                   {"not_deleted", notDeleted}},
                  out);
    } else {
        // ran is false when none of the keys existed. The text output then names that instead of
        // printing totals.
        if (!report.ran) out << "None of the Explorer stream and shell-bag keys exists\n";
        if (!report.backupPath.empty()) out << "Backup file: " << report.backupPath << "\n";
        for (const ShellBagItem& item : report.deleted) {
            out << "deleted  ";
            PrintRow(ShellBagRow(item), out);
        }
        for (const ShellBagItem& item : report.notDeleted) {
            out << "not deleted  ";
            PrintRow(ShellBagRow(item), out);
        }
        // The totals are left out after a failed backup, because the error on err below already
        // says nothing was deleted.
        if (report.ran && !report.BackupFailed()) {
            out << report.deleted.size() << " deleted, " << report.notDeleted.size()
                << " not deleted\n";
        }
    }
    // Checked after the output so the lists are still printed. A failed backup returns 1 even when
    // notDeleted is empty.
    if (report.BackupFailed()) {
        err << "kestrover-cli: the backup " << report.backupPath << " could not be written ("
            << report.backupError << "): nothing was deleted\n";
        return 1;
    }
    return report.notDeleted.empty() ? 0 : 1;
}

// mnStartClick fills run.results with the UserAssist rows, and both the listing and the deletion
// read that list. A clean with zero rows takes the listing path. In JSON it then prints the same
// keys a real clean would, with counts of 0 and a null backup, so the shape does not depend on
// whether anything was found.
int UserAssist(PrivacyRun& run, const TracesOptions& options, Prompts& prompts, std::ostream& out,
               std::ostream& err) {
    run.commands.mnStartClick();
    if (!options.clean || run.results.RowCount() == 0) {
        nlohmann::json rows = nlohmann::json::array();
        for (const ResultRow& row : run.results.Rows()) {
            if (options.json) {
                rows.push_back(RowJson(RegistryRowOf("userassist", row)));
            } else {
                PrintRow(RegistryRowOf("userassist", row), out);
            }
        }
        if (options.json) {
            PrintJson(options.clean ? nlohmann::json{{"backup", nullptr},
                                                     {"deleted", 0},
                                                     {"not_deleted", 0},
                                                     {"entries", rows}}
                                    : rows,
                      out);
        } else {
            out << run.results.RowCount() << " entries"
                << (options.clean ? ": nothing to clean" : "") << "\n";
        }
        return 0;
    }
    // Every listed row is selected, and the delete command is built on the run's own window,
    // result list and backup folder, so it acts on exactly the rows mnStartClick produced.
    run.results.SelectAll();
    run.PrepareBackupFolder();
    CommandLineDialogs dialogs(prompts, {});
    DeleteCommands deletes(run.platform, run.registry, run.window, run.results, dialogs,
                           run.backupFolder);
    const CommandReport report = deletes.MnuDelClick();
    if (report.cancelled) {
        err << "kestrover-cli: cancelled: nothing was deleted\n";
        return 1;
    }
    int status = 0;
    nlohmann::json entries = nlohmann::json::array();
    std::size_t deleted = 0;
    for (const EntryReport& entry : report.entries) {
        // Each reported entry is rebuilt into a result row and parsed as a listed row would be, so
        // the cleaned output shows the same columns as the listing.
        const PrivacyRow shown = RegistryRowOf("userassist", ResultRow{entry.text, entry.detail, false});
        if (entry.outcome == EntryOutcome::Deleted) ++deleted;
        // One failed entry makes the result 1, but the loop goes on so every entry is still
        // reported and counted.
        if (EntryFailed(entry)) status = 1;
        if (options.json) {
            nlohmann::json row = RowJson(shown);
            row["outcome"] = EntryOutcomeWithReason(entry);
            entries.push_back(std::move(row));
        } else {
            out << EntryOutcomeWithReason(entry) << "  ";
            PrintRow(shown, out);
        }
    }
    if (options.json) {
        PrintJson({{"backup", report.backupPath.empty() ? nlohmann::json()
                                                         : nlohmann::json(report.backupPath)},
                   {"deleted", deleted},
                   {"not_deleted", report.entries.size() - deleted},
                   {"entries", entries}},
                  out);
    } else {
        if (!report.backupPath.empty()) out << "Backup file: " << report.backupPath << "\n";
        out << deleted << " deleted, " << report.entries.size() - deleted << " not deleted\n";
    }
    if (report.BackupFailed()) {
        err << "kestrover-cli: the backup " << report.backupPath << " could not be written ("
            << report.backupError << "): nothing was deleted\n";
        return 1;
    }
    return status;
}

// mnIndexClick fills the result list with the cache index. As with UserAssist, a clean with zero
// rows falls through to the listing, printing zero counts in JSON.
int Cache(PrivacyRun& run, const TracesOptions& options, std::ostream& out, std::ostream& err) {
    run.commands.mnIndexClick();
    if (!options.clean || run.results.RowCount() == 0) {
        nlohmann::json rows = nlohmann::json::array();
        for (const ResultRow& row : run.results.Rows()) {
            if (options.json) {
                rows.push_back(RowJson(CacheRow(row)));
            } else {
                PrintRow(CacheRow(row), out);
            }
        }
        if (options.json) {
            PrintJson(options.clean ? nlohmann::json{{"deleted", 0}, {"kept", 0}, {"entries", rows}}
                                    : rows,
                      out);
        } else {
            out << run.results.RowCount() << " entries"
                << (options.clean ? ": nothing to clean" : "") << "\n";
        }
        return 0;
    }
    // The rows' URLs, for the report: a deleted row is gone from the list.
    std::vector<PrivacyRow> shown;
    for (const ResultRow& row : run.results.Rows()) shown.push_back(CacheRow(row));
    run.results.SelectAll();
    const CacheDeleteReport report = run.commands.DeleteSelectedCacheEntries();
    if (report.cancelled) {
        err << "kestrover-cli: cancelled: nothing was deleted\n";
        return 1;
    }
    int status = 0;
    std::size_t deleted = 0;
    std::size_t kept = 0;
    nlohmann::json entries = nlohmann::json::array();
    for (const CacheDeletion& deletion : report.entries) {
        // Only Failed makes the result 1. Kept and Missing leave it at 0, and Missing is counted
        // in neither total.
        if (deletion.outcome == CacheDeletionOutcome::Failed) status = 1;
        if (deletion.outcome == CacheDeletionOutcome::Deleted) ++deleted;
        if (deletion.outcome == CacheDeletionOutcome::Kept) ++kept;
        PrivacyRow row;
        // Matches by URL against the rows captured before deletion; when several rows share a URL,
        // the last one wins. A URL with no match leaves an empty row, which prints with an empty
        // group and null columns.
        for (const PrivacyRow& candidate : shown) {
            if (candidate.value == deletion.url) row = candidate;
        }
        if (options.json) {
            nlohmann::json object = RowJson(row);
            object["outcome"] = CacheOutcomeText(deletion.outcome);
            object["local_file_deleted"] = deletion.localFileDeleted;
            if (!deletion.error.empty()) object["error"] = deletion.error;
            entries.push_back(std::move(object));
        } else {
            out << CacheOutcomeText(deletion.outcome) << "  ";
            PrintRow(row, out);
        }
    }
    if (options.json) {
        PrintJson({{"deleted", deleted}, {"kept", kept}, {"entries", entries}}, out);
    } else {
        // The kept count covers the cookies named in mycookies.ini, which the deletion reported as
        // Kept.
        out << deleted << " deleted, " << kept << " kept (mycookies.ini)\n";
    }
    return status;
}

}  // namespace

// Builds one PrivacyRun per call and passes it to the handler for the chosen kind. The final 2 is
// reached only for a kind outside the three enumerators.
int RunTraces(Platform& platform, std::string_view dataFolder, const TracesOptions& options,
              Prompts& prompts, std::ostream& out, std::ostream& err) {
    PrivacyRun run(platform, prompts, dataFolder);
    switch (options.kind) {
        case TracesKind::Streams: return Streams(run, options, out, err);
        case TracesKind::UserAssist: return UserAssist(run, options, prompts, out, err);
        case TracesKind::Cache: return Cache(run, options, out, err);
    }
    return 2;
}

// require_subcommand(1) forces exactly one of the three subcommands. Each subcommand binds its
// --clean, --json and --yes flags to the same options_ and yes_ members, and since only one is
// parsed, the flags never mix.
void TracesCommandLine::AddTo(CLI::App& app) {
    traces_ = app.add_subcommand(
        "traces", "Explorer traces: window streams and shell bags, Start-menu usage counters, "
                  "the internet cache index");
    traces_->require_subcommand(1);
    auto add = [&](const char* name, const char* help) {
        CLI::App* command = traces_->add_subcommand(name, help);
        command->add_flag("--clean", options_.clean,
                          "Delete what is listed (after its backup); without it nothing changes");
        command->add_flag("--json", options_.json, "Print JSON, one object per entry");
        command->add_flag("--yes,-y", yes_, "Delete without asking");
        return command;
    };
    streams_ = add("streams", "The numbered window streams and shell bags a clean deletes");
    userAssist_ = add("userassist", "The programs counted by the Start menu (UserAssist)");
    cache_ = add("cache", "The internet cache index; cookies named in mycookies.ini are kept");
}

// traces_ stays null until AddTo runs, so Chosen is false before registration.
bool TracesCommandLine::Chosen() const { return traces_ != nullptr && traces_->parsed(); }

// An unusable data folder stops the command with 2 before any registry or file access. The kind is
// then taken from whichever subcommand was parsed, keeping the Streams default otherwise. Answers
// to questions are read from std::cin with err as the prompts' stream, and --yes sets the mode
// that skips asking.
int TracesCommandLine::Run(NativePlatform& native, std::string_view dataDirOption,
                           std::ostream& out, std::ostream& err) {
    Result<std::string> dataFolder = OpenDataFolder(native, dataDirOption);
    if (!dataFolder) {
        err << "kestrover-cli: " << dataFolder.error().Describe() << "\n";
        return 2;
    }
    if (streams_->parsed()) options_.kind = TracesKind::Streams;
    if (userAssist_->parsed()) options_.kind = TracesKind::UserAssist;
    if (cache_->parsed()) options_.kind = TracesKind::Cache;
    Platform platform = native.Ports();
    CliPrompts prompts(CliPrompts::ModeFor(yes_), std::cin, err);
    return RunTraces(platform, *dataFolder, options_, prompts, out, err);
}

}  // namespace kestrover::cli
