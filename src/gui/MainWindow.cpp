// The main window.
#include "gui/MainWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "app/KeyCommands.h"
#include "app/WindowSettings.h"
#include "gui/ControlIds.h"
#include "gui/KeyboardNavigation.h"
#include "gui/MenuPainter.h"
#include "core/Text.h"
#include "gui/ProgramVersion.h"

namespace kestrover::gui {

namespace {

// The window's fixed colours: the content colour fills the page area and backs its static texts,
// the strip colour fills the status strip and backs the status and total labels, the bar colour
// fills the left bar and its unselected buttons, and the separator colour draws the one-pixel line
// above the strip.
constexpr COLORREF kContentColour = RGB(255, 255, 255);
constexpr COLORREF kStripColour = RGB(240, 240, 240);
constexpr COLORREF kBarColour = RGB(33, 46, 66);
constexpr COLORREF kBarTextColour = RGB(226, 232, 240);
constexpr COLORREF kSelectedButtonColour = RGB(52, 101, 164);
constexpr COLORREF kTitleColour = RGB(33, 46, 66);
constexpr COLORREF kSeparatorColour = RGB(214, 214, 214);

// The left bar is this wide at 96 DPI; the compact layout of the process and monitor views
// lays its lists over it.
constexpr int kBarWidth = 165;
// The status strip's height at 96 DPI; Layout and Paint both derive the strip's top from it, so
// the controls and the painted strip stay aligned.
constexpr int kStripHeight = 34;
// The smallest window at 96 DPI. It is applied in Create when the saved placement is smaller, and
// in WM_GETMINMAXINFO as the smallest tracking size outside the compact layout.
constexpr int kMinimumWidth = 716;
constexpr int kMinimumHeight = 460;
// The window's width in the compact layout.
constexpr int kCompactWidth = 550;
// Messages are looked at no more often than this while a command runs.
constexpr std::uint64_t kPumpIntervalMilliseconds = 30;

// Links one left-bar button's control id and caption to the page it highlights and the panel it
// opens; pageButtons_ holds the created windows at the same indices as kPageButtons.
struct PageButton {
    int id;
    CaptionId caption;
    Page page;
    Panel panel;
};

// This order is the buttons' top-to-bottom order, because Layout stacks them by index. It is also
// their tab order, because CreateControls creates them in this order.
constexpr std::array<PageButton, 5> kPageButtons{{
    {idBtRegistry, CaptionId::btRegistry, Page::Registry, Panel::RegistryCleaner},
    {idBtPrivacy, CaptionId::btPrivacy, Page::Privacy, Panel::Privacy},
    {idBtApps, CaptionId::btApps, Page::Applications, Panel::Applications},
    {idBtTools, CaptionId::btTools, Page::Tools, Panel::Tools},
    {idBtAbout, CaptionId::btAbout, Page::About, Panel::About},
}};

// Maps a panel to the page whose button is highlighted. Backups and Search are parts of the
// registry page, so the registry button stays selected while they show.
Page PageOf(Panel panel) {
    switch (panel) {
        case Panel::RegistryCleaner:
        case Panel::Backups:
        case Panel::Search: return Page::Registry;
        case Panel::Privacy: return Page::Privacy;
        case Panel::Applications: return Page::Applications;
        case Panel::Tools: return Page::Tools;
        case Panel::About: return Page::About;
    }
    // Reached only for a value outside the listed panels; the information page is then the answer.
    return Page::About;
}

// Loads icon resource 1 of the executable at the asked size. With LR_SHARED the system owns the
// handle, so it is never destroyed here. It is called for 32 pixels for the window class and for
// the small-icon metric for WM_SETICON.
HICON ProgramIcon(int size) {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1),
                                         IMAGE_ICON, size, size, LR_DEFAULTCOLOR | LR_SHARED));
}

// Compares the window class name case-insensitively. A longer class name is cut to 15 characters
// by the buffer and cannot equal "Edit". HandleShortcut uses this so that keys typed into an edit
// box reach the box.
bool IsEditControl(HWND control) {
    wchar_t name[16]{};
    GetClassNameW(control, name, 16);
    return _wcsicmp(name, L"Edit") == 0;
}

}  // namespace

// The model gets the caller's prompts when some are given, otherwise ownPrompts_. It also gets a
// callback into PumpMessages, so that long commands keep the window responsive. registryPage_ is
// handed toolList_, and the search and privacy pages are handed registryPage_.
MainWindow::MainWindow(const Platform& platform, Prompts* dialogs, QuitOnClose quit)
    : model_(platform, dialogs != nullptr ? *dialogs : ownPrompts_, [this] { PumpMessages(); }),
      toolList_(*this),
      registryPage_(*this, toolList_),
      backupsPage_(*this),
      searchPage_(*this, registryPage_),
      privacyPage_(*this, registryPage_),
      favoritesView_(*this),
      quit_(quit) {
    // The junk files sort their sizes and dates by value; the Delete of the list's menu is
    // the window's.
    toolList_.sortRows = [this](const ListColumnSort& sort) {
        // Checked on every sort, so the same list control sorts through the junk scanner or
        // through the tools table, depending on the view it shows at that moment.
        if (model_.window.view == ActiveView::JunkFiles && model_.junk) {
            model_.junk->SortRows(sort);
        } else {
            model_.tools.Sort(sort);
        }
    };
    // The list menu's Delete runs the same deletion as the Delete key that HandleShortcut maps to
    // DeleteSelected.
    toolList_.deleteSelected = [this] { registryPage_.DeleteSelected(); };
}

// The menu painter keeps a pointer to resources_. Clearing it here keeps later menu drawing from
// reaching the destroyed window's fonts.
MainWindow::~MainWindow() { MenuPainter::SetResources(nullptr); }

