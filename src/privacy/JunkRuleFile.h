// The rules of "junkfiles.ini" as a tree: groups at the top level, their rules below, each node
// switched on, off or (a group) partly; read from the file's lines and written back as lines,
// with the edits of the rules dialog, Autoselect and the colour a node is drawn in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ports/FileSystemPort.h"
#include "privacy/PathTokens.h"
#include "scanner/FileReference.h"

namespace kestrover {

// A node's check box. The numbers are the ones the tree's state images use.
enum class CheckState { Off = 1, On = 2, Partly = 3 };

struct JunkRuleNode {
    std::string text;  // the rule as written, without "#"
    CheckState state = CheckState::Off;
};

// A top-level node. A group read from a header holds "name : comment" (a header without a
// colon gets one). A rule written before the first header also becomes a top-level node, with
// no rules of its own; it keeps the state it was read with and is written back as a header.
struct JunkRuleGroup {
    std::string text;
    CheckState state = CheckState::Off;
    std::vector<JunkRuleNode> rules;
};

// A node of the tree: a group, or one of its rules.
struct JunkNodeRef {
    std::size_t group = 0;
    std::optional<std::size_t> rule;

    static JunkNodeRef Group(std::size_t group) { return {group, std::nullopt}; }
    static JunkNodeRef Rule(std::size_t group, std::size_t rule) { return {group, rule}; }
    bool IsRule() const { return rule.has_value(); }
    friend bool operator==(const JunkNodeRef&, const JunkNodeRef&) = default;
};

// What Autoselect found at a rule's folder.
enum class RuleFolderState {
    Missing,     // no such folder, or no absolute folder at all (an unknown variable, a
                 // relative path, the missing Firefox profile)
    Empty,       // the folder exists and holds nothing
    HasEntries,  // the folder exists and holds files or folders
};

enum class AutoselectReason {
    WarningGroup,  // the group's text holds "pass" or "warning": always off
    FolderHasEntries,
    FolderEmpty,
    FolderMissing,
};

struct AutoselectDecision {
    JunkNodeRef node;
    CheckState before = CheckState::Off;
    CheckState after = CheckState::Off;
    AutoselectReason reason = AutoselectReason::FolderMissing;
    std::string folder;  // the expanded folder that was tested
};

class JunkRuleTree {
public:
    // The file's lines, as read. Blank lines are skipped; "!" opens a group, "#" is a rule
    // switched off, any other line a rule switched on. Each line is trimmed first. The groups
    // are then sorted (SortGroups).
    static JunkRuleTree FromLines(std::span<const std::string> lines);
    // The file's lines: for every top-level node an empty line and "!" with its text, then its
    // rules, each as written when on and after a "#" when off.
    std::vector<std::string> ToLines() const;

    const std::vector<JunkRuleGroup>& Groups() const { return groups_; }
    bool Empty() const { return groups_.empty(); }
    std::size_t RuleCount() const;
    bool Contains(const JunkNodeRef& node) const;
    // The node's text and state; the node must exist.
    const std::string& Text(const JunkNodeRef& node) const;
    CheckState State(const JunkNodeRef& node) const;
    // The text of the group a node is, or belongs to.
    const std::string& GroupText(const JunkNodeRef& node) const;

    // The check box clicked: a node that is on goes off, any other goes on. A rule's group
    // follows its rules; a group's rules all take the group's new state.
    void Toggle(const JunkNodeRef& node);
    // Sets a rule (or a group with all its rules) on or off.
    void SetOn(const JunkNodeRef& node, bool on);

    // The top-level node whose text is exactly groupText (letter case included).
    std::optional<std::size_t> FindGroup(std::string_view groupText) const;
    // Adds a rule, switched off, to the group of exactly that text, or to a new group appended
    // at the end of the tree. Nothing when the rule text is not one a rule line can hold
    // (IsValidRuleText) or the group text holds a line break.
    std::optional<JunkNodeRef> AddRule(std::string_view groupText, std::string_view ruleText);
    // A new node's text (the dialog's Modify and in-place renaming). A rule's text must be
    // IsValidRuleText; a group's may be anything on one line. False when refused.
    bool SetText(const JunkNodeRef& node, std::string_view text);
    // Removes a rule, or a group with all its rules. False when there is no such node.
    bool Remove(const JunkNodeRef& node);

    // Sorts the top-level nodes by their text, ignoring ASCII case; nodes whose texts differ
    // only in case keep their file order. Each group's rules keep theirs.
    void SortGroups();

    // For every rule: a rule of a group whose text holds "pass" or "warning" (any case) goes
    // off; any other goes on when its folder exists and is not empty, else off. The groups
    // then follow their rules. Gives one decision per rule, in tree order.
    std::vector<AutoselectDecision> Autoselect(FileSystemPort& fileSystem,
                                               const PathTokenValues& values,
                                               Wow64Redirection redirection);

private:
    static void UpdateGroupState(JunkRuleGroup& group);
    JunkRuleNode* RuleAt(const JunkNodeRef& node);

    std::vector<JunkRuleGroup> groups_;
};

// The state a group takes from its rules: off when none is on, on when none is off, else
// partly. A group without rules keeps its own state.
CheckState StateFromRules(const std::vector<JunkRuleNode>& rules, CheckState ownState);

// A rule text the file can hold and read back as the same switched-on rule: not empty after
// trimming, on one line, and not beginning with "!" or "#" (which would make it a header or a
// rule switched off).
bool IsValidRuleText(std::string_view text);

// " -recurse" (any letter case) is written in the rule.
bool IsRecursiveRule(std::string_view ruleText);
// The rule's folder as written: the text before " -recurse", up to and including its last
// backslash or colon; empty when it has neither.
std::string RuleFolderPart(std::string_view ruleText);
// That folder with its variables expanded and one trailing backslash removed
// ("%windir%\Temp\*.* -recurse" gives "C:\Windows\Temp").
std::string ExpandedRuleFolder(std::string_view ruleText, const PathTokenValues& values);
// The folder's state, tested with the strict path test; a folder that is not absolute (no
// drive, no network share) counts as missing.
RuleFolderState ProbeRuleFolder(FileSystemPort& fileSystem, std::string_view folder,
                                Wow64Redirection redirection);

// The colours of the tree's texts, as Windows colour values (0x00BBGGRR).
namespace JunkNodeColour {
inline constexpr std::uint32_t Black = 0x000000;
inline constexpr std::uint32_t White = 0xFFFFFF;
inline constexpr std::uint32_t Grey = 0x808080;
inline constexpr std::uint32_t Red = 0x0000FF;
inline constexpr std::uint32_t Blue = 0xFF0000;
}  // namespace JunkNodeColour

struct JunkNodeLook {
    bool isRule = false;
    CheckState state = CheckState::Off;
    bool selected = false;
    // Rules only.
    RuleFolderState folder = RuleFolderState::Missing;
    bool recursive = false;
};

// The colour a node's text is drawn in. The selected node is white, whatever it is (it sits on
// the highlight). Otherwise a rule whose folder is missing is red, on or off, since that is a
// fault the user should see; then anything off is grey; then a rule that recurses into an
// existing folder is blue; the rest is black.
std::uint32_t JunkNodeTextColour(const JunkNodeLook& look);

}  // namespace kestrover
