// The rules dialog, built from a template in memory, over its model.
#include "gui/RulesDialogView.h"

#include <commctrl.h>
#include <shlobj.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/ControlIds.h"
#include "gui/DialogTemplate.h"
#include "gui/LanguageFile.h"
#include "gui/MenuPainter.h"

namespace kestrover::gui {

namespace {

// Identifies this view's subclass of the tree; the same id is passed when OnInit sets the subclass
// and when TreeProcedure removes it, so the two must stay equal.
constexpr UINT_PTR kTreeSubclass = 1;
// Posted when an in-place edit has ended: the tree then shows the model's texts again.
constexpr UINT kRefreshTreeMessage = WM_APP + 1;
// The spin box's range: the passes an auto-clean runs.
constexpr int kMostPasses = 99;

// Lets a tab's page draw its background, and its controls theirs, as the tab control's body
// is drawn (uxtheme's EnableThemeDialogTexture, where the system has it).
void UseTabBackground(HWND page) {
    using EnableTexture = HRESULT(WINAPI*)(HWND, DWORD);
    constexpr DWORD kEnableTabTexture = 0x6;  // ETDT_ENABLE | ETDT_USETABTEXTURE
    // The lookup runs once, on the first call, and its result (the function or null) is kept for
    // every later page; the library is not released here, so the pointer stays valid.
    static const EnableTexture enable = [] {
        HMODULE themes = LoadLibraryW(L"uxtheme.dll");
        return themes == nullptr ? nullptr
                                 : reinterpret_cast<EnableTexture>(reinterpret_cast<void*>(
                                       GetProcAddress(themes, "EnableThemeDialogTexture")));
    }();
    // Where the theme library or its export is absent, the page keeps its plain dialog background
    // and nothing else changes.
    if (enable != nullptr) enable(page, kEnableTabTexture);
}

// A check box of the auto-clean tab and the setting it shows.
struct AutoCleanBox {
    int id;
    // A pointer to the bool member the box mirrors; RenderAutoClean reads through it with
    // settings.*setting and ReadAutoClean writes through it, so one table serves both directions.
    bool AutoCleanSettings::*setting;
};
// The passes field, the two radio buttons and the recycle-bin box are not in the table, since none
// of them is a plain box-to-bool mapping; they are handled one by one.
constexpr AutoCleanBox kAutoCleanBoxes[] = {
    {idCkAutoRegistry, &AutoCleanSettings::registry},
    {idCkAutoActiveX, &AutoCleanSettings::activeX},
    {idCkAutoExecute, &AutoCleanSettings::execute},
    {idCkAutoMap, &AutoCleanSettings::networkDrives},
    {idCkAutoFind, &AutoCleanSettings::findFiles},
    {idCkAutoFiles, &AutoCleanSettings::openFiles},
    {idCkAutoUrl, &AutoCleanSettings::urls},
    {idCkAutoCompat, &AutoCleanSettings::compatibility},
    {idCkAutoStream, &AutoCleanSettings::streams},
    {idCkAutoStart, &AutoCleanSettings::startMenu},
    {idCkAutoIndex, &AutoCleanSettings::index},
    {idCkAutoJunk, &AutoCleanSettings::junk},
};

// A tree item's parameter: the group in the high bits, the rule plus one in the low ones (0 for
// the group itself).
LPARAM ParameterOf(const JunkNodeRef& node) {
    // Example: group 2, rule 5 gives (2 << 24) | 6 = 33554438, and group 3 itself gives 50331648
    // with low bits 0. The value round-trips only while the rule index plus one stays below 2^24.
    return static_cast<LPARAM>((static_cast<std::uint64_t>(node.group) << 24) |
                               (node.rule ? *node.rule + 1 : 0));
}

// The inverse of ParameterOf; it does not check the node against the model, so callers test it
// with Contains before use.
JunkNodeRef NodeOfParameter(LPARAM parameter) {
    const auto value = static_cast<std::uint64_t>(parameter);
    // Example: 33554438 & 0xFFFFFF = 6, so rule 5; 33554438 >> 24 = 2, so group 2. A low part of 0
    // leaves the reference a plain group.
    const std::size_t rule = static_cast<std::size_t>(value & 0xFFFFFF);
    JunkNodeRef node = JunkNodeRef::Group(static_cast<std::size_t>(value >> 24));
    if (rule != 0) node.rule = rule - 1;
    return node;
}

// The check boxes of the tree's state images, size x size: none (0), off (1), on (2) and
// partly (3), as the model numbers its states.
UniqueImageList CreateCheckImages(int size) {
    // Magenta fills every bitmap first and is handed to ImageList_AddMasked as the colour to mask
    // out, so only the drawn box stays opaque.
    constexpr COLORREF kTransparent = RGB(255, 0, 255);
    // The order in which the four images are added fixes their indices 0 to 3, which must match
    // the model's state numbers.
    UniqueImageList list(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 4, 0));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The box is thirteen sixteenths of the image, at least 9 pixels: at size 16 it is 13 with
    // offset 1, at size 24 it is 19 with offset 2.
    const int box = std::max(9, size * 13 / 16);
    const int offset = (size - box) / 2;
    // State 0 stays all transparent, so a node whose state is 0 shows no check box.
    for (int state = 0; state < 4; ++state) {
        UniqueGdiObject bitmap(CreateCompatibleBitmap(screen, size, size));
        // The bitmap is selected into the memory DC only while drawing and is deselected again
        // before ImageList_AddMasked takes it.
        HGDIOBJ old = SelectObject(dc, bitmap.get());
        RECT all{0, 0, size, size};
        UniqueGdiObject clear(CreateSolidBrush(kTransparent));
        FillRect(dc, &all, static_cast<HBRUSH>(clear.get()));
        if (state > 0) {
            RECT frame{offset, offset, offset + box, offset + box};
            UINT flags = DFCS_BUTTONCHECK | DFCS_FLAT;
            // Only the On state draws the tick; Off and Partly both start from an empty flat box.
            if (state == static_cast<int>(CheckState::On)) flags |= DFCS_CHECKED;
            DrawFrameControl(dc, &frame, DFC_BUTTON, flags);
            if (state == static_cast<int>(CheckState::Partly)) {
                // Some rules on, some off: a filled square inside the box.
                const int inset = std::max(3, box / 4);
                // At size 16 the box of 13 gives an inset of max(3, 13 / 4) = 3, so the grey
                // square spans 4 to 10 on each axis.
                RECT mark{offset + inset, offset + inset, offset + box - inset,
                          offset + box - inset};
                UniqueGdiObject fill(CreateSolidBrush(RGB(96, 96, 96)));
                FillRect(dc, &mark, static_cast<HBRUSH>(fill.get()));
            }
        }
        SelectObject(dc, old);
        ImageList_AddMasked(list.get(), static_cast<HBITMAP>(bitmap.get()), kTransparent);
    }
    // The memory DC and the screen DC are released once all four images are in the list; the
    // caller keeps the returned list alive while the tree uses it.
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return list;
}

// The folder picker of the path field's browse button, opened on startFolder.
std::optional<std::string> PickFolder(HWND owner, const std::string& title,
                                      std::string_view startFolder) {
    // Both wide strings live to the end of the function, so the pointers put into browse stay
    // valid while the modal picker runs.
    const std::wstring start = Wide(startFolder);
    const std::wstring caption = Wide(title);
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.lpszTitle = caption.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // A lambda with no captures converts to the plain callback pointer the structure needs.
    browse.lpfn = [](HWND window, UINT message, LPARAM, LPARAM data) -> int {
        // Here data is browse.lParam: the start folder's text, or 0 when none was given, in which
        // case the picker opens at its default place.
        if (message == BFFM_INITIALIZED && data != 0) {
            // TRUE tells the picker that the lParam is a path string rather than an item list.
            SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
        }
        return 0;
    };
    browse.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    // Blocks until the user chooses or cancels; null means cancelled.
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (chosen == nullptr) return std::nullopt;
    std::wstring path(MAX_PATH + 1, L'\0');
    // A chosen item with no file-system path yields nullopt, just as a cancel does.
    const bool named = SHGetPathFromIDListW(chosen, path.data()) != FALSE;
    // The item list is freed before the result is checked, so it is released on both outcomes.
    ILFree(chosen);
    if (!named) return std::nullopt;
    // Trims the buffer back to the characters written before the first null.
    path.resize(wcslen(path.c_str()));
    return Narrow(path);
}

// Binds a RulesDialog model to a modal dialog made of a tab control and four child pages. The
// model holds the state and decisions; the view copies model values into controls, turns user
// actions into model calls and redraws what changed. The syncing_ flag marks the view's own
// control writes, so that their change notifications are not read back as input.
class RulesDialogView {
public:
    // Both references must outlive the view; RunRulesDialog keeps the model and the captions on
    // its stack for the whole modal run.
    RulesDialogView(RulesDialog& model, const CaptionTable& captions)
        : model_(model), captions_(captions) {}