bool MainWindow::Create(const ShellStartOptions& options, int showCommand) {
    // FormCreate loads the settings before anything reads them. The language file is applied
    // before the window exists, so CreateControls already takes the translated captions;
    // ApplyCaptions returns early while there is no window.
    model_.FormCreate(options);
    if (const std::optional<std::string>& language = model_.shell.LanguageFileToApply()) {
        ApplyLanguageFile(*language);
    }

    WindowPlacement placement = model_.shell.Settings().placement;
    RECT wanted{placement.left, placement.top, placement.left + placement.width,
                placement.top + placement.height};
    if (MonitorFromRect(&wanted, MONITOR_DEFAULTTONULL) == nullptr) {
        // A place on a screen that is no longer attached: centred on the primary one.
        const ScreenSize screen = model_.platform.environment.PrimaryScreenSize();
        placement = DefaultWindowSettings(screen).placement;
    }
    // The brushes exist before the window is created, since ColourStatic and Paint hand them out
    // as soon as messages arrive.
    contentBrush_.reset(CreateSolidBrush(kContentColour));
    stripBrush_.reset(CreateSolidBrush(kStripColour));
    barBrush_.reset(CreateSolidBrush(kBarColour));
    if (!CreateWindowOf(L"KestroverMainWindow", ProgramIcon(32), 0,
                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, L"Kestrover", placement.left,
                        placement.top, placement.width, placement.height, nullptr)) {
        // Nothing is shown on failure; the caller sees false.
        return false;
    }
    // Prompts raised from now on are owned by the main window.
    ownPrompts_.SetOwner(Handle());
    // Sizes in "lang.ini" are pixels; on a screen of more dots per inch the window grows to
    // the size its controls need there.
    const int minimumWidth = resources_.dpi(kMinimumWidth);
    const int minimumHeight = resources_.dpi(kMinimumHeight);
    // Compares against the minimums scaled for the window's DPI, since resources_ was created in
    // OnCreate for this window. For example, a saved width of 900 with a scaled minimum of 1074
    // becomes 1074 wide, and a height that already meets its minimum is kept.
    if (placement.width < minimumWidth || placement.height < minimumHeight) {
        SetWindowPos(Handle(), nullptr, 0, 0, std::max(placement.width, minimumWidth),
                     std::max(placement.height, minimumHeight),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(ProgramIcon(GetSystemMetrics(SM_CXSMICON))));

    // FormShow: the information page; a command-line request then opens its view.
    const StartRequest request = model_.shell.FormShow(
        model_.window, WithoutMnemonic(captions_.Text(CaptionId::btAbout)));
    panel_ = Panel::About;
    ShowPanels();
    RenderAll();
    ShowWindow(Handle(), showCommand);
    UpdateWindow(Handle());
    // The start view opens only after the window is shown, replacing the information page the
    // window first appears with.
    if (request.view != StartView::None) OpenStartView(request);
    return true;
}

void MainWindow::OpenStartView(const StartRequest& request) {
    // The process list and the monitor belong to the tools page. Until they are built, the
    // page says so in the compact layout they will have; the view's flag is set as theirs
    // will be, so that closing the window leaves the next start centred.
    model_.window.ResetView();
    model_.results.ResetView();
    registryPage_.RefillList();
    model_.window.page = Page::Tools;
    // startView_ is read by ToolsText, Layout (where the text sits), ShowPanels (Find files is
    // hidden) and ApplyCaptions (the title); no code here clears it, so the tools page keeps the
    // start view's form.
    startView_ = request.view;
    if (request.view == StartView::ProcessList) {
        model_.window.view = ActiveView::Processes;
        model_.window.pageTitle = WithoutMnemonic(captions_.Text(CaptionId::btTasks));
    } else {
        model_.window.view = ActiveView::Monitor;
        model_.window.monitorView = true;
        model_.window.pageTitle = WithoutMnemonic(captions_.Text(CaptionId::mnFileProc));
    }
    SetText(toolsText_, ToolsText());
    panel_ = Panel::Tools;
    ShowPanels();
    EnterCompactLayout();
    RenderAll();
}

// The tools page's text is chosen from the start view each time, so a language change through
// ApplyCaptions rebuilds the same kind of text.
std::string MainWindow::ToolsText() const {
    switch (startView_) {
        case StartView::ProcessList: return captions_.Text(CaptionId::txtProcessList);
        case StartView::Monitor: return captions_.Text(CaptionId::txtMonitor);
        case StartView::None: break;
    }
    return captions_.Text(CaptionId::toolsPlaceholder);
}

void MainWindow::EnterCompactLayout() {
    // Entering twice, or before the window exists, changes nothing.
    if (compact_ || Handle() == nullptr) return;
    // Set before resizing: WM_GETMINMAXINFO reads compact_, and with it set the smaller compact
    // width is allowed as a tracking size.
    compact_ = true;
    // The pages cover the left bar: its buttons go, so that no page change leaves the view.
    for (HWND button : pageButtons_) SetVisible(button, false);
    RECT frame{};
    GetWindowRect(Handle(), &frame);
    // Only the width changes, to the scaled compact width; the height and position stay. Layout
    // then places the pages with a bar width of zero.
    SetWindowPos(Handle(), nullptr, 0, 0, resources_.dpi(kCompactWidth), frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    // Erased, since the area where the bar was painted now belongs to the pages.
    InvalidateRect(Handle(), nullptr, TRUE);
}

bool MainWindow::OnCreate() {
    // The resources are built at the window's own DPI before any control, since the fonts and
    // every scaled size come from them.
    resources_.Create(static_cast<int>(GetDpiForWindow(Handle())));
    // Every popup menu of the window is drawn by the painter, with the window's fonts and
    // glyphs (which stay at this address when the DPI changes).
    MenuPainter::SetResources(&resources_);
    CreateControls();
    Layout();
    // True lets WM_CREATE return 0; false would return -1 and end the window's creation.
    return true;
}

void MainWindow::CreateControls() {
    HWND frame = Handle();
    // The page buttons are created first, so they lead the tab order; FocusFirstControlOfPage
    // relies on this when it skips them.
    for (std::size_t index = 0; index < kPageButtons.size(); ++index) {
        pageButtons_[index] =
            CreateControl(frame, WC_BUTTONW, kPageButtons[index].id,
                          WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW);
        SetText(pageButtons_[index], captions_.Text(kPageButtons[index].caption));
    }
    pageTitle_ = CreateControl(frame, WC_STATICW, idPageTitle,
                               WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX);
    countLabel_ = CreateControl(frame, WC_STATICW, idCountLabel,
                                WS_VISIBLE | SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX);

    registryPage_.Create(frame);
    toolList_.Create(frame);
    // In the tab order the tools list stands where the result list does, whose place it takes.
    SetWindowPos(toolList_.List(), GetDlgItem(frame, idResultList), 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    backupsPage_.Create(frame);
    searchPage_.Create(frame);
    privacyPage_.Create(frame);
    favoritesView_.Create();

    // These texts are created without WS_VISIBLE; ShowPanels shows the one that belongs to the
    // current panel.
    auto text = [&](int id, std::string_view caption) {
        HWND control = CreateControl(frame, WC_STATICW, id, SS_LEFT | SS_NOPREFIX);
        SetText(control, caption);
        return control;
    };
    applicationsText_ =
        text(idApplicationsText, captions_.Text(CaptionId::applicationsPlaceholder));
    // Hidden until ShowPanels shows it on the tools page without a start view.
    findFiles_ = CreateControl(frame, WC_BUTTONW, idBtFindFiles, WS_TABSTOP | BS_PUSHBUTTON);
    SetText(findFiles_, captions_.Text(CaptionId::btFindFiles));
    toolsText_ = text(idToolsText, captions_.Text(CaptionId::toolsPlaceholder));
    aboutText_ = text(idAboutText, AboutText());

    // The status line is cut at its edge rather than shortened with an ellipsis, which some
    // systems place wrongly in a line that fits.
    language_ = CreateControl(frame, WC_BUTTONW, idBtLanguage, WS_TABSTOP | BS_PUSHBUTTON);
    SetText(language_, captions_.Text(CaptionId::btLanguage));

    status_ = CreateControl(frame, WC_STATICW, idStatusLabel,
                            WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX);
    total_ = CreateControl(frame, WC_STATICW, idTotalLabel,
                           WS_VISIBLE | SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX);
    // The progress bar and Stop start hidden; RenderAll shows them, and LayoutStrip makes room
    // only for the ones that are visible.
    progress_ = CreateControl(frame, PROGRESS_CLASSW, idProgress, PBS_SMOOTH);
    stop_ = CreateControl(frame, WC_BUTTONW, idBtStop, WS_TABSTOP | BS_PUSHBUTTON);
    SetText(stop_, captions_.Text(CaptionId::btStop));
    // Run once every control exists, since it sets each control's font.
    ApplyFonts();
    // The arrow keys move within these groups; Tab goes through the controls in the order they
    // were created, which is their order on the page.
    StartGroups({pageButtons_[0], GetDlgItem(frame, idBtGo), GetDlgItem(frame, idCkClassesRoot),
                 GetDlgItem(frame, idBtBackup), GetDlgItem(frame, idBtSelect),
                 GetDlgItem(frame, idFilterEdit), GetDlgItem(frame, idResultList),
                 GetDlgItem(frame, idBtRestore), GetDlgItem(frame, idBackupList),
                 GetDlgItem(frame, idBackupTree), language_, stop_});
}

// Runs at creation and after a DPI change. After a change the old fonts are about to be destroyed,
// so every control, those of the pages included, must be pointed to the new ones.
void MainWindow::ApplyFonts() {
    for (HWND button : pageButtons_) SetFont(button, resources_.Bold());
    SetFont(pageTitle_, resources_.Title());
    for (HWND control : {countLabel_, status_, total_, stop_, applicationsText_, toolsText_,
                         aboutText_, language_, findFiles_}) {
        SetFont(control, resources_.Normal());
    }
    registryPage_.ApplyFonts();
    toolList_.ApplyFonts();
    backupsPage_.ApplyFonts();
    searchPage_.ApplyFonts();
    privacyPage_.ApplyFonts();
}

void MainWindow::Layout() {
    // Does nothing until the window and its controls exist.
    if (Handle() == nullptr || pageTitle_ == nullptr) return;
    const Dpi dpi = resources_.dpi;
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = client.right;
    const int height = client.bottom;
    // In the compact layout the bar has no width and the pages start at the left margin.
    const int barWidth = compact_ ? 0 : dpi(kBarWidth);
    const int stripHeight = dpi(kStripHeight);
    const int margin = dpi(14);
    const int contentLeft = barWidth + margin;
    // The content is never narrower than 100 scaled pixels. At 96 DPI with the bar shown,
    // contentLeft is 179; a client 250 wide gives 236, so the right edge becomes 279 and the
    // content width 100.
    const int contentRight = std::max(contentLeft + dpi(100), width - margin);
    const int contentWidth = contentRight - contentLeft;

    for (std::size_t index = 0; index < pageButtons_.size(); ++index) {
        // The buttons are stacked 46 scaled pixels apart, starting at 70, each 40 high: the third
        // button, index 2, sits at y = 70 + 92 = 162 at 96 DPI.
        MoveControl(pageButtons_[index], dpi(6), dpi(70) + static_cast<int>(index) * dpi(46),
                    barWidth - dpi(12), dpi(40));
    }
    // The title leaves 160 scaled pixels at its right for the count label, which is right-aligned
    // in the last 156.
    MoveControl(pageTitle_, contentLeft, dpi(8), contentWidth - dpi(160), dpi(32));
    MoveControl(countLabel_, contentRight - dpi(156), dpi(12), dpi(156), dpi(24));

    // The area shared by all pages: below the title row and 10 scaled pixels above the strip. Each
    // page places its own controls inside it.
    const RECT page{contentLeft, dpi(48), contentRight, height - stripHeight - dpi(10)};
    registryPage_.Layout(page);
    backupsPage_.Layout(page);
    searchPage_.Layout(page);
    // After the registry page: the computer-cleaning page places the result list below itself.
    privacyPage_.Layout(page);
    // The texts stop 40 scaled pixels above the page bottom. This leaves room for the language
    // button, which sits 28 high at the page's bottom edge.
    for (HWND text : {applicationsText_, aboutText_}) {
        MoveControl(text, page.left, page.top + dpi(4), contentWidth,
                    std::max(0, static_cast<int>(page.bottom - page.top) - dpi(40)));
    }
    // The tools page: "Find files", and what the page will hold below it; a start view's text
    // stands alone at the top.
    {
        // A control's own DC starts with the system font, so the normal font is selected to
        // measure the caption, and the old font is restored before the DC is released.
        HDC dc = GetDC(findFiles_);
        HGDIOBJ old = SelectObject(dc, resources_.Normal());
        // The button is at least 120 scaled pixels wide, otherwise as wide as its caption plus 24
        // for the button's edges.
        const int buttonWidth =
            std::max(dpi(120), static_cast<int>(MeasureText(dc, Wide(GetText(findFiles_))).cx) + dpi(24));
        SelectObject(dc, old);
        ReleaseDC(findFiles_, dc);
        MoveControl(findFiles_, page.left, page.top + dpi(4), buttonWidth, dpi(28));
        // With no start view the text sits 44 scaled pixels lower, below the Find files button; a
        // start view hides the button, so its text moves to the top.
        const int textTop = page.top + (startView_ == StartView::None ? dpi(44) : dpi(4));
        MoveControl(toolsText_, page.left, textTop, contentWidth,
                    std::max(0, static_cast<int>(page.bottom) - textTop - dpi(36)));
    }
    MoveControl(language_, page.left, page.bottom - dpi(28), dpi(120), dpi(28));

    // The strip's rectangle is kept for LayoutStrip, which RenderAll also calls whenever the
    // strip's contents change.
    strip_ = RECT{contentLeft, height - stripHeight, contentRight, height};
    LayoutStrip();
    // Not erased: WM_ERASEBKGND is skipped and Paint fills the whole client area itself.
    InvalidateRect(Handle(), nullptr, FALSE);
}

void MainWindow::LayoutStrip() {
    // From the right: the Stop button and the progress bar when they show, the total as wide
    // as its text; the status line takes the rest.
    const Dpi dpi = resources_.dpi;
    const int top = strip_.top;
    const int height = strip_.bottom - strip_.top;
    const int gap = dpi(8);
    int right = strip_.right;
    // Visibility is read from the style, so the layout follows whatever RenderAll last set with
    // SetVisible.
    if ((GetWindowLongPtrW(stop_, GWL_STYLE) & WS_VISIBLE) != 0) {
        const int width = dpi(72);
        MoveControl(stop_, right - width, top + dpi(5), width, height - dpi(10));
        right -= width + gap;
    }
    if ((GetWindowLongPtrW(progress_, GWL_STYLE) & WS_VISIBLE) != 0) {
        const int width = dpi(150);
        MoveControl(progress_, right - width, top + dpi(10), width, height - dpi(20));
        right -= width + gap;
    }
    // The total's width comes from the model's text, with 12 scaled pixels of padding. For
    // example, at 96 DPI with the strip's right edge at 702 and both Stop and the bar visible:
    // Stop takes 630 to 702, the bar 472 to 622, an 80-pixel total 372 to 464, and the status line
    // ends at 364.
    const std::wstring total = Wide(model_.window.total);
    int totalWidth = 0;
    if (!total.empty()) {
        HDC dc = GetDC(total_);
        HGDIOBJ old = SelectObject(dc, resources_.Normal());
        totalWidth = MeasureText(dc, total).cx + dpi(12);
        SelectObject(dc, old);
        ReleaseDC(total_, dc);
    }
    MoveControl(total_, right - totalWidth, top + dpi(4), totalWidth, height - dpi(8));
    // With an empty total no gap is left, and the status line reaches the progress bar or Stop.
    right -= totalWidth + (totalWidth > 0 ? gap : 0);
    // Clamped at zero, so a narrow window gives the status line no width rather than a negative
    // one.
    MoveControl(status_, strip_.left, top + dpi(4), std::max(0, right - static_cast<int>(strip_.left)),
                height - dpi(8));
}

void MainWindow::Paint() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(Handle(), &paint);
    const Dpi dpi = resources_.dpi;
    RECT client{};
    GetClientRect(Handle(), &client);
    // The same bar width as Layout uses, so the painted bar and the placed controls agree.
    const int barWidth = compact_ ? 0 : dpi(kBarWidth);
    const int stripTop = client.bottom - dpi(kStripHeight);

    RECT bar{0, 0, barWidth, client.bottom};
    // The bar, the content and the strip are filled one after another, then a one-pixel separator
    // is drawn on the strip's top edge; together they cover the whole client area.
    FillRect(dc, &bar, static_cast<HBRUSH>(barBrush_.get()));
    RECT content{barWidth, 0, client.right, stripTop};
    FillRect(dc, &content, static_cast<HBRUSH>(contentBrush_.get()));
    RECT strip{barWidth, stripTop, client.right, client.bottom};
    FillRect(dc, &strip, static_cast<HBRUSH>(stripBrush_.get()));
    // Created for each paint; the holder releases it when Paint returns.
    UniqueGdiObject separator(CreateSolidBrush(kSeparatorColour));
    RECT line{barWidth, stripTop, client.right, stripTop + 1};
    FillRect(dc, &line, static_cast<HBRUSH>(separator.get()));

    // In the compact layout there is no bar, so no name or version is drawn.
    if (compact_) {
        EndPaint(Handle(), &paint);
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc, resources_.Logo());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT logo{dpi(16), dpi(16), barWidth - dpi(8), dpi(48)};
    DrawTextW(dc, L"Kestrover", -1, &logo, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, resources_.Normal());
    SetTextColor(dc, RGB(150, 165, 185));
    RECT version{dpi(16), client.bottom - dpi(28), barWidth - dpi(8), client.bottom - dpi(8)};
    DrawTextW(dc, L"version " KESTROVER_VERSION_TEXT, -1, &version,
              DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The old font goes back into the DC before painting ends.
    SelectObject(dc, oldFont);
    EndPaint(Handle(), &paint);
}

void MainWindow::DrawPageButton(const DRAWITEMSTRUCT& item) {
    const auto found = std::find_if(kPageButtons.begin(), kPageButtons.end(),
                                    [&](const PageButton& button) {
                                        return button.id == static_cast<int>(item.CtlID);
                                    });
    // Only the page buttons are drawn here; any other button id returns without drawing.
    if (found == kPageButtons.end()) return;
    // Selection follows the page, not the panel, so the backup and search panels keep the registry
    // button highlighted.
    const bool selected = found->page == model_.window.page;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    RECT rect = item.rcItem;
    COLORREF background = selected ? kSelectedButtonColour : kBarColour;
    // A press darkens only an unselected button; the selected one keeps its colour.
    if (pressed && !selected) background = RGB(45, 62, 88);
    UniqueGdiObject brush(CreateSolidBrush(background));
    FillRect(item.hDC, &rect, static_cast<HBRUSH>(brush.get()));
    if (selected) {
        // A marker on the left edge, as the selected page's sign beside the colour.
        RECT marker{rect.left, rect.top, rect.left + resources_.dpi(4), rect.bottom};
        UniqueGdiObject white(CreateSolidBrush(RGB(255, 255, 255)));
        FillRect(item.hDC, &marker, static_cast<HBRUSH>(white.get()));
    }
    SetBkMode(item.hDC, TRANSPARENT);
    COLORREF text = selected ? RGB(255, 255, 255) : kBarTextColour;
    // RenderAll disables the buttons while a command runs or backups load; the dimmed text takes
    // precedence over the selected colour.
    if (disabled) text = RGB(110, 125, 145);
    SetTextColor(item.hDC, text);
    HGDIOBJ oldFont = SelectObject(item.hDC, resources_.Bold());
    RECT textRect = rect;
    textRect.left += resources_.dpi(13);
    textRect.right -= resources_.dpi(4);
    const std::wstring caption = Wide(captions_.Text(found->caption));
    // A caption's "&" marks its mnemonic (Alt and the letter press the button), underlined
    // once the keyboard is in use.
    const UINT prefix = (item.itemState & ODS_NOACCEL) != 0 ? DT_HIDEPREFIX : 0;
    // A caption too long for one line ("Applications and startup") wraps onto a second one,
    // centred as a whole; only one that does not fit in two is cut with an ellipsis.
    RECT oneLine = textRect;
    // DT_CALCRECT only measures. One pass gives the width on a single line, the other the size
    // when wrapped at word breaks.
    DrawTextW(item.hDC, caption.c_str(), -1, &oneLine, DT_LEFT | DT_SINGLELINE | DT_CALCRECT | prefix);
    RECT wrapped = textRect;
    DrawTextW(item.hDC, caption.c_str(), -1, &wrapped, DT_LEFT | DT_WORDBREAK | DT_CALCRECT | prefix);
    const int available = textRect.bottom - textRect.top;
    const int wrappedHeight = wrapped.bottom - wrapped.top;
    // Wrapping is used only when the single line overflows, the wrapped text fits the height, and
    // no word is wider than the text rectangle. For example, with 40 pixels available and a
    // wrapped height of 32, the text starts 4 pixels lower to centre it.
    if (oneLine.right > textRect.right && wrappedHeight <= available &&
        wrapped.right <= textRect.right) {
        textRect.top += (available - wrappedHeight) / 2;
        DrawTextW(item.hDC, caption.c_str(), -1, &textRect, DT_LEFT | DT_WORDBREAK | prefix);
    } else {
        DrawTextW(item.hDC, caption.c_str(), -1, &textRect,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | prefix);
    }
    SelectObject(item.hDC, oldFont);
    // The focus frame is drawn only when the button has the focus and the system is showing focus
    // cues.
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = rect;
        InflateRect(&focus, -resources_.dpi(3), -resources_.dpi(3));
        DrawFocusRect(item.hDC, &focus);
    }
}

// The returned brush paints the static control's background. The brushes belong to the window,
// which keeps them alive for as long as the controls use them.
LRESULT MainWindow::ColourStatic(HDC dc, HWND control) {
    SetBkMode(dc, TRANSPARENT);
    if (control == status_ || control == total_) {
        // The status line takes the colour the model chose, such as red after a failed command;
        // the total is always dark grey.
        SetTextColor(dc, control == status_ ? model_.window.status.colour : RGB(64, 64, 64));
        SetBkColor(dc, kStripColour);
        return reinterpret_cast<LRESULT>(stripBrush_.get());
    }
    SetTextColor(dc, control == pageTitle_ ? kTitleColour : RGB(0, 0, 0));
    SetBkColor(dc, kContentColour);
    return reinterpret_cast<LRESULT>(contentBrush_.get());
}

void MainWindow::ShowPanels() {
    registryPage_.Show(panel_ == Panel::RegistryCleaner);
    backupsPage_.Show(panel_ == Panel::Backups);
    searchPage_.Show(panel_ == Panel::Search);
    // The search and computer-cleaning pages show the result list below their own controls.
    std::optional<int> listTop;
    if (panel_ == Panel::Search) listTop = searchPage_.ListTop();
    if (panel_ == Panel::Privacy) listTop = privacyPage_.ListTop();
    // Any other panel passes no position, which puts the result list back in its registry-page
    // place.
    registryPage_.PlaceListBelow(listTop);
    privacyPage_.Show(panel_ == Panel::Privacy);
    SetVisible(applicationsText_, panel_ == Panel::Applications);
    SetVisible(toolsText_, panel_ == Panel::Tools);
    // A start view's tools page has no Find files button; Layout also moves its text up to where
    // the button would be.
    SetVisible(findFiles_, panel_ == Panel::Tools && startView_ == StartView::None);
    SetVisible(aboutText_, panel_ == Panel::About);
    SetVisible(language_, panel_ == Panel::About);
}

void MainWindow::RenderAll() {
    if (Handle() == nullptr || pageTitle_ == nullptr) return;
    const MainWindowState& window = model_.window;
    // Loading backups counts as busy, the same as a running command.
    const bool loading = model_.backups && model_.backups->Loading();
    const bool busy = window.busy || loading;

    // The buttons are only enabled and redrawn when the busy state, the page or the panel changes,
    // so the frequent calls from PumpMessages do not repaint the bar each time.
    if (busy != shownBusy_ || window.page != shownPage_ || panel_ != shownButtonsPanel_) {
        for (HWND button : pageButtons_) {
            SetEnabled(button, !busy);
            InvalidateRect(button, nullptr, FALSE);
        }
        shownBusy_ = busy;
        shownPage_ = window.page;
        shownButtonsPanel_ = panel_;
    }
    SetText(pageTitle_, window.pageTitle);
    SetText(countLabel_, panel_ == Panel::Backups ? window.title : window.root);
    SetText(status_, window.status.text);
    // The text may stay the same while its colour changes; invalidating redraws it in the new
    // colour.
    if (window.status.colour != shownStatusColour_) {
        shownStatusColour_ = window.status.colour;
        InvalidateRect(status_, nullptr, TRUE);
    }
    SetText(total_, window.total);

    bool progressVisible = window.progressVisible;
    std::int64_t position = window.progressPosition;
    std::int64_t maximum = window.progressMaximum;
    // The backup panel shows the progress of the backup loading instead of the window's own.
    if (panel_ == Panel::Backups && model_.backups) {
        progressVisible = model_.backups->ProgressVisible();
        position = static_cast<std::int64_t>(model_.backups->ProgressPosition());
        maximum = static_cast<std::int64_t>(model_.backups->ProgressMaximum());
    }
    // The bar counts in ints; long counts are scaled down to fit.
    int divisor = 1;
    while (maximum / divisor > 0x7FFFFFFF) divisor *= 2;
    // The range and the position are sent only when they change; the range is at least 1, so an
    // empty count still gives the bar a valid range.
    if (maximum != shownProgressMaximum_) {
        shownProgressMaximum_ = maximum;
        SendMessageW(progress_, PBM_SETRANGE32, 0,
                     static_cast<LPARAM>(std::max<std::int64_t>(1, maximum / divisor)));
    }
    if (position != shownProgressPosition_) {
        shownProgressPosition_ = position;
        SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(position / divisor), 0);
    }
    SetVisible(progress_, progressVisible);
    // Stop shows only on the panels whose Stop the WM_COMMAND handler routes to a command.
    SetVisible(stop_, window.stopButtonVisible &&
                          (panel_ == Panel::RegistryCleaner || panel_ == Panel::Search ||
                           panel_ == Panel::Privacy));
    // The strip is laid out again, because the visibility of Stop and the bar and the width of the
    // total may have changed.
    LayoutStrip();

    registryPage_.Render();
    backupsPage_.Render();
    searchPage_.Render();
    privacyPage_.Render();
}

void MainWindow::RunLong(const std::function<void()>& command) {
    // The count lets WM_CLOSE know that a command is still running; nested commands raise it
    // further.
    ++longCommands_;
    try {
        command();
    } catch (const std::exception& error) {
        // A command that raised would leave the window busy for good: it is freed, and the
        // reason shown in the status line.
        MainWindowState& window = model_.window;
        // The window state is set back to idle, so the buttons and the search box work again.
        window.EnableAllButtons();
        window.stopButtonVisible = false;
        window.progressVisible = false;
        window.searchBoxEnabled = true;
        window.status.text = error.what();
        window.status.colour = MainWindowState::kStatusRed;
    }
    --longCommands_;
    // A close requested during the commands is carried out only once the outermost one has
    // returned.
    if (longCommands_ == 0 && closePending_) PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void MainWindow::Navigate(Panel panel) {
    // Page changes are ignored while a command runs or backups load, matching the disabled
    // buttons.
    if (model_.window.busy || (model_.backups && model_.backups->Loading())) return;
    const auto found = std::find_if(kPageButtons.begin(), kPageButtons.end(),
                                    [&](const PageButton& button) { return button.panel == panel; });
    // The view reset every page change runs: the window's view and the result list.
    model_.window.ResetView();
    model_.results.ResetView();
    registryPage_.RefillList();
    model_.window.page = PageOf(panel);
    // Only panels with a button get a new title here; for other panels the title is left as it is.
    if (found != kPageButtons.end()) {
        model_.window.pageTitle = WithoutMnemonic(captions_.Text(found->caption));
    }
    panel_ = panel;
    ShowPanels();
    RenderAll();
    FocusFirstControlOfPage();
}

void MainWindow::OpenBackups() {
    if (model_.window.busy || (model_.backups && model_.backups->Loading())) return;
    model_.results.ResetView();
    registryPage_.RefillList();
    // The backup panel belongs to the registry page, so that button stays highlighted.
    model_.window.page = Page::Registry;
    panel_ = Panel::Backups;
    backupsPage_.Open();
    ShowPanels();
    RenderAll();
    FocusFirstControlOfPage();
}

void MainWindow::OpenSearch() {
    if (model_.window.busy || (model_.backups && model_.backups->Loading())) return;
    searchPage_.Open();
    registryPage_.RefillList();
    panel_ = Panel::Search;
    ShowPanels();
    RenderAll();
    FocusFirstControlOfPage();
}

void MainWindow::OpenFileFinder() {
    if (model_.window.busy || (model_.backups && model_.backups->Loading())) return;
    searchPage_.OpenFileMode();
    registryPage_.RefillList();
    panel_ = Panel::Search;
    ShowPanels();
    // Unlike OpenSearch, the window is laid out again before rendering.
    Layout();
    RenderAll();
    FocusFirstControlOfPage();
}

void MainWindow::FocusFirstControlOfPage() {
    // Tab order is the order of creation, the left bar first: the first control after it that
    // takes the keyboard is the page's first. A page without one leaves the focus on its page
    // button, unless the focus sits on a control the page change hid.
    if (HWND first = FirstTabStop(Handle(), [&](HWND control) {
            return std::find(pageButtons_.begin(), pageButtons_.end(), control) !=
                   pageButtons_.end();
        })) {
        SetFocus(first);
        return;
    }
    HWND focus = GetFocus();
    // A focus that is still on a visible control of the window is kept.
    if (focus != nullptr && IsChild(Handle(), focus) && IsWindowVisible(focus)) return;
    for (std::size_t index = 0; index < kPageButtons.size(); ++index) {
        // The fallback is the current page's button, if it is visible; in the compact layout the
        // buttons are hidden, and the focus is left alone.
        if (kPageButtons[index].page == model_.window.page && IsWindowVisible(pageButtons_[index])) {
            SetFocus(pageButtons_[index]);
            return;
        }
    }
}

bool MainWindow::HandleShortcut(const MSG& message) {
    // Only key presses meant for this window or its controls are looked at; other windows, such as
    // dialogs, keep their keys.
    if (message.message != WM_KEYDOWN || Handle() == nullptr) return false;
    if (message.hwnd != Handle() && !IsChild(Handle(), message.hwnd)) return false;
    Key key = Key::Other;
    switch (message.wParam) {
        case VK_DELETE: key = Key::Delete; break;
        case 'A': key = Key::A; break;
        case 'U': key = Key::U; break;
        case 'I': key = Key::I; break;
        case VK_F5: key = Key::F5; break;
        // Only these keys can be shortcuts; any other key goes on to normal dispatch.
        default: return false;
    }
    // In the filter box, Delete and the letters edit its text.
    if (key != Key::F5 && IsEditControl(message.hwnd)) return false;
    KeyModifiers modifiers = KeyModifiers::None;
    // GetKeyState is negative while a key is held down; each held modifier adds its flag.
    if (GetKeyState(VK_SHIFT) < 0) modifiers = modifiers | KeyModifiers::Shift;
    if (GetKeyState(VK_CONTROL) < 0) modifiers = modifiers | KeyModifiers::Control;
    if (GetKeyState(VK_MENU) < 0) modifiers = modifiers | KeyModifiers::Alt;
    // FormKeyDown decides from the key, the modifiers and the view what the key does; None lets
    // the message go on to normal dispatch.
    const KeyCommand command = FormKeyDown(key, modifiers, model_.window.view);
    switch (command.kind) {
        case KeyCommandKind::None: return false;
        case KeyCommandKind::DeleteSelected: registryPage_.DeleteSelected(); return true;
        case KeyCommandKind::SelectAll: registryPage_.SelectAll(); return true;
        case KeyCommandKind::UnselectAll: registryPage_.UnselectAll(); return true;
        case KeyCommandKind::InvertSelection: registryPage_.InvertSelection(); return true;
        case KeyCommandKind::Refresh:
            // The history lists, the cache index and the junk files refresh; the other views
            // that do (applications, startup, add-ons, processes) are not built yet.
            if (command.refreshView == ActiveView::History ||
                command.refreshView == ActiveView::CacheIndex ||
                command.refreshView == ActiveView::JunkFiles) {
                privacyPage_.Refresh();
            }
            // F5 is taken even when the view has nothing to refresh, so it never reaches the
            // controls.
            return true;
    }
    return false;
}

void MainWindow::DispatchOne(MSG& message) {
    // The order matters: shortcuts first, then Enter on a focused button, then dialog navigation
    // (Tab, the arrows and mnemonics), and only then normal dispatch.
    if (HandleShortcut(message)) return;
    // Dialog navigation would send Enter to the window as IDOK; a focused button takes it.
    if (Handle() != nullptr && ClickFocusedButtonOnEnter(Handle(), message)) return;
    // Only this window's messages go through dialog navigation, so messages for other top-level
    // windows are not taken by it.
    if (Handle() != nullptr && (message.hwnd == Handle() || IsChild(Handle(), message.hwnd)) &&
        IsDialogMessageW(Handle(), &message)) {
        return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void MainWindow::PumpMessages() {
    const std::uint64_t now = GetTickCount64();
    // Calls closer together than 30 ms return at once. For example, calls at 100, 110 and 135 ms
    // after a pump at 100 run only at 100 and 135.
    if (now - lastPump_ < kPumpIntervalMilliseconds) return;
    lastPump_ = now;
    // Rows found so far by the running command are added to the list, and the state is shown,
    // before the queued messages are handled.
    registryPage_.AppendNewRows();
    RenderAll();
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The loop that runs the program must see it too.
            PostQuitMessage(static_cast<int>(message.wParam));
            // Pumping stops here, so the outer loop gets the quit before any more messages are
            // handled.
            break;
        }
        DispatchOne(message);
    }
}

void MainWindow::OnDpiChanged(int dotsPerInch, const RECT& suggested) {
    // The new resources are built at the new DPI and swapped in, so resources_ stays at the
    // address the menu painter holds. The old fonts, now in fresh, are destroyed only when this
    // method returns, after ApplyFonts has moved every control onto the new ones.
    GuiResources fresh;
    fresh.Create(dotsPerInch);
    std::swap(resources_, fresh);
    ApplyFonts();
    // The system's suggested rectangle, from WM_DPICHANGED, becomes the window's new place and
    // size.
    SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    // The list is filled again, so its rows are drawn at the new size.
    registryPage_.RefillList();
}

void MainWindow::FormClose() {
    // The place of the window as it is when not minimised or maximised, in screen
    // coordinates (the placement is given relative to the work area).
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // If the placement cannot be read, the settings keep their earlier position.
    if (GetWindowPlacement(Handle(), &placement)) {
        RECT normal = placement.rcNormalPosition;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &monitor)) {
            // The normal position is given relative to the work area; shifting it by the work
            // area's offset turns it into screen coordinates. For example, with a 40-pixel taskbar
            // at the top, the rectangle moves down by 40.
            OffsetRect(&normal, monitor.rcWork.left - monitor.rcMonitor.left,
                       monitor.rcWork.top - monitor.rcMonitor.top);
        }
        // Stored in the settings that the shell's FormClose saves.
        model_.shell.Settings().placement =
            WindowPlacement{normal.left, normal.top, normal.right - normal.left,
                            normal.bottom - normal.top};
    }
    // Failures to save are not shown: the next start falls back to its defaults.
    (void)model_.shell.FormClose(model_.window);
}

