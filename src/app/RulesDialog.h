// The rules dialog (TfrmTmpFile) without its widgets: the tree of junk-file rules with its
// fields, buttons, Autoselect and colours; the auto-clean tab; the plain-text editors of
// "recentfiles.ini" and "mycookies.ini". Opening loads all four files, Close writes them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/Prompts.h"
#include "core/Result.h"
#include "core/TextFile.h"
#include "platform/ports/Platform.h"
#include "privacy/AutoCleanSettings.h"
#include "privacy/JunkRuleFile.h"
#include "privacy/PathTokens.h"

namespace kestrover {

// The dialog's texts with their built-in English defaults. The tab captions are the captions
// of the main window's buttons; the add, modify and delete buttons take theirs from the
// exclusion dialog's keys, Autoselect from "junk".
struct RulesDialogTexts {
    std::string caption = "Settings";
    std::string rulesTab = "Temporary files";               // mnTempFiles: TabTemp
    std::string autoCleanTab = "Auto-Clean";                // btAutoClean: TabAutoClean
    std::string recentFilesTab = "Open files";              // mnopenfiles: TabRecent
    std::string cookiesTab = "Internet cache (index.dat)";  // mnindexdat: TabCookies
    std::string addNew = "Add new rule";                    // addnew
    std::string nameLabel = "Name :";
    std::string commentLabel = "Comment :";
    std::string pathLabel = "Path :";
    std::string add = "Add";                       // btexadd: btAdd
    std::string modify = "Modify";                 // btexmod: btMod
    std::string remove = "Delete";                 // btexdel: btDel, and the question it asks
    std::string autoselect = "Autoselect";         // btautosel
    std::string openDirectory = "Open Directory";  // the tree's popup menu
    std::string popupDelete = "Delete";
    std::string close = "Close";  // btClose
    std::string confirmation = "Confirmation";
    // The auto-clean tab's controls.
    std::string registry = "Registry cleaner";                // ckReg: btClean
    std::string passes = "Passes";                            // beside nbp
    std::string activeX = "ActiveX";                          // ckActive
    std::string selectAll = "Select All";                     // rball: btSelectAll
    std::string selectGreen = "Select all Green";             // rbgreen: btSelectGreen
    std::string index = "Internet cache (index.dat)";         // ckDat: mnindexdat
    std::string execute = "Execute";                          // ckExec: mnexecute
    std::string networkDrives = "Map a network drive";        // ckMap: mnmapdrive
    std::string findFiles = "Find files/computers";           // ckFind: mnfindfiles
    std::string compatibility = "Application Compatibility";  // ckCompat: mncompat
    std::string urls = "Internet Explorer URLs";              // ckURL: mnurl
    std::string openFiles = "Open files";                     // ckFiles: mnopenfiles
    std::string junk = "Temporary files";                     // ckjunk: mnTempFiles
    std::string toRecycleBin = "Send to recycle bin";         // cbin
    std::string startMenu = "Old Start-menu items";           // ckStart: mnstartmenu
    std::string streams = "Explorer streams";                 // ckStream: mnstream
};

enum class RulesTab { Rules, AutoClean, RecentFiles, Cookies };

// Where a click in the tree fell.
enum class TreeHit { Label, CheckBox };
// A key released in the tree: the space bar toggles, F2 only starts the in-place edit.
enum class TreeKey { Space, F2, Other };

// The file names in the data folder (file names are not case-sensitive; an existing file
// keeps the letter case it has).
inline constexpr std::string_view kJunkFilesFileName = "junkfiles.ini";
inline constexpr std::string_view kRecentFilesFileName = "RecentFiles.ini";
inline constexpr std::string_view kCookiesFileName = "mycookies.ini";

// The path field is shown in maroon (a Windows colour value) when it ends with a percent sign:
// a bare variable names no files yet.
inline constexpr std::uint32_t kPathFieldMaroon = 128;

// The path of a data file: the folder and the name, or the name an existing file of that name
// (in another letter case) has, so that writing it back keeps its name as it was.
std::string DataFilePath(FileSystemPort& fileSystem, std::string_view dataFolder,
                         std::string_view fileName);

// A text editor's content as lines (line breaks CR LF, LF or CR; a break at the very end
// starts no further line), and lines as the editor shows them (joined by CR LF).
std::vector<std::string> EditorTextLines(std::string_view text);
std::string EditorTextOf(const std::vector<std::string>& lines);

class RulesDialog {
public:
    // dataFolder ends with a backslash.
    RulesDialog(Platform& platform, Prompts& prompts, std::string dataFolder,
                PathTokenValues values, RulesDialogTexts texts = {});

    // The tab the dialog opens on for the page the window shows: the recent-files tab when the
    // title is the "Open files" caption, the cookies tab when it holds "index.dat", else the
    // rules.
    static RulesTab OpeningTab(std::string_view pageTitle, const RulesDialogTexts& texts);

    // Opening: reads "junkfiles.ini" into the tree (a missing file leaves it empty; Close
    // then creates it), the two editors from their files when they exist, and the auto-clean
    // settings when their file exists (else the values held stay). Selects the first
    // variable, clears the fields and the selection, and shows OpeningTab.
    void Open(std::string_view pageTitle);

    RulesTab Tab() const { return tab_; }
    void ShowTab(RulesTab tab) { tab_ = tab; }
    const RulesDialogTexts& Texts() const { return texts_; }

