// The registry search page.
#include "gui/SearchPageView.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "app/FileFinderCommands.h"
#include "app/RegistrySearchCommand.h"
#include "gui/ControlIds.h"
#include "gui/KeyboardNavigation.h"
#include "gui/LanguageFile.h"

namespace kestrover::gui {

namespace {

constexpr int kRowHeight = 18;     // one check box of a group
constexpr int kGroupCaption = 20;  // from a group's top to its first check box
constexpr int kGroupPadding = 10;  // left and right inside a group
constexpr int kGroupGap = 8;
constexpr int kFileRowHeight = 20;  // one row of the file options

// The controls of each mode, other than the search text and "Search !" which both show.
std::vector<HWND> Controls(std::initializer_list<HWND> controls) { return controls; }

}  // namespace

// Creates the controls of both modes once, under the same parent as the result list. The order of
// steps matters: captions and the size filter's choices come before the tab order is set, and the
// history comes after the search box exists. Visibility is left to Render, which does nothing
// until this has run, because it first checks findT_.
void SearchPageView::Create(HWND parent) {
    const CaptionTable& captions = host_.Captions();
    // Every button gets WS_TABSTOP plus the given style. Push buttons use the default style, while
    // check boxes and radio buttons pass their own.
    auto button = [&](int id, CaptionId caption, DWORD style = BS_PUSHBUTTON) {
        HWND control = CreateControl(parent, WC_BUTTONW, id, WS_TABSTOP | style);
        SetText(control, captions.Text(caption));
        return control;
    };
    // A group box draws its frame and caption only; transparent, it is not clipped out of the
    // window's own painting, which fills its inside.
    auto group = [&](int id, CaptionId caption) {
        // The group caption goes through WithoutMnemonic here and again in ApplyCaptions, so both
        // paths set the same text.
        HWND control = CreateControl(parent, WC_BUTTONW, id, BS_GROUPBOX, WS_EX_TRANSPARENT);
        SetText(control, WithoutMnemonic(captions.Text(caption)));
        return control;
    };
    searchForLabel_ = CreateControl(parent, WC_STATICW, idSearchForLabel, SS_LEFT | SS_CENTERIMAGE);
    SetText(searchForLabel_, captions.Text(CaptionId::searchfor));
    // CBS_DROPDOWN gives an editable text with the history list under it. FillHistory fills the
    // list, and Layout's height for the box includes the list.
    findT_ = CreateControl(parent, WC_COMBOBOXW, idFindT,
                           WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL);
    search_ = button(idBtSearch, CaptionId::btsearch);
    clearHistory_ = button(idBtClearHistory, CaptionId::btcleanhistory);

    rootsGroup_ = group(idSearchRootsGroup, CaptionId::keytitle);
    classesRoot_ = button(idCkSearchClassesRoot, CaptionId::ckClassesRoot, BS_AUTOCHECKBOX);
    currentUser_ = button(idCkSearchCurrentUser, CaptionId::ckCurrentUser, BS_AUTOCHECKBOX);
    localMachine_ = button(idCkSearchLocalMachine, CaptionId::ckLocalMachine, BS_AUTOCHECKBOX);
    users_ = button(idCkSearchUsers, CaptionId::ckUsers, BS_AUTOCHECKBOX);

    optionsGroup_ = group(idSearchOptionsGroup, CaptionId::optiontitle);
    keys_ = button(idCkSearchKeys, CaptionId::ckKeys, BS_AUTOCHECKBOX);
    values_ = button(idCkSearchValues, CaptionId::ckValues, BS_AUTOCHECKBOX);
    data_ = button(idCkSearchData, CaptionId::ckData, BS_AUTOCHECKBOX);
    wholeWord_ = button(idCkWholeWord, CaptionId::ckWholeWord, BS_AUTOCHECKBOX);
    groupSimilar_ = button(idCkGroupSimilar, CaptionId::ckGroupSimilar, BS_AUTOCHECKBOX);

    securityGroup_ = group(idSecurityGroup, CaptionId::repairtitle);
    // BS_MULTILINE lets the caption wrap. Layout gives this box two rows when its measured width
    // does not fit inside the security group.
    protected_ = button(idCkProtected, CaptionId::ckProtected, BS_AUTOCHECKBOX | BS_MULTILINE);
    // SS_NOPREFIX shows an ampersand in the hint as it is, instead of as an underline.
    protectedHint_ = CreateControl(parent, WC_STATICW, idProtectedHint, SS_LEFT | SS_NOPREFIX);
    SetText(protectedHint_, captions.Text(CaptionId::txtProtected));

    action_ = button(idBtAction, CaptionId::btAction);
    auto label = [&](int id, CaptionId caption) {
        HWND control = CreateControl(parent, WC_STATICW, id, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX);
        SetText(control, captions.Text(caption));
        return control;
    };
    findPathLabel_ = label(idFindPathLabel, CaptionId::lbFindPath);
    findPath_ = CreateControl(parent, WC_EDITW, idFindPath, WS_TABSTOP | ES_AUTOHSCROLL,
                              WS_EX_CLIENTEDGE);
    fileTypeLabel_ = label(idFileTypeLabel, CaptionId::lbFileType);
    // A drop-down list allows only the preset captions, added in the order of kFileTypePresets.
    // The selected index is therefore the preset index that Render compares with panel.cbType and
    // that Changetype receives.
    cbType_ = CreateControl(parent, WC_COMBOBOXW, idCbType, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
    for (const FileTypePreset& preset : kFileTypePresets) {
        // The temporary from Wide lives to the end of this statement, so c_str is still valid
        // while CB_ADDSTRING copies the text.
        SendMessageW(cbType_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(preset.caption).c_str()));
    }
    fileGroup_ = group(idFileOptionsGroup, CaptionId::optiontitle);
    cSize_ = button(idCkSize, CaptionId::ckSize, BS_AUTOCHECKBOX);
    eSize_ = CreateControl(parent, WC_EDITW, idESize, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    // lFile_ starts empty. ApplyCaptions fills it with the "greater" and "lesser" captions in that
    // order, so index 1 means less than.
    lFile_ = CreateControl(parent, WC_COMBOBOXW, idLFile, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
    cHid_ = button(idCkHidden, CaptionId::ckHidden, BS_AUTOCHECKBOX);
    cSys_ = button(idCkSystem, CaptionId::ckSystem, BS_AUTOCHECKBOX);
    ckBin_ = button(idCkBin, CaptionId::ckBin, BS_AUTOCHECKBOX);
    cDouble_ = button(idCkDouble, CaptionId::ckDouble, BS_AUTOCHECKBOX);
    byContent_ = button(idCkByContent, CaptionId::ckByContent, BS_AUTOCHECKBOX);
    // WS_GROUP on rName_ starts a radio group, and WS_GROUP on cLnk_ starts the next one. The auto
    // radio buttons therefore toggle only between rName_ and rSize_.
    rName_ = button(idRbSortName, CaptionId::rSortName, BS_AUTORADIOBUTTON | WS_GROUP);
    rSize_ = button(idRbSortSize, CaptionId::rSortSize, BS_AUTORADIOBUTTON);
    cLnk_ = button(idCkLnk, CaptionId::cValidLnk, BS_AUTOCHECKBOX | WS_GROUP);
    // This also fills lFile_ and calls Layout(area_). Here area_ is still all zero, so the real
    // placement waits for the host's first Layout call.
    ApplyCaptions();

    // Tab order is the order of the window's children: the page's controls come before the
    // result list and its toolbar, which the registry page created earlier.
    HWND after = GetWindow(GetDlgItem(parent, idBtSelect), GW_HWNDPREV);
    // Each control is put right after the previous one in the window order, starting after the
    // window that precedes idBtSelect. The page's controls thus sit, in this order, just before
    // idBtSelect. If that lookup gives null, the first control keeps its place and the rest follow
    // it.
    for (HWND control : {searchForLabel_, findT_, search_, clearHistory_, action_, rootsGroup_,
                         classesRoot_, currentUser_, localMachine_, users_, optionsGroup_, keys_,
                         values_, data_, wholeWord_, groupSimilar_, securityGroup_, protected_,
                         protectedHint_, findPathLabel_, findPath_, fileTypeLabel_, cbType_,
                         fileGroup_, cSize_, eSize_, lFile_, cHid_, cSys_, ckBin_, cDouble_,
                         byContent_, rName_, rSize_, cLnk_}) {
        if (after != nullptr) {
            SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        after = control;
    }
    StartGroups({findT_, search_, classesRoot_, keys_, protected_, findPath_, cbType_, cSize_,
                 cHid_, cSys_, ckBin_, cDouble_, rName_, cLnk_});
    // The history is filled once findT_ exists. This also puts the model's search text into the
    // box.
    FillHistory();
    ApplyFonts();
}

// search_ is left out of the loop so it gets only the bold font, set last.
void SearchPageView::ApplyFonts() {
    const GuiResources& resources = host_.Resources();
    for (HWND control : {searchForLabel_, findT_, clearHistory_, action_, rootsGroup_,
                         classesRoot_, currentUser_, localMachine_, users_, optionsGroup_, keys_,
                         values_, data_, wholeWord_, groupSimilar_, securityGroup_, protected_,
                         protectedHint_, findPathLabel_, findPath_, fileTypeLabel_, cbType_,
                         fileGroup_, cSize_, eSize_, lFile_, cHid_, cSys_, ckBin_, cDouble_,
                         byContent_, rName_, rSize_, cLnk_}) {
        SetFont(control, resources.Normal());
    }
    SetFont(search_, resources.Bold());
}

// Sets every text again from the caption table, rebuilds the size filter's choices, and lays the
// page out again, because the widths are measured from these texts.
void SearchPageView::ApplyCaptions() {
    const CaptionTable& captions = host_.Captions();
    SetText(searchForLabel_, captions.Text(CaptionId::searchfor));
    SetText(search_, captions.Text(CaptionId::btsearch));
    SetText(clearHistory_, captions.Text(CaptionId::btcleanhistory));
    SetText(rootsGroup_, WithoutMnemonic(captions.Text(CaptionId::keytitle)));
    SetText(classesRoot_, captions.Text(CaptionId::ckClassesRoot));
    SetText(currentUser_, captions.Text(CaptionId::ckCurrentUser));
    SetText(localMachine_, captions.Text(CaptionId::ckLocalMachine));
    SetText(users_, captions.Text(CaptionId::ckUsers));
    SetText(optionsGroup_, WithoutMnemonic(captions.Text(CaptionId::optiontitle)));
    SetText(keys_, captions.Text(CaptionId::ckKeys));
    SetText(values_, captions.Text(CaptionId::ckValues));
    SetText(data_, captions.Text(CaptionId::ckData));
    SetText(wholeWord_, captions.Text(CaptionId::ckWholeWord));
    SetText(groupSimilar_, captions.Text(CaptionId::ckGroupSimilar));
    SetText(securityGroup_, WithoutMnemonic(captions.Text(CaptionId::repairtitle)));
    SetText(protected_, captions.Text(CaptionId::ckProtected));
    SetText(protectedHint_, captions.Text(CaptionId::txtProtected));
    SetText(action_, captions.Text(CaptionId::btAction));
    SetText(findPathLabel_, captions.Text(CaptionId::lbFindPath));
    SetText(fileTypeLabel_, captions.Text(CaptionId::lbFileType));
    SetText(fileGroup_, WithoutMnemonic(captions.Text(CaptionId::optiontitle)));
    SetText(cSize_, captions.Text(CaptionId::ckSize));
    SetText(cHid_, captions.Text(CaptionId::ckHidden));
    SetText(cSys_, captions.Text(CaptionId::ckSystem));
    SetText(ckBin_, captions.Text(CaptionId::ckBin));
    SetText(cDouble_, captions.Text(CaptionId::ckDouble));
    SetText(byContent_, captions.Text(CaptionId::ckByContent));
    SetText(rName_, captions.Text(CaptionId::rSortName));
    SetText(rSize_, captions.Text(CaptionId::rSortSize));
    SetText(cLnk_, captions.Text(CaptionId::cValidLnk));
    // The size filter's choice: greater or less than the size.
    const LRESULT comparison = SendMessageW(lFile_, CB_GETCURSEL, 0, 0);
    // CB_RESETCONTENT drops the old language's choices and also the selection, which is why the
    // selection was read first.
    SendMessageW(lFile_, CB_RESETCONTENT, 0, 0);
    for (CaptionId choice : {CaptionId::greater, CaptionId::lesser}) {
        SendMessageW(lFile_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(captions.Text(choice)).c_str()));
    }
    // The old index is kept, for example 1 (less than) stays 1. A negative result, such as the
    // first fill, selects 0, "greater".
    SendMessageW(lFile_, CB_SETCURSEL, comparison < 0 ? 0 : comparison, 0);
    // The columns follow the new captions' widths.
    Layout(area_);
}

// area_ is stored so ApplyCaptions can lay out again with the last area. Every fixed size is given
// in 96-DPI pixels and scaled through dpi.
void SearchPageView::Layout(const RECT& area) {
    area_ = area;
    const Dpi dpi = host_.Resources().dpi;
    const int left = area.left;
    const int top = area.top;
    const int right = area.right;
    HDC dc = GetDC(findT_);
    // The window's DC does not carry the control's font, so the normal font set by ApplyFonts is
    // selected first; otherwise the measured widths would not match the drawn text. The old font
    // is selected back before the DC is released.
    HGDIOBJ oldFont = SelectObject(dc, host_.Resources().Normal());
    auto textWidth = [&](HWND control) {
        return static_cast<int>(MeasureText(dc, Wide(WithoutMnemonic(GetText(control)))).cx);
    };
    // A check box is its caption and the box before it.
    auto boxWidth = [&](std::initializer_list<HWND> boxes) {
        int widest = 0;
        // Each check box caption gets 24 scaled pixels for the box and the gap before the text.
        for (HWND box : boxes) widest = std::max(widest, textWidth(box) + dpi(24));
        return widest;
    };
    const int protectedWidth = textWidth(protected_) + dpi(24);
    const int labelWidth = textWidth(searchForLabel_) + dpi(4);
    // For example, a caption 50 pixels wide gives max(84, 74) = 84 at 96 DPI, so the button never
    // gets narrower than 84.
    const int clearWidth = std::max(dpi(84), textWidth(clearHistory_) + dpi(24));
    // For example, with a widest root caption of 100 and a group caption of 60 at 96 DPI: max(124,
    // 72) + 20 = 144.
    const int rootsWidth = std::max(boxWidth({classesRoot_, currentUser_, localMachine_, users_}),
                                    textWidth(rootsGroup_) + dpi(12)) +
                           2 * dpi(kGroupPadding);
    const int optionsWidth = std::max(boxWidth({keys_, values_, data_, wholeWord_, groupSimilar_}),
                                      textWidth(optionsGroup_) + dpi(12)) +
                             2 * dpi(kGroupPadding);
    SelectObject(dc, oldFont);
    ReleaseDC(findT_, dc);

    // The search text takes the width the buttons leave.
    const int buttonHeight = dpi(25);
    const int searchWidth = dpi(96);
    MoveControl(clearHistory_, right - clearWidth, top, clearWidth, buttonHeight);
    // The two buttons are right-aligned: "Clear search history" at the right edge, then "Search !"
    // 6 pixels to its left.
    MoveControl(search_, right - clearWidth - dpi(6) - searchWidth, top, searchWidth, buttonHeight);
    MoveControl(searchForLabel_, left, top, labelWidth, buttonHeight);
    const int textLeft = left + labelWidth + dpi(6);
    // The 12 pixels hold the 6-pixel gap between the two buttons and another 6 before search_. The
    // text box is never made narrower than 60, even if it then overlaps the buttons.
    const int textRight = right - clearWidth - searchWidth - dpi(12);
    // A drop-down combo box's height includes its list.
    MoveControl(findT_, textLeft, top + dpi(1), std::max(dpi(60), textRight - textLeft), dpi(220));

    const int groupTop = top + dpi(34);
    // At 96 DPI this is 20 + 5 * 18 + 6 = 116, which fits the five option rows. The roots group,
    // with four rows, uses the same height so the groups line up.
    const int groupHeight = dpi(kGroupCaption + 5 * kRowHeight + 6);
    const int rowHeight = dpi(kRowHeight);
    // Stacks the boxes one row apart, starting below the group caption. Each box's width is the
    // group's inner width, clamped at 0 for a very narrow group.
    auto placeRows = [&](int groupLeft, int width, std::initializer_list<HWND> boxes) {
        int y = groupTop + dpi(kGroupCaption);
        for (HWND box : boxes) {
            MoveControl(box, groupLeft + dpi(kGroupPadding), y,
                        std::max(0, width - 2 * dpi(kGroupPadding)), rowHeight);
            y += rowHeight;
        }
    };
    MoveControl(rootsGroup_, left, groupTop, rootsWidth, groupHeight);
    placeRows(left, rootsWidth, {classesRoot_, currentUser_, localMachine_, users_});
    const int optionsLeft = left + rootsWidth + dpi(kGroupGap);
    MoveControl(optionsGroup_, optionsLeft, groupTop, optionsWidth, groupHeight);
    placeRows(optionsLeft, optionsWidth, {keys_, values_, data_, wholeWord_, groupSimilar_});

    // The security group takes the rest of the row; its box wraps onto a second line when its
    // caption needs it, and the hint fills what is left.
    const int securityLeft = optionsLeft + optionsWidth + dpi(kGroupGap);
    // The width is clamped at 0 when the first two groups already reach past the right edge.
    const int securityWidth = std::max(0, right - securityLeft);
    const int inner = std::max(0, securityWidth - 2 * dpi(kGroupPadding));
    MoveControl(securityGroup_, securityLeft, groupTop, securityWidth, groupHeight);
    const int boxTop = groupTop + dpi(kGroupCaption);
    // For example, protectedWidth 250 and inner 200 give two rows, 36 pixels at 96 DPI. A caption
    // needing more than two lines still gets only two rows.
    const int boxHeight = (protectedWidth <= inner ? 1 : 2) * rowHeight;
    MoveControl(protected_, securityLeft + dpi(kGroupPadding), boxTop, inner, boxHeight);
    // The hint starts 6 below the check box and ends 6 above the group's bottom. Its height is
    // clamped at 0 when nothing is left.
    const int hintTop = boxTop + boxHeight + dpi(6);
    MoveControl(protectedHint_, securityLeft + dpi(kGroupPadding), hintTop, inner,
                std::max(0, groupTop + groupHeight - dpi(6) - hintTop));
    // In file mode the action button takes the place of "Clear search history".
    MoveControl(action_, right - clearWidth, top, clearWidth, buttonHeight);
    // Both modes' controls are placed on every layout, visible or not, so switching modes needs no
    // new layout.
    LayoutFileOptions(area);
}

// Measures in the same way as Layout, on findPath_'s DC with the normal font, and places the
// folder row, the presets and the two option columns.
void SearchPageView::LayoutFileOptions(const RECT& area) {
    const Dpi dpi = host_.Resources().dpi;
    const int left = area.left;
    const int top = area.top;
    const int right = area.right;
    HDC dc = GetDC(findPath_);
    HGDIOBJ oldFont = SelectObject(dc, host_.Resources().Normal());
    auto textWidth = [&](HWND control) {
        return static_cast<int>(MeasureText(dc, Wide(WithoutMnemonic(GetText(control)))).cx);
    };
    auto boxWidth = [&](HWND box) { return textWidth(box) + dpi(24); };
    const int pathLabelWidth = textWidth(findPathLabel_) + dpi(6);
    const int typeLabelWidth = textWidth(fileTypeLabel_) + dpi(6);
    int presetWidth = 0;
    for (const FileTypePreset& preset : kFileTypePresets) {
        presetWidth = std::max(presetWidth, static_cast<int>(MeasureText(dc, Wide(preset.caption)).cx));
    }
    // Adds a fixed 32 scaled pixels to the widest preset caption for the drop-down list's width.
    presetWidth += dpi(32);
    int comparisonWidth = 0;
    for (CaptionId choice : {CaptionId::greater, CaptionId::lesser}) {
        comparisonWidth = std::max(
            comparisonWidth,
            static_cast<int>(MeasureText(dc, Wide(host_.Captions().Text(choice))).cx));
    }
    comparisonWidth += dpi(32);
    const int sizeBoxWidth = boxWidth(cSize_);
    // The first row holds cSize_, then eSize_ (2 after the box, 48 wide), then lFile_ (54 after
    // the box). With sizeBoxWidth 60 and comparisonWidth 80 at 96 DPI, the row needs 60 + 56 + 80
    // = 196, which leaves a 2-pixel margin.
    const int firstColumn =
        std::max({sizeBoxWidth + dpi(56) + comparisonWidth, boxWidth(cHid_), boxWidth(cSys_),
                  boxWidth(ckBin_)});
    const int doubleWidth = boxWidth(cDouble_);
    const int byContentWidth = boxWidth(byContent_);
    SelectObject(dc, oldFont);
    ReleaseDC(findPath_, dc);

    // The folders and the presets.
    const int rowTop = top + dpi(33);
    const int rowHeight = dpi(23);
    // The type label and the presets are right-aligned, but they never start less than 200 pixels
    // from the left edge.
    const int typeLeft = std::max(left + dpi(200), right - presetWidth - typeLabelWidth);
    MoveControl(findPathLabel_, left, rowTop, pathLabelWidth, rowHeight);
    // The folder box runs to 12 pixels before the type label, with a width of at least 60.
    MoveControl(findPath_, left + pathLabelWidth, rowTop,
                std::max(dpi(60), typeLeft - dpi(12) - left - pathLabelWidth), rowHeight);
    MoveControl(fileTypeLabel_, typeLeft, rowTop, typeLabelWidth, rowHeight);
    // A drop-down list's height includes its list.
    MoveControl(cbType_, typeLeft + typeLabelWidth, rowTop, std::max(dpi(60), right - typeLeft - typeLabelWidth),
                dpi(200));

    // The options, in two columns.
    const int groupTop = top + dpi(64);
    const int line = dpi(kFileRowHeight);
    // At 96 DPI the height is 20 + 4 * 20 + 8 = 108, for the four option lines.
    MoveControl(fileGroup_, left, groupTop, right - left, dpi(kGroupCaption) + 4 * line + dpi(8));
    const int firstLeft = left + dpi(kGroupPadding);
    const int firstTop = groupTop + dpi(kGroupCaption);
    const int boxHeight = dpi(18);
    MoveControl(cSize_, firstLeft, firstTop, sizeBoxWidth, boxHeight);
    // The edit box is 1 pixel higher and 2 pixels taller than the check box so it lines up with
    // the first row.
    MoveControl(eSize_, firstLeft + sizeBoxWidth + dpi(2), firstTop - dpi(1), dpi(48), dpi(20));
    MoveControl(lFile_, firstLeft + sizeBoxWidth + dpi(54), firstTop - dpi(1), comparisonWidth,
                dpi(120));
    MoveControl(cHid_, firstLeft, firstTop + line, firstColumn, boxHeight);
    MoveControl(cSys_, firstLeft, firstTop + 2 * line, firstColumn, boxHeight);
    MoveControl(ckBin_, firstLeft, firstTop + 3 * line, firstColumn, boxHeight);
    // The second column starts 24 scaled pixels after the widest control of the first column.
    const int secondLeft = firstLeft + firstColumn + dpi(24);
    const int secondRoom = std::max(0, right - dpi(kGroupPadding) - secondLeft);
    MoveControl(cDouble_, secondLeft, firstTop, std::min(doubleWidth, secondRoom), boxHeight);
    // byContent_ follows cDouble_ on the same line. Its width is cut to what secondRoom leaves
    // after cDouble_ and the 8-pixel gap, and becomes 0 when nothing is left.
    MoveControl(byContent_, secondLeft + doubleWidth + dpi(8), firstTop,
                std::max(0, std::min(byContentWidth, secondRoom - doubleWidth - dpi(8))), boxHeight);
    // The two radio buttons are indented 18 and split the rest of the line evenly between them.
    const int radioLeft = secondLeft + dpi(18);
    const int radioRoom = std::max(0, (right - dpi(kGroupPadding) - radioLeft) / 2);
    MoveControl(rName_, radioLeft, firstTop + line, radioRoom, boxHeight);
    MoveControl(rSize_, radioLeft + radioRoom, firstTop + line, radioRoom, boxHeight);
    MoveControl(cLnk_, secondLeft, firstTop + 2 * line, secondRoom, boxHeight);
}

// The values are in 96-DPI pixels; the caller scales them.
int SearchPageView::ListTop() const { return FileMode() ? kFileModeListTop : kListTop; }

bool SearchPageView::FileMode() const { return host_.Model().window.searchFileMode; }

// Only records the visibility; Render applies it together with the mode.
void SearchPageView::Show(bool visible) {
    visible_ = visible;
    Render();
}

// Copies the models into the controls, never the other way round. The controls' changes reach the
// models through OnCommand. Texts are written only when they differ, and with ignoreTextChange_
// set, so the notifications this causes are not read back.
void SearchPageView::Render() {
    if (findT_ == nullptr) return;
    const MainWindowModel& model = host_.Model();
    const MainWindowState& window = model.window;
    const SearchPage& page = model.searchPage;
    const bool busy = window.busy;
    SetChecked(classesRoot_, page.ckcr);
    SetChecked(currentUser_, page.ckcu);
    SetChecked(localMachine_, page.cklm);
    SetChecked(users_, page.cku);
    SetChecked(keys_, page.ckOK);
    SetChecked(values_, page.ckVal);
    SetChecked(data_, page.ckDon);
    SetChecked(wholeWord_, page.ckOnlyW);
    SetChecked(groupSimilar_, page.ckRoot);
    SetChecked(protected_, window.searchProtectedKeys);
    // The text is compared first, so a render during typing leaves the box as the user has it.
    if (GetText(findT_) != window.searchText) SetSearchText(window.searchText);
    SetEnabled(findT_, !busy && window.searchBoxEnabled);
    SetEnabled(search_, SearchButtonEnabled(window));
    for (HWND control : {clearHistory_, classesRoot_, currentUser_, localMachine_, users_, keys_,
                         values_, data_, wholeWord_, groupSimilar_, protected_}) {
        SetEnabled(control, !busy);
    }

    const bool fileMode = window.searchFileMode;
    // The search text and "Search !" show in both modes; the other controls depend on the mode.
    for (HWND control : {searchForLabel_, findT_, search_}) SetVisible(control, visible_);
    for (HWND control : Controls({clearHistory_, rootsGroup_, classesRoot_, currentUser_,
                                  localMachine_, users_, optionsGroup_, keys_, values_, data_,
                                  wholeWord_, groupSimilar_, securityGroup_, protected_,
                                  protectedHint_})) {
        SetVisible(control, visible_ && !fileMode);
    }
    for (HWND control : Controls({action_, findPathLabel_, findPath_, fileTypeLabel_, cbType_,
                                  fileGroup_, cSize_, eSize_, lFile_, cHid_, cSys_, ckBin_,
                                  cDouble_, byContent_, rName_, rSize_, cLnk_})) {
        SetVisible(control, visible_ && fileMode);
    }
    // The file controls are hidden in registry mode, so their values and enabled states are
    // refreshed only in file mode.
    if (!fileMode) return;

    const FilePanel& panel = model.filePanel;
    // Setting findPath_ sends EN_CHANGE. Without this flag, ReadFileOptions would run at once and
    // copy the not-yet-updated eSize_ and the other controls back into the panel.
    ignoreTextChange_ = true;
    if (GetText(findPath_) != panel.FindPath) SetText(findPath_, panel.FindPath);
    if (GetText(eSize_) != panel.eSize) SetText(eSize_, panel.eSize);
    ignoreTextChange_ = false;
    // CB_SETCURSEL is sent only on a change, so an unchanged selection is not reset on every
    // render.
    if (SendMessageW(cbType_, CB_GETCURSEL, 0, 0) != panel.cbType) {
        SendMessageW(cbType_, CB_SETCURSEL, static_cast<WPARAM>(panel.cbType), 0);
    }
    // The index follows the order of lFile_'s choices: 0 for greater, 1 for less. ReadFileOptions
    // uses the same mapping.
    const LRESULT comparison = panel.lFile == SizeComparison::LessThan ? 1 : 0;
    if (SendMessageW(lFile_, CB_GETCURSEL, 0, 0) != comparison) {
        SendMessageW(lFile_, CB_SETCURSEL, static_cast<WPARAM>(comparison), 0);
    }
    SetChecked(cSize_, panel.cSize);
    SetChecked(cHid_, panel.cHid);
    SetChecked(cSys_, panel.cSys);
    SetChecked(ckBin_, panel.ckBin);
    SetChecked(cDouble_, panel.cDouble);
    SetChecked(byContent_, panel.byContent);
    SetChecked(rName_, panel.rName);
    SetChecked(rSize_, panel.rSize);
    SetChecked(cLnk_, panel.cLnk);
    for (HWND control : {findPath_, cbType_, cSize_, cHid_, cSys_, ckBin_, cDouble_}) {
        SetEnabled(control, !busy);
    }
    // The size edit and the comparison work only while cSize is checked, and byContent only while
    // cDouble is checked.
    SetEnabled(eSize_, !busy && panel.cSize);
    SetEnabled(lFile_, !busy && panel.cSize);
    SetEnabled(byContent_, !busy && panel.cDouble);
    SetEnabled(rName_, !busy && panel.rEnabled);
    SetEnabled(rSize_, !busy && panel.rEnabled);
    SetEnabled(cLnk_, !busy && panel.cLnkEnabled);
    SetEnabled(action_, !busy);
}

// The flag keeps the edit notification from this SetText from reaching FindTChange as typing.
void SearchPageView::SetSearchText(const std::string& text) {
    ignoreTextChange_ = true;
    SetText(findT_, text);
    ignoreTextChange_ = false;
}

// The box's text afterwards is the model's searchText, not whatever the box showed before.
void SearchPageView::FillHistory() {
    const std::vector<std::string>& lines = host_.Model().shell.SearchHistory();
    ignoreTextChange_ = true;
    // Emptying the drop-down empties the box's text too; it is put back.
    SendMessageW(findT_, CB_RESETCONTENT, 0, 0);
    for (const std::string& line : lines) {
        SendMessageW(findT_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(line).c_str()));
    }
    SetText(findT_, host_.Model().window.searchText);
    ignoreTextChange_ = false;
}

void SearchPageView::Open() {
    MainWindowModel& model = host_.Model();
    // The page title is set even when there is no registry search model.
    if (model.search) model.search->btRechClick();
    model.window.pageTitle = WithoutMnemonic(host_.Captions().Text(CaptionId::btFind));
}

void SearchPageView::OpenFileMode() {
    MainWindowModel& model = host_.Model();
    if (!model.finder) return;
    // The texts are set first, so btFindFiles1Click runs with the current language's captions.
    ApplyFinderTexts();
    model.finder->btFindFiles1Click();
}

void SearchPageView::ApplyFinderTexts() {
    MainWindowModel& model = host_.Model();
    if (!model.finder) return;
    const CaptionTable& captions = host_.Captions();
    FileFinderTexts& texts = model.finder->texts;
    texts.findFilesButton = WithoutMnemonic(captions.Text(CaptionId::btFindFiles));
    texts.items = captions.Text(CaptionId::msgitems);
    texts.analyzing = captions.Text(CaptionId::txtAnalyzing);
    texts.confirmDelete = captions.Text(CaptionId::dbConfirmDelete);
    texts.fileDeletionCaption = captions.Text(CaptionId::dbDeleteFile);
    texts.recycleQuestion = captions.Text(CaptionId::mstobin);
}

// Reads only the folders, the size filter and the plain check boxes. cbType, cDouble and the sort
// order reach the finder through Changetype, cDoubleClick and ChooseDuplicateOrder. Any comparison
// index other than 1, including CB_ERR, becomes GreaterThan.
void SearchPageView::ReadFileOptions() {
    FilePanel& panel = host_.Model().filePanel;
    panel.FindPath = GetText(findPath_);
    panel.eSize = GetText(eSize_);
    panel.lFile = SendMessageW(lFile_, CB_GETCURSEL, 0, 0) == 1 ? SizeComparison::LessThan
                                                                : SizeComparison::GreaterThan;
    panel.cSize = IsChecked(cSize_);
    panel.cHid = IsChecked(cHid_);
    panel.cSys = IsChecked(cSys_);
    panel.ckBin = IsChecked(ckBin_);
    panel.byContent = IsChecked(byContent_);
    panel.cLnk = IsChecked(cLnk_);
}

void SearchPageView::Search() {
    MainWindowModel& model = host_.Model();
    // Even in file mode, a search needs the registry search model and an enabled "Search !"
    // button.
    if (!model.search || !SearchButtonEnabled(model.window)) return;
    if (FileMode()) {
        if (!model.finder) return;
        ApplyFinderTexts();
        ReadFileOptions();
        list_.ClearFilter();
        // The lambda captures model by reference, which works only because RunLong runs it before
        // returning. cherche1Click's result is not used.
        host_.RunLong([&] { (void)model.finder->cherche1Click(); });
        // The list is refilled after the scan, and the whole window is then rendered from the
        // models.
        list_.RefillList();
        host_.RenderAll();
        return;
    }
    // GetKeyState's value is negative while the key is down, so this is the Shift state at the
    // click.
    const ShiftKey shift = GetKeyState(VK_SHIFT) < 0 ? ShiftKey::Held : ShiftKey::Up;
    const CaptionTable& captions = host_.Captions();
    model.search->texts.searchButton = WithoutMnemonic(captions.Text(CaptionId::btsearch));
    model.search->texts.items = captions.Text(CaptionId::msgitems);
    model.search->texts.defaultValue = captions.Text(CaptionId::lbDefault);
    // A filter left from the last list would hide hits of the new search.
    list_.ClearFilter();
    host_.RunLong([&] { model.search->cherche1Click(shift); });
    list_.RefillList();
    // Only the registry search refills the history, since its search text may have been added to
    // the history.
    FillHistory();
    host_.RenderAll();
}

void SearchPageView::StopSearch() {
    MainWindowModel& model = host_.Model();
    // Only the scanner of the current mode is stopped.
    if (FileMode() && model.finder) model.finder->StopScan();
    if (!FileMode() && model.search) model.search->StopScan();
    host_.RenderAll();
}

bool SearchPageView::FocusInSearchText() const {
    HWND focus = GetFocus();
    // A drop-down combo box keeps its text in a child edit control, which is where the focus lies
    // while the user types.
    return visible_ && focus != nullptr && (focus == findT_ || IsChild(findT_, focus));
}

// Returns true when the command was handled. With no registry search model, every id returns
// false, file mode's included.
bool SearchPageView::OnCommand(int id, int code) {
    MainWindowModel& model = host_.Model();
    if (!model.search) return false;
    // Copies the box's new check state into the given page option, then renders so the enabled
    // states follow.
    auto box = [&](bool& option, HWND control) {
        option = IsChecked(control);
        host_.RenderAll();
        return true;
    };
    SearchPage& page = model.searchPage;
    switch (id) {
        case idFindT:
            // Notifications caused by the program's own text changes are swallowed.
            if (ignoreTextChange_) return true;
            if (code == CBN_EDITCHANGE) {
                model.search->FindTChange(GetText(findT_));
                host_.RenderAll();
            } else if (code == CBN_SELCHANGE) {
                // The box shows the chosen line only after this notification.
                const LRESULT chosen = SendMessageW(findT_, CB_GETCURSEL, 0, 0);
                // CB_GETLBTEXTLEN gives CB_ERR for a bad index, so both results are checked before
                // the copy.
                const LRESULT length = SendMessageW(findT_, CB_GETLBTEXTLEN, chosen, 0);
                if (chosen >= 0 && length >= 0) {
                    // One extra character makes room for the terminator, which resize then drops.
                    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
                    SendMessageW(findT_, CB_GETLBTEXT, chosen,
                                 reinterpret_cast<LPARAM>(text.data()));
                    text.resize(static_cast<std::size_t>(length));
                    model.search->FindTChange(Narrow(text));
                    host_.RenderAll();
                }
            }
            return true;
        case idBtSearch:
            Search();
            return true;
        case idBtClearHistory:
            model.search->btEffHist1Click();
            // The history list is rebuilt from the model right after it is cleared.
            FillHistory();
            host_.RenderAll();
            return true;
        case idCkSearchClassesRoot:
            return box(page.ckcr, classesRoot_);
        case idCkSearchCurrentUser:
            return box(page.ckcu, currentUser_);
        case idCkSearchLocalMachine:
            return box(page.cklm, localMachine_);
        case idCkSearchUsers:
            return box(page.cku, users_);
        case idCkSearchKeys:
            return box(page.ckOK, keys_);
        case idCkSearchValues:
            return box(page.ckVal, values_);
        case idCkSearchData:
            return box(page.ckDon, data_);
        case idCkWholeWord:
            return box(page.ckOnlyW, wholeWord_);
        case idCkGroupSimilar:
            return box(page.ckRoot, groupSimilar_);
        case idCkProtected:
            // This option goes through ckProtectedClick rather than into the page model. Render
            // reads it back from window.searchProtectedKeys.
            model.search->ckProtectedClick(IsChecked(protected_));
            host_.RenderAll();
            return true;
        case idBtAction: {
            // The file menu under the button.
            RECT rect{};
            // GetWindowRect gives screen coordinates, so the menu opens at the button's
            // bottom-left corner.
            GetWindowRect(action_, &rect);
            list_.ShowFileMenu(POINT{rect.left, rect.bottom});
            return true;
        }
        case idCbType:
            if (code == CBN_SELCHANGE && model.finder) {
                // The other file options are stored first, so Changetype works with the values now
                // shown.
                ReadFileOptions();
                model.finder->Changetype(static_cast<int>(SendMessageW(cbType_, CB_GETCURSEL, 0, 0)));
                host_.RenderAll();
            }
            return true;
        case idFindPath:
        case idESize:
            // Only text changes the program did not make are read into the panel.
            if (code == EN_CHANGE && !ignoreTextChange_) ReadFileOptions();
            return true;
        case idLFile:
            if (code == CBN_SELCHANGE) ReadFileOptions();
            return true;
        case idCkSize:
        case idCkHidden:
        case idCkSystem:
        case idCkBin:
        case idCkByContent:
        case idCkLnk:
            // Storing every option at once keeps the panel matching the controls. The render then
            // enables or disables eSize_ and lFile_ from cSize.
            ReadFileOptions();
            host_.RenderAll();
            return true;
        case idCkDouble:
            // cDouble goes to the finder; Render then enables byContent_ from panel.cDouble.
            if (model.finder) model.finder->cDoubleClick(IsChecked(cDouble_));
            host_.RenderAll();
            return true;
        case idRbSortName:
        case idRbSortSize:
            if (model.finder) {
                // The clicked button decides the order: rSize_ sorts by size, and anything else by
                // name.
                model.finder->ChooseDuplicateOrder(id == idRbSortSize ? DuplicateOrder::BySize
                                                                      : DuplicateOrder::ByName);
            }
            host_.RenderAll();
            return true;
        case IDOK:
            // Enter in the search box searches.
            if (!FocusInSearchText()) return false;
            Search();
            return true;
        case IDCANCEL:
            // Escape in the search box empties it (an open drop-down takes Escape itself).
            if (!FocusInSearchText() || SendMessageW(findT_, CB_GETDROPPEDSTATE, 0, 0) != 0) {
                return false;
            }
            model.search->FindTKeyUp(SearchBoxKey::Escape);
            host_.RenderAll();
            return true;
        default:
            return false;
    }
}

}  // namespace kestrover::gui
