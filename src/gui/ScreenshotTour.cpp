// The screenshot tour: every step is what a user's click or key sends, then a picture.
#include "gui/ScreenshotTour.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/ControlIds.h"
#include "gui/WindowCapture.h"
#include "privacy/ExplorerTraces.h"

// After <windows.h>, which it needs.
#include <wininet.h>

namespace kestrover::gui {

namespace {

// Entries the tour commits to WinINet's cache for the cache index's picture, and removes at the
// end: a page with its local file, a cookie and a visited address.
struct CacheSample {
    const wchar_t* url;
    DWORD type;
    bool withFile;
    int expireDays;  // 0: no expiry
};
constexpr CacheSample kCacheSamples[] = {
    {L"http://www.example.com/index.html", NORMAL_CACHE_ENTRY, true, 30},
    {L"Cookie:user@example.com/", COOKIE_CACHE_ENTRY, false, 365},
    {L"Visited: user@http://www.example.com/index.html", URLHISTORY_CACHE_ENTRY, false, 0},
};

void PlantCacheSamples() {
    for (const CacheSample& sample : kCacheSamples) {
        wchar_t localFile[MAX_PATH]{};
        if (sample.withFile) {
            if (!CreateUrlCacheEntryW(sample.url, 0, L"htm", localFile, 0)) continue;
            HANDLE file = CreateFileW(localFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                WriteFile(file, "<html></html>", 13, &written, nullptr);
                CloseHandle(file);
            }
        }
        FILETIME expire{};
        if (sample.expireDays != 0) {
            FILETIME now{};
            GetSystemTimeAsFileTime(&now);
            ULARGE_INTEGER ticks{};
            ticks.LowPart = now.dwLowDateTime;
            ticks.HighPart = now.dwHighDateTime;
            ticks.QuadPart += static_cast<ULONGLONG>(sample.expireDays) * 86400ULL * 10000000ULL;
            expire.dwLowDateTime = ticks.LowPart;
            expire.dwHighDateTime = ticks.HighPart;
        }
        const FILETIME modified{};
        CommitUrlCacheEntryW(sample.url, sample.withFile ? localFile : nullptr, expire, modified,
                             sample.type, nullptr, 0, nullptr, nullptr);
    }
}

void RemoveCacheSamples() {
    for (const CacheSample& sample : kCacheSamples) DeleteUrlCacheEntryW(sample.url);
}

// Files the tour plants in the prefix for the junk files' and the file finder's pictures, and
// removes at the end: a path below a folder of the environment (empty: below drive C:), and a
// size.
struct FileSample {
    const wchar_t* variable;
    const wchar_t* path;
    DWORD size;
};
constexpr FileSample kJunkSamples[] = {
    {L"LOCALAPPDATA", L"\\Temp\\~DF1A2B.tmp", 49152},
    {L"LOCALAPPDATA", L"\\Temp\\setup-4711.log", 12800},
    {L"LOCALAPPDATA", L"\\Temp\\KvInstaller\\package.cab", 358400},
    {L"LOCALAPPDATA", L"\\Temp\\KvInstaller\\install.log", 2048},
    {L"LOCALAPPDATA", L"\\CrashDumps\\notepad.exe.2412.dmp", 1258291},
    {L"LOCALAPPDATA", L"\\Microsoft\\Windows\\Explorer\\thumbcache_96.db", 524288},
    {L"WINDIR", L"\\Temp\\kv-update-3.tmp", 3072},
};
constexpr FileSample kFinderSamples[] = {
    {L"", L"C:\\KvDocuments\\report.bak", 18432},
    {L"", L"C:\\KvDocuments\\notes.old", 930},
    {L"", L"C:\\KvDocuments\\~draft.tmp", 4096},
    {L"", L"C:\\KvDocuments\\readme.txt", 1200},
    {L"", L"C:\\KvDocuments\\Archive\\budget-2025.bak", 65536},
    {L"", L"C:\\KvDocuments\\Archive\\Old\\summary.tmp", 0},
};

std::wstring SamplePath(const FileSample& sample) {
    if (sample.variable[0] == L'\0') return sample.path;
    wchar_t folder[MAX_PATH]{};
    GetEnvironmentVariableW(sample.variable, folder, MAX_PATH);
    return std::wstring(folder) + sample.path;
}

void PlantFiles(const FileSample* samples, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) {
        const std::filesystem::path path(SamplePath(samples[index]));
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        const std::string bytes(samples[index].size, '\0');
        DWORD written = 0;
        WriteFile(file, bytes.data(), samples[index].size, &written, nullptr);
        CloseHandle(file);
    }
}

void RemoveFiles(const FileSample* samples, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) {
        DeleteFileW(SamplePath(samples[index]).c_str());
    }
}

