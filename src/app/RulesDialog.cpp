// The rules dialog's model: loading, the tree's commands and fields, and saving on Close.
#include "app/RulesDialog.h"

#include <iterator>

#include "app/SavedTextList.h"
#include "core/Text.h"

namespace kestrover {

// Example: with folder "C:\D\" and name "junkfiles.ini", an existing file listed as
// "JunkFiles.ini" gives "C:\D\JunkFiles.ini". A folder, or no entry, gives the name as passed.
std::string DataFilePath(FileSystemPort& fileSystem, std::string_view dataFolder,
                         std::string_view fileName) {
    std::string path = std::string(dataFolder) + std::string(fileName);
    if (std::optional<FileEntry> entry = fileSystem.GetFileInfo(path);
        entry && !entry->IsDirectory() && EqualsNoCase(entry->name, fileName)) {
        return std::string(dataFolder) + entry->name;
    }
    return path;
}

// Trace for "a\r\nb\n\rc": "a", then "b", then "" (the LF and the CR are two breaks), then "c".
// Only CR followed by LF counts as one break. "x\r\n" gives just "x", and empty text gives no
// lines.
std::vector<std::string> EditorTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

// Joins with CR LF, so EditorTextLines takes the result back apart into the same lines.
std::string EditorTextOf(const std::vector<std::string>& lines) { return Join(lines, "\r\n"); }

RulesDialog::RulesDialog(Platform& platform, Prompts& prompts, std::string dataFolder,
                         PathTokenValues values, RulesDialogTexts texts)
    : platform_(platform),
      prompts_(prompts),
      dataFolder_(std::move(dataFolder)),
      values_(std::move(values)),
      texts_(std::move(texts)) {}

// The recent-files tab needs an exact match with its caption, while the cookies test is a
// case-sensitive search for "index.dat" anywhere in the title.
RulesTab RulesDialog::OpeningTab(std::string_view pageTitle, const RulesDialogTexts& texts) {
    if (pageTitle == texts.recentFilesTab) return RulesTab::RecentFiles;
    if (pageTitle.find("index.dat") != std::string_view::npos) return RulesTab::Cookies;
    return RulesTab::Rules;
}

std::string RulesDialog::PathOf(std::string_view fileName) const {
    return DataFilePath(platform_.fileSystem, dataFolder_, fileName);
}

Wow64Redirection RulesDialog::Redirection() const {
    return platform_.environment.IsWow64Redirected() ? Wow64Redirection::On : Wow64Redirection::Off;
}

// A missing file leaves the editor empty and readable; SaveEditor later skips it because it does
// not exist. Any other read error marks it unreadable so that SaveEditor refuses to write it over.
void RulesDialog::LoadEditor(std::string_view path, std::string& text, EditedFile& file) {
    file = EditedFile{};
    text.clear();
    Result<TextFile> read =
        ReadTextFile(platform_.fileSystem, path, platform_.environment.AnsiCodePage());
    if (!read) {
        file.unreadable = read.code() != ErrorCode::NotFound;
        return;
    }
    text = EditorTextOf(read->lines);
    file.encoding = read->encoding;
}

void RulesDialog::Open(std::string_view pageTitle) {
    const TextCodec& ansi = platform_.environment.AnsiCodePage();
    SavedTextList junk = LoadTextList(platform_.fileSystem, JunkFilesPath(), ansi);
    // The junk file's unreadable flag and encoding are kept so that Close can hand them back to
    // SaveTextList.
    junkFile_ = EditedFile{junk.unreadable, junk.encoding};
    tree_ = JunkRuleTree::FromLines(junk.lines);

    LoadEditor(RecentFilesPath(), recentFilesText, recentFile_);
    LoadEditor(CookiesPath(), cookiesText, cookiesFile_);

    if (Result<AutoCleanSettings> settings =
            ReadAutoCleanSettings(platform_.fileSystem, AutoCleanPath(), ansi)) {
        autoClean = *settings;
    }

    selected_.reset();
    visible_.reset();
    folderStates_.clear();
    variableIndex_ = 0;
    tn.clear();
    tc.clear();
    tp.clear();
    tab_ = OpeningTab(pageTitle, texts_);
}

// Does nothing when the selection is not in the tree. A rule such as "%X%\tmp" fills the path and
// selects the offered variable "%X%" if the list has it (compared without case); otherwise the
// variable stays as it was. A group "Web : cache" gives name "Web" and comment "cache"; a group
// with no colon becomes the name, with the comment cleared.
void RulesDialog::FillFields() {
    if (!selected_ || !tree_.Contains(*selected_)) return;
    const std::string& text = tree_.Text(*selected_);
    if (selected_->IsRule()) {
        tp = text;
        if (text.empty() || text.front() != '%') return;
        const std::size_t close = text.find('%', 1);
        if (close == std::string::npos) return;
        const std::string_view token = std::string_view(text).substr(0, close + 1);
        for (std::size_t index = 0; index < std::size(kOfferedPathTokens); ++index) {
            if (EqualsNoCase(kOfferedPathTokens[index], token)) {
                variableIndex_ = index;
                break;
            }
        }
        return;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        tn = Trim(text);
        tc.clear();
    } else {
        tn = Trim(std::string_view(text).substr(0, colon));
        tc = Trim(std::string_view(text).substr(colon + 1));
    }
    tp.clear();
}

// Nodes not in the tree are ignored. The node is selected before the toggle so that the fields
// show it.
void RulesDialog::tRulesClick(const JunkNodeRef& node, TreeHit hit) {
    if (!tree_.Contains(node)) return;
    selected_ = node;
    if (hit == TreeHit::CheckBox) tree_.Toggle(node);
    FillFields();
}

void RulesDialog::tRulesKeyUp(TreeKey key) {
    // F2 returns before FillFields, so the in-place edit starts without the fields being
    // overwritten.
    if (key == TreeKey::F2) return;
    if (!selected_ || !tree_.Contains(*selected_)) return;
    if (key == TreeKey::Space) tree_.Toggle(*selected_);
    FillFields();
}

bool RulesDialog::tRulesEdited(std::string_view text) {
    if (!selected_) return false;
    return tree_.SetText(*selected_, text);
}

// A group or an unknown node gives an empty Status. A rule whose expansion names no folder gives
// an InvalidData error instead of opening anything.
Status RulesDialog::tRulesDblClick(const JunkNodeRef& node) {
    if (!tree_.Contains(node) || !node.IsRule()) return {};
    const std::string folder = ExpandedRuleFolder(tree_.Text(node), values_);
    if (folder.empty()) {
        return MakeError(ErrorCode::InvalidData,
                         "the rule \"" + tree_.Text(node) + "\" names no folder");
    }
    return platform_.shell.OpenFolder(folder);
}

Status RulesDialog::mnOpenDirectoryClick() {
    if (!selected_) return {};
    return tRulesDblClick(*selected_);
}

// Probes the file system only when the expanded folder is not yet cached. The cache is cleared by
// Open, Autoselect and RefreshFolderStates.
RuleFolderState RulesDialog::FolderState(const std::string& folder) {
    auto found = folderStates_.find(folder);
    if (found != folderStates_.end()) return found->second;
    const RuleFolderState state = ProbeRuleFolder(platform_.fileSystem, folder, Redirection());
    folderStates_.emplace(folder, state);
    return state;
}

JunkNodeLook RulesDialog::NodeLook(const JunkNodeRef& node) {
    JunkNodeLook look;
    // A node outside the tree gets the default look.
    if (!tree_.Contains(node)) return look;
    look.isRule = node.IsRule();
    look.state = tree_.State(node);
    look.selected = selected_ && *selected_ == node;
    if (look.isRule) {
        const std::string& text = tree_.Text(node);
        look.folder = FolderState(ExpandedRuleFolder(text, values_));
        look.recursive = IsRecursiveRule(text);
    }
    return look;
}

std::size_t RulesDialog::VariableCount() const { return std::size(kOfferedPathTokens); }

// Out of range gives an empty view, and varval then shows an empty value unless PathTokenValue
// finds one for it.
std::string_view RulesDialog::Variable(std::size_t index) const {
    return index < VariableCount() ? kOfferedPathTokens[index] : std::string_view();
}

void RulesDialog::cbVarChange(std::size_t index) {
    if (index < VariableCount()) variableIndex_ = index;
}

std::string RulesDialog::varval() const {
    const std::string* value = PathTokenValue(Variable(variableIndex_), values_);
    return value ? *value : std::string();
}

// Example: "%TEMP%" ends with '%' and is maroon; "%TEMP%\*.tmp" is not.
bool RulesDialog::PathShownInMaroon() const { return !tp.empty() && tp.back() == '%'; }

std::optional<std::uint32_t> RulesDialog::PathFieldColour() const {
    if (PathShownInMaroon()) return kPathFieldMaroon;
    return std::nullopt;
}

bool RulesDialog::AddEnabled() const { return !tn.empty() && !PathShownInMaroon(); }

// Checks only that name and path are not empty, not the maroon rule that AddEnabled applies. An
// empty comment still gives a group text such as "Web : ".
bool RulesDialog::btAddClick() {
    if (tp.empty() || tn.empty()) return false;
    std::optional<JunkNodeRef> added = tree_.AddRule(tn + " : " + tc, tp);
    if (!added) return false;
    visible_ = added;
    return true;
}

bool RulesDialog::btModClick() {
    if (!selected_ || !tree_.Contains(*selected_)) return false;
    // A rule takes the path field, a group takes "name : comment"; the result is whether the tree
    // accepted the text.
    if (selected_->IsRule()) return tree_.SetText(*selected_, tp);
    return tree_.SetText(*selected_, tn + " : " + tc);
}

bool RulesDialog::btDelClick() {
    if (!selected_ || !tree_.Contains(*selected_)) return false;
    // The question is built before the node goes, while its text can still be read.
    const std::string question = texts_.remove + " " + tree_.Text(*selected_) + " ?";
    if (!prompts_.Confirm(texts_.confirmation, question)) return false;
    const JunkNodeRef removed = *selected_;
    tree_.Remove(removed);
    selected_.reset();
    // The node made visible last may have moved or gone with it.
    if (visible_ && visible_->group >= removed.group) visible_.reset();
    return true;
}

std::string RulesDialog::BrowseStartFolder() const {
    std::string folder;
    if (!TrimView(tp).empty()) {
        // A path with no folder part, such as a bare "%TEMP%", has its variables expanded as a
        // whole. An empty result falls back to the system root.
        folder = RuleFolderPart(TrimView(tp)).empty() ? ExpandPathVariables(Trim(tp), values_)
                                                      : ExpandedRuleFolder(tp, values_);
    }
    if (folder.empty()) folder = values_.systemRoot;
    return folder;
}

// With no picker supplied, or an empty pick, the path field is left as it was.
bool RulesDialog::BrowseClick() {
    if (!browseForFolder) return false;
    std::optional<std::string> picked = browseForFolder(BrowseStartFolder());
    if (!picked || picked->empty()) return false;
    tp = ContractPathVariables(*picked, values_);
    return true;
}

std::vector<AutoselectDecision> RulesDialog::btautoselClick() {
    // The cache is cleared first, so that the next NodeLook probes each folder again.
    folderStates_.clear();
    return tree_.Autoselect(platform_.fileSystem, values_, Redirection());
}

Status RulesDialog::SaveEditor(std::string_view path, const std::string& text,
                               const EditedFile& file) {
    // Only a file that is there is written: the editors never create one.
    if (!platform_.fileSystem.FileExists(path)) return {};
    if (file.unreadable) {
        return MakeError(ErrorCode::AccessDenied, "not writing " + std::string(path) +
                                                      ": it could not be read when the "
                                                      "dialog opened");
    }
    const TextCodec& ansi = platform_.environment.AnsiCodePage();
    std::vector<std::string> lines = EditorTextLines(text);
    TextFile out{lines, EncodingThatKeeps(lines, file.encoding, ansi)};
    return WriteTextFile(platform_.fileSystem, path, out, ansi);
}

Status RulesDialog::Close() {
    const TextCodec& ansi = platform_.environment.AnsiCodePage();
    Status first;
    // Keeps only the first failure but goes on, so one failed file does not stop the others from
    // being written.
    auto keep = [&first](Status status) {
        if (first.ok() && !status.ok()) first = std::move(status);
    };

    SavedTextList junk;
    // The tree is written with the encoding and unreadable flag recorded at Open.
    junk.lines = tree_.ToLines();
    junk.encoding = junkFile_.encoding;
    junk.unreadable = junkFile_.unreadable;
    keep(SaveTextList(platform_.fileSystem, JunkFilesPath(), junk, ansi));
    keep(SaveEditor(RecentFilesPath(), recentFilesText, recentFile_));
    keep(SaveEditor(CookiesPath(), cookiesText, cookiesFile_));
    // The auto-clean settings are the least of it: a failure there is not even returned.
    (void)WriteAutoCleanSettings(platform_.fileSystem, AutoCleanPath(), autoClean, ansi);
    return first;
}

}  // namespace kestrover