std::string MainWindow::AboutText() const {
    return "Kestrover " KESTROVER_VERSION_TEXT "\r\n\r\n" + captions_.Text(CaptionId::aboutText) +
           "\r\n\r\n" + captions_.Text(CaptionId::aboutBackupFolder) + "\r\n" +
           model_.shell.BackupFolder();
}

void MainWindow::ApplyLanguageFile(const std::string& path) {
    const Platform& platform = model_.platform;
    IniReader reader(platform.fileSystem, platform.environment.AnsiCodePage());
    // A file that cannot be opened leaves every text as it was.
    if (!reader.Open(path)) return;
    // The category texts are copied out, updated with the captions, and handed back to the
    // results.
    CategoryTexts categories = model_.results.Texts();
    ApplyLanguage(reader, captions_, categories);
    reader.Close();
    // The messages the commands show come from the same table.
    model_.results.SetCategoryTexts(std::move(categories));
    model_.results.SetItemsText(captions_.Text(CaptionId::msgitems));
    if (model_.deletes) {
        model_.deletes->texts.confirmDelete = captions_.Text(CaptionId::dbConfirmDelete);
        model_.deletes->texts.exportDone = captions_.Text(CaptionId::dbExportDone);
        model_.deletes->texts.defaultValue = captions_.Text(CaptionId::lbDefault);
    }
    // The privacy and junk texts change only for the parts of the model that exist.
    if (model_.privacy) ApplyPrivacyTexts(captions_, model_.privacy->texts);
    if (model_.junk) {
        ApplyJunkTexts(captions_, model_.junk->texts);
        // The junk files on show take the new columns' captions at once.
        if (model_.window.view == ActiveView::JunkFiles) model_.tools.SetColumns(model_.junk->texts.columns);
    }
    // Before the window exists, ApplyCaptions returns at once; CreateControls then takes the texts
    // from captions_.
    ApplyCaptions();
}