class Tour;
Tour* runningTour = nullptr;

// What the watcher does with the dialog or menu it pictured.
enum class Answer {
    Ok,
    CloseMenu,
    SecondMenuItem,
    FirstMenuItem,
    FillExclusions,
    HighlightAndClose,
    RulesDialogTabs,  // a picture of each tab of the rules dialog, then Close
};

struct PendingShot {
    std::string name;
    Answer answer = Answer::Ok;
};

class Tour {
public:
    Tour(MainWindow& window, std::string folder) : window_(window), folder_(std::move(folder)) {
        if (!folder_.empty() && folder_.back() != '\\' && folder_.back() != '/') folder_ += '\\';
    }

    int Run() {
        runningTour = this;
        Settle(800);
        Shot("01-about.png");
        Click(idBtPrivacy);
        Shot("02-computer-cleaning.png");
        Click(idBtApps);
        Shot("03-applications-and-startup.png");
        Click(idBtTools);
        Shot("04-tools-and-system.png");
        Click(idBtRegistry);
        Shot("05-registry.png");

        Click(idBtGo);
        Shot("06-registry-scan.png");

        Type(idFilterEdit, "kvtest");
        Menu(idMnSelectGreen);
        ScrollListToTop();
        Shot("07-registry-filtered-green-selected.png");

        // The context menu, captured while it is open, then closed.
        pending_ = {{"08-context-menu.png", Answer::CloseMenu}};
        StartWatching();
        HWND list = Control(idResultList);
        RECT rect{};
        GetWindowRect(list, &rect);
        SendMessageW(window_.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list),
                     MAKELPARAM(rect.left + 120, rect.top + 40));
        StopWatching();

        // Delete with a backup: the confirmation and the backup name are captured and
        // answered with OK.
        pending_ = {{"09-confirm-delete.png"}, {"10-backup-name.png"}};
        StartWatching();
        Menu(idMnDelete);
        StopWatching();
        Shot("11-registry-after-delete.png");
        Click(idBtBackup);
        SelectBackup(0);
        Shot("12-backups.png");
        NotifyDoubleClick(idBackupList);
        Shot("13-backup-content.png");
        Click(idBtRestore);
        Shot("14-backup-restored.png");

        // The language menu, and the window in the second language it lists.
        Click(idBtAbout);
        pending_ = {{"15-language-menu.png", Answer::SecondMenuItem}};
        StartWatching();
        SendMessageW(Control(idBtLanguage), BM_CLICK, 0, 0);
        StopWatching();
        Shot("16-about-second-language.png");
        Click(idBtRegistry);
        Click(idBtGo);
        Type(idFilterEdit, "kvtest");
        Shot("17-registry-second-language.png");
        Click(idBtPrivacy);
        Click(idBtHistoryUrls);
        Shot("17a-computer-cleaning-second-language.png");
        pending_ = {{"17b-rules-dialog-second-language", Answer::RulesDialogTabs}};
        StartWatching();
        SendMessageW(Control(idBtConf), BM_CLICK, 0, 0);
        StopWatching();

