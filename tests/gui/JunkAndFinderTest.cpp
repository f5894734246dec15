// The junk-file cleaner, its rules dialog and the file finder in the window, under Wine and a
// virtual display: the dialog opens on the tab the page chooses, adds, modifies, toggles,
// deletes, autoselects and edits rules, and Close writes "junkfiles.ini", "autoclean.ini" and
// "RecentFiles.ini"; "Temporary files" lists the files the rules find in the tools list, sorts
// them by a column, deletes two to the recycle bin and lists the rest again with F5; "Find
// files" searches two folders by masks and deletes what it found.
#include "gui/GuiFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/Text.h"
#include "gui/ToolListView.h"
#include "privacy/FileFinder.h"

namespace kestrover::gui {
namespace {

// What a timer does once the dialog it waits for is open; the test reads it afterwards.
std::function<bool()> pendingAction;

void CALLBACK RunPendingAction(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!pendingAction) return;
    // The action may open a message box whose loop runs this timer again.
    std::function<bool()> action = pendingAction;
    if (!action()) return;
    KillTimer(nullptr, timer);
    pendingAction = nullptr;
}

void WhenOpen(std::function<bool()> action) {
    pendingAction = std::move(action);
    SetTimer(nullptr, 0, 100, &RunPendingAction);
}

// The dialog once it is on show (a modal dialog shows itself when its queue is first idle).
HWND ActiveDialog() {
    HWND dialog = GetActiveWindow();
    wchar_t name[32]{};
    GetClassNameW(dialog, name, 32);
    return wcscmp(name, L"#32770") == 0 && IsWindowVisible(dialog) ? dialog : nullptr;
}

// A control of the dialog or of one of its tabs' pages.
HWND Item(HWND dialog, int id) {
    if (HWND direct = GetDlgItem(dialog, id)) return direct;
    for (HWND page = GetWindow(dialog, GW_CHILD); page != nullptr; page = GetWindow(page, GW_HWNDNEXT)) {
        if (HWND inner = GetDlgItem(page, id)) return inner;
    }
    return nullptr;
}

std::string ItemText(HWND tree, HTREEITEM item) {
    wchar_t text[512]{};
    TVITEMW data{};
    data.mask = TVIF_TEXT | TVIF_HANDLE;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = 512;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    return Narrow(text);
}

// The check box a node shows: 1 off, 2 on, 3 partly.
int ItemState(HWND tree, HTREEITEM item) {
    return static_cast<int>(
        (SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK) &
         TVIS_STATEIMAGEMASK) >> 12);
}

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT relation) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// The top-level node of this text, or one of its rules (by position).
HTREEITEM FindItem(HWND tree, std::string_view group, int rule = -1) {
    for (HTREEITEM item = NextItem(tree, nullptr, TVGN_ROOT); item != nullptr;
         item = NextItem(tree, item, TVGN_NEXT)) {
        if (ItemText(tree, item) != group) continue;
        if (rule < 0) return item;
        HTREEITEM child = NextItem(tree, item, TVGN_CHILD);
        for (int index = 0; child != nullptr && index < rule; ++index) {
            child = NextItem(tree, child, TVGN_NEXT);
        }
        return child;
    }
    return nullptr;
}

std::vector<std::string> RootTexts(HWND tree) {
    std::vector<std::string> texts;
    for (HTREEITEM item = NextItem(tree, nullptr, TVGN_ROOT); item != nullptr;
         item = NextItem(tree, item, TVGN_NEXT)) {
        texts.push_back(ItemText(tree, item));
    }
    return texts;
}