    // Returns only once the dialog has ended, through CloseDialog or through an exception in a
    // handler.
    void Run(HWND owner);

private:
    // The tree items of one group, indexed as the model indexes its groups and rules, so ItemOf
    // maps a node to its item without asking the tree.
    struct GroupItems {
        HTREEITEM item = nullptr;
        std::vector<HTREEITEM> rules;
    };

    // Windows calls plain functions, so each trampoline recovers the view, from the window's
    // DWLP_USER slot or from the subclass data, and calls the member.
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // The pages of the tabs: child dialogs that hand every message to the view.
    static INT_PTR CALLBACK PageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK TreeProcedure(HWND tree, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR self);

    // A message of the dialog or of one of its pages (window).
    INT_PTR Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Must run after the tab items exist and before any lookup of a page's control.
    void CreatePages();
    LRESULT TreeMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInit();
    void OnCommand(int id, int code);
    bool OnNotify(const NMHDR& header, LRESULT& result);
    LRESULT OnCustomDraw(NMTVCUSTOMDRAW& draw);
    void OnContextMenu(POINT screen);

    void ShowTab(RulesTab tab);
    // The tree again from the model: its items, states, expanded groups and selection.
    void RebuildTree();
    // The check boxes and colours again, the items left as they are.
    void RenderTreeStates();
    // The fields and the variable from the model.
    void RenderFields();
    void RenderButtons();
    void RenderAutoClean();
    void ReadAutoClean();
    // Reads the editors and the auto-clean tab, saves through the model and ends the dialog.
    void CloseDialog();

    // A null item, a failed lookup or a node that the model no longer has all give nullopt.
    std::optional<JunkNodeRef> NodeOf(HTREEITEM item) const;
    HTREEITEM ItemOf(const JunkNodeRef& node) const;
    HTREEITEM SelectedItem() const;
    // Selects the item as the user does: the model follows, and the fields with it.
    void SelectItem(HTREEITEM item);
    // The full refresh after the model's rules changed shape: the items are created again and the
    // fields refilled.
    void AfterTreeChange();

    // A control of the dialog or of any page.
    HWND Control(int id) const {
        // Pages are searched in RulesTab order before the dialog itself, so an id must be unique
        // across pages. Before CreatePages the page handles are null, the lookups fail and only
        // the dialog's own controls are found, as the tab control is in OnInit.
        for (HWND page : pages_) {
            if (HWND control = GetDlgItem(page, id)) return control;
        }
        return GetDlgItem(dialog_, id);
    }

    RulesDialog& model_;
    const CaptionTable& captions_;
    HWND dialog_ = nullptr;
    std::array<HWND, 4> pages_{};  // by RulesTab
    HWND tree_ = nullptr;
    // Holds the state images that the tree draws from; as a member it lives through the whole
    // modal run.
    UniqueImageList checkImages_;
    std::vector<GroupItems> items_;
    std::set<std::string> expandedGroups_;  // by their texts, across rebuilds
    bool syncing_ = false;       // the view itself changes the controls: no command follows
    bool editingByKey_ = false;  // F2 asked for the in-place edit that begins now
};

// The outer template holds only the tab control and the Close button; OnInit creates the pages
// later, over the tab control.
void RulesDialogView::Run(HWND owner) {
    // Sizes are in dialog units of the 8-point shell font; DS_SHELLFONT needs the font named here.
    DialogTemplate form(DS_MODALFRAME | DS_SHELLFONT | DS_CENTER | WS_POPUP | WS_CAPTION |
                            WS_SYSMENU,
                        412, 300, L"MS Shell Dlg", 8);
    form.Item(WC_TABCONTROLW, WS_TABSTOP | WS_GROUP, 4, 4, 404, 272, idRulesTabs);
    form.Item(kButtonAtom, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 346, 281, 60, 14,
              idBtRulesClose);
    // The view's address reaches Procedure as the WM_INITDIALOG lParam, where it is stored for
    // every later message.
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.Get(), owner, &Procedure,
                            reinterpret_cast<LPARAM>(this));
}

