// The registry cleaning page and its result list.
#include "gui/RegistryPageView.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "app/ExclusionCommands.h"
#include "app/OpenInExplorerCommand.h"
#include "app/SoftwareInventoryCommand.h"
#include "app/TakeOwnershipCommand.h"
#include "gui/ControlIds.h"
#include "gui/RedrawSuspension.h"
#include "gui/ExclusionDialogView.h"
#include "gui/MenuPainter.h"
#include "gui/ResultRowPainter.h"
#include "repair/RegistryEditor.h"

namespace kestrover::gui {

namespace {

// A list box keeps each item's height in a byte.
constexpr int kMaximumItemHeight = 255;

// The pictures of the list's menus.
const std::vector<MenuItemIcon> kResultMenuIcons = {
    {idMnOpen, MenuIcon::Of(Glyph::RegistryKey)},
    {idMnExport, MenuIcon::Of(Glyph::MenuExport)},
    {idMnExclude, MenuIcon::Of(Glyph::MenuExclude)},
    {idMnTakeOwnership, MenuIcon::Of(Glyph::MenuOwnership)},
    {idMnDelete, MenuIcon::Of(Glyph::MenuDelete)},
    {idMnAddToFavorites, MenuIcon::Of(Glyph::MenuFavorite)},
    {idMnDelFile, MenuIcon::Of(Glyph::MenuDelete)},
};

// How the rows of the window's current view are drawn.
RowLook RowLookOf(const MainWindowState& window) {
    // The look picked here is shared by the row heights in OnMeasureItem, the widths in
    // UpdateHorizontalExtent and the painting in OnDrawItem, so all three treat a view's rows the
    // same way. Every view not named here, the scan's own results among them, is drawn with the
    // registry look.
    switch (window.view) {
        case ActiveView::CacheIndex: return RowLook::CacheEntry;
        case ActiveView::FoundFiles: return RowLook::FoundFile;
        case ActiveView::UserAssist: return RowLook::UserAssist;
        case ActiveView::History:
            // Of the history lists, only the one whose tag is the Internet Explorer URLs group
            // draws its rows as internet history. The other tags list registry entries and keep
            // the registry look.
            return window.historyTag == static_cast<int>(HistoryGroup::InternetExplorerUrls)
                       ? RowLook::InternetHistory
                       : RowLook::Registry;
        default: return RowLook::Registry;
    }
}

}  // namespace

// Controls are created as children of the parent in this order: the Go button and scan boxes, the
// shortcut row, the introduction, then the list's toolbar, filter and list box. The privacy page
// finds the Select button by its id and puts its own buttons just before it in the tab order, so
// it relies on this page having been created first.
void RegistryPageView::Create(HWND parent) {
    const CaptionTable& captions = host_.Captions();
    // The default style gives a push button. The scan boxes pass BS_AUTOCHECKBOX, so the control
    // toggles its own check and OnCommand then copies that state into the model.
    auto button = [&](int id, CaptionId caption, DWORD style = BS_PUSHBUTTON) {
        HWND control = CreateControl(parent, WC_BUTTONW, id, WS_TABSTOP | style);
        SetText(control, captions.Text(caption));
        return control;
    };
    go_ = button(idBtGo, CaptionId::btGo);
    classesRoot_ = button(idCkClassesRoot, CaptionId::ckClassesRoot, BS_AUTOCHECKBOX);
    currentUser_ = button(idCkCurrentUser, CaptionId::ckCurrentUser, BS_AUTOCHECKBOX);
    localMachine_ = button(idCkLocalMachine, CaptionId::ckLocalMachine, BS_AUTOCHECKBOX);
    users_ = button(idCkUsers, CaptionId::ckUsers, BS_AUTOCHECKBOX);
    activeX_ = button(idCkActiveX, CaptionId::ckActiveX, BS_AUTOCHECKBOX);
    backup_ = button(idCkBackup, CaptionId::ckBackup, BS_AUTOCHECKBOX);
    backupsButton_ = button(idBtBackup, CaptionId::btBackup);
    exclude_ = button(idBtExclude, CaptionId::btExclude);
    applicationSettings_ = button(idBtApplicationSettings, CaptionId::mnApplSettings);
    find_ = button(idBtFind, CaptionId::btFind);
    favorites_ = button(idBtFavorites, CaptionId::btFavorites);
    // shortcuts_ holds the shortcut row from left to right. Layout places the buttons in this
    // order and measures them in the same order, and ApplyFonts, Show and Render treat the five as
    // one set.
    shortcuts_ = {find_, backupsButton_, exclude_, applicationSettings_, favorites_};
    introduction_ = CreateControl(parent, WC_STATICW, idRegistryIntroduction, SS_LEFT);
    SetText(introduction_, captions.Text(CaptionId::registryIntroduction));

    select_ = button(idBtSelect, CaptionId::btSelect);
    selectAll_ = button(idBtSelectAll, CaptionId::btSelectAll);
    invert_ = button(idBtInvertSel, CaptionId::btInvertSel);
    filterLabel_ = CreateControl(parent, WC_STATICW, idFilterLabel, SS_RIGHT | SS_CENTERIMAGE);
    SetText(filterLabel_, captions.Text(CaptionId::filterLabel));
    filter_ = CreateControl(parent, WC_EDITW, idFilterEdit, WS_TABSTOP | ES_AUTOHSCROLL,
                            WS_EX_CLIENTEDGE);
    // The rows are owner-drawn with variable heights and hold no text. RefillList stores each
    // row's index as its item, and OnMeasureItem and OnDrawItem read the row's text from the
    // model's result list. LBS_NOINTEGRALHEIGHT lets the box end exactly at the area's bottom
    // rather than at a whole row.
    list_ = CreateControl(parent, WC_LISTBOXW, idResultList,
                          WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_OWNERDRAWVARIABLE |
                              LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                          WS_EX_CLIENTEDGE);
    // Fonts are set only once every control exists, because ApplyFonts walks all the handles.
    ApplyFonts();
}

// Only the static texts are set directly. The Select-all button is left to Render, called below,
// which builds its caption from the model and the table's text.
void RegistryPageView::ApplyCaptions() {
    const CaptionTable& captions = host_.Captions();
    SetText(go_, captions.Text(CaptionId::btGo));
    SetText(classesRoot_, captions.Text(CaptionId::ckClassesRoot));
    SetText(currentUser_, captions.Text(CaptionId::ckCurrentUser));
    SetText(localMachine_, captions.Text(CaptionId::ckLocalMachine));
    SetText(users_, captions.Text(CaptionId::ckUsers));
    SetText(activeX_, captions.Text(CaptionId::ckActiveX));
    SetText(backup_, captions.Text(CaptionId::ckBackup));
    SetText(backupsButton_, captions.Text(CaptionId::btBackup));
    SetText(exclude_, captions.Text(CaptionId::btExclude));
    SetText(applicationSettings_, captions.Text(CaptionId::mnApplSettings));
    SetText(find_, captions.Text(CaptionId::btFind));
    SetText(favorites_, captions.Text(CaptionId::btFavorites));
    SetText(introduction_, captions.Text(CaptionId::registryIntroduction));
    SetText(select_, captions.Text(CaptionId::btSelect));
    SetText(invert_, captions.Text(CaptionId::btInvertSel));
    SetText(filterLabel_, captions.Text(CaptionId::filterLabel));
    // The tools list is rebuilt so that it shows under the new table as well.
    tools_.RefillList();
    Render();
    // The columns follow the new captions' widths.
    Layout(area_);
    // Painted rows use table texts, such as the default-value text and the cache labels, so the
    // whole list is invalidated. FALSE leaves the background unerased, and each row paints its own
    // rectangle.
    InvalidateRect(list_, nullptr, FALSE);
}

// Every control takes the normal font except Go, which has its own font from the resources.
void RegistryPageView::ApplyFonts() {
    const GuiResources& resources = host_.Resources();
    for (HWND control : {classesRoot_, currentUser_, localMachine_, users_, activeX_, backup_,
                         backupsButton_, introduction_, select_, selectAll_, invert_,
                         filterLabel_, filter_, list_}) {
        SetFont(control, resources.Normal());
    }
    for (HWND control : shortcuts_) SetFont(control, resources.Normal());
    SetFont(go_, resources.Go());
}

// All sizes are 96-DPI pixels scaled by dpi(). Go stands at the left, two columns of scan boxes to
// its right, the shortcut row below them, then the toolbar, and the list fills the rest of the
// area. area_ is kept so that ApplyCaptions and PlaceListBelow can lay out again without an area.
void RegistryPageView::Layout(const RECT& area) {
    area_ = area;
    const Dpi dpi = host_.Resources().dpi;
    const int left = area.left;
    const int top = area.top;
    const int right = area.right;
    // Columns as wide as their captions (which change with the language); the Backups button
    // keeps the right edge, and a box that would reach under it gives up the end of its text.
    HDC dc = GetDC(go_);
    HGDIOBJ oldFont = SelectObject(dc, host_.Resources().Normal());
    auto captionWidth = [&](HWND control) {
        // Each width is the measured text plus dpi(24). For example, a caption measuring 70 pixels
        // gets 94 at 96 DPI.
        return static_cast<int>(MeasureText(dc, Wide(GetText(control))).cx) + dpi(24);
    };
    const int firstWidth = std::max({captionWidth(classesRoot_), captionWidth(currentUser_),
                                     captionWidth(localMachine_)});
    const int secondWidth =
        std::max({captionWidth(users_), captionWidth(activeX_), captionWidth(backup_)});
    std::vector<int> captionWidths;
    for (HWND shortcut : shortcuts_) captionWidths.push_back(captionWidth(shortcut));
    SelectObject(dc, oldFont);
    ReleaseDC(go_, dc);

    MoveControl(go_, left, top, dpi(96), dpi(58));
    const int firstColumn = left + dpi(108);
    // The second column starts 12 scaled pixels past the widest box of the first column.
    // secondRoom is what is left up to the area's right edge, clamped at 0, so a narrow page gives
    // the boxes zero width, never a negative one.
    const int secondColumn = firstColumn + firstWidth + dpi(12);
    const int secondRoom = std::max(0, right - secondColumn);
    const int boxHeight = dpi(19);
    MoveControl(classesRoot_, firstColumn, top, firstWidth, boxHeight);
    MoveControl(currentUser_, firstColumn, top + dpi(20), firstWidth, boxHeight);
    MoveControl(localMachine_, firstColumn, top + dpi(40), firstWidth, boxHeight);
    // The last row has the width below the button as well.
    MoveControl(users_, secondColumn, top, std::min(secondWidth, secondRoom), boxHeight);
    MoveControl(activeX_, secondColumn, top + dpi(20), std::min(secondWidth, secondRoom), boxHeight);
    MoveControl(backup_, secondColumn, top + dpi(40),
                std::min(secondWidth, std::max(0, right - secondColumn)), boxHeight);

    // The shortcut row: buttons of one least width, or, where the row would not fit, each as
    // wide as its caption, and narrower still alike when even that does not fit.
    const int shortcutTop = top + dpi(66);
    const int shortcutGap = dpi(6);
    // The room is the area's width less the gaps between the five shortcuts, which is four gaps of
    // dpi(6). For example, an area 600 wide at 96 DPI leaves 576.
    const int shortcutRoom =
        std::max(0, right - left - shortcutGap * (static_cast<int>(shortcuts_.size()) - 1));
    std::vector<int> shortcutWidths;
    for (int width : captionWidths) shortcutWidths.push_back(std::max(dpi(84), width));
    auto sum = [](const std::vector<int>& widths) {
        int total = 0;
        for (int width : widths) total += width;
        return total;
    };
    // First try: each button at least dpi(84). If that does not fit, each button takes its caption
    // width. For example, captions of 60, 60, 60, 60 and 200 in a room of 500 become 84, 84, 84,
    // 84 and 200, a sum of 536, which is too wide. The caption widths sum to 440 and are used
    // instead.
    if (sum(shortcutWidths) > shortcutRoom) shortcutWidths = captionWidths;
    // As a last step, every width is scaled by room/total. For example, captions summing to 570 in
    // a room of 500 turn a 100-wide button into 87. MulDiv rounds, so the sum can differ from the
    // room by a pixel or so. The total > 0 test keeps MulDiv from dividing by zero.
    if (const int total = sum(shortcutWidths); total > shortcutRoom && total > 0) {
        for (int& width : shortcutWidths) width = MulDiv(width, shortcutRoom, total);
    }
    int shortcutLeft = left;
    for (std::size_t index = 0; index < shortcuts_.size(); ++index) {
        MoveControl(shortcuts_[index], shortcutLeft, shortcutTop, shortcutWidths[index], dpi(25));
        shortcutLeft += shortcutWidths[index] + shortcutGap;
    }

    // listTop_ is set through PlaceListBelow by the privacy page: an offset in 96-DPI pixels below
    // the area's top, under its groups. Without it, the toolbar sits 10 scaled pixels under the
    // shortcut row.
    const int toolbarTop = listTop_ ? top + dpi(*listTop_) : shortcutTop + dpi(25) + dpi(10);
    const int buttonHeight = dpi(25);
    MoveControl(select_, left, toolbarTop, dpi(72), buttonHeight);
    MoveControl(selectAll_, left + dpi(76), toolbarTop, dpi(116), buttonHeight);
    MoveControl(invert_, left + dpi(196), toolbarTop, dpi(116), buttonHeight);
    const int filterWidth = dpi(140);
    MoveControl(filter_, right - filterWidth, toolbarTop + dpi(1), filterWidth, dpi(23));
    MoveControl(filterLabel_, right - filterWidth - dpi(52), toolbarTop, dpi(48), buttonHeight);
    // The introduction lies over the toolbar's place. Render never shows both: the introduction
    // needs no result list and no tools list, and the toolbar needs one of them.
    MoveControl(introduction_, left, toolbarTop + dpi(6), right - left, dpi(64));

    // The list starts 6 scaled pixels under the toolbar and runs to the area's bottom, with its
    // height clamped at 0. The tools list gets the same rectangle so that it can take the list's
    // place.
    const int listTop = toolbarTop + buttonHeight + dpi(6);
    const int listHeight = std::max(0, static_cast<int>(area.bottom) - listTop);
    MoveControl(list_, left, listTop, right - left, listHeight);
    tools_.Move(left, listTop, right - left, listHeight);
}

// Only the scan controls and the shortcuts are switched here. The toolbar, the list, the tools
// list and the introduction follow Render's rules, because the privacy page can show them while
// these controls are hidden.
void RegistryPageView::Show(bool visible) {
    visible_ = visible;
    for (HWND control : {go_, classesRoot_, currentUser_, localMachine_, users_, activeX_,
                         backup_}) {
        SetVisible(control, visible);
    }
    for (HWND control : shortcuts_) SetVisible(control, visible);
    Render();
}

// The model is copied into the controls: check states, everything enabled only while no command is
// busy, the Select-all caption of whichever list is shown, and which of the list, the tools list
// and the introduction appears.
void RegistryPageView::Render() {
    MainWindowModel& model = host_.Model();
    const MainWindowState& window = model.window;
    const bool busy = window.busy;
    SetChecked(classesRoot_, model.scanOptions.Checked(ScanBox::clCR));
    SetChecked(currentUser_, model.scanOptions.Checked(ScanBox::clCU));
    SetChecked(localMachine_, model.scanOptions.Checked(ScanBox::clLM));
    SetChecked(users_, model.scanOptions.Checked(ScanBox::clU));
    SetChecked(activeX_, model.scanOptions.Checked(ScanBox::clActive));
    // Without a deletes model, the backup box keeps whatever check it has.
    if (model.deletes) SetChecked(backup_, model.deletes->ckBack);
    SetEnabled(go_, !busy);
    for (HWND control : shortcuts_) SetEnabled(control, !busy);
    SetEnabled(select_, !busy);
    SetEnabled(selectAll_, !busy);
    SetEnabled(invert_, !busy);
    SetEnabled(filter_, !busy);
    const bool toolsShown = ShowsToolList(window.view);
    const std::string& selectAllText = host_.Captions().Text(CaptionId::btSelectAll);
    SetText(selectAll_, toolsShown ? model.tools.SelectAllCaption(selectAllText)
                                   : model.results.SelectAllCaption(selectAllText));

    // The tools list takes the result list's place, below the same toolbar.
    const bool placeShown = visible_ || listTop_.has_value();
    // placeShown holds while this page is visible, or while listTop_ holds a value through
    // PlaceListBelow. The toolbar then shows only when there is a result list or a tools view to
    // act on.
    const bool listShown = placeShown && (window.resultListVisible || toolsShown);
    for (HWND control : {select_, selectAll_, invert_, filterLabel_, filter_}) {
        SetVisible(control, listShown);
    }
    // toolsShown chooses between the list box and the tools list, so the two never show at once in
    // the shared rectangle.
    SetVisible(list_, placeShown && window.resultListVisible && !toolsShown);
    tools_.Show(placeShown && toolsShown);
    SetVisible(introduction_, visible_ && !window.resultListVisible && !toolsShown);
}

bool RegistryPageView::ToolListShown() const { return ShowsToolList(host_.Model().window.view); }

// The list is rebuilt from nothing. The tools list is refilled, the items are dropped along with
// the cached string-value answers and the width, then one item is added per model row, its index
// as the item. After that the widths are measured and the model's selection is set again. Redraw
// stays suspended until the end.
void RegistryPageView::RefillList() {
    tools_.RefillList();
    MainWindowModel& model = host_.Model();
    const RedrawSuspension suspended(list_);
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    stringValues_.clear();
    horizontalExtent_ = 0;
    const std::size_t count = model.results.RowCount();
    // LB_INITSTORAGE reserves room for all the items at once, so adding many rows does not grow
    // the box's storage a step at a time.
    SendMessageW(list_, LB_INITSTORAGE, count, 0);
    for (std::size_t row = 0; row < count; ++row) {
        SendMessageW(list_, LB_ADDSTRING, 0, static_cast<LPARAM>(row));
    }
    UpdateHorizontalExtent(0);
    PushSelectionToList();
}

// This is the cheap update while a long command changes the rows: rows added at the end become new
// items, and only those are measured.
void RegistryPageView::AppendNewRows() {
    tools_.AppendNewRows();
    const std::size_t rows = host_.Model().results.RowCount();
    const LRESULT items = SendMessageW(list_, LB_GETCOUNT, 0, 0);
    const std::size_t shown = items < 0 ? 0 : static_cast<std::size_t>(items);
    // When the model has fewer rows than the box and no command runs, a full refill follows.
    if (rows < shown) {
        if (!host_.Model().window.busy) {
            RefillList();
            return;
        }
        // A deletion takes rows away one by one; refilling the whole list at every look would
        // slow it down, so the list only drops its surplus items until the command ends.
        const RedrawSuspension suspended(list_);
        // For example, 10 items with 7 rows: items 9, 8 and 7 are deleted from the end, leaving 0
        // to 6. With 0 rows the box is reset at once, and the loop starts at 0, so it deletes
        // nothing.
        if (rows == 0) SendMessageW(list_, LB_RESETCONTENT, 0, 0);
        for (std::size_t item = rows == 0 ? 0 : shown; item > rows; --item) {
            SendMessageW(list_, LB_DELETESTRING, item - 1, 0);
        }
        return;
    }
    // With equal counts, no item is added or removed.
    if (rows == shown) return;
    const RedrawSuspension suspended(list_);
    for (std::size_t row = shown; row < rows; ++row) {
        SendMessageW(list_, LB_ADDSTRING, 0, static_cast<LPARAM>(row));
    }
    // Only the new rows from shown onward are measured. The extent is a maximum over all rows
    // measured since the last refill, so it only grows here.
    UpdateHorizontalExtent(shown);
}

// The widest row, in pixels, becomes the box's horizontal extent, so the scroll bar reaches the
// end of the longest row. Rows are measured with the same fonts, look, default-value text and
// cache labels that OnDrawItem paints with.
void RegistryPageView::UpdateHorizontalExtent(std::size_t fromRow) {
    const GuiResources& resources = host_.Resources();
    const ResultList& results = host_.Model().results;
    HDC dc = GetDC(list_);
    const RowFonts fonts{resources.Normal(), resources.Bold(), resources.Italic()};
    const std::string& defaultText = host_.Captions().Text(CaptionId::lbDefault);
    const RowLook look = RowLookOf(host_.Model().window);
    const CacheRowLabels labels = CacheLabels();
    for (std::size_t row = fromRow; row < results.RowCount(); ++row) {
        horizontalExtent_ = std::max(horizontalExtent_,
                                     ResultRowWidth(dc, fonts, resources.dpi, results.Row(row).text,
                                                    defaultText, look, labels));
    }
    ReleaseDC(list_, dc);
    SendMessageW(list_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(horizontalExtent_), 0);
}

// After LBN_SELCHANGE, the box's selection is copied into the model. Item indices are row numbers;
// an index outside the model's rows is skipped, and SetSelected is called only for rows whose
// state changed.
void RegistryPageView::ReadSelectionFromList() {
    ResultList& results = host_.Model().results;
    const LRESULT selected = SendMessageW(list_, LB_GETSELCOUNT, 0, 0);
    // A count of zero, or LB_ERR, which is negative, gives an empty vector, and every row then
    // ends unselected.
    std::vector<int> indices(selected > 0 ? static_cast<std::size_t>(selected) : 0);
    if (!indices.empty()) {
        SendMessageW(list_, LB_GETSELITEMS, indices.size(),
                     reinterpret_cast<LPARAM>(indices.data()));
    }
    std::vector<bool> chosen(results.RowCount(), false);
    for (int index : indices) {
        if (index >= 0 && static_cast<std::size_t>(index) < chosen.size()) {
            chosen[static_cast<std::size_t>(index)] = true;
        }
    }
    for (std::size_t row = 0; row < chosen.size(); ++row) {
        if (results.IsSelected(row) != chosen[row]) results.SetSelected(row, chosen[row]);
    }
}

// The model's selection goes into the box: everything is cleared first, then each selected row is
// set.
void RegistryPageView::PushSelectionToList() {
    const ResultList& results = host_.Model().results;
    // Selecting scrolls the list to each selected row; the user's place is kept instead.
    const LRESULT top = SendMessageW(list_, LB_GETTOPINDEX, 0, 0);
    // Redraw is suspended so that clearing and setting many items shows as a single repaint.
    const RedrawSuspension suspended(list_);
    // An index of -1 makes LB_SETSEL apply to every item, here unselecting them all.
    SendMessageW(list_, LB_SETSEL, FALSE, -1);
    for (std::size_t row = 0; row < results.RowCount(); ++row) {
        if (results.IsSelected(row)) SendMessageW(list_, LB_SETSEL, TRUE, static_cast<LPARAM>(row));
    }
    // A negative top index from LB_GETTOPINDEX is taken as 0.
    SendMessageW(list_, LB_SETTOPINDEX, static_cast<WPARAM>(std::max<LRESULT>(0, top)), 0);
}

void RegistryPageView::GoClean() {
    MainWindowModel& model = host_.Model();
    if (model.window.busy || !model.scan) return;
    // Shift is read when the command starts, before the long scan, so it reflects the click that
    // started it.
    const bool showEachKey = GetKeyState(VK_SHIFT) < 0;
    // A new scan lists everything it finds; an old filter text would no longer describe it.
    ignoreFilterChange_ = true;
    // ignoreFilterChange_ is true while the text is cleared, so the EN_CHANGE this sends does not
    // run ApplyFilter through OnCommand.
    SetText(filter_, "");
    ignoreFilterChange_ = false;
    // The scan runs under RunLong. Afterwards the list is rebuilt from the new rows and every view
    // renders.
    host_.RunLong([&] { model.scan->GoClean(model.scanOptions, showEachKey); });
    RefillList();
    host_.RenderAll();
}

void RegistryPageView::ShowApplicationSettings() {
    MainWindowModel& model = host_.Model();
    if (model.window.busy) return;
    // The vendor keys are listed whole; an old filter text would hide some of them.
    ignoreFilterChange_ = true;
    SetText(filter_, "");
    ignoreFilterChange_ = false;
    // The same order as GoClean: filter cleared without filtering, command run long, then the list
    // rebuilt and rendered.
    host_.RunLong([&] { mnApplSettingsClick(model.registry, model.window, model.results); });
    RefillList();
    host_.RenderAll();
}

// The privacy page calls this with the offset under its groups. Layout moves the toolbar and the
// list there, and Render then decides what shows.
void RegistryPageView::PlaceListBelow(std::optional<int> listTop) {
    listTop_ = listTop;
    Layout(area_);
    Render();
}

// The flag keeps the EN_CHANGE from the cleared text from filtering, so the caller's next list is
// not filtered by the old text or by an empty one.
void RegistryPageView::ClearFilter() {
    ignoreFilterChange_ = true;
    SetText(filter_, "");
    ignoreFilterChange_ = false;
}

void RegistryPageView::StopScan() {
    if (host_.Model().scan) host_.Model().scan->StopScan();
    host_.RenderAll();
}

// Deletion goes by view: junk files to the junk model, found files to the finder, cache rows to
// the privacy model, and every other view to deletes->MnuDelClick.
void RegistryPageView::DeleteSelected() {
    MainWindowModel& model = host_.Model();
    if (model.window.busy) return;
    if (model.window.view == ActiveView::JunkFiles || model.window.view == ActiveView::FoundFiles) {
        // Files, not keys: the junk files' and the finder's own deletions, which ask their
        // questions and take the files to the recycle bin or delete them for good.
        const bool junk = model.window.view == ActiveView::JunkFiles;
        // If the model part the view needs is absent, nothing is disabled or run.
        if (junk ? !model.junk : !model.finder) return;
        // Buttons are disabled and rendered before RunLong so the page shows busy while it runs.
        // Afterwards they are enabled again and the list rebuilt, since the rows changed.
        model.window.DisableAllButtons();
        host_.RenderAll();
        host_.RunLong([&] {
            if (junk) {
                (void)model.junk->DeleteSelected();
            } else {
                (void)model.finder->DeleteSelectedFiles();
            }
        });
        model.window.EnableAllButtons();
        RefillList();
        host_.RenderAll();
        return;
    }
    // The cache index's rows name cache entries, not keys: its own command deletes them.
    const bool cacheIndex = model.window.view == ActiveView::CacheIndex;
    if (model.window.busy || (cacheIndex ? !model.privacy : !model.deletes)) return;
    // Deleting is a long operation: the page buttons stay disabled until it ends, so that no
    // other command changes the list under it.
    model.window.DisableAllButtons();
    // Rendering before the run shows the disabled buttons for its whole length.
    host_.RenderAll();
    host_.RunLong([&] {
        if (cacheIndex) {
            (void)model.privacy->DeleteSelectedCacheEntries();
        } else {
            (void)model.deletes->MnuDelClick();
        }
    });
    model.window.EnableAllButtons();
    RefillList();
    host_.RenderAll();
}

// Select all, unselect all and invert act on whichever list is shown, the tools list or the result
// list, and then push the model's selection back into that control.
void RegistryPageView::SelectAll() {
    if (ToolListShown()) {
        host_.Model().tools.SelectAll();
        tools_.PushSelection();
    } else {
        host_.Model().results.SelectAll();
        PushSelectionToList();
    }
    host_.RenderAll();
}

void RegistryPageView::UnselectAll() {
    if (ToolListShown()) {
        host_.Model().tools.UnselectAll();
        tools_.PushSelection();
    } else {
        host_.Model().results.UnselectAll();
        PushSelectionToList();
    }
    host_.RenderAll();
}

void RegistryPageView::InvertSelection() {
    if (ToolListShown()) {
        host_.Model().tools.InvertSelection();
        tools_.PushSelection();
    } else {
        host_.Model().results.InvertSelection();
        PushSelectionToList();
    }
    host_.RenderAll();
}

// Runs on each filter edit. While busy the edit is ignored, so a long command's rows are not
// filtered under it.
void RegistryPageView::ApplyFilter() {
    MainWindowModel& model = host_.Model();
    if (model.window.busy) return;
    if (ToolListShown()) {
        // The count of a tool's view stays the whole list's.
        model.tools.ApplyFilter(GetText(filter_));
        // Only the tools list is rebuilt; the result list and the window's count texts are left as
        // they are.
        tools_.RefillList();
        host_.RenderAll();
        return;
    }
    model.results.ApplyFilter(GetText(filter_));
    // After filtering, total and root both take the result list's CountText, and the list is
    // rebuilt from the filtered rows.
    model.window.total = model.results.CountText();
    model.window.root = model.results.CountText();
    RefillList();
    host_.RenderAll();
}

// The labels are built from the table at each call, so measuring and painting use the current
// language.
CacheRowLabels RegistryPageView::CacheLabels() const {
    const CaptionTable& captions = host_.Captions();
    return CacheRowLabels{captions.Text(CaptionId::lbAccess), captions.Text(CaptionId::lbExpire),
                          captions.Text(CaptionId::lbCookie)};
}

// The caret index counts only when it names a model row. A caret past the rows, for example before
// the list has been refilled, gives no row.
std::optional<std::size_t> RegistryPageView::FocusedRow() const {
    const LRESULT caret = SendMessageW(list_, LB_GETCARETINDEX, 0, 0);
    if (caret < 0 || static_cast<std::size_t>(caret) >= host_.Model().results.RowCount()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(caret);
}

void RegistryPageView::OpenFocusedInRegistryEditor() {
    MainWindowModel& model = host_.Model();
    const ResultList& results = model.results;
    // The focused row when it is selected, else the first selected one.
    std::size_t row = results.RowCount();
    // The row starts at RowCount, meaning no row. It becomes the focused row if that is selected,
    // otherwise the first selected row.
    if (const std::optional<std::size_t> focused = FocusedRow();
        focused && results.IsSelected(*focused)) {
        row = *focused;
    } else {
        for (std::size_t index = 0; index < results.RowCount(); ++index) {
            if (results.IsSelected(index)) {
                row = index;
                break;
            }
        }
    }
    // Cache entries and found files name no registry key, so they open nothing.
    if (row >= results.RowCount() || model.window.view == ActiveView::CacheIndex ||
        model.window.view == ActiveView::FoundFiles) {
        return;
    }
    // A row whose text parses to no root opens nothing.
    const ScanEntry entry = ParseScanEntry(results.Row(row).text);
    if (!entry.root) return;
    (void)OpenInRegistryEditor(model.registry, model.platform.shell, entry.rootName,
                               entry.keyPath);
}

// The painter asks this to choose between the string image and the other one. Answers are cached
// by row text in stringValues_, which RefillList clears, so the registry is read once per distinct
// text between refills.
bool RegistryPageView::ValueIsString(std::size_t row) {
    MainWindowModel& model = host_.Model();
    const std::string& text = model.results.Row(row).text;
    if (auto known = stringValues_.find(text); known != stringValues_.end()) return known->second;
    const ScanEntry entry = ParseScanEntry(text);
    // A row with no root or no value name counts as a string.
    bool isString = true;
    if (entry.root && !entry.valueName.empty()) {
        RegistryProvider provider(model.registry);
        provider.SetRootKey(*entry.root);
        RegValueKind kind = RegValueKind::Unknown;
        bool shownDefault = false;
        // The key is opened read-only under the root, with a leading backslash added to the path.
        // If it cannot be opened, the kind stays Unknown and the value does not count as a string.
        if (provider.OpenKeyReadOnly("\\" + entry.keyPath)) {
            kind = provider.GetDataType(entry.valueName);
            // Search rows name the default value by the "(default)" text; it takes the string
            // image, as the empty name does.
            shownDefault = kind == RegValueKind::Unknown &&
                           entry.valueName == host_.Captions().Text(CaptionId::lbDefault);
        }
        // For example, a row naming a multi-string value gives true, and a binary or numeric value
        // gives false.
        isString = shownDefault || kind == RegValueKind::String ||
                   kind == RegValueKind::ExpandString || kind == RegValueKind::MultiString;
    }
    stringValues_.emplace(text, isString);
    return isString;
}

// Handled ids return true. Every id not listed is passed to the tools list, whose answer is
// returned.
bool RegistryPageView::OnCommand(int id, int code) {
    MainWindowModel& model = host_.Model();
    // The box lambda copies one scan box's check into the scan options, then renders, so the other
    // views see the change.
    auto box = [&](ScanBox which, HWND control) {
        model.scanOptions.SetChecked(which, IsChecked(control));
        host_.RenderAll();
        return true;
    };
    switch (id) {
        case idBtGo: GoClean(); return true;
        case idCkClassesRoot: return box(ScanBox::clCR, classesRoot_);
        case idCkCurrentUser: return box(ScanBox::clCU, currentUser_);
        case idCkLocalMachine: return box(ScanBox::clLM, localMachine_);
        case idCkUsers: return box(ScanBox::clU, users_);
        case idCkActiveX: return box(ScanBox::clActive, activeX_);
        case idCkBackup:
            if (model.deletes) model.deletes->ckBack = IsChecked(backup_);
            host_.RenderAll();
            return true;
        // The Select menu opens under the button's bottom-left corner, in screen coordinates.
        case idBtSelect: {
            RECT rect{};
            GetWindowRect(select_, &rect);
            UniqueMenu menu(CreatePopupMenu());
            const CaptionTable& captions = host_.Captions();
            auto item = [&](int itemId, CaptionId caption) {
                AppendMenuW(menu.get(), MF_STRING, static_cast<UINT_PTR>(itemId),
                            Wide(captions.Text(caption)).c_str());
            };
            item(idMnSelectAll, CaptionId::btSelectAll);
            item(idMnUnselectAll, CaptionId::btUnSelectAll);
            item(idMnInvertSel, CaptionId::btInvertSel);
            // Green and red are the registry findings' colours; files have none.
            const ActiveView view = model.window.view;
            // The green and red items are added only for the result list outside the found-files
            // view.
            if (!ToolListShown() && view != ActiveView::FoundFiles) {
                AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
                item(idMnSelectGreen, CaptionId::btSelectGreen);
                item(idMnSelectRed, CaptionId::btSelectRed);
            }
            ShowMenu(menu.get(), POINT{rect.left, rect.bottom});
            return true;
        }
        case idBtSelectAll: SelectAll(); return true;
        case idBtInvertSel: InvertSelection(); return true;
        case idBtExclude:
            if (!model.window.busy) RunExclusionDialog(host_);
            return true;
        case idBtApplicationSettings: ShowApplicationSettings(); return true;
        // The filter applies at each change of the text, except while the code itself clears it.
        case idFilterEdit:
            if (code == EN_CHANGE && !ignoreFilterChange_) ApplyFilter();
            return true;
        case idResultList:
            // A selection change is read into the model before rendering, so the counts and
            // captions that render use it.
            if (code == LBN_SELCHANGE) {
                ReadSelectionFromList();
                host_.RenderAll();
            } else if (code == LBN_DBLCLK) {
                // A double click opens a found file's folder, and in every other view opens the
                // focused or selected row in the registry editor.
                if (model.window.view == ActiveView::FoundFiles) {
                    RunMenuCommand(idMnParentDir);
                } else {
                    OpenFocusedInRegistryEditor();
                }
            }
            return true;
        case idMnSelectAll:
        case idMnUnselectAll:
        case idMnInvertSel:
        case idMnSelectGreen:
        case idMnSelectRed:
        case idMnOpen:
        case idMnExport:
        case idMnExclude:
        case idMnTakeOwnership:
        case idMnOpenInExplorer:
        case idMnParentDir:
        case idMnProperties:
        case idMnDelFile:
        case idMnDelete: RunMenuCommand(id); return true;
        default: return tools_.OnCommand(id);
    }
}

// With TPM_RETURNCMD, the chosen id is returned rather than posted, so the command runs here,
// before ShowMenu returns. Zero means the menu was dismissed. Adopt gives the menu the icons of
// kResultMenuIcons.
void RegistryPageView::ShowMenu(HMENU menu, POINT screen) {
    MenuPainter::Adopt(menu, kResultMenuIcons);
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON,
                       screen.x, screen.y, 0, host_.Frame(), nullptr));
    if (chosen != 0) RunMenuCommand(chosen);
}