void ShowTab(HWND dialog, int tab) {
    HWND tabs = Item(dialog, idRulesTabs);
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    NMHDR header{tabs, static_cast<UINT_PTR>(idRulesTabs), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(dialog, WM_NOTIFY, idRulesTabs, reinterpret_cast<LPARAM>(&header));
}

// A click on the node's check box, as the mouse gives it: the tree follows the button until it
// is released.
bool ClickCheckBox(HWND tree, HTREEITEM item) {
    RECT text{};
    std::memcpy(&text, &item, sizeof item);
    if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text))) return false;
    for (int x = text.left - 1; x > text.left - 40 && x >= 0; --x) {
        TVHITTESTINFO hit{};
        hit.pt = POINT{x, (text.top + text.bottom) / 2};
        SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.hItem != item || (hit.flags & TVHT_ONITEMSTATEICON) == 0) continue;
        const LPARAM point = MAKELPARAM(hit.pt.x, hit.pt.y);
        PostMessageW(tree, WM_LBUTTONUP, 0, point);
        SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, point);
        return true;
    }
    return false;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

class JunkAndFinderTest : public GuiTest {
protected:
    void TearDown() override {
        GuiTest::TearDown();
        std::error_code ignored;
        for (const std::filesystem::path& folder : plantedFolders_) {
            std::filesystem::remove_all(folder, ignored);
        }
    }

    // A file of size bytes, written through the Win32 file API; its top folder below C:\ (or
    // below the Windows folder) is removed at the end.
    void PlantFile(const std::wstring& path, DWORD size) {
        std::filesystem::path file(path);
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::path top = file.parent_path();
        while (top.parent_path() != top.root_path() &&
               !EqualsNoCase(Narrow(top.parent_path().wstring()), WindowsFolder())) {
            top = top.parent_path();
        }
        if (std::find(plantedFolders_.begin(), plantedFolders_.end(), top) == plantedFolders_.end()) {
            plantedFolders_.push_back(top);
        }
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << Narrow(path);
        const std::string bytes(size, 'k');
        DWORD written = 0;
        WriteFile(handle, bytes.data(), size, &written, nullptr);
        CloseHandle(handle);
    }

    static std::string WindowsFolder() {
        wchar_t folder[MAX_PATH]{};
        GetWindowsDirectoryW(folder, MAX_PATH);
        return Narrow(folder);
    }

    static bool Exists(const std::wstring& path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // The tools list's rows by their names, in list order.
    std::vector<std::string> ToolRowNames() const {
        std::vector<std::string> names;
        const ToolList& tools = window_->Model().tools;
        for (std::size_t row = 0; row < tools.RowCount(); ++row) names.push_back(tools.Row(row).caption);
        return names;
    }

    std::string ColumnCaption(int column) const {
        wchar_t text[128]{};
        LVCOLUMNW item{};
        item.mask = LVCF_TEXT;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(Control(idToolList), LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&item));
        return Narrow(text);
    }