// Builds four child dialogs from in-memory templates, one per tab in RulesTab order, and lays each
// over the tab control's display area.
void RulesDialogView::CreatePages() {
    // DS_CONTROL lets a page take part in the parent's keyboard navigation as if its controls were
    // the dialog's own.
    const DWORD pageStyle = DS_SHELLFONT | DS_CONTROL | WS_CHILD;
    const DWORD box = BS_AUTOCHECKBOX | WS_TABSTOP;
    const DWORD label = SS_LEFT | SS_NOPREFIX;
    const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    // The pages' template size in dialog units; the actual placement below uses the tab control's
    // adjusted rectangle instead.
    constexpr short kWidth = 394;
    constexpr short kHeight = 248;

    // The rules.
    DialogTemplate rules(pageStyle, kWidth, kHeight, L"MS Shell Dlg", 8);
    rules.Item(kStaticAtom, label, 6, 7, 54, 8, idRulesVariableLabel);
    // For a drop-down list the height of 160 is the height of the opened list, not of the closed
    // box.
    rules.Item(kComboBoxAtom, WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, 62, 5, 112,
               160, idRulesVariable);
    // Read-only: it shows the chosen variable's value, which RenderFields refills from the model.
    rules.Item(kEditAtom, WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, 178, 5, 212, 12,
               idRulesVariableValue);
    rules.Item(kButtonAtom, BS_GROUPBOX, 2, 22, 390, 70, idRulesNewRuleGroup);
    rules.Item(kStaticAtom, label, 10, 37, 50, 8, idRulesNameLabel);
    rules.Item(kEditAtom, edit | WS_GROUP, 62, 35, 120, 12, idRulesName);
    rules.Item(kStaticAtom, label, 190, 37, 56, 8, idRulesCommentLabel);
    rules.Item(kEditAtom, edit, 248, 35, 136, 12, idRulesComment);
    rules.Item(kStaticAtom, label, 10, 54, 50, 8, idRulesPathLabel);
    rules.Item(kEditAtom, edit, 62, 52, 302, 12, idRulesPath);
    rules.Item(kButtonAtom, BS_PUSHBUTTON | WS_TABSTOP, 366, 52, 18, 12, idBtRulesBrowse, L"...");
    rules.Item(kButtonAtom, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 62, 71, 62, 14, idBtRulesAdd);
    rules.Item(kButtonAtom, BS_PUSHBUTTON | WS_TABSTOP, 128, 71, 62, 14, idBtRulesModify);
    rules.Item(kButtonAtom, BS_PUSHBUTTON | WS_TABSTOP, 194, 71, 62, 14, idBtRulesDelete);
    rules.Item(kButtonAtom, BS_PUSHBUTTON | WS_TABSTOP, 296, 71, 88, 14, idBtRulesAutoselect);
    // TVS_EDITLABELS allows in-place editing, but TVN_BEGINLABELEDITW refuses any edit that F2 did
    // not start.
    rules.Item(WC_TREEVIEWW,
               WS_BORDER | WS_TABSTOP | WS_GROUP | TVS_HASBUTTONS | TVS_HASLINES |
                   TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_EDITLABELS,
               2, 96, 390, 150, idRulesTree);

    // The auto-clean choice in two columns: the registry passes over the junk files, the
    // history lists over the Explorer traces, each in its group.
    DialogTemplate autoClean(pageStyle, kWidth, kHeight, L"MS Shell Dlg", 8);
    autoClean.Item(kButtonAtom, BS_GROUPBOX, 2, 4, 192, 104, idAutoRegistryGroup);
    autoClean.Item(kButtonAtom, box | WS_GROUP, 10, 18, 180, 10, idCkAutoRegistry);
    autoClean.Item(kStaticAtom, label, 22, 36, 60, 8, idAutoPassesLabel);
    // ES_NUMBER keeps typed input to digits; ReadAutoClean still parses the text.
    autoClean.Item(kEditAtom, edit | ES_NUMBER, 84, 34, 30, 12, idAutoPasses);
    // UDS_AUTOBUDDY pairs the arrows with the passes field created just before it, and
    // UDS_SETBUDDYINT writes the position into that field as text.
    autoClean.Item(UPDOWN_CLASSW,
                   UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS |
                       UDS_NOTHOUSANDS,
                   114, 34, 10, 12, idAutoPassesSpin);
    autoClean.Item(kButtonAtom, box, 22, 52, 168, 10, idCkAutoActiveX);
    // WS_GROUP on the first radio button starts the pair that BS_AUTORADIOBUTTON moves between;
    // the next WS_GROUP, on the junk box, ends it.
    autoClean.Item(kButtonAtom, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 22, 70, 168, 10,
                   idRbAutoSelectAll);
    autoClean.Item(kButtonAtom, BS_AUTORADIOBUTTON, 22, 84, 168, 10, idRbAutoSelectGreen);
    autoClean.Item(kButtonAtom, BS_GROUPBOX, 2, 114, 192, 44, idAutoFilesGroup);
    autoClean.Item(kButtonAtom, box | WS_GROUP, 10, 128, 180, 10, idCkAutoJunk);
    autoClean.Item(kButtonAtom, box, 22, 142, 168, 10, idCkAutoToBin);
    autoClean.Item(kButtonAtom, BS_GROUPBOX, 200, 4, 192, 104, idAutoHistoryGroup);
    const int historyBoxes[] = {idCkAutoExecute, idCkAutoMap, idCkAutoFind,
                                idCkAutoFiles,   idCkAutoUrl, idCkAutoCompat};
    for (std::size_t index = 0; index < std::size(historyBoxes); ++index) {
        // Each history box sits 14 units below the previous one: the sixth lands at 18 + 14 * 5 =
        // 88, inside the group box that ends at 108.
        autoClean.Item(kButtonAtom, box | (index == 0 ? WS_GROUP : 0), 208,
                       static_cast<short>(18 + 14 * index), 180, 10, historyBoxes[index]);
    }
    autoClean.Item(kButtonAtom, BS_GROUPBOX, 200, 114, 192, 58, idAutoTracesGroup);
    const int traceBoxes[] = {idCkAutoStream, idCkAutoStart, idCkAutoIndex};
    for (std::size_t index = 0; index < std::size(traceBoxes); ++index) {
        // The same pattern: the third trace box lands at 128 + 28 = 156, inside the group box that
        // ends at 172.
        autoClean.Item(kButtonAtom, box | (index == 0 ? WS_GROUP : 0), 208,
                       static_cast<short>(128 + 14 * index), 180, 10, traceBoxes[index]);
    }

    // The recent-files and cookies files as text.
    const DWORD editor = WS_BORDER | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                         ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL;
    DialogTemplate recent(pageStyle, kWidth, kHeight, L"MS Shell Dlg", 8);
    recent.Item(kEditAtom, editor, 2, 4, 390, 242, idRulesRecentFiles);
    DialogTemplate cookies(pageStyle, kWidth, kHeight, L"MS Shell Dlg", 8);
    cookies.Item(kEditAtom, editor, 2, 4, 390, 242, idRulesCookies);

    // Each page over the tab control's body.
    HWND tabs = GetDlgItem(dialog_, idRulesTabs);
    RECT body{};
    // The tab control's window rectangle is in screen coordinates; mapping both corners into the
    // dialog's client space gives the coordinates that the pages are placed in.
    GetWindowRect(tabs, &body);
    MapWindowPoints(HWND_DESKTOP, dialog_, reinterpret_cast<POINT*>(&body), 2);
    // With FALSE, the message shrinks the rectangle from the whole control to its display area
    // beside the tab strip.
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&body));
    // The order must match RulesTab and the tab items that OnInit inserts, since ShowTab indexes
    // pages_ by the tab's number.
    const DialogTemplate* templates[] = {&rules, &autoClean, &recent, &cookies};
    HWND after = tabs;
    for (std::size_t index = 0; index < pages_.size(); ++index) {
        // Each page gets the view's address as its WM_INITDIALOG lParam, which PageProcedure
        // stores.
        pages_[index] = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), templates[index]->Get(),
                                                   dialog_, &PageProcedure,
                                                   reinterpret_cast<LPARAM>(this));
        UseTabBackground(pages_[index]);
        // In the tab order the pages follow the tabs, before Close.
        SetWindowPos(pages_[index], after, body.left, body.top, body.right - body.left,
                     body.bottom - body.top, SWP_NOACTIVATE);
        // Chaining each page after the previous one keeps the pages in tab order, after the tabs
        // and before Close.
        after = pages_[index];
    }
}

// Every exception from a handler is caught here, so none crosses into the dialog manager; the
// dialog then ends with IDCANCEL.
INT_PTR CALLBACK RulesDialogView::Procedure(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Stored before OnInit runs, so that any message arriving during OnInit already finds the
        // view.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* view = reinterpret_cast<RulesDialogView*>(lParam);
        view->dialog_ = dialog;
        try {
            view->OnInit();
        } catch (const std::exception&) {
            EndDialog(dialog, IDCANCEL);
        }
        // Returning FALSE keeps the dialog manager from moving the focus that ShowTab set at the
        // end of OnInit.
        return FALSE;  // the focus is set
    }
    auto* view = reinterpret_cast<RulesDialogView*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // Messages that arrive before WM_INITDIALOG find no view yet and get default handling.
    if (view == nullptr) return FALSE;
    try {
        return view->Handle(dialog, message, wParam, lParam);
    } catch (const std::exception&) {
        // Nothing is written: the dialog ends without saving.
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
}

