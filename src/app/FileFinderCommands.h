// The file finder's commands: "Find files" (btFindFiles1Click) opens the search panel in file
// mode, the presets (Changetype) and the duplicate box (cDoubleClick), "Search !" in file mode
// (cherche1Click), the file menu (open the parent folder, the properties, "Delete selected
// files") and the main window's Delete in the found-file view.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/MainWindowState.h"
#include "app/Prompts.h"
#include "app/RegistrySearchCommand.h"
#include "platform/ports/Platform.h"
#include "privacy/FileFinder.h"
#include "scanner/ResultList.h"

namespace kestrover {

// One preset of cbType: its caption and the masks it fills in.
struct FileTypePreset {
    std::string_view caption;
    std::string_view masks;
};

// The presets in the order the box lists them; the last (shortcuts) enables the link check.
inline constexpr std::array<FileTypePreset, 4> kFileTypePresets = {{
    {"Tmp/Old/Bak/ .~* /*.gid/~*.*", "*.tmp;*.old;*.bak;*.~*;~*.*;*.gid"},
    {"MP3/MP2/WMA/AAC/OGG", "*.mp3;*.mp2;*.wma;*.aac;*.ogg"},
    {"Avi/Mpg/Wmv/Mov/MP4", "*.avi;*.mpg;*.wmv;*.mov;*.mp4"},
    {"Shortcuts (*.lnk)", "*.lnk"},
}};
inline constexpr int kShortcutPreset = 3;

// The file panel's controls. The masks are the search box (MainWindowState::searchText).
struct FilePanel {
    std::string FindPath;  // folders separated by semicolons; empty means "C:"
    int cbType = -1;       // the preset chosen last; -1 for none
    bool cSize = false;    // the size filter
    std::string eSize;     // kilobytes
    SizeComparison lFile = SizeComparison::GreaterThan;  // "greater" / "lesser"
    bool cHid = false;     // also walk hidden folders
    bool cSys = false;     // also walk system folders
    bool cDouble = false;  // find duplicates
    bool rName = true;     // the duplicates ordered by name ...
    bool rSize = false;    // ... or by size
    bool rEnabled = false;  // rName and rSize are enabled with cDouble
    // Duplicates group files of equal content whatever their names (by default equal content
    // and equal names).
    bool byContent = false;
    bool cLnk = false;        // mark shortcuts whose target does not exist
    bool cLnkEnabled = true;  // the presets other than shortcuts disable it
    bool ckBin = true;        // the Delete command sends found files to the recycle bin
};

// Language texts the commands show, with their built-in defaults.
struct FileFinderTexts {
    std::string findFilesButton = "Find files";                 // ckFindFile
    std::string items = "Items";                                // msgitems
    std::string analyzing = "Analyzing ...";
    std::string total = "Total :";
    std::string confirmDelete = "Delete all selected items ?";  // dbConfirmDelete
    std::string fileDeletionCaption = "Warning : File suppression !";  // dbDeleteFile
    std::string recycleQuestion =                                       // mstobin
        "Click OK to send to recycle bin\r\nOr Cancel to permanently delete the file(s)";
    std::string confirmationCaption = "Confirmation";
};

// The options a search runs with: the panel's boxes and the search box's masks.
FileFinderOptions FileFinderOptionsOf(const FilePanel& panel, const MainWindowState& window);

struct FileSearchReport {
    bool ran = false;  // false when a command was already running
    FileFinderReport finder;
};

enum class FileDeletionOutcome {
    Deleted,
    SkippedDriveRoot,  // a drive letter and a colon: never deleted
    SkippedFolder,     // the main window's Delete leaves folders alone
    NotDeleted,        // the shell refused (in use, protected, gone): the row stays
};

struct FileDeletionEntry {
    std::string path;
    FileDeletionOutcome outcome = FileDeletionOutcome::Deleted;
    std::string reason;  // why it was not deleted
};

struct FileDeletionReport {
    bool ran = false;        // false: nothing selected, or already running
    bool cancelled = false;  // the first question was answered Cancel
    ShellDeletion how = ShellDeletion::RecycleBin;
    bool stopped = false;
    std::vector<FileDeletionEntry> entries;  // from the last selected row to the first

    std::size_t Count(FileDeletionOutcome outcome) const;
};

class FileFinderCommands {
public:
    FileFinderCommands(Platform& platform, MainWindowState& window, ResultList& results,
                       FilePanel& panel, Prompts& prompts);

    // btFindFiles1Click: the view reset, the tools page titled with the button's caption, the
    // search panel in file mode.
    void btFindFiles1Click();
    // Changetype: the preset at index fills the masks; the shortcut preset enables the link
    // check, the others disable and clear it. Nothing outside the list.
    void Changetype(int index);
    // cDoubleClick: the duplicate box, with rName and rSize enabled along with it.
    void cDoubleClick(bool checked);
    // rName / rSize: one of the two orders.
    void ChooseDuplicateOrder(DuplicateOrder order);

    // cherche1Click in file mode: the found-file view, the busy state, the search of every
    // folder into the result list (rows added as they are found, the count following), then
    // the duplicate analysis when asked for.
    FileSearchReport cherche1Click();
    // The stop button: the search ends before its next entry, a deletion before its next file.
    void StopScan();

    // The file menu is enabled while at least one row is selected.
    bool FileMenuEnabled() const;
    // "Open parent directory": Explorer on the file's folder with the file selected; the row is
    // the focused one when it is selected, else the first selected row.
    Status mnParentDirClick(std::optional<std::size_t> focusedRow = {});
    // "Display file properties": the shell's properties of the same row's file.
    Status mnPropertiesClick(std::optional<std::size_t> focusedRow = {});
    // "Delete selected files": asks, then asks recycle bin (OK) or permanent (Cancel); from the
    // last selected row to the first deletes the file or folder of each row but drive roots.
    // A deleted row leaves the list; a row that could not be deleted stays, with the reason in
    // the report. The stop button ends the loop.
    FileDeletionReport mnDelFileClick();
    // The main window's Delete in the found-file view: asks once, then deletes every selected
    // row that is neither a folder nor a drive root, to the recycle bin when ckBin is set.
    FileDeletionReport DeleteSelectedFiles();

    FileFinderTexts texts;
    // Lets the window process pending messages during long loops (the GUI sets it).
    std::function<void()> pumpMessages;

private:
    std::optional<std::size_t> MenuRow(std::optional<std::size_t> focusedRow) const;
    void ShowCount();
    void Pump();
    // Deletes the selected rows from the last to the first.
    void DeleteRows(FileDeletionReport& report, bool skipFolders);

    Platform& platform_;
    MainWindowState& window_;
    ResultList& results_;
    FilePanel& panel_;
    Prompts& prompts_;
    FileFinder* running_ = nullptr;
    bool busy_ = false;
};

// "Search !": the file finder while the panel is in file mode, the registry search otherwise.
// Returns true when it ran the file finder.
bool SearchButtonClick(MainWindowState& window, RegistrySearchCommand& registrySearch,
                       FileFinderCommands& fileFinder, ShiftKey shift = ShiftKey::Up);

}  // namespace kestrover
