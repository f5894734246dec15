// The tools list view.
#include "gui/ToolListView.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "gui/ControlIds.h"
#include "gui/MenuPainter.h"

namespace kestrover::gui {

namespace {

// The columns' first widths: the third and fourth as wide as a size and a date need (what the
// junk files show there), the name, the path and the last sharing the rest in these
// hundredths.
constexpr int kNameShare = 28;
constexpr int kPathShare = 42;

// Gathers the three captions ToolRowColour receives. It is rebuilt on every subitem paint, so a
// caption change shows at the next repaint.
ToolListTexts ToolTextsOf(const CaptionTable& captions, const CategoryTexts& categories) {
    ToolListTexts texts;
    texts.items = captions.Text(CaptionId::msgitems);
    texts.fileMissing = categories.categories[1];  // lbFILE
    texts.disabled = captions.Text(CaptionId::msdis);
    return texts;
}

}  // namespace

// With SHGFI_SYSICONINDEX, SHGetFileInfoW's return value is the system's small-icon list handle.
// The root path only serves to make the call, and the index written into info goes unused.
HIMAGELIST SystemSmallIcons() {
    SHFILEINFOW info{};
    return reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(
        L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

// Every view not listed here falls to the default case and uses the result list instead.
bool ShowsToolList(ActiveView view) {
    switch (view) {
        case ActiveView::JunkFiles:
        case ActiveView::StartupEntries:
        case ActiveView::Services:
        case ActiveView::Drivers:
        case ActiveView::InstalledApplications:
        case ActiveView::InternetExplorerAddOns:
        case ActiveView::ChromeExtensions:
            return true;
        default:
            return false;
    }
}

// LVS_OWNERDATA makes the list virtual: it holds only a row count, asks for texts and icons
// through LVN_GETDISPINFOW, and its selection is copied to the model by ReadSelection.
// LVS_SHAREIMAGELISTS keeps the list from destroying the system image list when the list goes.
void ToolListView::Create(HWND parent) {
    list_ = CreateControl(parent, WC_LISTVIEWW, idToolList,
                          WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS |
                              LVS_SHAREIMAGELISTS,
                          WS_EX_CLIENTEDGE);
    SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP |
                     LVS_EX_HEADERDRAGDROP);
    SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_SMALL,
                 reinterpret_cast<LPARAM>(SystemSmallIcons()));
    // Columns are inserted with a placeholder width of 100 and empty captions. Move shares out the
    // real widths, and SetColumns writes the captions once the model has them.
    for (std::size_t column = 0; column < kToolColumnCount; ++column) {
        LVCOLUMNW item{};
        item.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM | LVCF_FMT;
        // Only the info column is right-aligned; every other column is left-aligned.
        item.fmt = column == kInfoColumn ? LVCFMT_RIGHT : LVCFMT_LEFT;
        item.cx = 100;
        item.pszText = const_cast<wchar_t*>(L"");
        item.iSubItem = static_cast<int>(column);
        SendMessageW(list_, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&item));
    }
    ApplyFonts();
}

void ToolListView::ApplyFonts() { SetFont(list_, host_.Resources().Normal()); }

void ToolListView::Move(int x, int y, int width, int height) {
    MoveControl(list_, x, y, width, height);
    // The columns share the list's width until the user sizes one himself.
    if (columnsSizedByUser_ || width <= 0) return;
    RECT client{};
    GetClientRect(list_, &client);
    // A vertical scrollbar's width is kept back whether or not one shows, so a scrollbar appearing
    // as rows arrive does not push the last column out of sight.
    const int room = std::max(0, static_cast<int>(client.right) - GetSystemMetrics(SM_CXVSCROLL));
    // An unchanged room means the widths are already right, so repeated moves of the same size
    // leave the columns alone.
    if (room <= 0 || room == sharedWidth_) return;
    sharedWidth_ = room;
    const Dpi dpi = host_.Resources().dpi;
    HDC dc = GetDC(list_);
    HGDIOBJ old = SelectObject(dc, host_.Resources().Normal());
    // The sample texts are measured in the list's own font, with dpi(16) of padding each, so the
    // size and date columns fit their widest expected values at any DPI.
    const int sizeWidth = static_cast<int>(MeasureText(dc, L"1023.99 MB").cx) + dpi(16);
    const int dateWidth = static_cast<int>(MeasureText(dc, L"00/00/0000 00:00:00").cx) + dpi(16);
    SelectObject(dc, old);
    ReleaseDC(list_, dc);
    // rest never drops below dpi(150), so on a narrow list the columns together can be wider than
    // room and the list scrolls sideways.
    const int rest = std::max(dpi(150), room - sizeWidth - dateWidth);
    // Example: room 1000, sizeWidth 90 and dateWidth 150 give rest 760. The name gets 760*28/100 =
    // 212, the path 760*42/100 = 319 and the last column 760-212-319 = 229, so the five columns
    // add up to exactly room.
    const int widths[kToolColumnCount] = {rest * kNameShare / 100, rest * kPathShare / 100,
                                          sizeWidth, dateWidth,
                                          rest - rest * kNameShare / 100 - rest * kPathShare / 100};
    for (std::size_t column = 0; column < kToolColumnCount; ++column) {
        SendMessageW(list_, LVM_SETCOLUMNWIDTH, column, widths[column]);
    }
}