// A page forwards only the messages that the view acts on; every other message gets the page's
// default dialog handling.
INT_PTR CALLBACK RulesDialogView::PageProcedure(HWND page, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(page, DWLP_USER, lParam);
        return FALSE;
    }
    auto* view = reinterpret_cast<RulesDialogView*>(GetWindowLongPtrW(page, DWLP_USER));
    if (view == nullptr) return FALSE;
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CONTEXTMENU:
        case WM_CTLCOLOREDIT:
        case WM_MEASUREITEM:
        case WM_DRAWITEM:
            try {
                // The page's own handle is passed, so that a WM_NOTIFY result is stored on the
                // window that received the notification.
                return view->Handle(page, message, wParam, lParam);
            } catch (const std::exception&) {
                // Nothing is written: the dialog ends without saving.
                EndDialog(view->dialog_, IDCANCEL);
                return TRUE;
            }
        default: return FALSE;
    }
}

// Returns TRUE for messages handled here and FALSE to leave them to the dialog manager.
INT_PTR RulesDialogView::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Every command counts as handled, whether or not OnCommand acted on it.
        case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_NOTIFY: {
            LRESULT result = 0;
            if (!OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result)) return FALSE;
            // A dialog procedure returns a notification's result through DWLP_MSGRESULT; the
            // INT_PTR return only says that the message was handled.
            SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
            return TRUE;
        }
        case WM_CONTEXTMENU:
            // A context menu asked for anywhere but the tree falls through to default handling.
            if (reinterpret_cast<HWND>(wParam) != tree_) return FALSE;
            // The short casts keep negative screen coordinates, as on monitors left of or above
            // the primary one, and let the keyboard's (-1, -1) reach OnContextMenu unchanged.
            OnContextMenu(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return TRUE;
        case WM_CTLCOLOREDIT:
            // A path that ends with a variable names no files yet: it is shown in maroon.
            if (reinterpret_cast<HWND>(lParam) == Control(idRulesPath)) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                // No colour from the model means the normal window text colour.
                const std::optional<std::uint32_t> colour = model_.PathFieldColour();
                SetTextColor(dc, colour ? static_cast<COLORREF>(*colour) : GetSysColor(COLOR_WINDOWTEXT));
                SetBkColor(dc, GetSysColor(COLOR_WINDOW));
                // The returned brush paints the edit's background; it is a system colour brush, so
                // nothing needs to be freed.
                return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
            }
            return FALSE;
        case WM_MEASUREITEM: {
            auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // Only owner-drawn menu items, such as those of the tree's context menu, go to
            // MenuPainter; everything else returns FALSE.
            return item.CtlType == ODT_MENU && MenuPainter::OnMeasureItem(item) ? TRUE : FALSE;
        }
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            return item.CtlType == ODT_MENU && MenuPainter::OnDrawItem(item) ? TRUE : FALSE;
        }
        // The caption's close box saves, just as the Close button does.
        case WM_CLOSE: CloseDialog(); return TRUE;
        // Posted from TVN_ENDLABELEDITW, so it arrives after the edit control is gone.
        case kRefreshTreeMessage: RebuildTree(); return TRUE;
        default: return FALSE;
    }
}

LRESULT CALLBACK RulesDialogView::TreeProcedure(HWND tree, UINT message, WPARAM wParam,
                                                LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    // The subclass is removed when the tree's last message arrives, and the message is still
    // passed on below.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(tree, &TreeProcedure, kTreeSubclass);
    try {
        return reinterpret_cast<RulesDialogView*>(self)->TreeMessage(message, wParam, lParam);
    } catch (const std::exception&) {
        // After an exception the message still gets the tree's default handling, and the dialog
        // stays open.
        return DefSubclassProc(tree, message, wParam, lParam);
    }
}

// Routes the tree's input so that check boxes, Space and F2 go through the model instead of the
// tree's own defaults.
LRESULT RulesDialogView::TreeMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_LBUTTONDOWN: {
            // A click on a node selects it; on its check box it also toggles it.
            TVHITTESTINFO hit{};
            // The hit test uses the press position and runs before the default handling, which may
            // move the selection or start a drag.
            hit.pt = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            HTREEITEM item = reinterpret_cast<HTREEITEM>(
                SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
            const bool onCheckBox = (hit.flags & TVHT_ONITEMSTATEICON) != 0;
            // The default handling runs first, so the tree takes the focus and makes its own
            // selection before the model is told.
            const LRESULT result = DefSubclassProc(tree_, message, wParam, lParam);
            if (item != nullptr && (hit.flags & TVHT_ONITEM) != 0) {
                // SelectItem brings the model to this node whether or not the tree's selection
                // changed.
                SelectItem(item);
                if (const std::optional<JunkNodeRef> node = NodeOf(item); node && onCheckBox) {
                    // Only a click on the state image toggles; a click on the label just selects.
                    model_.tRulesClick(*node, TreeHit::CheckBox);
                    // A toggle can change a group's state and its rules' states together, so every
                    // state image is redrawn, not only this item's.
                    RenderTreeStates();
                    RenderFields();
                }
            }
            return result;
        }
        case WM_KEYDOWN:
            // Space is swallowed both as a key-down and as a character, so the tree's own handling
            // of it never runs; the model acts on it once, at the key-up.
            if (wParam == VK_SPACE) return 0;  // toggled when the key is released
            if (wParam == VK_F2) {
                if (HTREEITEM item = SelectedItem()) {
                    // The flag is set only during this call: TVM_EDITLABELW sends
                    // TVN_BEGINLABELEDITW before it returns, and OnNotify allows the edit only
                    // while the flag is set.
                    editingByKey_ = true;
                    SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item));
                    editingByKey_ = false;
                }
                return 0;
            }
            break;
        case WM_CHAR:
            // Swallowing the character also keeps Space out of the tree's type-to-find search.
            if (wParam == L' ') return 0;
            break;
        case WM_KEYUP: {
            // The default handling runs first, so a key such as an arrow has moved the selection
            // before the model reads the key.
            const LRESULT result = DefSubclassProc(tree_, message, wParam, lParam);
            const TreeKey key = wParam == VK_SPACE ? TreeKey::Space
                                : wParam == VK_F2  ? TreeKey::F2
                                                   : TreeKey::Other;
            model_.tRulesKeyUp(key);
            // After F2 the in-place edit is open, and the fields and states are not redrawn.
            if (key != TreeKey::F2) {
                RenderTreeStates();
                RenderFields();
            }
            return result;
        }
        default: break;
    }
    return DefSubclassProc(tree_, message, wParam, lParam);
}

