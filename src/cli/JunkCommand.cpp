// kestrover-cli junk.
#include "cli/JunkCommand.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include "app/JunkCommands.h"
#include "app/PathVariables.h"
#include "cli/CliPrompts.h"
#include "cli/DataFolder.h"
#include "cli/JunkRulesCommand.h"
#include "cli/PrivacyRows.h"
#include "core/FormatSize.h"

namespace kestrover::cli {

namespace {

// The unsigned size is cast to signed because FormatSize takes a signed value.
std::string SizeText(std::uint64_t size) { return FormatSize(static_cast<std::int64_t>(size)); }

nlohmann::json ItemJson(const ToolRow& row) {
    // This relies on the row's subItems holding at least four texts: folder, size text, date and
    // group, in that order.
    return {{"name", row.caption},
            {"folder", row.subItems[0]},
            {"path", row.payload.path},
            {"size", row.payload.size},
            {"size_text", row.subItems[1]},
            {"date", row.subItems[2]},
            {"group", row.subItems[3]}};
}

// "1.50 KB  05/12/2026 09:04:07  C:\Windows\Temp\x.tmp  (Windows : temporary files)"
void PrintItem(const ToolRow& row, std::ostream& out) {
    out << row.subItems[1] << "  " << row.subItems[2] << "  " << row.payload.path;
    // The group in parentheses is printed only when the row has one.
    if (!row.subItems[3].empty()) out << "  (" << row.subItems[3] << ")";
    out << "\n";
}

// One object per skipped rule, or an empty array when none were skipped.
nlohmann::json SkippedJson(const JunkScanReport& scan) {
    nlohmann::json rules = nlohmann::json::array();
    for (const SkippedJunkRule& rule : scan.skippedRules) {
        rules.push_back({{"rule", rule.line}, {"group", rule.group}, {"reason", rule.reason}});
    }
    return rules;
}

nlohmann::json BrowsersJson(const JunkScanReport& scan) {
    nlohmann::json browsers = nlohmann::json::array();
    for (const JunkBrowserOutcome& browser : scan.browsers) {
        browsers.push_back({{"browser", browser.displayName},
                            {"close_asked", browser.closeAsked},
                            {"rules_skipped", browser.skipped},
                            {"still_running", browser.stillRunning}});
    }
    return browsers;
}

// What the scan left out, after the list: the rules and why, the browsers, the folders that
// could not be listed.
void PrintScanNotes(const JunkScanReport& scan, std::ostream& out) {
    for (const JunkBrowserOutcome& browser : scan.browsers) {
        // A browser whose rules were skipped is not also reported as still running. The else-if
        // gives skipped the priority.
        if (browser.skipped) {
            out << browser.displayName << " is running: the rules of its groups were skipped\n";
        } else if (browser.stillRunning) {
            out << browser.displayName
                << " was asked to close and still runs: its files may be in use\n";
        }
    }
    for (const SkippedJunkRule& rule : scan.skippedRules) {
        out << "skipped rule: " << rule.line;
        // A rule outside any group is printed without the parenthesized group.
        if (!rule.group.empty()) out << "  (" << rule.group << ")";
        out << ": " << rule.reason << "\n";
    }
    for (const std::string& folder : scan.unreadableFolders) {
        out << "not searched (cannot be listed): " << folder << "\n";
    }
}

// This gives the fixed text for each outcome. The empty string after the switch is returned only
// for a value outside the three cases.
const char* OutcomeText(JunkDeletionOutcome outcome) {
    switch (outcome) {
        case JunkDeletionOutcome::Deleted: return "deleted";
        case JunkDeletionOutcome::Missing: return "no longer exists";
        case JunkDeletionOutcome::NotDeleted: return "not deleted";
    }
    return "";
}

std::string OutcomeWithReason(const JunkDeletion& deletion) {
    // Example: NotDeleted with reason "in use" prints "not deleted: in use", and with no reason
    // just "not deleted".
    if (deletion.reason.empty()) return OutcomeText(deletion.outcome);
    return std::string(OutcomeText(deletion.outcome)) + ": " + deletion.reason;
}

// Always 0. The items come from tools.AllRows(), while the count and totals come from the scan
// report.
int Scan(const ToolList& tools, const JunkScanReport& scan, const JunkOptions& options,
         std::ostream& out) {
    if (options.json) {
        nlohmann::json items = nlohmann::json::array();
        for (const ToolRow& row : tools.AllRows()) items.push_back(ItemJson(row));
        PrintJson({{"rules_file_found", scan.rulesFileFound},
                   {"count", scan.itemCount},
                   {"total_size", scan.totalSize},
                   {"total_text", SizeText(scan.totalSize)},
                   {"items", items},
                   {"skipped_rules", SkippedJson(scan)},
                   {"browsers", BrowsersJson(scan)},
                   {"unreadable_folders", scan.unreadableFolders}},
                  out);
        return 0;
    }
    for (const ToolRow& row : tools.AllRows()) PrintItem(row, out);
    // Example: 3 files totalling 1536 bytes print "3 files, " followed by FormatSize's text for
    // 1536.
    out << scan.itemCount << " files, " << SizeText(scan.totalSize) << "\n";
    PrintScanNotes(scan, out);
    return 0;
}

int Clean(JunkCommands& commands, ToolList& tools, const JunkScanReport& scan,
          const JunkOptions& options, Prompts& prompts, std::ostream& out, std::ostream& err) {
    const ShellDeletion how =
        options.permanent ? ShellDeletion::Permanent : ShellDeletion::RecycleBin;
    const char* where = options.permanent ? "deleted for good" : "sent to the recycle bin";
    // An empty list and a dry run share this path. No question is asked, every row is marked
    // "planned", and the result is 0. In JSON, the deleted and not_deleted counts are always 0
    // here.
    if (tools.AllRowCount() == 0 || options.dryRun) {
        if (options.json) {
            nlohmann::json items = nlohmann::json::array();
            for (const ToolRow& row : tools.AllRows()) {
                nlohmann::json item = ItemJson(row);
                item["outcome"] = "planned";
                items.push_back(std::move(item));
            }
            PrintJson({{"dry_run", options.dryRun},
                       {"recycle_bin", !options.permanent},
                       {"deleted", 0},
                       {"not_deleted", 0},
                       {"entries", items},
                       {"skipped_rules", SkippedJson(scan)},
                       {"browsers", BrowsersJson(scan)}},
                      out);
            return 0;
        }
        // The empty case is checked first, so a dry run over no files prints the "Nothing to
        // clean" line, not the planned summary.
        if (tools.AllRowCount() == 0) {
            out << "Nothing to clean: the rules found no file\n";
        } else {
            for (const ToolRow& row : tools.AllRows()) {
                out << "planned  ";
                PrintItem(row, out);
            }
            out << scan.itemCount << " files, " << SizeText(scan.totalSize) << " would be "
                << where << "; dry run: nothing was changed\n";
        }
        PrintScanNotes(scan, out);
        return 0;
    }

    // The question takes its size from commands.TotalSize(), while the count comes from the tool
    // list.
    const std::string question = "Delete all " + std::to_string(tools.AllRowCount()) +
                                 " junk files (" + SizeText(commands.TotalSize()) + ") ? They are " +
                                 where + ".";
    // Declining returns 1 before the filter or selection is touched.
    if (!prompts.Confirm(commands.texts.deleteCaption, question)) {
        err << "kestrover-cli: cancelled: nothing was deleted\n";
        return 1;
    }
    // The rows, for the report: a deleted row is gone from the list.
    std::vector<ToolRow> listed(tools.AllRows().begin(), tools.AllRows().end());
    // An empty filter is applied before SelectAll, so the selection covers the unfiltered list
    // that the question counted.
    tools.ApplyFilter("");
    tools.SelectAll();
    // The rows are deleted to the recycle bin or permanently, according to how (set from
    // --permanent).
    const JunkDeleteReport report = commands.DeleteSelectedFiles(how);
    std::size_t deleted = 0;
    nlohmann::json entries = nlohmann::json::array();
    for (const JunkDeletion& deletion : report.entries) {
        // A file that no longer exists counts as deleted. Only NotDeleted is left out of this
        // count.
        if (deletion.outcome != JunkDeletionOutcome::NotDeleted) ++deleted;
        if (options.json) {
            nlohmann::json entry = {{"path", deletion.path},
                                    {"outcome", OutcomeText(deletion.outcome)}};
            // The matching listed row, if any, gives the entry its full fields. If several rows
            // share the path, the last one wins. With no match, only path and outcome remain.
            for (const ToolRow& row : listed) {
                if (row.payload.path == deletion.path) entry = ItemJson(row);
            }
            // The outcome is set again because ItemJson replaced the whole entry object.
            entry["outcome"] = OutcomeText(deletion.outcome);
            if (!deletion.reason.empty()) entry["reason"] = deletion.reason;
            entries.push_back(std::move(entry));
        } else {
            out << OutcomeWithReason(deletion) << "  " << deletion.path << "\n";
        }
    }
    // The not-deleted count comes from the report itself, not from this loop.
    const std::size_t notDeleted = report.NotDeletedCount();
    if (options.json) {
        PrintJson({{"dry_run", false},
                   {"recycle_bin", !options.permanent},
                   {"deleted", deleted},
                   {"not_deleted", notDeleted},
                   {"remaining_count", report.remainingCount},
                   {"remaining_size", report.remainingSize},
                   {"entries", entries},
                   {"skipped_rules", SkippedJson(scan)},
                   {"browsers", BrowsersJson(scan)}},
                  out);
    } else {
        out << deleted << " deleted (" << where << "), " << notDeleted << " not deleted; left: "
            << report.remainingCount << " files, " << SizeText(report.remainingSize) << "\n";
        PrintScanNotes(scan, out);
    }
    // Exit 1 whenever at least one file was not deleted.
    return notDeleted == 0 ? 0 : 1;
}

}  // namespace

int RunJunk(Platform& platform, std::string_view dataFolder, const JunkOptions& options,
            Prompts& prompts, std::ostream& out, std::ostream& err) {
    // One scan is run here with fresh registry, window and list objects, and both scan and clean
    // work from that single scan's report and tool list.
    RegistryContext registry = RegistryContextOf(platform);
    MainWindowState window;
    ResultList results(registry);
    ToolList tools;
    const PathVariables variables =
        FillPathVariables(platform.environment, platform.fileSystem, registry);
    JunkCommands commands(platform, window, results, tools, prompts, std::string(dataFolder),
                          ToPathTokenValues(variables));
    // wait may be unset, and running browsers are left alone unless the options allow asking about
    // them.
    commands.wait = options.wait;
    commands.leaveRunningBrowsers = !options.askAboutBrowsers;
    const JunkScanReport scan = commands.mnTempFileClick();
    // A missing rules file is only reported on err. The run goes on and the exit code does not
    // change because of it.
    if (!scan.rulesFileFound) {
        err << "kestrover-cli: no junkfiles.ini in " << dataFolder << ": there are no rules\n";
    }
    if (!options.clean) return Scan(tools, scan, options, out);
    return Clean(commands, tools, scan, options, prompts, out, err);
}

void JunkCommandLine::AddTo(CLI::App& app) {
    junk_ = app.add_subcommand(
        "junk", "Junk and temporary files found by the rules of junkfiles.ini");
    // junk needs exactly one of scan, clean, rules or autoselect. scan, clean and rules all bind
    // the same options_.json.
    junk_->require_subcommand(1);
    scan_ = junk_->add_subcommand("scan", "List the files the rules find; changes nothing");
    scan_->add_flag("--json", options_.json, "Print a JSON document: the files, totals, skips");
    clean_ = junk_->add_subcommand(
        "clean", "Delete the files the rules find, to the recycle bin unless --permanent");
    clean_->add_flag("--permanent", options_.permanent,
                     "Delete the files for good instead of sending them to the recycle bin");
    clean_->add_flag("--dry-run", options_.dryRun,
                     "Print what would be deleted; change nothing");
    clean_->add_flag("--json", options_.json, "Print a JSON document with each file's outcome");
    // --yes also decides the prompt mode in Run. Any mode other than Terminal leaves running
    // browsers alone.
    clean_->add_flag("--yes,-y", yes_,
                     "Delete without asking; running browsers are then left alone and their "
                     "rules skipped");
    rules_ = junk_->add_subcommand(
        "rules", "List the rules of junkfiles.ini as the cleaner reads them");
    rules_->add_flag("--json", options_.json, "Print a JSON array, one object per rule");
    autoselect_ = junk_->add_subcommand(
        "autoselect",
        "Switch each rule on when its folder exists and is not empty (off otherwise, and "
        "always off in password and warning groups), then save junkfiles.ini");
}

// True only after AddTo ran and parsing chose junk.
bool JunkCommandLine::Chosen() const { return junk_ != nullptr && junk_->parsed(); }

int JunkCommandLine::Run(NativePlatform& native, const std::string& dataDirOption,
                         std::ostream& out, std::ostream& err) {
    // rules and autoselect are handled first and open the data folder themselves, so scan and
    // clean options are never set up for them.
    if (rules_->parsed()) return ListJunkRules(native, dataDirOption, options_.json, out, err);
    if (autoselect_->parsed()) return AutoselectJunkRules(native, dataDirOption, out, err);
    Result<std::string> dataFolder = OpenDataFolder(native, dataDirOption);
    if (!dataFolder) {
        err << "kestrover-cli: " << dataFolder.error().Describe() << "\n";
        return 2;
    }
    // clean is set from which subcommand was parsed. dryRun and permanent exist only on clean, so
    // scan leaves them false.
    options_.clean = clean_->parsed();
    const AnswerMode mode = CliPrompts::ModeFor(yes_);
    // Browsers are asked about only in Terminal mode, which is where an answer can come from.
    options_.askAboutBrowsers = mode == AnswerMode::Terminal;
    // The pause really sleeps the thread for the given number of milliseconds.
    options_.wait = [](int milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    };
    Platform platform = native.Ports();
    CliPrompts prompts(mode, std::cin, err);
    return RunJunk(platform, *dataFolder, options_, prompts, out, err);
}

}  // namespace kestrover::cli