void MainWindow::ApplyCaptions() {
    if (Handle() == nullptr || pageTitle_ == nullptr) return;
    for (std::size_t index = 0; index < kPageButtons.size(); ++index) {
        SetText(pageButtons_[index], captions_.Text(kPageButtons[index].caption));
        // DrawPageButton draws the caption from the caption table, so the buttons are invalidated
        // to draw it again.
        InvalidateRect(pageButtons_[index], nullptr, FALSE);
    }
    SetText(stop_, captions_.Text(CaptionId::btStop));
    SetText(applicationsText_, captions_.Text(CaptionId::applicationsPlaceholder));
    SetText(toolsText_, ToolsText());
    SetText(findFiles_, captions_.Text(CaptionId::btFindFiles));
    SetText(aboutText_, AboutText());
    SetText(language_, captions_.Text(CaptionId::btLanguage));
    // The title of the page on show follows its button.
    if (panel_ == Panel::Backups) {
        model_.window.pageTitle = WithoutMnemonic(captions_.Text(CaptionId::btBackup));
    } else if (panel_ == Panel::Search) {
        model_.window.pageTitle = WithoutMnemonic(captions_.Text(
            model_.window.searchFileMode ? CaptionId::btFindFiles : CaptionId::btFind));
    } else if (startView_ == StartView::ProcessList) {
        model_.window.pageTitle = WithoutMnemonic(captions_.Text(CaptionId::btTasks));
    } else if (startView_ == StartView::Monitor) {
        model_.window.pageTitle = WithoutMnemonic(captions_.Text(CaptionId::mnFileProc));
    } else {
        // Panels without a button are handled above, so the loop always finds the matching button
        // for the others.
        for (const PageButton& button : kPageButtons) {
            if (button.panel == panel_) {
                model_.window.pageTitle = WithoutMnemonic(captions_.Text(button.caption));
            }
        }
    }
    registryPage_.ApplyCaptions();
    backupsPage_.ApplyCaptions();
    searchPage_.ApplyCaptions();
    privacyPage_.ApplyCaptions();
    RenderAll();
}