// The order matters: tab items, then pages, then captions, then the controls' contents, then the
// tree, and last the opening tab, which also sets the focus.
void RulesDialogView::OnInit() {
    const RulesDialogTexts& texts = model_.Texts();
    // The tabs first: the pages go over the body the tabs leave.
    HWND tabs = Control(idRulesTabs);
    const std::string* tabCaptions[] = {&texts.rulesTab, &texts.autoCleanTab,
                                        &texts.recentFilesTab, &texts.cookiesTab};
    for (std::size_t index = 0; index < std::size(tabCaptions); ++index) {
        // Tab captions are shown without their mnemonic mark; the labels set below keep theirs.
        std::wstring caption = Wide(WithoutMnemonic(*tabCaptions[index]));
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        // The index is the tab's position, so the tabs are inserted in RulesTab order to match
        // pages_.
        SendMessageW(tabs, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
    }
    CreatePages();
    tree_ = Control(idRulesTree);
    SetText(dialog_, texts.caption);
    SetText(Control(idRulesVariableLabel), captions_.Text(CaptionId::lbRuleVariable));
    SetText(Control(idRulesNewRuleGroup), WithoutMnemonic(texts.addNew));
    SetText(Control(idRulesNameLabel), texts.nameLabel);
    SetText(Control(idRulesCommentLabel), texts.commentLabel);
    SetText(Control(idRulesPathLabel), texts.pathLabel);
    SetText(Control(idBtRulesAdd), texts.add);
    SetText(Control(idBtRulesModify), texts.modify);
    SetText(Control(idBtRulesDelete), texts.remove);
    SetText(Control(idBtRulesAutoselect), texts.autoselect);
    SetText(Control(idBtRulesClose), texts.close);
    SetText(Control(idAutoRegistryGroup), WithoutMnemonic(captions_.Text(CaptionId::subRegClean)));
    SetText(Control(idAutoHistoryGroup), WithoutMnemonic(captions_.Text(CaptionId::grpHistory)));
    SetText(Control(idAutoTracesGroup),
            WithoutMnemonic(captions_.Text(CaptionId::grpExplorerTraces)));
    SetText(Control(idAutoFilesGroup), WithoutMnemonic(captions_.Text(CaptionId::grpFiles)));
    const std::pair<int, const std::string*> boxCaptions[] = {
        {idCkAutoRegistry, &texts.registry},   {idAutoPassesLabel, &texts.passes},
        {idCkAutoActiveX, &texts.activeX},     {idRbAutoSelectAll, &texts.selectAll},
        {idRbAutoSelectGreen, &texts.selectGreen}, {idCkAutoIndex, &texts.index},
        {idCkAutoExecute, &texts.execute},     {idCkAutoMap, &texts.networkDrives},
        {idCkAutoFind, &texts.findFiles},      {idCkAutoCompat, &texts.compatibility},
        {idCkAutoUrl, &texts.urls},            {idCkAutoFiles, &texts.openFiles},
        {idCkAutoJunk, &texts.junk},           {idCkAutoToBin, &texts.toRecycleBin},
        {idCkAutoStart, &texts.startMenu},     {idCkAutoStream, &texts.streams},
    };
    // Control searches every page, so one table covers both columns of the auto-clean page.
    for (const auto& [id, caption] : boxCaptions) SetText(Control(id), *caption);

    // Filling the combo box and the editors raises change notifications, which OnCommand would
    // otherwise read as user input.
    syncing_ = true;
    HWND variables = Control(idRulesVariable);
    for (std::size_t index = 0; index < model_.VariableCount(); ++index) {
        // CB_ADDSTRING copies the text into the list, so the temporary wide string only has to
        // live until the call returns.
        SendMessageW(variables, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(Wide(model_.Variable(index)).c_str()));
    }
    // The editors take files of any length, shown as they are.
    for (int id : {idRulesRecentFiles, idRulesCookies}) {
        // A limit of 0 lifts the edit control's default text limit.
        SendMessageW(Control(id), EM_SETLIMITTEXT, 0, 0);
    }
    SetText(Control(idRulesRecentFiles), model_.recentFilesText);
    SetText(Control(idRulesCookies), model_.cookiesText);
    // The arrows run from 0 to kMostPasses; ReadAutoClean reads the typed text separately.
    SendMessageW(Control(idAutoPassesSpin), UDM_SETRANGE32, 0, kMostPasses);
    syncing_ = false;

    const UINT dpi = GetDpiForWindow(dialog_);
    // GetDpiForWindow returns 0 on failure, and that is treated as 96; at 144 DPI the check images
    // are MulDiv(16, 144, 96) = 24 pixels.
    checkImages_ = CreateCheckImages(MulDiv(16, static_cast<int>(dpi == 0 ? 96 : dpi), 96));
    // The state images must be in place before RebuildTree gives each item its state image index.
    SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(checkImages_.get()));
    SetWindowSubclass(tree_, &TreeProcedure, kTreeSubclass, reinterpret_cast<DWORD_PTR>(this));
    // The lambda holds the view's address, so the model may call it only while the dialog runs.
    model_.browseForFolder = [this](std::string_view startFolder) {
        return PickFolder(dialog_, model_.Texts().pathLabel, startFolder);
    };

    RebuildTree();
    RenderFields();
    RenderAutoClean();
    // ShowTab comes last because it moves the focus into a page that must already be filled.
    ShowTab(model_.Tab());
}

void RulesDialogView::ShowTab(RulesTab tab) {
    model_.ShowTab(tab);
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so setting the tab here does not loop back through
    // OnNotify.
    SendMessageW(Control(idRulesTabs), TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    for (std::size_t index = 0; index < pages_.size(); ++index) {
        // Exactly one page is shown: the one whose index equals the tab's number.
        SetVisible(pages_[index], index == static_cast<std::size_t>(tab));
    }
    switch (tab) {
        // The name field: a tree given the keyboard would select its first node, and the
        // fields would show it before the user chose one.
        case RulesTab::Rules: SetFocus(Control(idRulesName)); break;
        case RulesTab::AutoClean: SetFocus(Control(idCkAutoRegistry)); break;
        case RulesTab::RecentFiles: SetFocus(Control(idRulesRecentFiles)); break;
        case RulesTab::Cookies: SetFocus(Control(idRulesCookies)); break;
    }
}

// Most commands become one model call followed by the smallest redraw that its result needs; a
// model call that returns false changed nothing, and nothing is redrawn.
void RulesDialogView::OnCommand(int id, int code) {
    switch (id) {
        case idRulesVariable:
            if (code == CBN_SELCHANGE && !syncing_) {
                const LRESULT chosen = SendMessageW(Control(idRulesVariable), CB_GETCURSEL, 0, 0);
                // CB_GETCURSEL returns a negative value when nothing is chosen; the model is then
                // left alone, but the fields are still redrawn.
                if (chosen >= 0) model_.cbVarChange(static_cast<std::size_t>(chosen));
                RenderFields();
            }
            return;
        case idRulesName:
        case idRulesComment:
        case idRulesPath:
            // SetText in RenderFields raises EN_CHANGE as well; syncing_ keeps those writes from
            // coming back as edits.
            if (code != EN_CHANGE || syncing_) return;
            (id == idRulesName ? model_.tn : id == idRulesComment ? model_.tc : model_.tp) =
                GetText(Control(id));
            // The repaint makes the edit ask again through WM_CTLCOLOREDIT, so the path's colour
            // follows the new text.
            if (id == idRulesPath) InvalidateRect(Control(idRulesPath), nullptr, TRUE);
            RenderButtons();
            return;
        case idBtRulesBrowse:
            // The model opens the picker through browseForFolder; only a chosen folder changes the
            // fields.
            if (model_.BrowseClick()) RenderFields();
            return;
        case idBtRulesAdd:
            if (model_.btAddClick()) AfterTreeChange();
            return;
        case idBtRulesModify:
            if (model_.btModClick()) AfterTreeChange();
            return;
        case idBtRulesDelete:
        case idMnRulesDelete:
            if (model_.btDelClick()) AfterTreeChange();
            return;
        case idBtRulesAutoselect:
            (void)model_.btautoselClick();
            // The autoselect result is not checked; the states are redrawn in any case.
            RenderTreeStates();
            return;
        case idMnRulesOpenDirectory:
            // Explorer opens, or nothing happens.
            (void)model_.mnOpenDirectoryClick();
            return;
        case idAutoPasses:
            // Typing in the passes field, or the spin writing into it, is read at once; the writes
            // that RenderAutoClean makes are skipped through syncing_.
            if (code == EN_CHANGE && !syncing_) ReadAutoClean();
            return;
        case idCkAutoJunk:
        case idCkAutoRegistry:
            // These two boxes enable other controls, so after the settings are read the page is
            // redrawn to enable or disable the controls that depend on them.
            ReadAutoClean();
            RenderAutoClean();
            return;
        case idBtRulesClose: CloseDialog(); return;
        case IDOK:
        case IDCANCEL:
            // Enter and Escape end an in-place edit of the tree; elsewhere Enter does nothing
            // and Escape closes, as the Close button does.
            if (reinterpret_cast<HWND>(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0)) != nullptr) {
                // IDCANCEL drops the typed text and IDOK keeps it; in both cases TVN_ENDLABELEDITW
                // follows.
                SendMessageW(tree_, TVM_ENDEDITLABELNOW, id == IDCANCEL ? TRUE : FALSE, 0);
                return;
            }
            if (id == IDCANCEL) CloseDialog();
            return;
        default:
            // A box of the table, one of the radio buttons or the recycle-bin box is read back
            // into the model as soon as it is clicked.
            for (const AutoCleanBox& box : kAutoCleanBoxes) {
                if (box.id == id) ReadAutoClean();
            }
            if (id == idRbAutoSelectAll || id == idRbAutoSelectGreen || id == idCkAutoToBin) {
                ReadAutoClean();
            }
            return;
    }
}

