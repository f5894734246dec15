// kestrover-cli junk rules and junk autoselect.
#include "cli/JunkRulesCommand.h"

#include <nlohmann/json.hpp>

#include "app/PathVariables.h"
#include "app/RulesDialog.h"
#include "app/SavedTextList.h"
#include "cli/DataFolder.h"
#include "cli/PrivacyRows.h"
#include "privacy/JunkRule.h"
#include "privacy/JunkRuleFile.h"

namespace kestrover::cli {

namespace {

// What a run needs: the rules read from the data folder and the values of their variables.
struct JunkRulesRun {
    // The members are initialized in declaration order. registry must come before variables, and
    // variables before values, so reordering the fields would read unset members.
    JunkRulesRun(Platform& ports, std::string_view dataFolder)
        : platform(ports),
          registry(RegistryContextOf(ports)),
          variables(FillPathVariables(ports.environment, ports.fileSystem, registry)),
          values(ToPathTokenValues(variables)),
          redirection(ports.environment.IsWow64Redirected() ? Wow64Redirection::On
                                                            : Wow64Redirection::Off),
          path(DataFilePath(ports.fileSystem, dataFolder, kJunkFilesFileName)) {}

    Platform& platform;
    RegistryContext registry;
    PathVariables variables;
    PathTokenValues values;
    Wow64Redirection redirection;
    std::string path;
};

// Partly maps to "partly". Off, and any value outside the switch, maps to "off".
const char* StateName(CheckState state) {
    switch (state) {
        case CheckState::On:
            return "on";
        case CheckState::Partly:
            return "partly";
        case CheckState::Off:
            break;
    }
    return "off";
}

// FolderMissing, and any value outside the switch, gives the "does not exist" text.
const char* ReasonText(AutoselectReason reason) {
    switch (reason) {
        case AutoselectReason::WarningGroup:
            return "the group is marked as risky (\"pass\" or \"warning\")";
        case AutoselectReason::FolderHasEntries:
            return "the folder holds files";
        case AutoselectReason::FolderEmpty:
            return "the folder is empty";
        case AutoselectReason::FolderMissing:
            break;
    }
    return "the folder does not exist";
}

// An empty text becomes JSON null instead of "".
nlohmann::json OrNull(const std::string& text) {
    return text.empty() ? nlohmann::json() : nlohmann::json(text);
}

}  // namespace

int ListJunkRulesIn(Platform& platform, std::string_view dataFolder, bool json, std::ostream& out,
                    std::ostream& err) {
    JunkRulesRun run(platform, dataFolder);
    SavedTextList file =
        LoadTextList(platform.fileSystem, run.path, platform.environment.AnsiCodePage());
    // An unreadable file returns 1. A missing file can still reach the listing, and the text
    // output notes it only when the tree is empty.
    if (file.unreadable) {
        err << "kestrover-cli: " << run.path << " could not be read\n";
        return 1;
    }
    const JunkRuleTree tree = JunkRuleTree::FromLines(file.lines);

    nlohmann::json rows = nlohmann::json::array();
    std::size_t count = 0;
    for (const JunkRuleGroup& group : tree.Groups()) {
        if (!json) out << "!" << group.text << "  [" << StateName(group.state) << "]\n";
        for (const JunkRuleNode& node : group.rules) {
            // When parsing gives no folder, the rule text's expanded folder is shown and probed
            // instead.
            const JunkRule rule = ParseJunkRule(node.text, run.values);
            const std::string folder =
                rule.folder.empty() ? ExpandedRuleFolder(node.text, run.values) : rule.folder;
            const RuleFolderState state =
                ProbeRuleFolder(platform.fileSystem, folder, run.redirection);
            // count counts rules across all groups, not groups.
            ++count;
            if (json) {
                rows.push_back({
                    {"group", group.text},
                    {"state", StateName(node.state)},
                    {"rule", node.text},
                    {"folder", OrNull(folder)},
                    {"folder_exists", state != RuleFolderState::Missing},
                    {"folder_empty", state == RuleFolderState::Empty},
                    {"recursive", rule.recursive},
                    {"recurses", rule.recurses},
                    {"refusal", OrNull(rule.refusal)},
                    {"note", OrNull(rule.note)},
                });
                continue;
            }
            // Per rule, only On prints "on". Every other state prints "off" here, although the
            // JSON uses StateName.
            out << "  " << (node.state == CheckState::On ? "on " : "off") << "  " << node.text
                << "\n";
            out << "       -> " << (folder.empty() ? "(no folder)" : folder);
            if (state == RuleFolderState::Missing) out << " (missing)";
            if (state == RuleFolderState::Empty) out << " (empty)";
            if (rule.recurses) out << ", with its subfolders";
            out << "\n";
            if (!rule.refusal.empty()) out << "       refused: " << rule.refusal << "\n";
            if (!rule.note.empty()) out << "       note: " << rule.note << "\n";
        }
    }
    if (json) {
        PrintJson(rows, out);
        return 0;
    }
    // The missing-file note is printed only in text mode and only when the tree is empty. It still
    // returns 0.
    if (tree.Empty() && !platform.fileSystem.FileExists(run.path)) {
        out << "No rule file: " << run.path << " does not exist\n";
    }
    // Example: two groups with 3 and 2 rules print "5 rules in 2 groups".
    out << count << " rules in " << tree.Groups().size() << " groups\n";
    return 0;
}

int AutoselectJunkRulesIn(Platform& platform, std::string_view dataFolder, std::ostream& out,
                          std::ostream& err) {
    JunkRulesRun run(platform, dataFolder);
    const TextCodec& ansi = platform.environment.AnsiCodePage();
    // Unlike the listing, a missing rule file is an error here and returns 1 before anything is
    // read or written.
    if (!platform.fileSystem.FileExists(run.path)) {
        err << "kestrover-cli: no rule file: " << run.path << " does not exist\n";
        return 1;
    }
    SavedTextList file = LoadTextList(platform.fileSystem, run.path, ansi);
    if (file.unreadable) {
        err << "kestrover-cli: " << run.path << " could not be read\n";
        return 1;
    }
    JunkRuleTree tree = JunkRuleTree::FromLines(file.lines);
    // The tree's check states are changed in place. The decisions include unchanged rules too,
    // which the summary counts by subtraction.
    const std::vector<AutoselectDecision> decisions =
        tree.Autoselect(platform.fileSystem, run.values, run.redirection);

    std::size_t switchedOn = 0;
    std::size_t switchedOff = 0;
    for (const AutoselectDecision& decision : decisions) {
        // Only rules whose state changed are printed.
        if (decision.before == decision.after) continue;
        // Any after-state other than On is counted as switched off.
        const bool on = decision.after == CheckState::On;
        (on ? switchedOn : switchedOff) += 1;
        out << (on ? "on   " : "off  ") << tree.GroupText(decision.node) << "  "
            << tree.Text(decision.node) << "  (" << ReasonText(decision.reason);
        // The folder is left out for warning groups, whose reason does not depend on it.
        if (!decision.folder.empty() && decision.reason != AutoselectReason::WarningGroup) {
            out << ": " << decision.folder;
        }
        out << ")\n";
    }

    // The file is written back even when no decision changed anything.
    file.lines = tree.ToLines();
    if (Status saved = SaveTextList(platform.fileSystem, run.path, file, ansi); !saved) {
        err << "kestrover-cli: " << run.path
            << " could not be written: " << saved.error().Describe() << "\n";
        return 1;
    }
    // Example: 10 decisions with 2 switched on and 1 switched off print "7 unchanged".
    out << switchedOn << " switched on, " << switchedOff << " switched off, "
        << decisions.size() - switchedOn - switchedOff << " unchanged; " << run.path
        << " written\n";
    return 0;
}

int ListJunkRules(NativePlatform& native, const std::string& dataDir, bool json, std::ostream& out,
                  std::ostream& err) {
    // A data folder that cannot be opened returns 2, as in the other commands.
    Result<std::string> dataFolder = OpenDataFolder(native, dataDir);
    if (!dataFolder) {
        err << "kestrover-cli: " << dataFolder.error().Describe() << "\n";
        return 2;
    }
    Platform platform = native.Ports();
    return ListJunkRulesIn(platform, *dataFolder, json, out, err);
}

int AutoselectJunkRules(NativePlatform& native, const std::string& dataDir, std::ostream& out,
                        std::ostream& err) {
    // The same data-folder check as ListJunkRules, returning 2 before any rule file is touched.
    Result<std::string> dataFolder = OpenDataFolder(native, dataDir);
    if (!dataFolder) {
        err << "kestrover-cli: " << dataFolder.error().Describe() << "\n";
        return 2;
    }
    Platform platform = native.Ports();
    return AutoselectJunkRulesIn(platform, *dataFolder, out, err);
}

}  // namespace kestrover::cli