void MainWindow::ShowLanguageMenu() {
    const Platform& platform = model_.platform;
    // The list of languages is read again each time the menu opens; the pump keeps the window
    // responsive while the folder is read.
    languageChoices_ = ListLanguages(platform.fileSystem, platform.environment.AnsiCodePage(),
                                     model_.shell.LanguagesFolder(), [this] { PumpMessages(); });
    if (languageChoices_.empty()) return;
    LanguageMenu menu(languageChoices_, model_.shell.Settings().currentLanguage, resources_);
    RECT button{};
    GetWindowRect(language_, &button);
    // The menu opens below the button's lower-left corner, in screen coordinates.
    const std::optional<std::size_t> chosen = menu.Run(Handle(), POINT{button.left, button.bottom});
    // The choice is passed as its caption, which MnuChangeLang turns back into a file name.
    if (chosen) MnuChangeLang(LanguageMenuCaption(languageChoices_[*chosen]));
}

void MainWindow::MnuChangeLang(const std::string& caption) {
    const std::optional<std::string> file = LanguageFileOfCaption(caption);
    // An unknown caption or a missing file returns silently, leaving the language and the settings
    // unchanged.
    if (!file) return;
    const std::string path = model_.shell.LanguagesFolder() + *file;
    if (!model_.platform.fileSystem.FileExists(path)) return;
    // The choice is written to "lang.ini" when the window closes.
    model_.shell.Settings().currentLanguage = *file;
    ApplyLanguageFile(path);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Returning -1 from WM_CREATE makes the window's creation fail.
        case WM_CREATE: return OnCreate() ? 0 : -1;
        case WM_SIZE: Layout(); return 0;
        case WM_ACTIVATE:
            // The control that had the keyboard gets it back when the window is active again.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(Handle(), focus)) lastFocus_ = focus;
            }
            // Default processing still runs, after the focus has been noted.
            return Window::HandleMessage(message, wParam, lParam);
        case WM_SETFOCUS:
            // The remembered control gets the focus back only if it is still visible and enabled;
            // otherwise the page's first control gets it.
            if (lastFocus_ != nullptr && IsChild(Handle(), lastFocus_) &&
                IsWindowVisible(lastFocus_) && IsWindowEnabled(lastFocus_)) {
                SetFocus(lastFocus_);
            } else {
                FocusFirstControlOfPage();
            }
            return 0;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            const Dpi dpi = resources_.dpi;
            // The compact layout allows the narrower compact width; the height minimum is the same
            // in both layouts.
            info->ptMinTrackSize.x = dpi(compact_ ? kCompactWidth : kMinimumWidth);
            info->ptMinTrackSize.y = dpi(kMinimumHeight);
            return 0;
        }
        case WM_DPICHANGED:
            // The high word of wParam is the new DPI, and lParam points to the system's suggested
            // window rectangle.
            OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        // The erase is skipped, because Paint fills the whole client area; this avoids flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(); return 0;
        case WM_CTLCOLORSTATIC:
            return ColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        // Button backgrounds take the content colour, matching the page behind them.
        case WM_CTLCOLORBTN: return reinterpret_cast<LRESULT>(contentBrush_.get());
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // Owner-drawn menu items go to the painter, page buttons are drawn here, and any other
            // owner-drawn item goes to the registry page.
            if (item.CtlType == ODT_MENU) {
                return MenuPainter::OnDrawItem(item) ? TRUE : FALSE;
            }
            if (item.CtlType == ODT_BUTTON) {
                DrawPageButton(item);
                return TRUE;
            }
            return registryPage_.OnDrawItem(item) ? TRUE : FALSE;
        }
        case WM_MEASUREITEM: {
            auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (item.CtlType == ODT_MENU) {
                return MenuPainter::OnMeasureItem(item) ? TRUE : FALSE;
            }
            return registryPage_.OnMeasureItem(item) ? TRUE : FALSE;
        }
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            // Page buttons are matched first. Then Stop is routed to the current panel. Then the
            // pages are offered the command in turn, and the first one that takes it ends the
            // search.
            for (const PageButton& button : kPageButtons) {
                if (button.id == id) {
                    Navigate(button.panel);
                    return 0;
                }
            }
            if (id == idBtStop) {
                if (panel_ == Panel::Search) {
                    searchPage_.StopSearch();
                } else if (panel_ == Panel::Privacy) {
                    privacyPage_.Stop();
                } else {
                    registryPage_.StopScan();
                }
                return 0;
            }
            if (id == idBtFind) {
                OpenSearch();
                return 0;
            }
            if (id == idBtFindFiles) {
                OpenFileFinder();
                return 0;
            }
            if (id == idBtBackup) {
                OpenBackups();
                return 0;
            }
            if (id == idBtLanguage) {
                ShowLanguageMenu();
                return 0;
            }
            if (registryPage_.OnCommand(id, code) || backupsPage_.OnCommand(id, code) ||
                searchPage_.OnCommand(id, code) || privacyPage_.OnCommand(id, code) ||
                favoritesView_.OnCommand(id, code)) {
                return 0;
            }
            // A command that no page takes is still reported as handled.
            return 0;
        }
        case WM_NOTIFY: {
            LRESULT result = 0;
            const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
            // The backup page and the tools list are asked in turn; a notification neither takes
            // gets the default handling.
            if (backupsPage_.OnNotify(header, result) || toolList_.OnNotify(header, result)) {
                return result;
            }
            return DefWindowProcW(Handle(), message, wParam, lParam);
        }
        case WM_MENUCHAR:
            // Letters typed in the window's own owner-drawn menus are matched by the painter; the
            // system menu and any letter it does not match get the default handling.
            if ((HIWORD(wParam) & MF_SYSMENU) == 0) {
                if (const LRESULT chosen = MenuPainter::OnMenuChar(
                        static_cast<wchar_t>(LOWORD(wParam)), reinterpret_cast<HMENU>(lParam))) {
                    return chosen;
                }
            }
            return DefWindowProcW(Handle(), message, wParam, lParam);
        case WM_CONTEXTMENU: {
            // Casting through short keeps negative coordinates, which occur on screens left of or
            // above the primary one.
            const POINT screen{static_cast<short>(LOWORD(lParam)),
                               static_cast<short>(HIWORD(lParam))};
            HWND control = reinterpret_cast<HWND>(wParam);
            if (registryPage_.OnContextMenu(control, screen) ||
                backupsPage_.OnContextMenu(control, screen) ||
                toolList_.OnContextMenu(control, screen)) {
                return 0;
            }
            return DefWindowProcW(Handle(), message, wParam, lParam);
        }
        case WM_CLOSE:
            if (longCommands_ > 0) {
                // A command is running and processing messages: it is asked to stop, and the
                // window closes once it has returned.
                closePending_ = true;
                model_.window.stopRequested = true;
                if (model_.scan) model_.scan->StopScan();
                if (model_.backups) model_.backups->btrstop2Click();
                if (model_.privacy) model_.privacy->Stop();
                if (model_.junk) model_.junk->Stop();
                if (model_.finder) model_.finder->StopScan();
                return 0;
            }
            // The settings are saved while the window still exists, since its placement is read
            // from it.
            FormClose();
            DestroyWindow(Handle());
            return 0;
        case WM_DESTROY:
            // The message loop ends only when the window was created to quit on close.
            if (quit_ == QuitOnClose::Yes) PostQuitMessage(0);
            return 0;
        default: return Window::HandleMessage(message, wParam, lParam);
    }
}

}  // namespace kestrover::gui