        // Back to the first language of the menu; two scan rows go to the exclusion list, the
        // dialog shows them with a few keys typed in, then the application settings list and
        // its menu.
        Click(idBtAbout);
        pending_ = {{"", Answer::FirstMenuItem}};
        StartWatching();
        SendMessageW(Control(idBtLanguage), BM_CLICK, 0, 0);
        StopWatching();
        Click(idBtRegistry);
        Click(idBtGo);
        Type(idFilterEdit, "kvtest");
        SelectResultRows({0, 1});
        Menu(idMnExclude);
        pending_ = {{"18-exclusion-dialog.png", Answer::FillExclusions}};
        StartWatching();
        SendMessageW(Control(idBtExclude), BM_CLICK, 0, 0);
        StopWatching();
        Click(idBtApplicationSettings);
        ScrollListToTop();
        SelectResultRows({1});
        Shot("19-applications-settings.png");
        pending_ = {{"20-applications-settings-menu.png", Answer::HighlightAndClose}};
        StartWatching();
        {
            HWND list = Control(idResultList);
            RECT rect{};
            SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rect));
            POINT corner{rect.left + 160, rect.top + 20};
            ClientToScreen(list, &corner);
            SendMessageW(window_.Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list),
                         MAKELPARAM(corner.x, corner.y));
        }
        StopWatching();

        // The favorites rebuilt (the confirmation answered with OK) and their menu; the search
        // page after a search, and a hit of it in the favorites dialog, closed unchanged.
        Click(idBtRegistry);
        pending_ = {{"30-confirm-rebuild-favorites.png"}};
        StartWatching();
        Menu(idMnRebuildFavorites);
        StopWatching();
        pending_ = {{"31-favorites-menu.png", Answer::HighlightAndClose}};
        StartWatching();
        SendMessageW(Control(idBtFavorites), BM_CLICK, 0, 0);
        StopWatching();
        Click(idBtFind);
        TypeKeys(idFindT, L"kvtest");
        Click(idBtSearch);
        ScrollListToTop();
        SelectResultRows({1});
        Shot("32-search.png");
        pending_ = {{"33-favorites-dialog.png"}};
        StartWatching();
        Menu(idMnAddToFavorites);
        StopWatching();

        // The computer-cleaning page: a tip of a button whose feature comes later, under the
        // mouse; a history list, the Start menu's decoded names, the cache index, and the
        // Explorer streams' question and outcome.
        Click(idBtPrivacy);
        HoverOver(idBtAutoClean);
        {
            // The tip may reach past the window's edge.
            RECT area{};
            GetWindowRect(window_.Handle(), &area);
            HWND tip = window_.PrivacyPage().Tooltip();
            RECT tipArea{};
            if (IsWindowVisible(tip) && GetWindowRect(tip, &tipArea)) UnionRect(&area, &area, &tipArea);
            Save(area, "40-computer-cleaning-later-tip.png");
        }
        SetCursorPos(0, 0);
        Click(idBtHistoryUrls);
        Shot("41-history-internet-explorer-urls.png");
        Click(idBtHistoryExecute);
        SelectResultRows({1});
        Shot("42-history-execute.png");
        Click(idBtStartMenu);
        Shot("43-old-start-menu-items.png");
        PlantCacheSamples();
        Click(idBtIndexDat);
        {
            // The page with its local file selected, and on show with the row before it.
            const ResultList& results = window_.Model().results;
            int withFile = 0;
            for (std::size_t row = 0; row < results.RowCount(); ++row) {
                if (!ParseCacheIndexRow(results.Row(row).text).localFile.empty()) {
                    withFile = static_cast<int>(row);
                }
            }
            SelectResultRows({withFile});
            SendMessageW(Control(idResultList), LB_SETTOPINDEX, std::max(0, withFile - 1), 0);
        }
        Shot("44-cache-index.png");
        RemoveCacheSamples();
        pending_ = {{"45-confirm-explorer-streams.png"}};
        StartWatching();
        SendMessageW(Control(idBtStream), BM_CLICK, 0, 0);
        StopWatching();
        Shot("46-explorer-streams-cleaned.png");

        // The junk files: the rules dialog's tabs, then what the shipped rules find among the
        // files planted in the prefix, in the tools list.
        Click(idBtPrivacy);
        pending_ = {{"47-rules-dialog", Answer::RulesDialogTabs}};
        StartWatching();
        SendMessageW(Control(idBtConf), BM_CLICK, 0, 0);
        StopWatching();
        PlantFiles(kJunkSamples, std::size(kJunkSamples));
        Click(idBtTempFiles);
        SelectToolRows({1, 2});
        Shot("49-temporary-files.png");
        RemoveFiles(kJunkSamples, std::size(kJunkSamples));

        // The file finder: the tools page's button, a preset and a folder, what it found, and
        // the file menu of the action button.
        Click(idBtTools);
        PlantFiles(kFinderSamples, std::size(kFinderSamples));
        Click(idBtFindFiles);
        SendMessageW(Control(idCbType), CB_SETCURSEL, 0, 0);
        SendMessageW(window_.Handle(), WM_COMMAND, MAKEWPARAM(idCbType, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Control(idCbType)));
        Type(idFindPath, "C:\\KvDocuments");
        Click(idBtSearch);
        SelectResultRows({1});
        Shot("50-find-files.png");
        pending_ = {{"51-find-files-menu.png", Answer::HighlightAndClose}};
        StartWatching();
        SendMessageW(Control(idBtAction), BM_CLICK, 0, 0);
        StopWatching();
        RemoveFiles(kFinderSamples, std::size(kFinderSamples));
        {
            std::error_code ignored;
            std::filesystem::remove_all(L"C:\\KvDocuments", ignored);
        }

        // Keep this step the last one: the compact layout the "/p" switch opens the window in
        // stays for the rest of the run.
        window_.OpenStartView(StartRequest{StartView::ProcessList});
        Settle(300);
        Shot("90-compact-layout.png");

        runningTour = nullptr;
        SendMessageW(window_.Handle(), WM_CLOSE, 0, 0);
        Settle(200);
        return failures_;
    }

    // The watcher's tick: a dialog or a menu of the tour is open; capture it and close it.
    void Tick() {
        if (pending_.empty()) return;
        HWND dialog = FindThreadWindow(L"#32770");
        if (dialog != nullptr && pending_.front().answer == Answer::RulesDialogTabs) {
            ShootRulesDialog(dialog, pending_.front().name);
            pending_.pop_front();
            PostMessageW(dialog, WM_COMMAND, idBtRulesClose, 0);
            return;
        }
        if (dialog != nullptr) {
            RECT area{};
            if (pending_.front().answer == Answer::FillExclusions) FillExclusionDialog(dialog);
            GetWindowRect(dialog, &area);
            Save(area, pending_.front().name);
            pending_.pop_front();
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            return;
        }
        HWND menu = FindThreadWindow(L"#32768");
        if (menu != nullptr && pending_.front().answer == Answer::HighlightAndClose &&
            !menuHighlighted_) {
            // An item under the keyboard first, so that the picture shows it highlighted; the
            // next tick takes the picture.
            for (WPARAM key : {VK_DOWN, VK_DOWN, VK_DOWN}) {
                PostMessageW(menu, WM_KEYDOWN, key, 0);
                PostMessageW(menu, WM_KEYUP, key, 0xC0000000);
            }
            menuHighlighted_ = true;
            return;
        }
        if (menu != nullptr) {
            menuHighlighted_ = false;
            RECT frame{};
            RECT popup{};
            GetWindowRect(window_.Handle(), &frame);
            GetWindowRect(menu, &popup);
            RECT area{};
            UnionRect(&area, &frame, &popup);
            if (!pending_.front().name.empty()) Save(area, pending_.front().name);
            const Answer answer = pending_.front().answer;
            pending_.pop_front();
            if (answer != Answer::SecondMenuItem && answer != Answer::FirstMenuItem) {
                EndMenu();
                return;
            }
            // As a user picks it: down to the item, then Enter.
            const std::vector<WPARAM> keys = answer == Answer::FirstMenuItem
                                                 ? std::vector<WPARAM>{VK_DOWN, VK_RETURN}
                                                 : std::vector<WPARAM>{VK_DOWN, VK_DOWN, VK_RETURN};
            for (WPARAM key : keys) {
                PostMessageW(menu, WM_KEYDOWN, key, 0);
                PostMessageW(menu, WM_KEYUP, key, 0xC0000000);
            }
        }
    }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        if (runningTour != nullptr) runningTour->Tick();
    }

    void StartWatching() { timer_ = SetTimer(nullptr, 0, 400, &Tour::OnTimer); }
    void StopWatching() {
        if (timer_ != 0) KillTimer(nullptr, timer_);
        timer_ = 0;
        if (!pending_.empty()) {
            failures_ += static_cast<int>(pending_.size());
            pending_.clear();
        }
        Settle(200);
    }

    static HWND FindThreadWindow(const wchar_t* className) {
        struct Search {
            const wchar_t* className;
            HWND found;
        } search{className, nullptr};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM parameter) -> BOOL {
                auto* search = reinterpret_cast<Search*>(parameter);
                wchar_t name[32]{};
                GetClassNameW(window, name, 32);
                if (IsWindowVisible(window) && wcscmp(name, search->className) == 0) {
                    search->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    HWND Control(int id) const { return GetDlgItem(window_.Handle(), id); }

    void Settle(int milliseconds) {
        const std::uint64_t end = GetTickCount64() + static_cast<std::uint64_t>(milliseconds);
        MSG message{};
        while (GetTickCount64() < end) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) window_.DispatchOne(message);
            Sleep(10);
        }
        UpdateWindow(window_.Handle());
    }

    void Click(int id) {
        SendMessageW(Control(id), BM_CLICK, 0, 0);
        Settle(300);
    }

    void Menu(int id) {
        SendMessageW(window_.Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
        Settle(300);
    }

    void Type(int id, const std::string& text) {
        SetWindowTextW(Control(id), Wide(text).c_str());
        Settle(300);
    }

    // Selects rows of the result list as clicks do.
    void SelectResultRows(std::initializer_list<int> rows) {
        HWND list = Control(idResultList);
        SendMessageW(list, LB_SETSEL, FALSE, -1);
        for (int row : rows) SendMessageW(list, LB_SETSEL, TRUE, row);
        SendMessageW(window_.Handle(), WM_COMMAND, MAKEWPARAM(idResultList, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        Settle(200);
    }

    // A control of the dialog or of one of its tabs' pages.
    static HWND Item(HWND dialog, int id) {
        if (HWND direct = GetDlgItem(dialog, id)) return direct;
        for (HWND page = GetWindow(dialog, GW_CHILD); page != nullptr;
             page = GetWindow(page, GW_HWNDNEXT)) {
            if (HWND inner = GetDlgItem(page, id)) return inner;
        }
        return nullptr;
    }

    // Each tab of the rules dialog: the rules with a few groups open and a rule chosen, the
    // auto-clean choice, the two editors.
    void ShootRulesDialog(HWND dialog, const std::string& name) {
        HWND tree = Item(dialog, idRulesTree);
        HTREEITEM chosen = nullptr;
        int group = 0;
        for (HTREEITEM item = TreeView_GetRoot(tree); item != nullptr;
             item = TreeView_GetNextSibling(tree, item), ++group) {
            // A few groups open: the crash dumps, the thumbnails, the user's and Windows' temp.
            if (group == 0 || group == 2 || group == 7 || group == 10) {
                TreeView_Expand(tree, item, TVE_EXPAND);
            }
            if (group == 7) chosen = TreeView_GetChild(tree, item);
        }
        if (chosen != nullptr) TreeView_SelectItem(tree, chosen);
        TreeView_EnsureVisible(tree, TreeView_GetRoot(tree));
        if (chosen != nullptr) TreeView_EnsureVisible(tree, chosen);
        const char* tabs[] = {"-rules.png", "-auto-clean.png", "-recent-files.png", "-cookies.png"};
        for (int tab = 0; tab < 4; ++tab) {
            HWND control = Item(dialog, idRulesTabs);
            SendMessageW(control, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
            NMHDR header{control, static_cast<UINT_PTR>(idRulesTabs), static_cast<UINT>(TCN_SELCHANGE)};
            SendMessageW(dialog, WM_NOTIFY, idRulesTabs, reinterpret_cast<LPARAM>(&header));
            if (tab == 1) {
                // A choice a user could make: three passes, the histories and the junk files.
                for (int box : {idCkAutoRegistry, idCkAutoExecute, idCkAutoUrl, idCkAutoJunk}) {
                    SendMessageW(Item(dialog, box), BM_CLICK, 0, 0);
                }
                SetWindowTextW(Item(dialog, idAutoPasses), L"3");
            }
            RedrawWindow(dialog, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
            RECT area{};
            GetWindowRect(dialog, &area);
            Save(area, name + tabs[tab]);
        }
    }

    // Selects rows of the tools list as clicks do.
    void SelectToolRows(std::initializer_list<int> rows) {
        HWND list = Control(idToolList);
        SetFocus(list);
        for (int row : rows) {
            LVITEMW item{};
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(&item));
        }
        Settle(200);
    }

    // The exclusion dialog with a few keys typed in and added, as a user does.
    static void FillExclusionDialog(HWND dialog) {
        const struct {
            int root;
            const wchar_t* key;
        } keys[] = {{1, L"Software\\Contoso\\Updater"},
                    {2, L"Software\\Fabrikam\\Cache"},
                    {0, L".kvold"}};
        for (const auto& key : keys) {
            SendMessageW(Item(dialog, idExclusionRoot), CB_SETCURSEL, static_cast<WPARAM>(key.root), 0);
            SetWindowTextW(Item(dialog, idExclusionKey), key.key);
            SendMessageW(Item(dialog, idBtExclusionAdd), BM_CLICK, 0, 0);
        }
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }

    // Typed as a user types: character by character into the control, or into the edit box
    // of a combo box.
    void TypeKeys(int id, const std::wstring& text) {
        HWND edit = FindWindowExW(Control(id), nullptr, L"Edit", nullptr);
        if (edit == nullptr) edit = Control(id);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        for (wchar_t character : text) SendMessageW(edit, WM_CHAR, character, 1);
        Settle(300);
    }

    // The mouse over a control, long enough for its tip to show.
    void HoverOver(int id) {
        RECT rect{};
        GetWindowRect(Control(id), &rect);
        SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        Settle(300);
        SetCursorPos((rect.left + rect.right) / 2 + 2, (rect.top + rect.bottom) / 2 + 1);
        Settle(1500);
    }

    void ScrollListToTop() {
        SendMessageW(Control(idResultList), LB_SETTOPINDEX, 0, 0);
        Settle(100);
    }

    void SelectBackup(int row) {
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(Control(idBackupList), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                     reinterpret_cast<LPARAM>(&item));
        Settle(200);
    }

    void NotifyDoubleClick(int id) {
        NMITEMACTIVATE activate{};
        activate.hdr.hwndFrom = Control(id);
        activate.hdr.idFrom = static_cast<UINT_PTR>(id);
        activate.hdr.code = NM_DBLCLK;
        activate.iItem = 0;
        SendMessageW(window_.Handle(), WM_NOTIFY, static_cast<WPARAM>(id),
                     reinterpret_cast<LPARAM>(&activate));
        Settle(400);
    }

    void Shot(const std::string& name) {
        Settle(200);
        RECT area{};
        GetWindowRect(window_.Handle(), &area);
        Save(area, name);
    }

    void Save(const RECT& area, const std::string& name) {
        if (!SaveScreenAreaPng(area, folder_ + name)) ++failures_;
    }

    MainWindow& window_;
    std::string folder_;
    std::deque<PendingShot> pending_;
    UINT_PTR timer_ = 0;
    bool menuHighlighted_ = false;
    int failures_ = 0;
};

}  // namespace

int RunScreenshotTour(MainWindow& window, const std::string& folder) {
    Tour tour(window, folder);
    return tour.Run();
}

}  // namespace kestrover::gui