void ToolListView::Show(bool visible) { SetVisible(list_, visible); }

bool ToolListView::Visible() const { return IsWindowVisible(list_) != FALSE; }

// shownColumns_ remembers the captions last sent, so only columns whose caption changed are
// rewritten. It starts empty, matching the empty captions Create inserted.
void ToolListView::SetColumns() {
    const std::array<std::string, kToolColumnCount>& captions = host_.Model().tools.Columns();
    for (std::size_t column = 0; column < kToolColumnCount; ++column) {
        if (captions[column] == shownColumns_[column]) continue;
        std::wstring caption = Wide(captions[column]);
        LVCOLUMNW item{};
        item.mask = LVCF_TEXT;
        item.pszText = caption.data();
        SendMessageW(list_, LVM_SETCOLUMNW, column, reinterpret_cast<LPARAM>(&item));
        shownColumns_[column] = captions[column];
    }
}

void ToolListView::RefillList() {
    SetColumns();
    const ToolList& tools = host_.Model().tools;
    // syncing_ brackets the count change because the list can send state notifications while it
    // resets its items. Without it, OnNotify would read an empty selection back into the model.
    syncing_ = true;
    SendMessageW(list_, LVM_SETITEMCOUNT, tools.RowCount(), LVSICF_NOSCROLL);
    syncing_ = false;
    // The count comes first so the selection push has rows to mark. The arrow follows, then a full
    // repaint, since every row's text may have changed.
    PushSelection();
    ShowSortArrow();
    InvalidateRect(list_, nullptr, FALSE);
}

// Lighter than RefillList while rows stream in. It returns at once when the count already matches;
// otherwise it changes only the count and captions and leaves the selection and the arrow alone.
void ToolListView::AppendNewRows() {
    const std::size_t rows = host_.Model().tools.RowCount();
    const LRESULT shown = SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0);
    if (shown >= 0 && static_cast<std::size_t>(shown) == rows) return;
    SetColumns();
    syncing_ = true;
    // LVSICF_NOINVALIDATEALL avoids repainting rows already drawn, which suits appended rows. When
    // the list shrank, rows drawn past the new end must go, hence the full invalidate below.
    SendMessageW(list_, LVM_SETITEMCOUNT, rows, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    syncing_ = false;
    if (rows < static_cast<std::size_t>(std::max<LRESULT>(0, shown))) {
        InvalidateRect(list_, nullptr, FALSE);
    }
}

// Item index -1 applies the cleared state to every row at once. Each row the model has selected is
// then marked, and syncing_ keeps these changes from coming back through ReadSelection.
void ToolListView::PushSelection() {
    const ToolList& tools = host_.Model().tools;
    syncing_ = true;
    LVITEMW clear{};
    clear.stateMask = LVIS_SELECTED;
    SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
    LVITEMW select{};
    select.stateMask = LVIS_SELECTED;
    select.state = LVIS_SELECTED;
    for (std::size_t row = 0; row < tools.RowCount(); ++row) {
        if (tools.IsSelected(row)) {
            SendMessageW(list_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&select));
        }
    }
    syncing_ = false;
}