    // Selects rows of the tools list as clicks do.
    void SelectToolRows(const std::vector<std::string>& names) {
        HWND list = Control(idToolList);
        LVITEMW clear{};
        clear.stateMask = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
        const std::vector<std::string> shown = ToolRowNames();
        for (std::size_t row = 0; row < shown.size(); ++row) {
            if (std::find(names.begin(), names.end(), shown[row]) == names.end()) continue;
            LVITEMW select{};
            select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            select.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&select));
        }
        Pump();
    }

    // Selects rows of the result list whose path ends with one of the names.
    void SelectFoundRows(const std::vector<std::wstring>& names) {
        const ResultList& results = window_->Model().results;
        HWND list = Control(idResultList);
        SendMessageW(list, LB_SETSEL, FALSE, -1);
        for (std::size_t row = 0; row < results.RowCount(); ++row) {
            for (const std::wstring& name : names) {
                if (EndsWithNoCase(results.Row(row).text, "\\" + Narrow(name))) {
                    SendMessageW(list, LB_SETSEL, TRUE, static_cast<LPARAM>(row));
                }
            }
        }
        SendMessageW(window_->Handle(), WM_COMMAND, MAKEWPARAM(idResultList, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        Pump();
    }

    std::vector<std::string> FoundPaths() const {
        std::vector<std::string> paths;
        const ResultList& results = window_->Model().results;
        for (std::size_t row = 0; row < results.RowCount(); ++row) {
            if (const std::optional<FoundFileRow> found = ParseFoundFileRow(results.Row(row).text)) {
                paths.push_back(found->path);
            }
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // Types into the search box as a user does, character by character.
    void TypeSearchText(const std::wstring& text) {
        HWND edit = FindWindowExW(Control(idFindT), nullptr, L"Edit", nullptr);
        ASSERT_NE(edit, nullptr);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SendMessageW(edit, WM_CHAR, VK_BACK, 1);
        for (wchar_t character : text) SendMessageW(edit, WM_CHAR, character, 1);
        Pump();
    }

    std::vector<std::filesystem::path> plantedFolders_;
};

// The dialog opens on the rules, on the recent files from the "Open files" list and on the
// cookies from the cache index.
TEST_F(JunkAndFinderTest, TheRulesDialogOpensOnTheTabThePageChooses) {
    WriteDataFile(L"RecentFiles.ini", "Software\\KvRecent\r\n");
    Open();
    Click(idBtPrivacy);
    EXPECT_TRUE(Enabled(idBtConf));
    EXPECT_TRUE(Enabled(idBtTempFiles));
    const struct {
        int list;  // the page's list shown before, or 0
        int tab;
        int editor;  // the control the tab shows
    } cases[] = {
        {0, 0, idRulesTree},
        {idBtHistoryOpenFiles, 2, idRulesRecentFiles},
        {idBtIndexDat, 3, idRulesCookies},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.tab);
        if (each.list != 0) Click(each.list);
        struct Seen {
            LRESULT tab = -1;
            bool editorShown = false;
            bool treeShown = true;
            std::string caption;
            std::string recentFiles;
        } seen;
        WhenOpen([&seen, &each] {
            HWND dialog = ActiveDialog();
            if (dialog == nullptr) return false;
            seen.caption = GetText(dialog);
            seen.tab = SendMessageW(Item(dialog, idRulesTabs), TCM_GETCURSEL, 0, 0);
            seen.editorShown = IsWindowVisible(Item(dialog, each.editor)) != FALSE;
            seen.treeShown = IsWindowVisible(Item(dialog, idRulesTree)) != FALSE;
            seen.recentFiles = GetText(Item(dialog, idRulesRecentFiles));
            SendMessageW(Item(dialog, idBtRulesClose), BM_CLICK, 0, 0);
            return true;
        });
        Click(idBtConf);
        EXPECT_EQ(seen.caption, "Cleaning settings");
        EXPECT_EQ(seen.tab, each.tab);
        EXPECT_TRUE(seen.editorShown);
        EXPECT_EQ(seen.treeShown, each.tab == 0);
        EXPECT_EQ(seen.recentFiles, "Software\\KvRecent");
    }
    EXPECT_TRUE(IsWindowEnabled(window_->Handle())) << "the window is usable again";
}

// Add (switched off), Modify, the space bar and the check box, Delete with its question,
// Autoselect and F2, the auto-clean boxes and an editor; Close writes every file.
TEST_F(JunkAndFinderTest, TheRulesDialogEditsTheRulesAndCloseSavesEveryFile) {
    const std::wstring windows = Wide(WindowsFolder());
    PlantFile(windows + L"\\kvrules-temp\\old.tmp", 10);
    WriteDataFile(L"junkfiles.ini",
                  "!Zeta : last\r\nC:\\kvrules\\zeta\\*.log\r\n\r\n!Browser\r\n"
                  "%windir%\\kvrules-temp\\*.tmp\r\n#%appdata%\\KvMissingFolder\\*.*\r\n");
    WriteDataFile(L"RecentFiles.ini", "Software\\KvRecent\r\n");
    Open();
    Click(idBtPrivacy);

    struct Seen {
        std::vector<std::string> roots;
        LRESULT items = -1;
        int browserState = -1;
        bool addDisabledForVariable = false;
        bool addEnabled = false;
        LRESULT itemsAfterAdd = -1;
        int addedState = -1;
        std::string pathOfSelected;
        std::string variable;
        std::string variableValue;
        std::string modified;
        int afterSpace = -1;
        int groupAfterSpace = -1;
        int afterSecondSpace = -1;
        bool checkBoxClicked = false;
        int afterCheckBox = -1;
        LRESULT itemsAfterDelete = -1;
        std::vector<std::string> rootsAfterDelete;
        int browserRuleAfterAutoselect = -1;
        int missingRuleAfterAutoselect = -1;
        int browserAfterAutoselect = -1;
        bool editing = false;
        bool autoCleanShown = false;
        std::string registryCaption;
        bool binEnabledBefore = true;
        bool binEnabledAfter = false;
    } seen;
    WhenOpen([&seen] {
        HWND dialog = ActiveDialog();
        if (dialog == nullptr) return false;
        HWND tree = Item(dialog, idRulesTree);
        auto click = [&](int id) { SendMessageW(Item(dialog, id), BM_CLICK, 0, 0); };
        auto type = [&](int id, const wchar_t* text) { SetWindowTextW(Item(dialog, id), text); };
        auto select = [&](HTREEITEM item) {
            SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        };
        seen.roots = RootTexts(tree);
        seen.items = SendMessageW(tree, TVM_GETCOUNT, 0, 0);
        seen.browserState = ItemState(tree, FindItem(tree, "Browser:"));

        // Add: a path that ends with a variable names no files yet.
        type(idRulesName, L"KvAdded");
        type(idRulesComment, L"new");
        type(idRulesPath, L"%windir%");
        seen.addDisabledForVariable = !IsWindowEnabled(Item(dialog, idBtRulesAdd));
        type(idRulesPath, L"C:\\kvrules\\added\\*.tmp");
        seen.addEnabled = IsWindowEnabled(Item(dialog, idBtRulesAdd)) != FALSE;
        click(idBtRulesAdd);
        seen.itemsAfterAdd = SendMessageW(tree, TVM_GETCOUNT, 0, 0);
        seen.addedState = ItemState(tree, FindItem(tree, "KvAdded : new", 0));

        // Modify the selected rule; the fields show it first.
        select(FindItem(tree, "Browser:", 0));
        seen.pathOfSelected = GetText(Item(dialog, idRulesPath));
        seen.variable = GetText(Item(dialog, idRulesVariable));
        seen.variableValue = GetText(Item(dialog, idRulesVariableValue));
        type(idRulesPath, L"%windir%\\kvrules-temp\\*.tmp -recurse");
        click(idBtRulesModify);
        seen.modified = ItemText(tree, FindItem(tree, "Browser:", 0));

        // The space bar toggles the selected rule, and its group follows.
        SendMessageW(tree, WM_KEYDOWN, VK_SPACE, 1);
        SendMessageW(tree, WM_KEYUP, VK_SPACE, 0xC0000001);
        seen.afterSpace = ItemState(tree, FindItem(tree, "Browser:", 0));
        seen.groupAfterSpace = ItemState(tree, FindItem(tree, "Browser:"));
        SendMessageW(tree, WM_KEYDOWN, VK_SPACE, 1);
        SendMessageW(tree, WM_KEYUP, VK_SPACE, 0xC0000001);
        seen.afterSecondSpace = ItemState(tree, FindItem(tree, "Browser:", 0));

        // A click on the check box of the rule that is off switches it on.
        seen.checkBoxClicked = ClickCheckBox(tree, FindItem(tree, "Browser:", 1));
        seen.afterCheckBox = ItemState(tree, FindItem(tree, "Browser:", 1));

        // Delete asks first (the test's prompts answer OK).
        select(FindItem(tree, "Zeta : last"));
        click(idBtRulesDelete);
        seen.itemsAfterDelete = SendMessageW(tree, TVM_GETCOUNT, 0, 0);
        seen.rootsAfterDelete = RootTexts(tree);

        // Autoselect: on where the folder holds files, off where it is missing.
        click(idBtRulesAutoselect);
        seen.browserRuleAfterAutoselect = ItemState(tree, FindItem(tree, "Browser:", 0));
        seen.missingRuleAfterAutoselect = ItemState(tree, FindItem(tree, "Browser:", 1));
        seen.browserAfterAutoselect = ItemState(tree, FindItem(tree, "Browser:"));

        // F2 renames the group in place.
        select(FindItem(tree, "KvAdded : new"));
        SendMessageW(tree, WM_KEYDOWN, VK_F2, 1);
        HWND edit = reinterpret_cast<HWND>(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0));
        seen.editing = edit != nullptr;
        if (edit != nullptr) {
            SetWindowTextW(edit, L"KvRenamed : edited");
            SendMessageW(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
        }

        // The auto-clean tab: three registry passes, junk files deleted for good.
        ShowTab(dialog, 1);
        seen.autoCleanShown = IsWindowVisible(Item(dialog, idCkAutoRegistry)) != FALSE &&
                              IsWindowVisible(tree) == FALSE;
        seen.registryCaption = GetText(Item(dialog, idCkAutoRegistry));
        click(idCkAutoRegistry);
        type(idAutoPasses, L"3");
        seen.binEnabledBefore = IsWindowEnabled(Item(dialog, idCkAutoToBin)) != FALSE;
        click(idCkAutoJunk);
        seen.binEnabledAfter = IsWindowEnabled(Item(dialog, idCkAutoToBin)) != FALSE;
        click(idCkAutoToBin);

        ShowTab(dialog, 2);
        type(idRulesRecentFiles, L"Software\\KvEdited\r\nSoftware\\KvSecond");
        click(idBtRulesClose);
        return true;
    });
    Click(idBtConf);

    EXPECT_EQ(seen.roots, (std::vector<std::string>{"Browser:", "Zeta : last"}))
        << "sorted, the header without a colon given one";
    EXPECT_EQ(seen.items, 5);
    EXPECT_EQ(seen.browserState, 3) << "one rule on, one off";
    EXPECT_TRUE(seen.addDisabledForVariable);
    EXPECT_TRUE(seen.addEnabled);
    EXPECT_EQ(seen.itemsAfterAdd, 7) << "a new group with its rule";
    EXPECT_EQ(seen.addedState, 1) << "new rules are added switched off";
    EXPECT_EQ(seen.pathOfSelected, "%windir%\\kvrules-temp\\*.tmp");
    EXPECT_EQ(seen.variable, "%windir%");
    EXPECT_TRUE(EqualsNoCase(seen.variableValue, WindowsFolder())) << seen.variableValue;
    EXPECT_EQ(seen.modified, "%windir%\\kvrules-temp\\*.tmp -recurse");
    EXPECT_EQ(seen.afterSpace, 1);
    EXPECT_EQ(seen.groupAfterSpace, 1) << "no rule of the group is on";
    EXPECT_EQ(seen.afterSecondSpace, 2);
    EXPECT_TRUE(seen.checkBoxClicked);
    EXPECT_EQ(seen.afterCheckBox, 2);
    ASSERT_EQ(prompts_.Calls().size(), 1u);
    EXPECT_EQ(prompts_.Calls()[0].caption, "Confirmation");
    EXPECT_EQ(prompts_.Calls()[0].text, "Delete Zeta : last ?");
    EXPECT_EQ(seen.itemsAfterDelete, 5);
    EXPECT_EQ(seen.rootsAfterDelete, (std::vector<std::string>{"Browser:", "KvAdded : new"}));
    EXPECT_EQ(seen.browserRuleAfterAutoselect, 2);
    EXPECT_EQ(seen.missingRuleAfterAutoselect, 1);
    EXPECT_EQ(seen.browserAfterAutoselect, 3);
    EXPECT_TRUE(seen.editing);
    EXPECT_TRUE(seen.autoCleanShown);
    EXPECT_EQ(seen.registryCaption, "Registry cleaner");
    EXPECT_FALSE(seen.binEnabledBefore) << "the recycle bin belongs to the junk files";
    EXPECT_TRUE(seen.binEnabledAfter);

    EXPECT_EQ(Lines(ReadFile(folder_ / L"junkfiles.ini")),
              (std::vector<std::string>{"", "!Browser:", "%windir%\\kvrules-temp\\*.tmp -recurse",
                                        "#%appdata%\\KvMissingFolder\\*.*", "",
                                        "!KvRenamed : edited", "#C:\\kvrules\\added\\*.tmp"}));
    EXPECT_EQ(Lines(ReadFile(folder_ / L"autoclean.ini")),
              (std::vector<std::string>{"Registry=1", "nbpass=3", "active=0", "select=0", "Index=0",
                                        "Exec=0", "Map=0", "Find=0", "Compat=0", "URL=0", "Files=0",
                                        "Junk=1", "NotToBin=1", "Start=0", "Stream=0"}));
    EXPECT_EQ(Lines(ReadFile(folder_ / L"RecentFiles.ini")),
              (std::vector<std::string>{"Software\\KvEdited", "Software\\KvSecond"}));
    EXPECT_FALSE(std::filesystem::exists(folder_ / L"mycookies.ini")) << "never created";
}

// "Temporary files" lists what the rules find in the tools list (never a protected name), a
// column click sorts it, Delete sends two files to the recycle bin, and F5 lists the rest.
TEST_F(JunkAndFinderTest, TemporaryFilesListsSortsDeletesAndRefreshes) {
    PlantFile(L"C:\\kvjunk\\alpha.tmp", 3000);
    PlantFile(L"C:\\kvjunk\\beta.tmp", 100);
    PlantFile(L"C:\\kvjunk\\notes.txt", 1536);
    PlantFile(L"C:\\kvjunk\\wifi.etl", 10);
    PlantFile(L"C:\\kvjunk\\sub\\gamma.tmp", 1023);
    WriteDataFile(L"junkfiles.ini",
                  "!KvJunk : test files\r\nC:\\kvjunk\\*.* -recurse\r\n#C:\\kvjunk\\*.txt\r\n");
    Open();
    Click(idBtPrivacy);
    Click(idBtTempFiles);

    EXPECT_EQ(Text(idPageTitle), "Temporary files");
    EXPECT_EQ(window_->Model().window.view, ActiveView::JunkFiles);
    EXPECT_TRUE(Visible(idToolList));
    EXPECT_FALSE(Visible(idResultList));
    EXPECT_TRUE(Visible(idBtSelect)) << "the list's toolbar";
    EXPECT_FALSE(Visible(idPrivacyIntroduction));
    std::vector<std::string> listed = ToolRowNames();
    ASSERT_EQ(listed.size(), 4u) << "wifi.etl is never listed";
    EXPECT_EQ(listed.front(), "gamma.tmp") << "the subfolders first";
    std::sort(listed.begin() + 1, listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"gamma.tmp", "alpha.tmp", "beta.tmp", "notes.txt"}));
    EXPECT_EQ(ListCount(idToolList, LVM_GETITEMCOUNT), 4);
    const std::string columns[] = {"Name", "Path", "Size :", "Date", "Other"};
    for (int column = 0; column < 5; ++column) EXPECT_EQ(ColumnCaption(column), columns[column]);
    const ToolRow& gamma = window_->Model().tools.Row(0);
    EXPECT_EQ(gamma.subItems[0], "C:\\kvjunk\\sub");
    EXPECT_EQ(gamma.subItems[1], "1023 bytes");
    EXPECT_EQ(gamma.subItems[3], "KvJunk : test files");
    EXPECT_EQ(Text(idTotalLabel), "4 Items 5.53 KB");
    EXPECT_EQ(Text(idCountLabel), "4 Items 5.53 KB");
    EXPECT_TRUE(Enabled(idBtTempFiles)) << "the page is free again";

    // The size column, clicked once, then again for the other direction.
    NMLISTVIEW click{};
    click.hdr = NMHDR{Control(idToolList), static_cast<UINT_PTR>(idToolList),
                      static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iItem = -1;
    click.iSubItem = kInfoColumn;
    SendMessageW(window_->Handle(), WM_NOTIFY, idToolList, reinterpret_cast<LPARAM>(&click));
    Pump();
    std::vector<std::string> sorted = ToolRowNames();
    if (sorted.front() != "alpha.tmp") {
        SendMessageW(window_->Handle(), WM_NOTIFY, idToolList, reinterpret_cast<LPARAM>(&click));
        Pump();
        sorted = ToolRowNames();
    }
    EXPECT_EQ(sorted, (std::vector<std::string>{"alpha.tmp", "notes.txt", "gamma.tmp", "beta.tmp"}))
        << "by size, not by the size's text";

    SelectToolRows({"alpha.tmp", "beta.tmp"});
    EXPECT_EQ(window_->Model().tools.SelectedCount(), 2u);
    EXPECT_EQ(Text(idBtSelectAll), "Select All (2)");
    prompts_.QueueAnswer(PromptAnswer::Ok);
    prompts_.QueueAnswer(PromptAnswer::Ok);  // the recycle bin
    PressKey(idToolList, VK_DELETE);
    ASSERT_EQ(prompts_.Calls().size(), 2u);
    EXPECT_EQ(prompts_.Calls()[0].caption, "Warning : File suppression !");
    EXPECT_EQ(prompts_.Calls()[0].text, "Delete all selected items ?");
    EXPECT_EQ(prompts_.Calls()[1].text,
              "Click OK to send to recycle bin\r\nOr Cancel to permanently delete the file(s)");
    EXPECT_EQ(ToolRowNames(), (std::vector<std::string>{"notes.txt", "gamma.tmp"}));
    EXPECT_EQ(ListCount(idToolList, LVM_GETITEMCOUNT), 2);
    EXPECT_FALSE(Exists(L"C:\\kvjunk\\alpha.tmp"));
    EXPECT_FALSE(Exists(L"C:\\kvjunk\\beta.tmp"));
    EXPECT_TRUE(Exists(L"C:\\kvjunk\\notes.txt"));

    PlantFile(L"C:\\kvjunk\\delta.tmp", 1);
    PressKey(idToolList, VK_F5);
    std::vector<std::string> again = ToolRowNames();
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, (std::vector<std::string>{"delta.tmp", "gamma.tmp", "notes.txt"}));
    EXPECT_EQ(Text(idPageTitle), "Temporary files");
}