    // The tree (tRules).
    const JunkRuleTree& Tree() const { return tree_; }
    std::optional<JunkNodeRef> SelectedNode() const { return selected_; }
    // The node last made visible (a rule just added).
    std::optional<JunkNodeRef> VisibleNode() const { return visible_; }
    // A click on a node: selects it; on the check box it toggles it; then fills the fields.
    void tRulesClick(const JunkNodeRef& node, TreeHit hit);
    // A key released in the tree: the space bar toggles the selected node; every key but F2
    // then fills the fields from it.
    void tRulesKeyUp(TreeKey key);
    // The in-place edit (F2) ended with this text for the selected node. False when refused
    // (a rule's text must stay one rule: see IsValidRuleText).
    bool tRulesEdited(std::string_view text);
    // A double click: a rule opens its expanded folder (without " -recurse" and without its
    // mask) in the file browser; a group does nothing.
    Status tRulesDblClick(const JunkNodeRef& node);
    // The popup menu's "Open Directory": the same for the selected node.
    Status mnOpenDirectoryClick();

    // How a node is drawn: its colour, from its state, the selection and its folder (the
    // folder states are asked of the file system once and kept until the next Open,
    // Autoselect or RefreshFolderStates).
    JunkNodeLook NodeLook(const JunkNodeRef& node);
    std::uint32_t NodeColour(const JunkNodeRef& node) { return JunkNodeTextColour(NodeLook(node)); }
    void RefreshFolderStates() { folderStates_.clear(); }

    // The variable list (cbVar) and the value beside it (varval).
    std::size_t VariableCount() const;
    std::string_view Variable(std::size_t index) const;
    std::size_t VariableIndex() const { return variableIndex_; }
    void cbVarChange(std::size_t index);
    std::string varval() const;

    // The fields: name, comment, path.
    std::string tn;
    std::string tc;
    std::string tp;
    // The path field's colour: maroon when it ends with a percent sign, else the window's
    // text colour (nothing here).
    bool PathShownInMaroon() const;
    std::optional<std::uint32_t> PathFieldColour() const;
    // btAdd is enabled with a name and a path not shown in maroon.
    bool AddEnabled() const;

    // btAdd: the path, switched off, under the group "name : comment" (an existing top-level
    // node of exactly that text, or a new group at the end), made visible. Nothing without a
    // path or a name. True when a rule was added.
    bool btAddClick();
    // btMod: the selected rule takes the path; the selected group "name : comment".
    bool btModClick();
    // btDel and the popup's Delete: asks "<Delete> <node text> ?" titled "Confirmation"; OK
    // removes the node with its rules. True when removed.
    bool btDelClick();

    // The browse button of the path field: the folder the picker starts in (the expanded
    // folder of the path field; the system root when the field is empty).
    std::string BrowseStartFolder() const;
    // Shows the picker; a picked folder is written into the path field with its variables
    // contracted. True when a folder was picked.
    bool BrowseClick();
    // The folder picker the window supplies: the start folder in, the folder picked out
    // (nothing when cancelled).
    std::function<std::optional<std::string>(std::string_view startFolder)> browseForFolder;

    // btautosel: Autoselect over the whole tree.
    std::vector<AutoselectDecision> btautoselClick();

    // The auto-clean tab.
    AutoCleanSettings autoClean;
    // The editors of the recent-files and cookies tabs, as text with CR LF line breaks.
    std::string recentFilesText;
    std::string cookiesText;

    // The "Close" button: writes "junkfiles.ini" from the tree (creating it when missing),
    // "recentfiles.ini" and "mycookies.ini" from their editors when those files exist, then
    // "autoclean.ini", whose errors are swallowed. A file that existed but could not be read
    // when the dialog opened is not written over. Returns the first failure; the window does
    // not report it.
    Status Close();

    std::string JunkFilesPath() const { return PathOf(kJunkFilesFileName); }
    std::string RecentFilesPath() const { return PathOf(kRecentFilesFileName); }
    std::string CookiesPath() const { return PathOf(kCookiesFileName); }
    std::string AutoCleanPath() const { return PathOf(kAutoCleanFileName); }

private:
    // An editor's file as loaded: whether it could be read, and its encoding.
    struct EditedFile {
        bool unreadable = false;
        TextEncoding encoding = TextEncoding::Ansi;
    };

    std::string PathOf(std::string_view fileName) const;
    void FillFields();
    Wow64Redirection Redirection() const;
    void LoadEditor(std::string_view path, std::string& text, EditedFile& file);
    Status SaveEditor(std::string_view path, const std::string& text, const EditedFile& file);
    RuleFolderState FolderState(const std::string& folder);

    Platform& platform_;
    Prompts& prompts_;
    std::string dataFolder_;
    PathTokenValues values_;
    RulesDialogTexts texts_;
    RulesTab tab_ = RulesTab::Rules;
    JunkRuleTree tree_;
    std::optional<JunkNodeRef> selected_;
    std::optional<JunkNodeRef> visible_;
    std::size_t variableIndex_ = 0;
    EditedFile junkFile_;
    EditedFile recentFile_;
    EditedFile cookiesFile_;
    std::unordered_map<std::string, RuleFolderState> folderStates_;
};

}  // namespace kestrover