// Walks LVM_GETNEXTITEM from -1 until it returns -1 to collect the list's selection, and ignores
// indices past the model's rows. SetSelected is called only for rows whose state differs.
void ToolListView::ReadSelection() {
    ToolList& tools = host_.Model().tools;
    std::vector<bool> chosen(tools.RowCount(), false);
    for (LRESULT item = SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
         item >= 0;
         item = SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(item), LVNI_SELECTED)) {
        if (static_cast<std::size_t>(item) < chosen.size()) chosen[static_cast<std::size_t>(item)] = true;
    }
    for (std::size_t row = 0; row < chosen.size(); ++row) {
        if (tools.IsSelected(row) != chosen[row]) tools.SetSelected(row, chosen[row]);
    }
}

void ToolListView::ShowSortArrow() {
    // No arrow shows until a column has been clicked. After that, both flags are cleared on every
    // column and set on the sort column alone, so an earlier column's arrow disappears.
    if (!sorted_) return;
    const ListColumnSort& sort = host_.Model().listSort;
    HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
    for (std::size_t column = 0; column < kToolColumnCount; ++column) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        SendMessageW(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (static_cast<int>(column) == sort.Column()) {
            item.fmt |= sort.Ascending() ? HDF_SORTUP : HDF_SORTDOWN;
        }
        SendMessageW(header, HDM_SETITEMW, column, reinterpret_cast<LPARAM>(&item));
    }
}

// Gives nullopt when no row has focus (GETNEXTITEM gives -1) or when the focus index lies past the
// model's rows, as after rows were removed.
std::optional<std::size_t> ToolListView::FocusedRow() const {
    const LRESULT focused =
        SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
    if (focused < 0 || static_cast<std::size_t>(focused) >= host_.Model().tools.RowCount()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(focused);
}

void ToolListView::OpenFocusedInExplorer() {
    MainWindowModel& model = host_.Model();
    const ToolList& tools = model.tools;
    // The focused row when it is selected, else the first selected one.
    std::optional<std::size_t> row = FocusedRow();
    if (row && !tools.IsSelected(*row)) row.reset();
    for (std::size_t index = 0; !row && index < tools.RowCount(); ++index) {
        if (tools.IsSelected(index)) row = index;
    }
    if (!row) return;
    // A row with an empty path opens nothing.
    const std::string& path = tools.Row(*row).payload.path;
    // Explorer opens, or nothing happens.
    if (!path.empty()) (void)model.platform.shell.ExplorerSelect(path);
}

bool ToolListView::OnNotify(const NMHDR& header, LRESULT& result) {
    // The header handle is fetched on every notification. Returning false lets header
    // notifications go on to default handling.
    if (header.hwndFrom != nullptr &&
        header.hwndFrom == reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0))) {
        // The list hands on its header's notifications: a column the user sized keeps its width.
        if (header.code == HDN_ENDTRACKW || header.code == HDN_ENDTRACKA ||
            header.code == HDN_DIVIDERDBLCLICKW || header.code == HDN_DIVIDERDBLCLICKA) {
            // From then on Move no longer shares out widths for the rest of the view's life. A
            // double click on a divider counts as sizing too.
            columnsSizedByUser_ = true;
        }
        return false;
    }
    if (header.hwndFrom != list_) return false;
    MainWindowModel& model = host_.Model();
    const ToolList& tools = model.tools;
    // result stays 0 for handled codes that set nothing else.
    result = 0;
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            auto& display =
                const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
            const auto item = static_cast<std::size_t>(display.item.iItem);
            // Requests for rows past the model's count get no text, as can happen when the count
            // shrank before the list caught up.
            if (item >= tools.RowCount()) return true;
            const ToolRow& row = tools.Row(item);
            if ((display.item.mask & LVIF_IMAGE) != 0) display.item.iImage = row.icon;
            if ((display.item.mask & LVIF_TEXT) != 0 && display.item.pszText != nullptr &&
                display.item.cchTextMax > 0) {
                const std::wstring text = Wide(row.ColumnText(display.item.iSubItem));
                // At most cchTextMax-1 characters are copied before the terminator. Example: with
                // cchTextMax 260 and a 300-character text, 259 characters are copied and
                // pszText[259] gets the terminator.
                const std::size_t length =
                    std::min(static_cast<std::size_t>(display.item.cchTextMax) - 1, text.size());
                text.copy(display.item.pszText, length);
                display.item.pszText[length] = L'\0';
            }
            return true;
        }
        case LVN_ITEMCHANGED:
        case LVN_ODSTATECHANGED:
            // Changes the view makes itself (syncing_) and changes made while busy are ignored.
            // Otherwise the list's selection becomes the model's and the whole window redraws from
            // it. LVN_ODSTATECHANGED covers range selections, which owner-data lists report in one
            // notification.
            if (syncing_ || model.window.busy) return true;
            ReadSelection();
            host_.RenderAll();
            return true;
        case LVN_COLUMNCLICK: {
            if (model.window.busy) return true;
            const auto& click = reinterpret_cast<const NMLISTVIEW&>(header);
            // ColumnClick picks the column and the direction. The view's sortRows, when set, sorts
            // instead of the model's own sort, and RefillList then redraws the rows and moves the
            // arrow.
            model.listSort.ColumnClick(click.iSubItem);
            if (sortRows) {
                sortRows(model.listSort);
            } else {
                model.tools.Sort(model.listSort);
            }
            sorted_ = true;
            RefillList();
            host_.RenderAll();
            return true;
        }
        case NM_DBLCLK:
            OpenFocusedInExplorer();
            return true;
        case NM_CUSTOMDRAW: {
            auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
            switch (draw.nmcd.dwDrawStage) {
                // Requesting item and then subitem notifications lets each cell get its own text
                // colour. CDRF_DODEFAULT leaves the drawing itself to the list.
                case CDDS_PREPAINT: result = CDRF_NOTIFYITEMDRAW; return true;
                case CDDS_ITEMPREPAINT: result = CDRF_NOTIFYSUBITEMDRAW; return true;
                case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
                    const auto item = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
                    if (item < tools.RowCount()) {
                        draw.clrText = static_cast<COLORREF>(
                            ToolRowColour(tools.Row(item), draw.iSubItem, model.window.view,
                                          ToolTextsOf(host_.Captions(), model.results.Texts())));
                    }
                    result = CDRF_DODEFAULT;
                    return true;
                }
                default: result = CDRF_DODEFAULT; return true;
            }
        }
        default: return false;
    }
}