// "Find files" opens the search page in file mode; masks and two folders list the files, and
// "Delete selected files" deletes them for good when the second question is answered Cancel.
TEST_F(JunkAndFinderTest, FindFilesSearchesFoldersByMasksAndDeletes) {
    PlantFile(L"C:\\kvfind\\one.tmp", 10);
    PlantFile(L"C:\\kvfind\\two.bak", 20);
    PlantFile(L"C:\\kvfind\\three.txt", 30);
    PlantFile(L"C:\\kvfind\\sub\\four.tmp", 40);
    PlantFile(L"C:\\kvfind2\\five.tmp", 50);
    Open();
    Click(idBtTools);
    EXPECT_TRUE(Visible(idBtFindFiles));
    EXPECT_EQ(Text(idBtFindFiles), "Find files");
    Click(idBtFindFiles);
    EXPECT_EQ(Text(idPageTitle), "Find files");
    EXPECT_TRUE(window_->Model().window.searchFileMode);
    for (int shown : {idFindT, idBtSearch, idFindPath, idCbType, idCkSize, idCkHidden, idCkDouble,
                      idCkLnk, idCkBin, idBtAction}) {
        EXPECT_TRUE(Visible(shown)) << shown;
    }
    for (int hidden : {idCkSearchClassesRoot, idCkSearchKeys, idCkProtected, idBtClearHistory}) {
        EXPECT_FALSE(Visible(hidden)) << hidden;
    }

    // The shortcut preset enables the link check; the others disable it.
    SendMessageW(Control(idCbType), CB_SETCURSEL, 3, 0);
    SendMessageW(window_->Handle(), WM_COMMAND, MAKEWPARAM(idCbType, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Control(idCbType)));
    Pump();
    EXPECT_EQ(Text(idFindT), "*.lnk");
    EXPECT_TRUE(Enabled(idCkLnk));
    SendMessageW(Control(idCbType), CB_SETCURSEL, 0, 0);
    SendMessageW(window_->Handle(), WM_COMMAND, MAKEWPARAM(idCbType, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Control(idCbType)));
    Pump();
    EXPECT_EQ(Text(idFindT), "*.tmp;*.old;*.bak;*.~*;~*.*;*.gid");
    EXPECT_FALSE(Enabled(idCkLnk));
    EXPECT_FALSE(Enabled(idRbSortName)) << "until duplicates are searched";

    TypeSearchText(L".tmp;.bak");
    Type(idFindPath, L"C:\\kvfind;C:\\kvfind2\\");
    Click(idBtSearch);
    EXPECT_EQ(window_->Model().window.view, ActiveView::FoundFiles);
    EXPECT_TRUE(Visible(idResultList));
    EXPECT_EQ(FoundPaths(), (std::vector<std::string>{"C:\\kvfind2\\five.tmp", "C:\\kvfind\\one.tmp",
                                                      "C:\\kvfind\\sub\\four.tmp",
                                                      "C:\\kvfind\\two.bak"}));
    EXPECT_EQ(ListCount(idResultList, LB_GETCOUNT), 4);
    EXPECT_EQ(Text(idCountLabel), "4 Items");
    EXPECT_GE(SendMessageW(Control(idResultList), LB_GETITEMHEIGHT, 0, 0), 30);

    SelectFoundRows({L"one.tmp", L"four.tmp"});
    prompts_.QueueAnswer(PromptAnswer::Ok);
    prompts_.QueueAnswer(PromptAnswer::Cancel);  // deleted for good
    MenuCommand(idMnDelFile);
    ASSERT_EQ(prompts_.Calls().size(), 2u);
    EXPECT_EQ(prompts_.Calls()[0].caption, "Warning : File suppression !");
    EXPECT_EQ(prompts_.Calls()[0].text, "Delete all selected items ?");
    EXPECT_FALSE(Exists(L"C:\\kvfind\\one.tmp"));
    EXPECT_FALSE(Exists(L"C:\\kvfind\\sub\\four.tmp"));
    EXPECT_TRUE(Exists(L"C:\\kvfind\\two.bak"));
    EXPECT_EQ(FoundPaths(),
              (std::vector<std::string>{"C:\\kvfind2\\five.tmp", "C:\\kvfind\\two.bak"}));
    EXPECT_EQ(ListCount(idResultList, LB_GETCOUNT), 2);

    // The window's Delete asks once and follows "Send deleted files to the recycle bin".
    Click(idCkBin);
    EXPECT_FALSE(window_->Model().filePanel.ckBin);
    SelectFoundRows({L"five.tmp"});
    PressKey(idResultList, VK_DELETE);
    ASSERT_EQ(prompts_.Calls().size(), 3u);
    EXPECT_EQ(prompts_.Calls()[2].text, "Delete all selected items ?");
    EXPECT_FALSE(Exists(L"C:\\kvfind2\\five.tmp"));
    EXPECT_EQ(FoundPaths(), (std::vector<std::string>{"C:\\kvfind\\two.bak"}));

    // The registry search gives the page its registry options back.
    Click(idBtRegistry);
    Click(idBtFind);
    EXPECT_FALSE(window_->Model().window.searchFileMode);
    EXPECT_TRUE(Visible(idCkSearchClassesRoot));
    EXPECT_FALSE(Visible(idFindPath));
}

}  // namespace
}  // namespace kestrover::gui
