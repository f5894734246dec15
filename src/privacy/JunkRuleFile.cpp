// The tree of junk-file rules: reading, writing, editing, Autoselect and the node colours.
#include "privacy/JunkRuleFile.h"

#include <algorithm>
#include <cassert>

#include "core/Text.h"

namespace kestrover {

namespace {

// Matched in any letter case by FindNoCase, anywhere in the rule, not only at its end; the leading
// space keeps a path that merely holds "-recurse" from counting.
constexpr std::string_view kRecurseSuffix = " -recurse";

// ToLines writes each text as a single line, so a text holding CR or LF would come back as two
// lines; the edits refuse such text.
bool HoldsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// A folder the file system can be asked about: "C:..." or "\\server\share...".
bool IsAbsoluteFolder(std::string_view folder) {
    // Only the second character is tested, so "C:", "c:\x" and a colon after any other first
    // character all pass; the file system is not asked.
    if (folder.size() >= 2 && folder[1] == ':') return true;
    return folder.size() >= 2 && folder[0] == '\\' && folder[1] == '\\';
}

// Compares after ASCII lowering, as unsigned bytes, so bytes above 0x7F sort after all ASCII;
// "alpha:" sorts before "Zeta:", and a prefix sorts before a longer text ("Temp:" before "Temp
// files:").
bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(AsciiLower(x)) <
               static_cast<unsigned char>(AsciiLower(y));
    });
}

}  // namespace

// Any state other than On counts as off. The loop returns as soon as both kinds are seen: for On,
// Off, On it returns Partly at the second rule.
CheckState StateFromRules(const std::vector<JunkRuleNode>& rules, CheckState ownState) {
    if (rules.empty()) return ownState;
    bool anyOn = false;
    bool anyOff = false;
    for (const JunkRuleNode& rule : rules) {
        if (rule.state == CheckState::On) {
            anyOn = true;
        } else {
            anyOff = true;
        }
        if (anyOn && anyOff) return CheckState::Partly;
    }
    return anyOn ? CheckState::On : CheckState::Off;
}

// The line-break test runs on the untrimmed text and the marker test on the trimmed one, because
// FromLines trims a line before looking for "!" or "#": "  #x" would read back as a rule switched
// off.
bool IsValidRuleText(std::string_view text) {
    std::string_view trimmed = TrimView(text);
    if (trimmed.empty() || HoldsLineBreak(text)) return false;
    return trimmed.front() != '!' && trimmed.front() != '#';
}

bool IsRecursiveRule(std::string_view ruleText) {
    return FindNoCase(ruleText, kRecurseSuffix) != std::string_view::npos;
}

// Example: "%windir%\Temp\*.* -recurse" is cut to "%windir%\Temp\*.*", whose last backslash gives
// "%windir%\Temp\". A colon also ends the folder: "C:*.tmp" gives "C:". Variables are not expanded
// here, so the cut depends only on the rule as written.
std::string RuleFolderPart(std::string_view ruleText) {
    const std::size_t recurse = FindNoCase(ruleText, kRecurseSuffix);
    if (recurse != std::string_view::npos) ruleText = ruleText.substr(0, recurse);
    const std::size_t last = ruleText.find_last_of("\\:");
    if (last == std::string_view::npos) return {};
    return std::string(ruleText.substr(0, last + 1));
}

