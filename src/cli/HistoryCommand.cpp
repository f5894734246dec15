// kestrover-cli history.
#include "cli/HistoryCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>

#include "app/DeleteCommands.h"
#include "cli/CliPrompts.h"
#include "cli/CommandLineDialogs.h"
#include "cli/DataFolder.h"
#include "cli/DeletionOutcome.h"
#include "cli/PrivacyRows.h"

namespace kestrover::cli {

int RunHistory(Platform& platform, std::string_view dataFolder, const HistoryOptions& options,
               Prompts& prompts, std::ostream& out, std::ostream& err) {
    std::vector<HistoryGroup> groups;
    // Names are kept in the order given and are not de-duplicated, so a group named twice is
    // listed twice and counted twice in the total.
    for (const std::string& name : options.groups) {
        std::optional<HistoryGroup> group = HistoryGroupFromName(name);
        if (!group) {
            // The error names every known group, so a mistyped name can be corrected from this one
            // line. Nothing has been listed yet when it returns 2.
            err << "kestrover-cli: no history group \"" << name << "\"; the groups are";
            for (const HistoryGroupInfo& info : HistoryGroups()) err << " " << info.name;
            err << "\n";
            return 2;
        }
        groups.push_back(*group);
    }
    // With no names given, every group from HistoryGroups() is used, in that list's order.
    if (groups.empty()) {
        for (const HistoryGroupInfo& info : HistoryGroups()) groups.push_back(info.group);
    }

    // Every group is listed first, so that one question covers them all.
    CommandLineDialogs dialogs(prompts, {});
    // run holds the commands, result list, registry, window state and backup folder that both the
    // listing pass and the deleting pass below use.
    PrivacyRun run(platform, dialogs, dataFolder);
    std::vector<PrivacyRow> listed;
    for (HistoryGroup group : groups) {
        // The group's number is passed as an int, and the result rows are copied at once, before
        // the next group's click, so listed holds the groups' rows in order.
        run.commands.MRU1Click(static_cast<int>(group));
        for (const ResultRow& row : run.results.Rows()) {
            listed.push_back(RegistryRowOf(HistoryGroupOf(group).name, row));
        }
    }
    // total feeds both the confirmation question and the dry-run summary. It includes rows
    // repeated when a group was named twice.
    const std::size_t total = listed.size();
    // list mode prints and returns 0 without asking anything.
    if (!options.clean) {
        if (options.json) {
            nlohmann::json rows = nlohmann::json::array();
            for (const PrivacyRow& row : listed) rows.push_back(RowJson(row));
            PrintJson(rows, out);
            return 0;
        }
        for (const PrivacyRow& row : listed) PrintRow(row, out);
        out << total << " entries\n";
        return 0;
    }
    // With nothing listed, clean prints a JSON document with the same keys as a real run, with
    // empty arrays and zero counts. It returns 0 without asking.
    if (total == 0) {
        if (options.json) {
            PrintJson({{"dry_run", options.dryRun}, {"backups", nlohmann::json::array()},
                       {"deleted", 0}, {"not_deleted", 0}, {"entries", nlohmann::json::array()}},
                      out);
        } else {
            out << "Nothing to clean: the groups hold no entries\n";
        }
        return 0;
    }

    // A dry run skips the question. A declined question returns 1 before any backup folder is
    // prepared or anything is deleted.
    if (!options.dryRun &&
        !prompts.Confirm("Confirmation", "Delete all " + std::to_string(total) +
                                             " history entries of the chosen groups ?")) {
        err << "kestrover-cli: cancelled: nothing was deleted\n";
        return 1;
    }

    // The backup folder is only prepared for a real run.
    if (!options.dryRun) run.PrepareBackupFolder();
    int status = 0;
    nlohmann::json backups = nlohmann::json::array();
    nlohmann::json entries = nlohmann::json::array();
    std::size_t deleted = 0;
    std::size_t notDeleted = 0;
    for (HistoryGroup group : groups) {
        // Each group is listed again, because DeleteCommands works on the rows selected in
        // run.results, not on the copies in listed. A group that is now empty is skipped.
        run.commands.MRU1Click(static_cast<int>(group));
        if (run.results.RowCount() == 0) continue;
        // Selecting every row makes the deletion cover the whole group.
        run.results.SelectAll();
        // A new DeleteCommands is made for each group. All of them use the same result list and
        // backup folder.
        DeleteCommands deletes(platform, run.registry, run.window, run.results, dialogs,
                               run.backupFolder);
        // The question was asked once for every group; the backups keep their proposed names.
        deletes.autoMode = true;
        // The deletion gets the same defaultValue text as the commands that produced the listing.
        deletes.texts.defaultValue = run.commands.texts.defaultValue;
        // A dry run asks for the planned report instead of deleting. Both calls return a
        // CommandReport that is printed the same way.
        const CommandReport report =
            options.dryRun ? deletes.PlanMnuDelClick() : deletes.MnuDelClick();
        const std::string_view name = HistoryGroupOf(group).name;
        // Any reported backup path is collected for the JSON document and printed in text mode, in
        // a dry run too.
        if (!report.backupPath.empty()) {
            backups.push_back(report.backupPath);
            if (!options.json) out << "Backup file: " << report.backupPath << "\n";
        }
        // A failed backup sets status 1, but the loop goes on to the remaining groups.
        if (report.BackupFailed()) {
            err << "kestrover-cli: the backup " << report.backupPath << " could not be written ("
                << report.backupError << "): nothing of \"" << name << "\" was deleted\n";
            status = 1;
        }
        for (const EntryReport& entry : report.entries) {
            // Each entry is rebuilt into a row so that it prints exactly like a listed entry.
            PrivacyRow shown = RegistryRowOf(name, ResultRow{entry.text, entry.detail, false});
            // Only Deleted and NotDeleted are counted. Any other outcome appears in the entries
            // but in neither count.
            if (entry.outcome == EntryOutcome::Deleted) ++deleted;
            if (entry.outcome == EntryOutcome::NotDeleted) ++notDeleted;
            // The status follows EntryFailed, which is separate from the NotDeleted count above.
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
    }
    if (options.json) {
        PrintJson({{"dry_run", options.dryRun}, {"backups", backups}, {"deleted", deleted},
                   {"not_deleted", notDeleted}, {"entries", entries}},
                  out);
    } else if (options.dryRun) {
        out << total << " entries to delete; dry run: nothing was changed\n";
    } else {
        out << deleted << " deleted, " << notDeleted << " not deleted\n";
    }
    // 0 unless a backup or an entry failed.
    return status;
}

void HistoryCommandLine::AddTo(CLI::App& app) {
    // history needs exactly one of list or clean.
    history_ = app.add_subcommand(
        "history", "The most-recently-used lists and typed histories of the current user");
    history_->require_subcommand(1);
    const std::string groupsHelp =
        "Groups: execute, network-drives, find, open-files, ie-urls, compatibility (default: "
        "all six)";
    list_ = history_->add_subcommand("list", "List every entry of the groups; changes nothing");
    // list and clean bind the same options_ fields (groups, json), which works because only one of
    // them can be parsed. --dry-run exists only on clean, so list leaves it false.
    list_->add_option("groups", options_.groups, groupsHelp);
    list_->add_flag("--json", options_.json, "Print a JSON array, one object per entry");
    clean_ = history_->add_subcommand(
        "clean", "Delete every entry of the groups after writing each group's backup");
    clean_->add_option("groups", options_.groups, groupsHelp);
    clean_->add_flag("--dry-run", options_.dryRun,
                     "Print what would be deleted and the backups it would write; change nothing");
    clean_->add_flag("--json", options_.json, "Print a JSON document with each entry's outcome");
    clean_->add_flag("--yes,-y", yes_, "Delete without asking");
}

// True only after AddTo ran and parsing chose history.
bool HistoryCommandLine::Chosen() const { return history_ != nullptr && history_->parsed(); }

int HistoryCommandLine::Run(NativePlatform& native, std::string_view dataDirOption,
                            std::ostream& out, std::ostream& err) {
    // A data folder that cannot be opened returns 2, the same code as bad options.
    Result<std::string> dataFolder = OpenDataFolder(native, dataDirOption);
    if (!dataFolder) {
        err << "kestrover-cli: " << dataFolder.error().Describe() << "\n";
        return 2;
    }
    options_.clean = clean_->parsed();
    Platform platform = native.Ports();
    // Questions are read from std::cin and written to err, keeping out for the listing or JSON
    // only.
    CliPrompts prompts(CliPrompts::ModeFor(yes_), std::cin, err);
    return RunHistory(platform, *dataFolder, options_, prompts, out, err);
}

}  // namespace kestrover::cli