// Nothing runs while busy, which also covers commands coming from ShowMenu.
void RegistryPageView::RunMenuCommand(int id) {
    MainWindowModel& model = host_.Model();
    if (model.window.busy) return;
    switch (id) {
        case idMnSelectAll: SelectAll(); return;
        case idMnUnselectAll: UnselectAll(); return;
        case idMnInvertSel: InvertSelection(); return;
        case idMnSelectGreen:
            model.results.SelectAllGreen();
            PushSelectionToList();
            host_.RenderAll();
            return;
        case idMnSelectRed:
            model.results.SelectAllRed();
            PushSelectionToList();
            host_.RenderAll();
            return;
        case idMnOpen: OpenFocusedInRegistryEditor(); return;
        case idMnExport:
            if (!model.deletes) return;
            host_.RunLong([&] { model.deletes->MnuExpClick(); });
            host_.RenderAll();
            return;
        case idMnExclude:
            if (!model.exclusions) return;
            // Excluding takes rows away, so the count texts and the list are rebuilt after it.
            host_.RunLong([&] { MnuExClick(model.results, *model.exclusions, model.prompts); });
            model.window.total = model.results.CountText();
            model.window.root = model.results.CountText();
            RefillList();
            host_.RenderAll();
            return;
        case idMnTakeOwnership: {
            // The texts are taken from the table before the run, so the command shows the current
            // language.
            TakeOwnershipTexts texts;
            texts.caption = host_.Captions().Text(CaptionId::mnutakeownership);
            texts.warning = host_.Captions().Text(CaptionId::securitywarn);
            texts.done = host_.Captions().Text(CaptionId::securitychange);
            texts.notChanged = host_.Captions().Text(CaptionId::txtSecurityNotChanged);
            host_.RunLong([&] {
                MnuTakeOClick(model.platform.security, model.registry.views, model.results,
                              model.prompts, texts);
            });
            host_.RenderAll();
            return;
        }
        case idMnDelete: DeleteSelected(); return;
        case idMnParentDir:
        case idMnProperties:
            // Explorer or the properties open, or nothing happens.
            if (!model.finder) return;
            // Both commands get the caret row, which may be empty.
            if (id == idMnParentDir) {
                (void)model.finder->mnParentDirClick(FocusedRow());
            } else {
                (void)model.finder->mnPropertiesClick(FocusedRow());
            }
            return;
        case idMnDelFile:
            if (!model.finder) return;
            // Deleting files is handled like DeleteSelected: disabled before, enabled and refilled
            // after.
            model.window.DisableAllButtons();
            host_.RenderAll();
            host_.RunLong([&] { (void)model.finder->mnDelFileClick(); });
            model.window.EnableAllButtons();
            RefillList();
            host_.RenderAll();
            return;
        case idMnOpenInExplorer:
            // Failures are not shown: Explorer opens, or nothing happens.
            (void)OpeninexplorerClick(model.results, FocusedRow(), model.shell.Variables(),
                                      model.platform.shell);
            return;
        // The frame gets the same command id as a WM_COMMAND with code 0.
        case idMnAddToFavorites:
            // The favorites' view runs it; the window hands the item on.
            SendMessageW(host_.Frame(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
            return;
        default: return;
    }
}

// Only the result list gets this menu; other controls return false. While busy, true is returned
// and no menu shows.
bool RegistryPageView::OnContextMenu(HWND control, POINT screen) {
    if (control != list_) return false;
    MainWindowModel& model = host_.Model();
    if (model.window.busy) return true;
    // A position of (-1, -1) means the menu was asked for from the keyboard.
    if (screen.x == -1 && screen.y == -1) {
        // From the keyboard: under the focused row.
        RECT item{};
        // With no focused row, the item rectangle stays zero, and the menu opens 20 scaled pixels
        // right of the list's top-left corner.
        const std::optional<std::size_t> focused = FocusedRow();
        if (focused) {
            SendMessageW(list_, LB_GETITEMRECT, *focused, reinterpret_cast<LPARAM>(&item));
        }
        POINT corner{item.left + host_.Resources().dpi(20), item.bottom};
        ClientToScreen(list_, &corner);
        screen = corner;
    }
    // Found files get the file menu instead.
    if (model.window.view == ActiveView::FoundFiles) {
        ShowFileMenu(screen);
        return true;
    }
    // Which items are enabled comes from the model, given the focused row, the protected-keys
    // search setting and whether Shift is held.
    ResultMenuState state = model.results.ContextMenuState(
        FocusedRow(),
        model.window.searchProtectedKeys ? ProtectedKeysSearch::On : ProtectedKeysSearch::Off,
        GetKeyState(VK_SHIFT) < 0 ? ShiftKey::Held : ShiftKey::Up);
    // In the cache view, every item but Delete is greyed out, and Delete needs at least one
    // selected row.
    if (model.window.view == ActiveView::CacheIndex) {
        // Cache rows name no key: only their own Delete applies to them.
        state = ResultMenuState{};
        state.deleteSelected = model.results.SelectedCount() > 0;
    }
    const CaptionTable& captions = host_.Captions();
    UniqueMenu menu(CreatePopupMenu());
    auto item = [&](int id, CaptionId caption, bool enabled) {
        AppendMenuW(menu.get(), MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED),
                    static_cast<UINT_PTR>(id), Wide(captions.Text(caption)).c_str());
    };
    item(idMnOpen, CaptionId::mnopen, state.openInRegedit);
    item(idMnOpenInExplorer, CaptionId::mnOpenInExplorer, state.openInExplorer);
    item(idMnExport, CaptionId::mnexport, state.exportSelected);
    item(idMnAddToFavorites, CaptionId::mnaddfav, state.addToFavorites);
    item(idMnExclude, CaptionId::mnExclude, state.addToExclusionList);
    item(idMnTakeOwnership, CaptionId::mnutakeownership, state.takeOwnership);
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    item(idMnDelete, CaptionId::mnDelete, state.deleteSelected);
    // Open is the menu's default item, shown in bold.
    SetMenuDefaultItem(menu.get(), idMnOpen, FALSE);
    ShowMenu(menu.get(), screen);
    return true;
}

void RegistryPageView::ShowFileMenu(POINT screen) {
    MainWindowModel& model = host_.Model();
    // All three file items are enabled or greyed together, as the finder decides.
    if (model.window.busy || !model.finder) return;
    const bool enabled = model.finder->FileMenuEnabled();
    const CaptionTable& captions = host_.Captions();
    UniqueMenu menu(CreatePopupMenu());
    auto item = [&](int id, CaptionId caption) {
        AppendMenuW(menu.get(), MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED),
                    static_cast<UINT_PTR>(id), Wide(captions.Text(caption)).c_str());
    };
    item(idMnParentDir, CaptionId::mnParentDir);
    item(idMnProperties, CaptionId::mnProperties);
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    item(idMnDelFile, CaptionId::mnDelFile);
    SetMenuDefaultItem(menu.get(), idMnParentDir, FALSE);
    ShowMenu(menu.get(), screen);
}