// Returns false for any notification it does not handle, so Handle leaves it to the default
// processing.
bool RulesDialogView::OnNotify(const NMHDR& header, LRESULT& result) {
    result = 0;
    if (header.idFrom == static_cast<UINT_PTR>(idRulesTabs) && header.code == TCN_SELCHANGE) {
        const LRESULT chosen = SendMessageW(Control(idRulesTabs), TCM_GETCURSEL, 0, 0);
        // Guards the cast: only positions 0 to Cookies name a tab.
        if (chosen >= 0 && chosen <= static_cast<LRESULT>(RulesTab::Cookies)) {
            ShowTab(static_cast<RulesTab>(chosen));
        }
        return true;
    }
    if (header.idFrom != static_cast<UINT_PTR>(idRulesTree)) return false;
    switch (header.code) {
        case NM_CUSTOMDRAW:
            // For this code the header heads a larger NMTVCUSTOMDRAW; const is removed because the
            // colour fields are written.
            result = OnCustomDraw(const_cast<NMTVCUSTOMDRAW&>(reinterpret_cast<const NMTVCUSTOMDRAW&>(header)));
            return true;
        case TVN_SELCHANGEDW: {
            const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
            // Selections made by RebuildTree already come from the model; a null new item means
            // that the selection was cleared.
            if (syncing_ || change.itemNew.hItem == nullptr) return true;
            if (const std::optional<JunkNodeRef> node = NodeOfParameter(change.itemNew.lParam);
                node && model_.Tree().Contains(*node) && model_.SelectedNode() != node) {
                model_.tRulesClick(*node, TreeHit::Label);
                RenderFields();
                // The old and the new selected nodes change colour in OnCustomDraw, so the tree is
                // repainted.
                InvalidateRect(tree_, nullptr, FALSE);
            }
            return true;
        }
        case TVN_ITEMEXPANDEDW: {
            const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
            // Expansions made by RebuildTree are recorded there directly.
            if (syncing_) return true;
            const JunkNodeRef node = NodeOfParameter(change.itemNew.lParam);
            // Only groups expand; a parameter that names no current group is ignored.
            if (node.IsRule() || !model_.Tree().Contains(node)) return true;
            if ((change.itemNew.state & TVIS_EXPANDED) != 0) {
                // Groups are remembered by their text, so two groups with the same text share one
                // entry, and a renamed group opens again only if the user opens it.
                expandedGroups_.insert(model_.Tree().Text(node));
            } else {
                expandedGroups_.erase(model_.Tree().Text(node));
            }
            return true;
        }
        case NM_DBLCLK: {
            // A rule opens its folder; a group opens or closes as usual.
            const std::optional<JunkNodeRef> node = NodeOf(SelectedItem());
            // A group's double-click falls through with result 0, so the tree expands or collapses
            // it.
            if (!node || !node->IsRule()) return true;
            (void)model_.tRulesDblClick(*node);
            // A nonzero result stops the tree's default double-click handling for a rule.
            result = TRUE;
            return true;
        }
        case TVN_BEGINLABELEDITW:
            // Only F2 edits a node in place; a second click on a node does not.
            result = editingByKey_ ? FALSE : TRUE;
            return true;
        case TVN_ENDLABELEDITW: {
            const auto& edit = reinterpret_cast<const NMTVDISPINFOW&>(header);
            // A null text means that the edit was cancelled; the model is not told, but the tree
            // is still refreshed.
            if (edit.item.pszText != nullptr) {
                if (const std::optional<JunkNodeRef> node = NodeOf(edit.item.hItem)) {
                    // The model edits its selected node, so it is made to select the edited one
                    // first.
                    if (model_.SelectedNode() != node) model_.tRulesClick(*node, TreeHit::Label);
                    (void)model_.tRulesEdited(Narrow(edit.item.pszText));
                }
            }
            // The model's text is shown, whatever was typed, once the edit has gone.
            PostMessageW(dialog_, kRefreshTreeMessage, 0, 0);
            // FALSE rejects the typed label, and the posted rebuild puts the model's text in its
            // place; the rebuild is posted because the item and its edit control still exist while
            // this notification runs.
            result = FALSE;
            return true;
        }
        default: return false;
    }
}

// Only the text colours change here; the tree draws everything else itself.
LRESULT RulesDialogView::OnCustomDraw(NMTVCUSTOMDRAW& draw) {
    switch (draw.nmcd.dwDrawStage) {
        // Asking for item notifications is what makes CDDS_ITEMPREPAINT arrive for each node.
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: {
            const JunkNodeRef node = NodeOfParameter(draw.nmcd.lItemlParam);
            // An item whose parameter no longer names a model node is drawn with the tree's
            // defaults.
            if (!model_.Tree().Contains(node)) return CDRF_DODEFAULT;
            const JunkNodeLook look = model_.NodeLook(node);
            draw.clrText = static_cast<COLORREF>(JunkNodeTextColour(look));
            // The selected node is white on the highlight, whether the tree has the keyboard
            // or not.
            if (look.selected) draw.clrTextBk = GetSysColor(COLOR_HIGHLIGHT);
            return CDRF_DODEFAULT;
        }
        default: return CDRF_DODEFAULT;
    }
}