// The rule is trimmed before the folder is cut and the folder again before expansion. Only one
// trailing backslash goes: "%systemdrive%\" with systemDrive "C:" gives "C:".
std::string ExpandedRuleFolder(std::string_view ruleText, const PathTokenValues& values) {
    std::string folder = ExpandPathVariables(TrimView(RuleFolderPart(TrimView(ruleText))), values);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

RuleFolderState ProbeRuleFolder(FileSystemPort& fileSystem, std::string_view folder,
                                Wow64Redirection redirection) {
    // These tests need no file system call; a folder that fails them is never probed.
    if (!IsAbsoluteFolder(folder) || HoldsLineBreak(folder)) return RuleFolderState::Missing;
    if (!PathExists(fileSystem, folder, redirection)) return RuleFolderState::Missing;
    std::string pattern(folder);
    // The absolute test guarantees at least two characters, so back() is defined; "C:\x" gives the
    // pattern "C:\x\*" and "C:\" gives "C:\*".
    if (pattern.back() != '\\') pattern += '\\';
    pattern += '*';
    Result<std::vector<FileEntry>> entries = fileSystem.FindFiles(pattern);
    // A file of that name is no folder to clean.
    if (!entries) return RuleFolderState::Missing;
    // Whatever FindFiles returns for the pattern decides Empty or HasEntries; nothing is filtered
    // out here.
    return entries->empty() ? RuleFolderState::Empty : RuleFolderState::HasEntries;
}

std::uint32_t JunkNodeTextColour(const JunkNodeLook& look) {
    if (look.selected) return JunkNodeColour::White;
    // The first test that matches wins. A group never sets isRule, so it is never red or blue: an
    // off group is grey and any other unselected group black.
    if (look.isRule && look.folder == RuleFolderState::Missing) return JunkNodeColour::Red;
    if (look.state == CheckState::Off) return JunkNodeColour::Grey;
    if (look.isRule && look.recursive) return JunkNodeColour::Blue;
    return JunkNodeColour::Black;
}

JunkRuleTree JunkRuleTree::FromLines(std::span<const std::string> lines) {
    JunkRuleTree tree;
    // The group the following rules join; none before the first header.
    std::optional<std::size_t> current;
    for (const std::string& raw : lines) {
        std::string_view line = TrimView(raw);
        if (line.empty()) continue;
        if (line.front() == '!') {
            // The group being closed takes its state from its rules before the next one opens; a
            // header with no rules keeps the default Off.
            if (current) UpdateGroupState(tree.groups_[*current]);
            JunkRuleGroup group;
            // The text after "!" is not trimmed again, so "! Temp" keeps its leading space.
            group.text = std::string(line.substr(1));
            // "Temp" becomes "Temp:", while "Temp: old files" is kept as written.
            if (group.text.find(':') == std::string::npos) group.text += ':';
            tree.groups_.push_back(std::move(group));
            current = tree.groups_.size() - 1;
            continue;
        }
        JunkRuleNode rule;
        if (line.front() == '#') {
            // Only the first "#" is removed, so "##x" is a rule switched off whose text is "#x".
            rule.text = std::string(line.substr(1));
            rule.state = CheckState::Off;
        } else {
            rule.text = std::string(line);
            rule.state = CheckState::On;
        }
        if (!current) {
            // No group to join: the rule stands at the top level by itself.
            tree.groups_.push_back(JunkRuleGroup{std::move(rule.text), rule.state, {}});
            continue;
        }
        tree.groups_[*current].rules.push_back(std::move(rule));
    }
    if (current) UpdateGroupState(tree.groups_[*current]);
    // Sorting happens after every group is complete, so the tree's order, and the order ToLines
    // writes, can differ from the file's.
    tree.SortGroups();
    return tree;
}

std::vector<std::string> JunkRuleTree::ToLines() const {
    std::vector<std::string> lines;
    // Exactly one blank line and one header per top-level node plus one line per rule.
    lines.reserve(groups_.size() * 2 + RuleCount());
    for (const JunkRuleGroup& group : groups_) {
        lines.emplace_back();
        lines.push_back("!" + group.text);
        for (const JunkRuleNode& rule : group.rules) {
            // Only On is written plain; any other rule state is written as switched off.
            lines.push_back(rule.state == CheckState::On ? rule.text : "#" + rule.text);
        }
    }
    return lines;
}

std::size_t JunkRuleTree::RuleCount() const {
    std::size_t count = 0;
    for (const JunkRuleGroup& group : groups_) count += group.rules.size();
    return count;
}

// A node reference is a pair of indices, so Remove, AddRule's new group and SortGroups can make an
// older reference name another node or none.
bool JunkRuleTree::Contains(const JunkNodeRef& node) const {
    if (node.group >= groups_.size()) return false;
    return !node.rule || *node.rule < groups_[node.group].rules.size();
}

const std::string& JunkRuleTree::Text(const JunkNodeRef& node) const {
    // The assert only checks in builds that keep asserts; callers must test Contains first.
    assert(Contains(node) && "Text of a node the tree does not hold");
    const JunkRuleGroup& group = groups_[node.group];
    return node.rule ? group.rules[*node.rule].text : group.text;
}

CheckState JunkRuleTree::State(const JunkNodeRef& node) const {
    assert(Contains(node) && "State of a node the tree does not hold");
    const JunkRuleGroup& group = groups_[node.group];
    return node.rule ? group.rules[*node.rule].state : group.state;
}

const std::string& JunkRuleTree::GroupText(const JunkNodeRef& node) const {
    // Only the group index is checked, so a rule reference with any rule index gives its group's
    // text.
    assert(node.group < groups_.size() && "GroupText of a node the tree does not hold");
    return groups_[node.group].text;
}

JunkRuleNode* JunkRuleTree::RuleAt(const JunkNodeRef& node) {
    // Null for a group reference as well as a missing node; SetOn and SetText call it only after
    // Contains, so null there means a group.
    if (!node.rule || !Contains(node)) return nullptr;
    return &groups_[node.group].rules[*node.rule];
}

void JunkRuleTree::UpdateGroupState(JunkRuleGroup& group) {
    // Passing the group's own state lets a group with no rules keep it.
    group.state = StateFromRules(group.rules, group.state);
}

void JunkRuleTree::Toggle(const JunkNodeRef& node) {
    if (!Contains(node)) return;
    // A Partly group is not On, so clicking it turns the group and all its rules on.
    SetOn(node, State(node) != CheckState::On);
}

void JunkRuleTree::SetOn(const JunkNodeRef& node, bool on) {
    if (!Contains(node)) return;
    const CheckState state = on ? CheckState::On : CheckState::Off;
    JunkRuleGroup& group = groups_[node.group];
    if (JunkRuleNode* rule = RuleAt(node)) {
        rule->state = state;
        UpdateGroupState(group);
        return;
    }
    group.state = state;
    // Every rule gets the same state, so the group's state needs no recomputing; a group with no
    // rules just takes the state.
    for (JunkRuleNode& rule : group.rules) rule.state = state;
}

std::optional<std::size_t> JunkRuleTree::FindGroup(std::string_view groupText) const {
    for (std::size_t index = 0; index < groups_.size(); ++index) {
        // Exact, case-sensitive comparison; the first of several equal texts wins.
        if (groups_[index].text == groupText) return index;
    }
    return std::nullopt;
}

std::optional<JunkNodeRef> JunkRuleTree::AddRule(std::string_view groupText,
                                                 std::string_view ruleText) {
    if (!IsValidRuleText(ruleText) || HoldsLineBreak(groupText)) return std::nullopt;
    std::optional<std::size_t> group = FindGroup(groupText);
    if (!group) {
        // A new group gets no colon added (unlike a header read by FromLines) and stays at the end
        // until SortGroups runs.
        groups_.push_back(JunkRuleGroup{std::string(groupText), CheckState::Off, {}});
        group = groups_.size() - 1;
    }
    JunkRuleGroup& target = groups_[*group];
    // The text is stored as given, surrounding spaces included; reading the written file back
    // trims them.
    target.rules.push_back(JunkRuleNode{std::string(ruleText), CheckState::Off});
    // An added rule is Off, so a group that was On becomes Partly, and a new group ends Off.
    UpdateGroupState(target);
    return JunkNodeRef::Rule(*group, target.rules.size() - 1);
}

bool JunkRuleTree::SetText(const JunkNodeRef& node, std::string_view text) {
    if (!Contains(node)) return false;
    if (JunkRuleNode* rule = RuleAt(node)) {
        if (!IsValidRuleText(text)) return false;
        // A rule's new text leaves its state and its group's state unchanged.
        rule->text = std::string(text);
        return true;
    }
    if (HoldsLineBreak(text)) return false;
    // A group's text may be empty and gets no colon added; the groups are not re-sorted.
    groups_[node.group].text = std::string(text);
    return true;
}

bool JunkRuleTree::Remove(const JunkNodeRef& node) {
    if (!Contains(node)) return false;
    JunkRuleGroup& group = groups_[node.group];
    if (node.rule) {
        group.rules.erase(group.rules.begin() + static_cast<std::ptrdiff_t>(*node.rule));
        // Removing the last rule leaves the group with the state it had, since a group without
        // rules keeps its own.
        UpdateGroupState(group);
        return true;
    }
    // Every group after the removed one moves down by one index.
    groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(node.group));
    return true;
}