// Each row's height comes from its text and the view's look. An index past the model's rows gets
// dpi(40). The height is capped at 255: for example, a row wanting 300 pixels gets 255.
bool RegistryPageView::OnMeasureItem(MEASUREITEMSTRUCT& item) {
    if (item.CtlType != ODT_LISTBOX || item.CtlID != idResultList) return false;
    const ResultList& results = host_.Model().results;
    const Dpi dpi = host_.Resources().dpi;
    const int height = item.itemID < results.RowCount()
                           ? ResultRowPixelHeight(results.Row(item.itemID).text, dpi,
                                                  RowLookOf(host_.Model().window))
                           : dpi(40);
    item.itemHeight = static_cast<UINT>(std::min(height, kMaximumItemHeight));
    return true;
}

// This paints one row of the result list; other owner-drawn controls return false so they are left
// to other handlers.
bool RegistryPageView::OnDrawItem(const DRAWITEMSTRUCT& item) {
    if (item.CtlType != ODT_LISTBOX || item.CtlID != idResultList) return false;
    // An item id of -1 comes with an empty box; there is no row to paint.
    if (item.itemID == static_cast<UINT>(-1)) return true;
    MainWindowModel& model = host_.Model();
    if (item.itemID >= model.results.RowCount()) {
        // The model was emptied and the list not yet refilled: nothing to draw.
        FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return true;
    }
    const GuiResources& resources = host_.Resources();
    RowPaint paint;
    paint.dc = item.hDC;
    paint.rect = item.rcItem;
    paint.selected = (item.itemState & ODS_SELECTED) != 0;
    paint.dpi = resources.dpi;
    paint.fonts = RowFonts{resources.Normal(), resources.Bold(), resources.Italic()};
    paint.glyphs = resources.glyphs.get();
    // Matches are highlighted with the filter text when there is one, and otherwise with the
    // window's search text.
    const std::string filterText = GetText(filter_);
    paint.highlight = filterText.empty() ? std::string_view(model.window.searchText)
                                         : std::string_view(filterText);
    paint.categoryTexts = &model.results.Texts();
    paint.defaultValueText = host_.Captions().Text(CaptionId::lbDefault);
    paint.look = RowLookOf(model.window);
    paint.cacheLabels = CacheLabels();
    // Cache rows name no value to look up.
    paint.stringValue = paint.look == RowLook::CacheEntry || paint.look == RowLook::FoundFile ||
                        ValueIsString(item.itemID);
    // Cache entries and found files skip the registry lookup in ValueIsString and count as
    // strings. Found files also get the system's small icons and the broken-shortcut text.
    if (paint.look == RowLook::FoundFile) {
        paint.systemIcons = SystemSmallIcons();
        paint.brokenShortcutText = host_.Captions().Text(CaptionId::iLNK);
        const std::string& text = model.results.Row(item.itemID).text;
        // An empty text gets no file icon, and neither does a text starting with '|'.
        if (!text.empty() && text.front() != '|') {
            // A duplicate's entry names no icon: it is looked up by the file's name.
            paint.fileIcon = model.platform.shell.SmallIconIndex(FoundFilePath(text), 0);
        }
    }
    PaintResultRow(paint, model.results.Row(item.itemID).text);
    // The focus rectangle is drawn after the row, on top of it.
    if ((item.itemState & ODS_FOCUS) != 0) DrawFocusRect(item.hDC, &item.rcItem);
    return true;
}

}  // namespace kestrover::gui