void RulesDialogView::OnContextMenu(POINT screen) {
    // (-1, -1) marks a menu opened from the keyboard rather than with the mouse.
    if (screen.x == -1 && screen.y == -1) {
        // From the keyboard: under the selected node.
        RECT rect{};
        if (HTREEITEM item = SelectedItem()) {
            // The message takes the item in the rectangle's first bytes.
            std::memcpy(&rect, &item, sizeof item);
            // TRUE asks for the text's rectangle alone; on failure, or with no selection, the menu
            // opens at the tree's client origin.
            if (!SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect))) {
                rect = RECT{};
            }
        }
        POINT corner{rect.left, rect.bottom};
        ClientToScreen(tree_, &corner);
        screen = corner;
    } else {
        // The node under the mouse becomes the selected one.
        TVHITTESTINFO hit{};
        hit.pt = screen;
        ScreenToClient(tree_, &hit.pt);
        HTREEITEM item = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        // A right-click away from any item leaves the selection, and so the menu's target, as it
        // was.
        if (item != nullptr && (hit.flags & TVHT_ONITEM) != 0) SelectItem(item);
    }
    const std::optional<JunkNodeRef> selected = model_.SelectedNode();
    UniqueMenu menu(CreatePopupMenu());
    // Open Directory is enabled only for a rule; Delete is enabled for any selected node.
    AppendMenuW(menu.get(), MF_STRING | (selected && selected->IsRule() ? MF_ENABLED : MF_GRAYED),
                idMnRulesOpenDirectory, Wide(model_.Texts().openDirectory).c_str());
    AppendMenuW(menu.get(), MF_STRING | (selected ? MF_ENABLED : MF_GRAYED), idMnRulesDelete,
                Wide(model_.Texts().popupDelete).c_str());
    // The delete entry gets an icon and is drawn by MenuPainter through WM_MEASUREITEM and
    // WM_DRAWITEM, which the dialog and the pages forward.
    MenuPainter::Adopt(menu.get(), {{idMnRulesDelete, MenuIcon::Of(Glyph::MenuDelete)}});
    // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND; 0 means that the menu was
    // dismissed.
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON,
                       screen.x, screen.y, 0, dialog_, nullptr));
    // The choice goes through OnCommand like a button press, with code 0.
    if (chosen != 0) OnCommand(chosen, 0);
}

std::optional<JunkNodeRef> RulesDialogView::NodeOf(HTREEITEM item) const {
    if (item == nullptr) return std::nullopt;
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    // The item's lParam is its only link to the model, so it is read back from the tree.
    if (!SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data))) return std::nullopt;
    const JunkNodeRef node = NodeOfParameter(data.lParam);
    // Rejects a parameter that names a group or a rule the model no longer has.
    if (!model_.Tree().Contains(node)) return std::nullopt;
    return node;
}

HTREEITEM RulesDialogView::ItemOf(const JunkNodeRef& node) const {
    // Returns null for a node beyond the items that RebuildTree last built.
    if (node.group >= items_.size()) return nullptr;
    const GroupItems& group = items_[node.group];
    if (!node.rule) return group.item;
    return *node.rule < group.rules.size() ? group.rules[*node.rule] : nullptr;
}

HTREEITEM RulesDialogView::SelectedItem() const {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

void RulesDialogView::SelectItem(HTREEITEM item) {
    if (item == nullptr) return;
    // A change of selection raises TVN_SELCHANGEDW, where OnNotify tells the model; selecting the
    // same item again raises nothing, so the model is told directly below.
    if (SelectedItem() != item) {
        SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        return;  // TVN_SELCHANGED tells the model
    }
    if (const std::optional<JunkNodeRef> node = NodeOf(item); node && model_.SelectedNode() != node) {
        model_.tRulesClick(*node, TreeHit::Label);
        RenderFields();
    }
}

void RulesDialogView::AfterTreeChange() {
    // The tree is rebuilt from the model first, and then the fields show the model's selected
    // node.
    RebuildTree();
    RenderFields();
}

void RulesDialogView::RebuildTree() {
    // Deleting, inserting, expanding and selecting all raise notifications; syncing_ keeps
    // OnNotify from feeding them back into the model or into expandedGroups_.
    syncing_ = true;
    // Drawing is suspended while every item is deleted and inserted again, and turned back on
    // once.
    SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    items_.clear();
    const JunkRuleTree& tree = model_.Tree();
    const std::optional<JunkNodeRef> selected = model_.SelectedNode();
    const std::optional<JunkNodeRef> visible = model_.VisibleNode();
    auto insert = [&](HTREEITEM parent, const JunkNodeRef& node) {
        std::wstring text = Wide(tree.Text(node));
        TVINSERTSTRUCTW insertion{};
        insertion.hParent = parent;
        insertion.hInsertAfter = TVI_LAST;
        insertion.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
        insertion.item.pszText = text.data();
        insertion.item.lParam = ParameterOf(node);
        insertion.item.stateMask = TVIS_STATEIMAGEMASK;
        // The model's state number is the index into CreateCheckImages' list: 0 none, 1 off, 2 on,
        // 3 partly.
        insertion.item.state = INDEXTOSTATEIMAGEMASK(static_cast<UINT>(tree.State(node)));
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insertion)));
    };
    const std::vector<JunkRuleGroup>& groups = tree.Groups();
    for (std::size_t group = 0; group < groups.size(); ++group) {
        GroupItems placed;
        // Each group is followed by its rules, so items_ keeps the model's group and rule indices.
        placed.item = insert(TVI_ROOT, JunkNodeRef::Group(group));
        for (std::size_t rule = 0; rule < groups[group].rules.size(); ++rule) {
            placed.rules.push_back(insert(placed.item, JunkNodeRef::Rule(group, rule)));
        }
        items_.push_back(std::move(placed));
    }
    for (std::size_t group = 0; group < groups.size(); ++group) {
        // A group is opened when the selected or the scrolled-to node is one of its rules, so that
        // node can be seen.
        const bool holdsShown = (selected && selected->group == group && selected->IsRule()) ||
                                (visible && visible->group == group && visible->IsRule());
        if (holdsShown || expandedGroups_.count(groups[group].text) != 0) {
            SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(items_[group].item));
            // A group opened for the selection is remembered too, so it stays open across later
            // rebuilds until the user closes it.
            expandedGroups_.insert(groups[group].text);
        }
    }
    if (selected) {
        // This runs while syncing_ is set, so the model, which already holds this selection, is
        // not clicked again.
        SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(ItemOf(*selected)));
    }
    SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
    if (visible) {
        // Scrolling comes once drawing is back on, and it shows the model's visible node, which
        // may differ from the selected one.
        SendMessageW(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(ItemOf(*visible)));
    }
    InvalidateRect(tree_, nullptr, TRUE);
    syncing_ = false;
}

void RulesDialogView::RenderTreeStates() {
    const JunkRuleTree& tree = model_.Tree();
    // Bounded by both sizes, so a model that has gained or lost groups since the last rebuild does
    // not index past items_.
    for (std::size_t group = 0; group < items_.size() && group < tree.Groups().size(); ++group) {
        auto setState = [&](HTREEITEM item, const JunkNodeRef& node) {
            TVITEMW data{};
            data.mask = TVIF_STATE | TVIF_HANDLE;
            data.hItem = item;
            data.stateMask = TVIS_STATEIMAGEMASK;
            data.state = INDEXTOSTATEIMAGEMASK(static_cast<UINT>(tree.State(node)));
            SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&data));
        };
        setState(items_[group].item, JunkNodeRef::Group(group));
        for (std::size_t rule = 0; rule < items_[group].rules.size(); ++rule) {
            setState(items_[group].rules[rule], JunkNodeRef::Rule(group, rule));
        }
    }
    // The colours follow the states.
    InvalidateRect(tree_, nullptr, FALSE);
}

void RulesDialogView::RenderFields() {
    // SetText raises EN_CHANGE for each field; syncing_ keeps those writes from being stored back
    // into tn, tc and tp.
    syncing_ = true;
    SetText(Control(idRulesName), model_.tn);
    SetText(Control(idRulesComment), model_.tc);
    SetText(Control(idRulesPath), model_.tp);
    // The model's variable index chooses the combo item; CB_SETCURSEL raises no CBN_SELCHANGE.
    SendMessageW(Control(idRulesVariable), CB_SETCURSEL, model_.VariableIndex(), 0);
    SetText(Control(idRulesVariableValue), model_.varval());
    syncing_ = false;
    // The path is repainted so that its colour matches the text just set.
    InvalidateRect(Control(idRulesPath), nullptr, TRUE);
    RenderButtons();
}

