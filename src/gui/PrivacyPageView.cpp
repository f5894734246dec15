// The computer-cleaning page.
#include "gui/PrivacyPageView.h"

#include <commctrl.h>

#include <algorithm>

#include "gui/ControlIds.h"
#include "gui/KeyboardNavigation.h"
#include "gui/LanguageFile.h"
#include "gui/RulesDialogView.h"

namespace kestrover::gui {

namespace {

// Sizes at 96 DPI.
constexpr int kButtonHeight = 23;
constexpr int kRowGap = 4;         // between two buttons of a column
constexpr int kColumnGap = 6;      // between two columns of a group
constexpr int kGroupCaption = 18;  // from a group's top to its first button
constexpr int kGroupPadding = 8;   // left and right inside a group
constexpr int kGroupBottom = 9;    // under a group's last button
constexpr int kGroupGap = 8;       // between two groups, across and down
constexpr int kListGap = 8;        // from the groups to the list's toolbar
constexpr int kLeastButtonWidth = 84;

struct PageButton {
    int id;
    CaptionId caption;
};

// The history buttons, by tag.
constexpr std::array<PageButton, 6> kHistoryButtons{{
    {idBtHistoryExecute, CaptionId::mnexecute},
    {idBtHistoryMapDrive, CaptionId::mnmapdrive},
    {idBtHistoryFindFiles, CaptionId::mnfindfiles},
    {idBtHistoryOpenFiles, CaptionId::mnopenfiles},
    {idBtHistoryUrls, CaptionId::mnurl},
    {idBtHistoryCompatibility, CaptionId::mncompat},
}};

constexpr std::array<PageButton, 3> kTraceButtons{{
    {idBtStream, CaptionId::mnstream},
    {idBtStartMenu, CaptionId::mnstartmenu},
    {idBtIndexDat, CaptionId::mnindexdat},
}};

// The files group's buttons; a feature that comes later has a tooltip that says so.
struct FilePageButton {
    int id;
    CaptionId caption;
    std::optional<CaptionId> laterTip;
};
constexpr std::array<FilePageButton, 3> kFileButtons{{
    {idBtTempFiles, CaptionId::mnTempFiles, std::nullopt},
    {idBtAutoClean, CaptionId::btAutoClean, CaptionId::tipAutoClean},
    {idBtConf, CaptionId::btConf, std::nullopt},
}};

// Where each group goes in one arrangement: its row of groups and its number of columns (the
// buttons fill a column before the next, top to bottom).
struct GroupPlace {
    int row;
    int columns;
};
using Arrangement = std::array<GroupPlace, 3>;

// From the lowest to the narrowest: the three groups side by side; the files as a band under
// the other two; the history alone above the two others. The first that fits the page's width
// is taken; the last one, when none fits, gives up width alike from every column.
constexpr std::array<Arrangement, 3> kArrangements{{
    {{{0, 2}, {0, 1}, {0, 1}}},
    {{{0, 2}, {0, 1}, {1, 3}}},
    {{{0, 2}, {1, 1}, {1, 1}}},
}};

// A group laid out in a number of columns.
struct GroupShape {
    int columns = 1;
    int rows = 1;
    std::vector<int> columnWidths;
    int width = 0;  // the whole group, its padding included
};

int Sum(const std::vector<int>& values) {
    int total = 0;
    for (int value : values) total += value;
    return total;
}

}  // namespace

void ApplyPrivacyTexts(const CaptionTable& captions, PrivacyTexts& texts) {
    texts.items = captions.Text(CaptionId::msgitems);
    texts.defaultValue = captions.Text(CaptionId::lbDefault);
    texts.confirmDelete = captions.Text(CaptionId::dbConfirmDelete);
    texts.confirmStream = captions.Text(CaptionId::dbCleanStream);
    texts.cookieKept = captions.Text(CaptionId::lbCookie);
    texts.refresh = captions.Text(CaptionId::lbRefresh);
    for (std::size_t tag = 0; tag < kHistoryButtons.size(); ++tag) {
        texts.historyCaptions[tag] = WithoutMnemonic(captions.Text(kHistoryButtons[tag].caption));
    }
    texts.streamsCaption = WithoutMnemonic(captions.Text(CaptionId::mnstream));
    texts.startMenuCaption = WithoutMnemonic(captions.Text(CaptionId::mnstartmenu));
    texts.cacheIndexCaption = WithoutMnemonic(captions.Text(CaptionId::mnindexdat));
}

void ApplyJunkTexts(const CaptionTable& captions, JunkTexts& texts) {
    texts.caption = WithoutMnemonic(captions.Text(CaptionId::mnTempFiles));
    texts.items = captions.Text(CaptionId::msgitems);
    texts.columns = {captions.Text(CaptionId::colName), captions.Text(CaptionId::colPath),
                     captions.Text(CaptionId::ckSize), captions.Text(CaptionId::lbDATE),
                     captions.Text(CaptionId::colOther)};
    texts.browserRunning = captions.Text(CaptionId::msrunning);
    texts.deleteCaption = captions.Text(CaptionId::dbDeleteFile);
    texts.confirmDelete = captions.Text(CaptionId::dbConfirmDelete);
    texts.recycleQuestion = captions.Text(CaptionId::mstobin);
}

std::string StreamsOutcomeText(const CaptionTable& captions, const ShellBagCleanReport& report) {
    if (report.cancelled) return {};
    if (report.BackupFailed()) {
        std::string text = captions.Text(CaptionId::txtStreamsBackupFailed);
        if (!report.backupError.empty()) text += " (" + report.backupError + ")";
        return text;
    }
    if (!report.ran) return captions.Text(CaptionId::txtStreamsNothing);
    std::string text =
        captions.Text(CaptionId::txtStreamsDeleted) + " " + std::to_string(report.deleted.size());
    if (!report.notDeleted.empty()) {
        text += "   " + captions.Text(CaptionId::txtStreamsNotDeleted) + " " +
                std::to_string(report.notDeleted.size());
    }
    return text;
}

void PrivacyPageView::Create(HWND parent) {
    const CaptionTable& captions = host_.Captions();
    auto button = [&](int id, CaptionId caption) {
        HWND control = CreateControl(parent, WC_BUTTONW, id, WS_TABSTOP | BS_PUSHBUTTON);
        SetText(control, captions.Text(caption));
        captioned_.emplace_back(control, caption);
        return control;
    };
    // A group box draws its frame and caption only; transparent, it is not clipped out of the
    // window's own painting, which fills its inside.
    auto group = [&](std::size_t index, int id, CaptionId caption) {
        groups_[index].box = CreateControl(parent, WC_BUTTONW, id, BS_GROUPBOX, WS_EX_TRANSPARENT);
        groups_[index].caption = caption;
        SetText(groups_[index].box, WithoutMnemonic(captions.Text(caption)));
    };
    group(0, idHistoryGroup, CaptionId::grpHistory);
    for (const PageButton& history : kHistoryButtons) {
        groups_[0].buttons.push_back(button(history.id, history.caption));
    }
    group(1, idExplorerTracesGroup, CaptionId::grpExplorerTraces);
    for (const PageButton& trace : kTraceButtons) {
        groups_[1].buttons.push_back(button(trace.id, trace.caption));
    }
    group(2, idFilesGroup, CaptionId::grpFiles);
    for (const FilePageButton& file : kFileButtons) {
        HWND control = button(file.id, file.caption);
        groups_[2].buttons.push_back(control);
        if (file.laterTip) {
            EnableWindow(control, FALSE);
            later_.push_back({control, *file.laterTip});
        }
    }
    introduction_ = CreateControl(parent, WC_STATICW, idPrivacyIntroduction, SS_LEFT | SS_NOPREFIX);
    SetText(introduction_, captions.Text(CaptionId::privacyIntroduction));

    // Tab order is the order of the window's children: the page's buttons come before the
    // result list and its toolbar, which the registry page created earlier.
    HWND after = GetWindow(GetDlgItem(parent, idBtSelect), GW_HWNDPREV);
    for (const Group& each : groups_) {
        std::vector<HWND> controls{each.box};
        controls.insert(controls.end(), each.buttons.begin(), each.buttons.end());
        for (HWND control : controls) {
            if (after != nullptr) {
                SetWindowPos(control, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
            after = control;
        }
    }
    StartGroups({groups_[0].buttons.front(), groups_[1].buttons.front(),
                 groups_[2].buttons.front()});

    // A disabled button gets no mouse messages: they go to the window under it, so the tips
    // are tools of the main window over the buttons' rectangles.
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, host_.Resources().dpi(320));
    for (const LaterButton& waiting : later_) {
        std::wstring text = Wide(captions.Text(waiting.tip));
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = parent;
        tool.uId = static_cast<UINT_PTR>(GetDlgCtrlID(waiting.button));
        tool.lpszText = text.data();
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    SendMessageW(tooltip_, TTM_ACTIVATE, FALSE, 0);
    ApplyFonts();
}

void PrivacyPageView::ApplyFonts() {
    const GuiResources& resources = host_.Resources();
    for (const Group& each : groups_) {
        SetFont(each.box, resources.Normal());
        for (HWND button : each.buttons) SetFont(button, resources.Normal());
    }
    SetFont(introduction_, resources.Normal());
    SetFont(tooltip_, resources.Normal());
}

void PrivacyPageView::ApplyCaptions() {
    const CaptionTable& captions = host_.Captions();
    for (const Group& each : groups_) SetText(each.box, WithoutMnemonic(captions.Text(each.caption)));
    for (const auto& [button, caption] : captioned_) SetText(button, captions.Text(caption));
    SetText(introduction_, captions.Text(CaptionId::privacyIntroduction));
    HWND parent = GetParent(introduction_);
    for (const LaterButton& waiting : later_) {
        std::wstring text = Wide(captions.Text(waiting.tip));
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = parent;
        tool.uId = static_cast<UINT_PTR>(GetDlgCtrlID(waiting.button));
        tool.lpszText = text.data();
        SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // The columns follow the new captions' widths.
    Layout(area_);
}

void PrivacyPageView::Layout(const RECT& area) {
    area_ = area;
    if (introduction_ == nullptr) return;
    const Dpi dpi = host_.Resources().dpi;
    const int left = area.left;
    const int top = area.top;
    const int width = std::max(0, static_cast<int>(area.right - area.left));

    // Every button as wide as its caption needs, every group at least as wide as its own.
    std::array<std::vector<int>, 3> buttonWidths;
    std::array<int, 3> captionWidths{};
    {
        HDC dc = GetDC(introduction_);
        HGDIOBJ oldFont = SelectObject(dc, host_.Resources().Normal());
        auto textWidth = [&](HWND control) {
            return static_cast<int>(MeasureText(dc, Wide(WithoutMnemonic(GetText(control)))).cx);
        };
        for (std::size_t index = 0; index < groups_.size(); ++index) {
            for (HWND button : groups_[index].buttons) {
                buttonWidths[index].push_back(
                    std::max(dpi(kLeastButtonWidth), textWidth(button) + dpi(20)));
            }
            captionWidths[index] = textWidth(groups_[index].box) + dpi(16);
        }
        SelectObject(dc, oldFont);
        ReleaseDC(introduction_, dc);
    }
    auto shape = [&](std::size_t index, int columns) {
        GroupShape result;
        const int count = static_cast<int>(buttonWidths[index].size());
        result.columns = std::max(1, std::min(columns, count));
        result.rows = (count + result.columns - 1) / result.columns;
        result.columnWidths.assign(static_cast<std::size_t>(result.columns), 0);
        for (int button = 0; button < count; ++button) {
            int& column = result.columnWidths[static_cast<std::size_t>(button / result.rows)];
            column = std::max(column, buttonWidths[index][static_cast<std::size_t>(button)]);
        }
        const int inner = Sum(result.columnWidths) + (result.columns - 1) * dpi(kColumnGap);
        result.width = std::max(inner, captionWidths[index]) + 2 * dpi(kGroupPadding);
        return result;
    };

    // The first arrangement whose rows all fit.
    const Arrangement* chosen = &kArrangements.back();
    for (const Arrangement& arrangement : kArrangements) {
        std::array<int, 3> rowWidths{};
        for (std::size_t index = 0; index < groups_.size(); ++index) {
            int& row = rowWidths[static_cast<std::size_t>(arrangement[index].row)];
            if (row > 0) row += dpi(kGroupGap);
            row += shape(index, arrangement[index].columns).width;
        }
        if (*std::max_element(rowWidths.begin(), rowWidths.end()) <= width) {
            chosen = &arrangement;
            break;
        }
    }

    std::array<GroupShape, 3> shapes;
    int rowCount = 0;
    for (std::size_t index = 0; index < groups_.size(); ++index) {
        shapes[index] = shape(index, (*chosen)[index].columns);
        rowCount = std::max(rowCount, (*chosen)[index].row + 1);
    }
    // A row wider than the page (only the narrowest arrangement comes to that) gives up width
    // alike from every column.
    for (int row = 0; row < rowCount; ++row) {
        int total = 0;
        int columns = 0;
        int count = 0;
        for (std::size_t index = 0; index < groups_.size(); ++index) {
            if ((*chosen)[index].row != row) continue;
            total += shapes[index].width + (count > 0 ? dpi(kGroupGap) : 0);
            columns += Sum(shapes[index].columnWidths);
            ++count;
        }
        if (total <= width || columns == 0) continue;
        const int room = std::max(0, columns - (total - width));
        for (std::size_t index = 0; index < groups_.size(); ++index) {
            if ((*chosen)[index].row != row) continue;
            GroupShape& narrowed = shapes[index];
            for (int& column : narrowed.columnWidths) column = MulDiv(column, room, columns);
            narrowed.width = Sum(narrowed.columnWidths) + (narrowed.columns - 1) * dpi(kColumnGap) +
                             2 * dpi(kGroupPadding);
        }
    }
    // The last group of each row reaches the page's right edge, where the list and its filter
    // box end too.
    const int rightEdge = left + width;

    int rowTop = top;
    for (int row = 0; row < rowCount; ++row) {
        int buttonRows = 1;
        std::vector<std::size_t> members;
        for (std::size_t index = 0; index < groups_.size(); ++index) {
            if ((*chosen)[index].row != row) continue;
            members.push_back(index);
            buttonRows = std::max(buttonRows, shapes[index].rows);
        }
        const int height = dpi(kGroupCaption) + buttonRows * dpi(kButtonHeight) +
                           (buttonRows - 1) * dpi(kRowGap) + dpi(kGroupBottom);
        int x = left;
        for (std::size_t member = 0; member < members.size(); ++member) {
            const std::size_t index = members[member];
            const GroupShape& placed = shapes[index];
            int groupWidth = placed.width;
            if (member + 1 == members.size()) groupWidth = std::max(groupWidth, rightEdge - x);
            MoveControl(groups_[index].box, x, rowTop, groupWidth, height);
            int columnLeft = x + dpi(kGroupPadding);
            const std::vector<HWND>& buttons = groups_[index].buttons;
            for (int column = 0; column < placed.columns; ++column) {
                const int columnWidth = placed.columnWidths[static_cast<std::size_t>(column)];
                for (int line = 0; line < placed.rows; ++line) {
                    const std::size_t button = static_cast<std::size_t>(column * placed.rows + line);
                    if (button >= buttons.size()) break;
                    MoveControl(buttons[button], columnLeft,
                                rowTop + dpi(kGroupCaption) + line * (dpi(kButtonHeight) + dpi(kRowGap)),
                                columnWidth, dpi(kButtonHeight));
                }
                columnLeft += columnWidth + dpi(kColumnGap);
            }
            x += groupWidth + dpi(kGroupGap);
        }
        rowTop += height + dpi(kGroupGap);
    }
    const int groupsBottom = rowTop - dpi(kGroupGap);

    // The list's toolbar starts under the groups; before a list is shown, the introduction
    // stands there.
    const int below = groupsBottom + dpi(kListGap) - top;
    listTop_ = (below * 96 + dpi.dotsPerInch - 1) / dpi.dotsPerInch;
    MoveControl(introduction_, left, groupsBottom + dpi(14), width, dpi(64));
    PlaceTooltips();
    if (visible_) list_.PlaceListBelow(listTop_);
}

void PrivacyPageView::PlaceTooltips() {
    HWND parent = GetParent(introduction_);
    for (const LaterButton& waiting : later_) {
        RECT rect{};
        GetWindowRect(waiting.button, &rect);
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = parent;
        tool.uId = static_cast<UINT_PTR>(GetDlgCtrlID(waiting.button));
        tool.rect = rect;
        SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void PrivacyPageView::Show(bool visible) {
    visible_ = visible;
    for (const Group& each : groups_) {
        SetVisible(each.box, visible);
        for (HWND button : each.buttons) SetVisible(button, visible);
    }
    // The tips' rectangles lie over other pages' controls when this page is hidden.
    SendMessageW(tooltip_, TTM_ACTIVATE, visible ? TRUE : FALSE, 0);
    if (visible) list_.PlaceListBelow(listTop_);
    Render();
}

void PrivacyPageView::Render() {
    if (introduction_ == nullptr) return;
    const MainWindowState& window = host_.Model().window;
    for (const Group& each : groups_) {
        for (HWND button : each.buttons) {
            const bool later = std::any_of(later_.begin(), later_.end(), [&](const LaterButton& waiting) {
                return waiting.button == button;
            });
            SetEnabled(button, !later && !window.busy);
        }
    }
    SetVisible(introduction_,
               visible_ && !window.resultListVisible && !ShowsToolList(window.view));
}

void PrivacyPageView::RunListCommand(const std::function<void()>& command) {
    MainWindowModel& model = host_.Model();
    if (model.window.busy || !model.privacy) return;
    ApplyPrivacyTexts(host_.Captions(), model.privacy->texts);
    // The history lists read values when the search page would: its "Values" or "Data" box.
    model.privacy->readValues = model.searchPage.ckVal || model.searchPage.ckDon;
    // A filter left from the last list would hide entries of the new one.
    list_.ClearFilter();
    // Every list is a long operation: no other command changes the list under it.
    const HWND focus = GetFocus();
    model.window.DisableAllButtons();
    host_.RenderAll();
    host_.RunLong(command);
    model.window.EnableAllButtons();
    list_.RefillList();
    host_.RenderAll();
    KeepFocus(focus);
}

void PrivacyPageView::KeepFocus(HWND focus) {
    // The pressed button was disabled while its command ran, which took the keyboard from it.
    if (focus != nullptr && GetFocus() != focus && IsWindowVisible(focus) && IsWindowEnabled(focus)) {
        SetFocus(focus);
    }
}

void PrivacyPageView::ListHistory(int tag) {
    RunListCommand([this, tag] { host_.Model().privacy->MRU1Click(tag); });
}

void PrivacyPageView::ListStartMenu() {
    RunListCommand([this] { host_.Model().privacy->mnStartClick(); });
}

void PrivacyPageView::ListCacheIndex() {
    RunListCommand([this] { host_.Model().privacy->mnIndexClick(); });
}

void PrivacyPageView::ListJunkFiles() {
    MainWindowModel& model = host_.Model();
    if (model.window.busy || !model.junk) return;
    ApplyJunkTexts(host_.Captions(), model.junk->texts);
    // A filter left from the last list would hide files of the new one.
    list_.ClearFilter();
    const HWND focus = GetFocus();
    host_.RenderAll();
    host_.RunLong([&] { (void)model.junk->mnTempFileClick(); });
    model.window.EnableAllButtons();
    list_.RefillList();
    host_.RenderAll();
    KeepFocus(focus);
}

void PrivacyPageView::Refresh() {
    const ActiveView view = host_.Model().window.view;
    if (view == ActiveView::JunkFiles) {
        ListJunkFiles();
        return;
    }
    if (view != ActiveView::History && view != ActiveView::CacheIndex) return;
    RunListCommand([this] { (void)host_.Model().privacy->Refresh(); });
}

void PrivacyPageView::CleanStreams() {
    MainWindowModel& model = host_.Model();
    if (model.window.busy || !model.privacy) return;
    ApplyPrivacyTexts(host_.Captions(), model.privacy->texts);
    ShellBagCleanReport report;
    bool finished = false;
    const HWND focus = GetFocus();
    model.window.DisableAllButtons();
    host_.RenderAll();
    host_.RunLong([&] {
        report = model.privacy->mnStreamClick();
        finished = true;
    });
    model.window.EnableAllButtons();
    if (finished && !report.cancelled) {
        // The list on show belonged to another command; the page now tells what the clean did.
        const std::string title = model.window.pageTitle;
        model.window.ResetView();
        model.results.ResetView();
        list_.RefillList();
        model.window.pageTitle = title;
        model.window.status.text = StreamsOutcomeText(host_.Captions(), report);
        if (report.BackupFailed()) model.window.status.colour = MainWindowState::kStatusRed;
    }
    host_.RenderAll();
    KeepFocus(focus);
}

void PrivacyPageView::Stop() {
    if (host_.Model().privacy) host_.Model().privacy->Stop();
    if (host_.Model().junk) host_.Model().junk->Stop();
    host_.RenderAll();
}

bool PrivacyPageView::OnCommand(int id, int) {
    if (id >= idBtHistoryExecute && id <= idBtHistoryCompatibility) {
        ListHistory(id - idBtHistoryExecute);
        return true;
    }
    switch (id) {
        case idBtStream: CleanStreams(); return true;
        case idBtStartMenu: ListStartMenu(); return true;
        case idBtIndexDat: ListCacheIndex(); return true;
        case idBtTempFiles: ListJunkFiles(); return true;
        case idBtConf:
            if (!host_.Model().window.busy) RunRulesDialog(host_);
            return true;
        case idBtAutoClean:
            // Disabled until its feature comes.
            return true;
        default: return false;
    }
}

}  // namespace kestrover::gui