bool ToolListView::OnContextMenu(HWND control, POINT screen) {
    if (control != list_) return false;
    MainWindowModel& model = host_.Model();
    if (model.window.busy) return true;
    // (-1,-1) is how WM_CONTEXTMENU reports a menu opened from the keyboard. When no row has
    // focus, item stays zeroed, and the menu opens near the list's top-left corner.
    if (screen.x == -1 && screen.y == -1) {
        // From the keyboard: under the focused row.
        RECT item{};
        if (const std::optional<std::size_t> focused = FocusedRow()) {
            // LVM_GETITEMRECT reads which rectangle to return from left, so LVIR_BOUNDS goes there
            // before the call.
            item.left = LVIR_BOUNDS;
            SendMessageW(list_, LVM_GETITEMRECT, *focused, reinterpret_cast<LPARAM>(&item));
        }
        POINT corner{item.left + host_.Resources().dpi(20), item.bottom};
        ClientToScreen(list_, &corner);
        screen = corner;
    }
    // Both entries are greyed when no row is selected.
    const bool selected = model.tools.SelectedCount() > 0;
    const CaptionTable& captions = host_.Captions();
    UniqueMenu menu(CreatePopupMenu());
    AppendMenuW(menu.get(), MF_STRING | (selected ? MF_ENABLED : MF_GRAYED), idMnToolOpenInExplorer,
                Wide(captions.Text(CaptionId::mnOpenInExplorer)).c_str());
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.get(), MF_STRING | (selected ? MF_ENABLED : MF_GRAYED), idMnToolDelete,
                Wide(captions.Text(CaptionId::mnDelete)).c_str());
    MenuPainter::Adopt(menu.get(), {{idMnToolDelete, MenuIcon::Of(Glyph::MenuDelete)}});
    // TPM_RETURNCMD makes TrackPopupMenu return the chosen id, or 0 when dismissed, instead of
    // posting WM_COMMAND, so the choice runs through OnCommand here.
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON,
                       screen.x, screen.y, 0, host_.Frame(), nullptr));
    if (chosen != 0) OnCommand(chosen);
    return true;
}

// Returns false for ids this view does not own. Delete does nothing when no deleteSelected is set.
bool ToolListView::OnCommand(int id) {
    switch (id) {
        case idMnToolOpenInExplorer: OpenFocusedInExplorer(); return true;
        case idMnToolDelete:
            if (deleteSelected) deleteSelected();
            return true;
        default: return false;
    }
}

}  // namespace kestrover::gui