void RulesDialogView::RenderButtons() {
    const bool selected = model_.SelectedNode().has_value();
    // Add depends on the fields, through the model; Modify and Delete need only a selected node.
    SetEnabled(Control(idBtRulesAdd), model_.AddEnabled());
    SetEnabled(Control(idBtRulesModify), selected);
    SetEnabled(Control(idBtRulesDelete), selected);
}

void RulesDialogView::RenderAutoClean() {
    const AutoCleanSettings& settings = model_.autoClean;
    syncing_ = true;
    for (const AutoCleanBox& box : kAutoCleanBoxes) SetChecked(Control(box.id), settings.*box.setting);
    SetChecked(Control(idRbAutoSelectAll), settings.selectAll);
    // The two radio buttons show one bool: select-all is checked when selectAll is true, and
    // select-green otherwise.
    SetChecked(Control(idRbAutoSelectGreen), !settings.selectAll);
    // The box shows the opposite of notToBin.
    SetChecked(Control(idCkAutoToBin), !settings.notToBin);
    const std::string passes = std::to_string(settings.passCount);
    // Example: a count of 5 against the text "05" sets both the spin position and the text to 5;
    // the text "5" is left as it is.
    if (GetText(Control(idAutoPasses)) != passes) {
        SendMessageW(Control(idAutoPassesSpin), UDM_SETPOS32, 0, settings.passCount);
        SetText(Control(idAutoPasses), passes);
    }
    syncing_ = false;
    // The registry's options belong to its passes, the recycle bin to the junk files.
    for (int id : {idAutoPassesLabel, idAutoPasses, idAutoPassesSpin, idCkAutoActiveX,
                   idRbAutoSelectAll, idRbAutoSelectGreen}) {
        // Every registry option is disabled while the registry pass is off; their values are kept.
        SetEnabled(Control(id), settings.registry);
    }
    // The recycle-bin choice is enabled only while junk files are cleaned.
    SetEnabled(Control(idCkAutoToBin), settings.junk);
}

void RulesDialogView::ReadAutoClean() {
    AutoCleanSettings& settings = model_.autoClean;
    // Every box of the table is read back, not only the one clicked, so the settings always match
    // the whole page.
    for (const AutoCleanBox& box : kAutoCleanBoxes) settings.*box.setting = IsChecked(Control(box.id));
    settings.selectAll = IsChecked(Control(idRbAutoSelectAll));
    settings.notToBin = !IsChecked(Control(idCkAutoToBin));
    const std::string passes = GetText(Control(idAutoPasses));
    char* end = nullptr;
    const long count = std::strtol(passes.c_str(), &end, 10);
    // Only a text that parses whole changes the count: "12" sets 12, while "" or "12a" keeps the
    // previous count.
    if (!passes.empty() && end != nullptr && *end == '\0') {
        // Capped at 1,000,000 before narrowing to int; strtol itself stops a longer number at the
        // limit of long.
        settings.passCount = static_cast<int>(std::min<long>(count, 1000000));
    }
}

void RulesDialogView::CloseDialog() {
    // An open in-place edit is ended first, with its text kept, so the model receives the edit
    // through TVN_ENDLABELEDITW before it saves.
    if (reinterpret_cast<HWND>(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0)) != nullptr) {
        SendMessageW(tree_, TVM_ENDEDITLABELNOW, FALSE, 0);
    }
    ReadAutoClean();
    // The editors are not read on each keystroke, so their texts are copied into the model only
    // here, just before saving.
    model_.recentFilesText = GetText(Control(idRulesRecentFiles));
    model_.cookiesText = GetText(Control(idRulesCookies));
    // A file that cannot be written keeps what it held; the dialog closes all the same.
    (void)model_.Close();
    // Closing always ends with IDOK; only an exception ends the dialog with IDCANCEL.
    EndDialog(dialog_, IDOK);
}

}  // namespace

// Maps caption ids to the dialog's texts: text keeps the mnemonic mark, and plain drops it.
RulesDialogTexts RulesDialogTextsOf(const CaptionTable& captions) {
    auto text = [&](CaptionId id) { return captions.Text(id); };
    auto plain = [&](CaptionId id) { return WithoutMnemonic(captions.Text(id)); };
    RulesDialogTexts texts;
    texts.caption = text(CaptionId::txtRulesDialog);
    // The opening tab is chosen by comparing these with the page title, which is a caption
    // without its mnemonic mark.
    texts.rulesTab = plain(CaptionId::mnTempFiles);
    texts.autoCleanTab = plain(CaptionId::btAutoClean);
    texts.recentFilesTab = plain(CaptionId::mnopenfiles);
    texts.cookiesTab = plain(CaptionId::mnindexdat);
    texts.addNew = text(CaptionId::addnew);
    texts.nameLabel = text(CaptionId::lbRuleName);
    texts.commentLabel = text(CaptionId::lbRuleComment);
    texts.pathLabel = text(CaptionId::lbRulePath);
    texts.add = text(CaptionId::btexadd);
    texts.modify = text(CaptionId::btexmod);
    texts.remove = text(CaptionId::btexdel);
    texts.autoselect = text(CaptionId::btautosel);
    texts.openDirectory = text(CaptionId::mnOpenDirectory);
    // The popup's delete item shares its caption with the Delete button.
    texts.popupDelete = text(CaptionId::btexdel);
    texts.close = text(CaptionId::btClose);
    texts.registry = text(CaptionId::btClean);
    texts.passes = text(CaptionId::lbPasses);
    texts.activeX = text(CaptionId::ckAutoActiveX);
    texts.selectAll = text(CaptionId::btSelectAll);
    texts.selectGreen = text(CaptionId::btSelectGreen);
    // The index box shares its caption with the cookies tab, which shows it without its mnemonic.
    texts.index = text(CaptionId::mnindexdat);
    texts.execute = text(CaptionId::mnexecute);
    texts.networkDrives = text(CaptionId::mnmapdrive);
    texts.findFiles = text(CaptionId::mnfindfiles);
    texts.compatibility = text(CaptionId::mncompat);
    texts.urls = text(CaptionId::mnurl);
    texts.openFiles = text(CaptionId::mnopenfiles);
    // The junk box shares its caption with the rules tab.
    texts.junk = text(CaptionId::mnTempFiles);
    texts.toRecycleBin = text(CaptionId::cbin);
    texts.startMenu = text(CaptionId::mnstartmenu);
    texts.streams = text(CaptionId::mnstream);
    return texts;
}

// The model and the view live on this function's stack for exactly one modal run.
void RunRulesDialog(ViewHost& host) {
    MainWindowModel& model = host.Model();
    // No dialog opens while the main window is busy.
    if (model.window.busy) return;
    const CaptionTable& captions = host.Captions();
    RulesDialog dialog(model.platform, model.prompts, model.shell.DataFolder(),
                       ToPathTokenValues(model.shell.Variables()), RulesDialogTextsOf(captions));
    // The page title lets the model choose the opening tab, by comparison with the plain tab
    // texts.
    dialog.Open(model.window.pageTitle);
    RulesDialogView view(dialog, captions);
    // Blocks until the dialog ends; the main frame is its owner, so it stays disabled meanwhile.
    view.Run(host.Frame());
}

}  // namespace kestrover::gui
