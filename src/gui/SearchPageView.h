// The search page: the search text (FindT) with its history, "Search !" (cherche) and, for the
// registry, "Clear search history", the roots to search, what to match and how, and the group
// "Fix registry security : " with "Search Protected Keys only". In file mode ("Find files" on
// the tools page) the search text holds the masks, and the registry's options give way to the
// file finder's: the folders (FindPath), the presets (cbType), the size filter, hidden and
// system folders, duplicates, broken shortcuts and the recycle bin, with the "Action" button
// whose popup is the file menu. The hits fill the registry page's result list, which the page
// shows below its options with the list's toolbar and menu.
#pragma once

#include "gui/RegistryPageView.h"
#include "gui/ViewHost.h"

namespace kestrover::gui {

class SearchPageView {
public:
    // How far below the page's top the result list's toolbar starts (96-DPI pixels), for the
    // registry search and in file mode.
    static constexpr int kListTop = 158;
    static constexpr int kFileModeListTop = 176;
    int ListTop() const;

    SearchPageView(ViewHost& host, RegistryPageView& list) : host_(host), list_(list) {}

    void Create(HWND parent);
    void ApplyFonts();
    void ApplyCaptions();
    void Layout(const RECT& area);
    void Show(bool visible);
    // Check boxes, the search text, the history and the enabled controls from the models.
    void Render();

    // btRechClick: the page with its title; the main window shows it.
    void Open();
    // btFindFiles1Click: the page in file mode, titled with the tools page's button.
    void OpenFileMode();
    // cherche1Click, with the Shift key as it is at the click.
    void Search();
    // The Stop button while a search runs.
    void StopSearch();
    // The file finder's texts from the caption table.
    void ApplyFinderTexts();

    bool OnCommand(int id, int code);

private:
    // The history list into the search box's drop-down, its text kept.
    void FillHistory();
    bool FocusInSearchText() const;
    void SetSearchText(const std::string& text);
    bool FileMode() const;
    // The file options' edit and choice boxes into the panel model.
    void ReadFileOptions();
    void LayoutFileOptions(const RECT& area);

    ViewHost& host_;
    RegistryPageView& list_;
    HWND searchForLabel_ = nullptr;
    HWND findT_ = nullptr;
    HWND search_ = nullptr;
    HWND clearHistory_ = nullptr;
    HWND rootsGroup_ = nullptr;
    HWND classesRoot_ = nullptr;
    HWND currentUser_ = nullptr;
    HWND localMachine_ = nullptr;
    HWND users_ = nullptr;
    HWND optionsGroup_ = nullptr;
    HWND keys_ = nullptr;
    HWND values_ = nullptr;
    HWND data_ = nullptr;
    HWND wholeWord_ = nullptr;
    HWND groupSimilar_ = nullptr;
    HWND securityGroup_ = nullptr;
    HWND protected_ = nullptr;
    HWND protectedHint_ = nullptr;
    // File mode.
    HWND action_ = nullptr;  // btAction: the file menu
    HWND findPathLabel_ = nullptr;
    HWND findPath_ = nullptr;
    HWND fileTypeLabel_ = nullptr;
    HWND cbType_ = nullptr;
    HWND fileGroup_ = nullptr;
    HWND cSize_ = nullptr;
    HWND eSize_ = nullptr;
    HWND lFile_ = nullptr;
    HWND cHid_ = nullptr;
    HWND cSys_ = nullptr;
    HWND ckBin_ = nullptr;
    HWND cDouble_ = nullptr;
    HWND byContent_ = nullptr;
    HWND rName_ = nullptr;
    HWND rSize_ = nullptr;
    HWND cLnk_ = nullptr;
    RECT area_{};
    bool visible_ = false;
    // Set while the program itself changes the search box, whose notifications then describe
    // no typing.
    bool ignoreTextChange_ = false;
};

}  // namespace kestrover::gui