void JunkRuleTree::SortGroups() {
    std::stable_sort(
        groups_.begin(), groups_.end(),
        [](const JunkRuleGroup& a, const JunkRuleGroup& b) { return LessNoCase(a.text, b.text); });
}

std::vector<AutoselectDecision> JunkRuleTree::Autoselect(FileSystemPort& fileSystem,
                                                         const PathTokenValues& values,
                                                         Wow64Redirection redirection) {
    std::vector<AutoselectDecision> decisions;
    decisions.reserve(RuleCount());
    for (std::size_t groupIndex = 0; groupIndex < groups_.size(); ++groupIndex) {
        JunkRuleGroup& group = groups_[groupIndex];
        // A substring test in any case: "Passwords" or "Compass" also match.
        const bool warning =
            ContainsNoCase(group.text, "pass") || ContainsNoCase(group.text, "warning");
        for (std::size_t ruleIndex = 0; ruleIndex < group.rules.size(); ++ruleIndex) {
            JunkRuleNode& rule = group.rules[ruleIndex];
            AutoselectDecision decision;
            decision.node = JunkNodeRef::Rule(groupIndex, ruleIndex);
            decision.before = rule.state;
            // The folder is recorded for every rule, even those of a warning group, which are
            // never probed.
            decision.folder = ExpandedRuleFolder(rule.text, values);
            if (warning) {
                decision.reason = AutoselectReason::WarningGroup;
            } else {
                switch (ProbeRuleFolder(fileSystem, decision.folder, redirection)) {
                    case RuleFolderState::HasEntries:
                        decision.reason = AutoselectReason::FolderHasEntries;
                        break;
                    case RuleFolderState::Empty:
                        decision.reason = AutoselectReason::FolderEmpty;
                        break;
                    case RuleFolderState::Missing:
                        decision.reason = AutoselectReason::FolderMissing;
                        break;
                }
            }
            // Only a folder with entries turns a rule on; an empty or missing folder and a warning
            // group all turn it off, whatever the rule's state was before.
            rule.state = decision.reason == AutoselectReason::FolderHasEntries ? CheckState::On
                                                                               : CheckState::Off;
            decision.after = rule.state;
            decisions.push_back(std::move(decision));
        }
        // A group with no rules produces no decision and keeps its state.
        UpdateGroupState(group);
    }
    return decisions;
}

}  // namespace kestrover
