// The computer-cleaning page in the window, under Wine and a virtual display: its groups and
// the buttons that come later (disabled, with their tips), each history list with values
// planted in Wine's registry, a delete with its backup from a history list, the Start menu's
// decoded names, the Explorer streams' clean (cancelled, then done) and the cache index with
// an entry committed to WinINet's cache, refreshed with F5 and deleted.
#include "gui/GuiFixture.h"

#include <wininet.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "privacy/ExplorerTraces.h"

namespace kestrover::gui {
namespace {

// Relative to HKEY_CURRENT_USER, like every key in these tests; the Explorer-stream and Start-menu
// tests build their subkeys from it by appending.
constexpr wchar_t kExplorer[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
constexpr wchar_t kTypedUrls[] = L"Software\\Microsoft\\Internet Explorer\\TypedURLs";

// One planted value of each history group, by the tag of its button.
struct HistoryPlant {
    // Tag of the button on the page that lists this entry's group.
    int button;
    // Expected page title and button text once the button is pressed.
    const char* caption;
    const wchar_t* key;
    const wchar_t* value;
    // String data planted as REG_SZ and compared with the listed row. The compatibility entry
    // plants fixed binary bytes instead, so its data is never written or compared.
    const wchar_t* data;
};
// Order matters: entry [5] is the compatibility plant and is used by index later. The history test
// presses the buttons in this order and expects historyTag 5 after the last one.
const HistoryPlant kHistoryPlants[] = {
    {idBtHistoryExecute, "Execute",
     L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\RunMRU", L"kv", L"kvexecute.exe\\1"},
    {idBtHistoryMapDrive, "Map a network drive",
     L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Map Network Drive MRU", L"kv",
     L"\\\\kvserver\\share"},
    {idBtHistoryFindFiles, "Find files/computers",
     L"Software\\Microsoft\\Search Assistant\\ACMRU\\5603", L"kv", L"kvfind"},
    {idBtHistoryOpenFiles, "Open files",
     L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\OpenSaveMRU\\txt", L"kv",
     L"C:\\kvtest\\kvopen.txt"},
    {idBtHistoryUrls, "Internet Explorer URLs", kTypedUrls, L"url1", L"http://kvtest.example/"},
    {idBtHistoryCompatibility, "Application Compatibility",
     L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
     L"Assistant\\Store",
     L"C:\\kvtest\\kvcompat.exe", L"kvcompat"},
};

// Any open failure counts as absent, including a key that exists but cannot be read, so callers
// treat both alike.
bool KeyExists(const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(opened);
    return true;
}

// RRF_RT_ANY with null buffers only tests presence, whatever the value's type.
bool ValueExists(const std::wstring& key, const std::wstring& value) {
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_ANY, nullptr,
                        nullptr, nullptr) == ERROR_SUCCESS;
}

// Returns the control's rectangle in its parent's client coordinates, so rectangles of siblings
// can be compared.
RECT ClientRectOf(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // A RECT is laid out as two POINTs, so mapping two points converts both corners at once.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

class PrivacyPageTest : public GuiTest {
protected:
    // Cleanup runs after the base teardown and ignores every return code, so values or keys a test
    // already deleted cause no failure.
    void TearDown() override {
        GuiTest::TearDown();
        // Planted values go first, in reverse order. This also clears values planted into keys
        // that existed before the test, which the tree deletion below would not touch.
        for (auto it = plantedValues_.rbegin(); it != plantedValues_.rend(); ++it) {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, it->first.c_str(), it->second.c_str());
        }
        // Reverse order removes later-recorded keys first. Each entry is the topmost key a plant
        // created, so its whole subtree goes with it.
        for (auto it = createdKeys_.rbegin(); it != createdKeys_.rend(); ++it) {
            RegDeleteTreeW(HKEY_CURRENT_USER, it->c_str());
        }
        for (const std::wstring& url : plantedUrls_) DeleteUrlCacheEntryW(url.c_str());
    }

    // The highest key of the path that does not exist yet is removed at the end.
    void RememberCreatedKey(const std::wstring& key) {
        // Must run before the key is created. Example: planting A\B\C where only A exists walks
        // A\B\C (missing), then A\B (missing), then stops at A and records A\B. If the key already
        // exists, nothing is recorded, so planting twice into one key adds no duplicate.
        std::wstring path = key;
        std::wstring missing;
        while (!path.empty() && !KeyExists(path)) {
            missing = path;
            const std::size_t cut = path.rfind(L'\\');
            // A single-component path with no backslash stops here, and the whole component is
            // recorded.
            if (cut == std::wstring::npos) break;
            path.resize(cut);
        }
        if (!missing.empty()) createdKeys_.push_back(missing);
    }

    void Plant(const std::wstring& key, const std::wstring& value, DWORD type, const void* data,
               DWORD size) {
        // The key is recorded before the write, so it is still cleaned up when the write fails.
        // The value is recorded only after success.
        RememberCreatedKey(key);
        // ASSERT_EQ in a void helper returns from this function only, so callers keep running
        // after a failed plant.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), type, data, size),
                  ERROR_SUCCESS);
        plantedValues_.emplace_back(key, value);
    }
    void PlantString(const std::wstring& key, const std::wstring& value, const std::wstring& data) {
        // Size is in bytes and includes the terminating null: "kv" gives (2 + 1) * 2 = 6.
        Plant(key, value, REG_SZ, data.c_str(),
              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
    void PlantBinary(const std::wstring& key, const std::wstring& value) {
        // The same eight bytes for every binary plant. Tests check only where such values are and
        // how they are named, never their contents.
        const BYTE bytes[] = {0x14, 0x00, 0x1F, 0x50, 0xE0, 0x4F, 0xD0, 0x20};
        Plant(key, value, REG_BINARY, bytes, sizeof bytes);
    }
    void PlantKey(const std::wstring& key) {
        RememberCreatedKey(key);
        HKEY created = nullptr;
        // RegCreateKeyExW also creates any missing parent keys. RememberCreatedKey has already
        // recorded the highest one so TearDown removes them all.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &created, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(created);
    }

    // Commits an entry to WinINet's cache, with a local file; removed at the end.
    void PlantCacheEntry(const std::wstring& url) {
        wchar_t localFile[MAX_PATH]{};
        // WinINet returns the name of a fresh local file that will back the entry.
        ASSERT_TRUE(CreateUrlCacheEntryW(url.c_str(), 0, L"htm", localFile, 0));
        HANDLE file = CreateFileW(localFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // The 13 bytes are exactly the characters of the literal, without its null.
        WriteFile(file, "<html></html>", 13, &written, nullptr);
        CloseHandle(file);
        // Zero expiry and modification times. The cache-index test expects the expiry column to
        // show "---" for them.
        const FILETIME never{};
        ASSERT_TRUE(CommitUrlCacheEntryW(url.c_str(), localFile, never, never, NORMAL_CACHE_ENTRY,
                                         nullptr, 0, nullptr, nullptr));
        // Only successfully committed URLs are recorded for DeleteUrlCacheEntryW in TearDown.
        plantedUrls_.push_back(url);
    }

    // The row of the result list for a key and value, or nothing.
    std::optional<std::size_t> RowOf(const std::wstring& key, const std::wstring& value) const {
        // A linear scan over the model's rows, not the list box. It parses each row's text and
        // returns the first row whose narrowed key path and value name both match.
        const ResultList& results = window_->Model().results;
        for (std::size_t row = 0; row < results.RowCount(); ++row) {
            const ScanEntry entry = ParseScanEntry(results.Row(row).text);
            if (entry.keyPath == Narrow(key) && entry.valueName == Narrow(value)) return row;
        }
        return std::nullopt;
    }

    std::optional<std::size_t> CacheRowOf(const std::wstring& url) const {
        const ResultList& results = window_->Model().results;
        for (std::size_t row = 0; row < results.RowCount(); ++row) {
            // Matches on the parsed URL column only; the first match wins.
            if (ParseCacheIndexRow(results.Row(row).text).url == Narrow(url)) return row;
        }
        return std::nullopt;
    }

    // Selects rows of the result list as clicks do.
    void SelectRows(const std::vector<std::size_t>& rows) {
        HWND list = Control(idResultList);
        // In a multi-select list box, wParam FALSE with index -1 clears every selection before the
        // wanted rows are set.
        SendMessageW(list, LB_SETSEL, FALSE, -1);
        for (std::size_t row : rows) SendMessageW(list, LB_SETSEL, TRUE, static_cast<LPARAM>(row));
        // LB_SETSEL raises no LBN_SELCHANGE, so the notification a click would produce is sent by
        // hand. Pump then lets the window handle it.
        SendMessageW(window_->Handle(), WM_COMMAND, MAKEWPARAM(idResultList, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        Pump();
    }

    int RowHeight(std::size_t row) const {
        // Asked per row, because rows of different kinds in these lists have different heights,
        // for example 54 and 68.
        return static_cast<int>(SendMessageW(Control(idResultList), LB_GETITEMHEIGHT, row, 0));
    }

    // Key and value pairs in planting order, deleted in reverse by TearDown.
    std::vector<std::pair<std::wstring, std::wstring>> plantedValues_;
    // Topmost keys created by plants, removed as trees.
    std::vector<std::wstring> createdKeys_;
    // URLs committed to the cache, removed by TearDown.
    std::vector<std::wstring> plantedUrls_;
};

// The page's groups hold their buttons, side by side and whole; Auto-Clean, which comes later,
// is disabled, with a tip over its button.
TEST_F(PrivacyPageTest, ThePageShowsItsGroupsAndTheLaterButtonDisabledWithItsTip) {
    Open();
    Click(idBtPrivacy);
    EXPECT_EQ(Text(idPageTitle), "Computer cleaning");
    EXPECT_EQ(Text(idHistoryGroup), "History");
    EXPECT_EQ(Text(idExplorerTracesGroup), "Explorer traces");
    EXPECT_EQ(Text(idFilesGroup), "Files");
    EXPECT_TRUE(Visible(idPrivacyIntroduction));
    // The result list appears only once a button has produced a list.
    EXPECT_FALSE(Visible(idResultList)) << "no list before a button is pressed";

    // The table's order is the order rectangles enter placed. The tip check below relies on the
    // Files group coming last with Temporary files, Auto-Clean and Settings in that order.
    const struct {
        int group;
        std::vector<std::pair<int, const char*>> buttons;
    } groups[] = {
        {idHistoryGroup,
         {{idBtHistoryExecute, "Execute"},
          {idBtHistoryMapDrive, "Map a network drive"},
          {idBtHistoryFindFiles, "Find files/computers"},
          {idBtHistoryOpenFiles, "Open files"},
          {idBtHistoryUrls, "Internet Explorer URLs"},
          {idBtHistoryCompatibility, "Application Compatibility"}}},
        {idExplorerTracesGroup,
         {{idBtStream, "Explorer streams"},
          {idBtStartMenu, "Old Start-menu items"},
          {idBtIndexDat, "Internet cache (index.dat)"}}},
        {idFilesGroup,
         {{idBtTempFiles, "Temporary files"}, {idBtAutoClean, "Auto-Clean"}, {idBtConf, "Settings ..."}}},
    };
    // Each group must end within the window's client width.
    RECT client{};
    GetClientRect(window_->Handle(), &client);
    std::vector<RECT> placed;
    for (const auto& group : groups) {
        const RECT box = ClientRectOf(Control(group.group));
        EXPECT_LE(box.right, client.right) << "group " << group.group;
        for (const auto& [id, caption] : group.buttons) {
            SCOPED_TRACE(caption);
            EXPECT_EQ(Text(id), caption);
            EXPECT_TRUE(Visible(id));
            EXPECT_EQ(Enabled(id), id != idBtAutoClean) << "Auto-Clean comes later";
            const RECT rect = ClientRectOf(Control(id));
            EXPECT_TRUE(rect.left >= box.left && rect.right <= box.right && rect.top >= box.top &&
                        rect.bottom <= box.bottom)
                << "inside its group";
            // Each new button is checked against every earlier one across all groups: 12 buttons
            // in all.
            for (const RECT& other : placed) {
                RECT overlap{};
                EXPECT_FALSE(IntersectRect(&overlap, &rect, &other)) << "no two buttons overlap";
            }
            placed.push_back(rect);
            // The caption fits its button.
            HDC dc = GetDC(Control(id));
            // Measured with the button's own font, since the window's default font could give a
            // different width.
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Control(id), WM_GETFONT, 0, 0)));
            const SIZE text = MeasureText(dc, Wide(caption));
            SelectObject(dc, old);
            ReleaseDC(Control(id), dc);
            // Leaves at least 8 pixels of margin: a caption measuring 70 pixels needs a button at
            // least 78 wide.
            EXPECT_LE(text.cx + 8, rect.right - rect.left);
        }
    }

    HWND tip = window_->PrivacyPage().Tooltip();
    ASSERT_NE(tip, nullptr);
    // Exactly one tool is registered: the Auto-Clean tip.
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    const std::pair<int, const char*> tips[] = {
        {idBtAutoClean, "Auto-Clean comes with a later version of Kestrover."},
    };
    for (const auto& [id, text] : tips) {
        wchar_t buffer[256]{};
        TTTOOLINFOW tool{};
        // The V2 size selects the structure layout that TTM_GETTOOLINFOW fills here.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = window_->Handle();
        // A tool is looked up by the pair of owner window and id, so both must match how the page
        // registered it.
        tool.uId = static_cast<UINT_PTR>(id);
        tool.lpszText = buffer;
        ASSERT_TRUE(SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
        // placed holds 12 rectangles and the last three are the Files buttons, so index 9 is
        // Temporary files. Adding id - idBtTempFiles lands on Auto-Clean only while those ids run
        // consecutively in the table's order.
        EXPECT_TRUE(EqualRect(&tool.rect, &placed[placed.size() - 3 + (id - idBtTempFiles)]))
            << "the tip lies over button " << id;
        // Set again before TTM_GETTEXTW, which copies the tip's text into this buffer; 256 is its
        // length in characters.
        tool.lpszText = buffer;
        SendMessageW(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(Narrow(buffer), text);
    }

    // Moving to another page must hide this page's buttons and introduction.
    Click(idBtRegistry);
    EXPECT_FALSE(Visible(idBtHistoryExecute));
    EXPECT_FALSE(Visible(idBtTempFiles));
    EXPECT_FALSE(Visible(idPrivacyIntroduction));
}

// Each history button lists its group's values, the planted one among them, with its caption
// as the page title; the list's toolbar lies below the groups; Stop and F5 reach the lists.
TEST_F(PrivacyPageTest, EachHistoryButtonListsItsPlantedValue) {
    // Compatibility values are planted as binary data. The others are REG_SZ so their data can be
    // compared with the listed row.
    for (const HistoryPlant& plant : kHistoryPlants) {
        if (plant.button == idBtHistoryCompatibility) {
            PlantBinary(plant.key, plant.value);
        } else {
            PlantString(plant.key, plant.value, plant.data);
        }
    }
    Open();
    Click(idBtPrivacy);
    for (const HistoryPlant& plant : kHistoryPlants) {
        SCOPED_TRACE(plant.caption);
        Click(plant.button);
        EXPECT_EQ(Text(idPageTitle), plant.caption);
        EXPECT_EQ(window_->Model().window.view, ActiveView::History);
        const std::optional<std::size_t> row = RowOf(plant.key, plant.value);
        ASSERT_TRUE(row.has_value()) << "the planted value is listed";
        const ScanEntry entry = ParseScanEntry(window_->Model().results.Row(*row).text);
        EXPECT_EQ(entry.rootName, "HKEY_CURRENT_USER");
        if (plant.button != idBtHistoryCompatibility) {
            EXPECT_EQ(entry.data, Narrow(plant.data));
        }
        const std::size_t rows = window_->Model().results.RowCount();
        // The list box and the model must agree. For example, 7 rows means 7 list items and a
        // count label of "7 Items".
        EXPECT_EQ(static_cast<std::size_t>(ListCount(idResultList, LB_GETCOUNT)), rows);
        EXPECT_EQ(Text(idCountLabel), std::to_string(rows) + " Items");
        EXPECT_TRUE(Visible(idResultList));
        EXPECT_FALSE(Visible(idPrivacyIntroduction));
        // A hidden Stop button and an enabled button show the listing finished before Click
        // returned.
        EXPECT_FALSE(Visible(idBtStop)) << "the list is complete";
        EXPECT_TRUE(Enabled(plant.button)) << "the page is free again";
    }
    EXPECT_EQ(window_->Model().window.historyTag, 5);
    const RECT files = ClientRectOf(Control(idFilesGroup));
    const RECT history = ClientRectOf(Control(idHistoryGroup));
    const RECT toolbar = ClientRectOf(Control(idBtSelect));
    // The toolbar must start below whichever of the Files and History groups reaches lower.
    EXPECT_GT(toolbar.top, std::max(files.bottom, history.bottom)) << "the toolbar is below";
    EXPECT_GE(ClientRectOf(Control(idResultList)).top, toolbar.bottom);

    // The Stop button reaches the history lister while a list fills (here, between lists).
    MenuCommand(idBtStop);
    EXPECT_TRUE(window_->Model().window.stopRequested) << "Stop on this page stops its lists";

    // F5 lists the group again.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kHistoryPlants[5].key, kHistoryPlants[5].value);
    PressKey(idResultList, VK_F5);
    // The title is unchanged, so F5 relisted the same group.
    EXPECT_EQ(Text(idPageTitle), "Application Compatibility");
    EXPECT_FALSE(RowOf(kHistoryPlants[5].key, kHistoryPlants[5].value).has_value());
}

// Delete in a history list writes the backup named after the list's title, then deletes.
TEST_F(PrivacyPageTest, DeleteFromAHistoryListBacksUpUnderTheTitle) {
    PlantString(kTypedUrls, L"url1", L"http://kvtest.example/one");
    PlantString(kTypedUrls, L"url2", L"http://kvtest.example/two");
    Open();
    Click(idBtPrivacy);
    Click(idBtHistoryUrls);
    const std::optional<std::size_t> first = RowOf(kTypedUrls, L"url1");
    const std::optional<std::size_t> second = RowOf(kTypedUrls, L"url2");
    ASSERT_TRUE(first && second);
    // A history row shows only the value line, so its height is 54.
    EXPECT_EQ(RowHeight(*first), 54) << "a value line, no category line";
    SelectRows({*first, *second});

    PressKey(idResultList, VK_DELETE);
    // Two prompts: the delete confirmation, then the backup file prompt, whose proposed name is
    // the page title plus ".reg".
    ASSERT_EQ(prompts_.Calls().size(), 2u);
    EXPECT_EQ(prompts_.Calls()[0].text, "Delete all selected items ?");
    EXPECT_EQ(prompts_.Calls()[1].proposed, "Internet Explorer URLs.reg");
    // The backup lands in the fixture folder's Backup directory under the proposed name.
    const std::filesystem::path backup = folder_ / L"Backup" / L"Internet Explorer URLs.reg";
    ASSERT_TRUE(std::filesystem::exists(backup));
    const std::string content = ReadFile(backup);
    // Each deleted value appears in .reg syntax as "name"="data".
    EXPECT_NE(content.find("\"url1\"=\"http://kvtest.example/one\""), std::string::npos) << content;
    EXPECT_NE(content.find("\"url2\"=\"http://kvtest.example/two\""), std::string::npos) << content;
    EXPECT_FALSE(ValueExists(kTypedUrls, L"url1"));
    EXPECT_FALSE(ValueExists(kTypedUrls, L"url2"));
    EXPECT_FALSE(RowOf(kTypedUrls, L"url1").has_value()) << "the rows went with the values";
}

// "Old Start-menu items" shows the UserAssist names decoded.
TEST_F(PrivacyPageTest, OldStartMenuItemsShowsTheDecodedName) {
    // The value is planted under this UserAssist Count key, which lies under the Explorer key.
    const std::wstring count =
        std::wstring(kExplorer) + L"\\UserAssist\\{CEBFF5CD-ACE2-4F4F-9178-9926F41749EA}\\Count";
    const std::string decoded = "C:\\kvtest\\kvstart.exe";
    // ROT13 is its own inverse, so applying it to the plain path gives the form stored in the
    // registry.
    const std::wstring stored = Wide(DecodeRot13(decoded));
    // The encoded path is the value's name; its data is the fixed binary bytes.
    PlantBinary(count, stored);
    Open();
    Click(idBtPrivacy);
    Click(idBtStartMenu);
    EXPECT_EQ(Text(idPageTitle), "Old Start-menu items");
    EXPECT_EQ(window_->Model().window.view, ActiveView::UserAssist);
    // The row is found by the stored, encoded name, while its inventory text must hold the decoded
    // path.
    const std::optional<std::size_t> row = RowOf(count, stored);
    ASSERT_TRUE(row.has_value());
    const ScanEntry entry = ParseScanEntry(window_->Model().results.Row(*row).text);
    ASSERT_TRUE(entry.inventoryText.has_value());
    EXPECT_EQ(*entry.inventoryText, decoded);
    EXPECT_EQ(RowHeight(*row), 54) << "the decoded name is the value line";
}

// "Explorer streams" asks first: Cancel changes nothing; OK writes the backup, then deletes
// the numbered entries it holds.
TEST_F(PrivacyPageTest, ExplorerStreamsAskBackUpAndDelete) {
    const std::wstring streamMru = std::wstring(kExplorer) + L"\\StreamMRU";
    const std::wstring streams = std::wstring(kExplorer) + L"\\Streams";
    const std::wstring bagMru = L"Software\\Microsoft\\Windows\\Shell\\BagMRU";
    const std::wstring bags = L"Software\\Microsoft\\Windows\\Shell\\Bags";
    // Two numbered stream values plus MRUListEx, which must survive because it is not numbered.
    PlantBinary(streamMru, L"0");
    PlantBinary(streamMru, L"1");
    PlantString(streamMru, L"MRUListEx", L"kept");
    PlantBinary(streams + L"\\0", L"Settings");
    PlantBinary(streams + L"\\1", L"Settings");
    // BagMRU\2 is an empty key; Bags gets both a 2 and a 1 subtree, and only the 1 subtree is
    // expected to survive.
    PlantKey(bagMru + L"\\2");
    PlantBinary(bags + L"\\2\\Shell", L"Mode");
    PlantBinary(bags + L"\\1\\Shell", L"Mode");
    Open();
    Click(idBtPrivacy);
    // A history list is shown first, so the test can tell that Cancel leaves it and OK replaces
    // it.
    Click(idBtHistoryExecute);
    const std::string listTitle = Text(idPageTitle);

    // Only the first prompt is answered Cancel. The second click takes the fake's next answer,
    // which this test treats as OK.
    prompts_.QueueAnswer(PromptAnswer::Cancel);
    Click(idBtStream);
    ASSERT_EQ(prompts_.Calls().size(), 1u);
    EXPECT_EQ(prompts_.Calls()[0].caption, "Confirmation");
    EXPECT_NE(prompts_.Calls()[0].text.find("window size and location"), std::string::npos);
    EXPECT_EQ(Text(idPageTitle), listTitle) << "Cancel leaves the page as it was";
    EXPECT_TRUE(ValueExists(streamMru, L"0") && ValueExists(streamMru, L"1"));
    EXPECT_TRUE(KeyExists(streams + L"\\0") && KeyExists(bagMru + L"\\2") &&
                KeyExists(bags + L"\\2"));
    // Passes when the Backup folder is missing or empty.
    EXPECT_FALSE(std::filesystem::exists(folder_ / L"Backup") &&
                 !std::filesystem::is_empty(folder_ / L"Backup"))
        << "no backup";

    Click(idBtStream);
    ASSERT_EQ(prompts_.Calls().size(), 2u);
    EXPECT_EQ(Text(idPageTitle), "Explorer streams");
    // Six deletions: StreamMRU values 0 and 1, Streams\0 and Streams\1, BagMRU\2 and Bags\2.
    // Bags\1 and MRUListEx stay.
    EXPECT_EQ(Text(idStatusLabel), "Entries deleted : 6");
    EXPECT_FALSE(Visible(idResultList)) << "the earlier list is gone";
    std::vector<std::filesystem::path> backups;
    for (const auto& file : std::filesystem::directory_iterator(folder_ / L"Backup")) {
        backups.push_back(file.path());
    }
    ASSERT_EQ(backups.size(), 1u);
    // rfind with position 0 is a starts-with test; the rest of the file name is not fixed.
    EXPECT_EQ(backups[0].filename().wstring().rfind(L"Explorer streams-", 0), 0u)
        << backups[0].filename();
    const std::string content = ReadFile(backups[0]);
    // In .reg text a key's section header ends in "]", so these finds match whole key paths.
    EXPECT_NE(content.find("Explorer\\StreamMRU]"), std::string::npos) << content;
    EXPECT_NE(content.find("Shell\\Bags\\2\\Shell]"), std::string::npos) << content;
    EXPECT_FALSE(ValueExists(streamMru, L"0") || ValueExists(streamMru, L"1"));
    EXPECT_TRUE(ValueExists(streamMru, L"MRUListEx")) << "not a numbered entry";
    EXPECT_FALSE(KeyExists(streams + L"\\0") || KeyExists(streams + L"\\1"));
    EXPECT_FALSE(KeyExists(bagMru + L"\\2") || KeyExists(bags + L"\\2"));
    EXPECT_TRUE(KeyExists(bags + L"\\1")) << "the shell bags are cleaned from 2 on";
}

// The cache index lists a committed entry; F5 lists it again with a newer one; Delete removes
// the selected entry from the cache.
TEST_F(PrivacyPageTest, CacheIndexListsRefreshesAndDeletes) {
    const std::wstring first = L"http://kvtest.example/kvcache-one.html";
    const std::wstring second = L"http://kvtest.example/kvcache-two.html";
    PlantCacheEntry(first);
    Open();
    Click(idBtPrivacy);
    Click(idBtIndexDat);
    EXPECT_EQ(Text(idPageTitle), "Internet cache (index.dat)");
    EXPECT_EQ(window_->Model().window.view, ActiveView::CacheIndex);
    // On this page the count label shows a refresh hint instead of an item count.
    EXPECT_EQ(Text(idCountLabel), "F5 refresh");
    std::optional<std::size_t> row = CacheRowOf(first);
    ASSERT_TRUE(row.has_value());
    const CacheRowParts parts = ParseCacheIndexRow(window_->Model().results.Row(*row).text);
    EXPECT_FALSE(parts.localFile.empty());
    EXPECT_EQ(parts.expiry, "---");
    // Cache rows are taller than registry rows, 68 against 54.
    EXPECT_EQ(RowHeight(*row), 68) << "kind, URL, local file and times";
    EXPECT_FALSE(CacheRowOf(second).has_value());

    // Committed after the first listing, so only a refresh can show it.
    PlantCacheEntry(second);
    PressKey(idResultList, VK_F5);
    EXPECT_EQ(Text(idPageTitle), "Internet cache (index.dat)");
    ASSERT_TRUE(CacheRowOf(second).has_value()) << "F5 lists the cache again";
    // Looked up again because the refresh rebuilt the rows and their order may differ.
    row = CacheRowOf(first);
    ASSERT_TRUE(row.has_value());

    SelectRows({*row});
    PressKey(idResultList, VK_DELETE);
    // Only the confirmation prompt appears, with no backup prompt, because cache entries get no
    // .reg file.
    ASSERT_EQ(prompts_.Calls().size(), 1u);
    EXPECT_EQ(prompts_.Calls()[0].text, "Delete all selected items ?");
    EXPECT_FALSE(CacheRowOf(first).has_value());
    EXPECT_TRUE(CacheRowOf(second).has_value());
    DWORD size = 0;
    // With a null buffer, an existing entry fails with ERROR_INSUFFICIENT_BUFFER. Only a missing
    // entry makes the whole expression false.
    EXPECT_FALSE(GetUrlCacheEntryInfoW(first.c_str(), nullptr, &size) ||
                 GetLastError() == ERROR_INSUFFICIENT_BUFFER)
        << "the entry left the cache";
    EXPECT_FALSE(std::filesystem::exists(folder_ / L"Backup" / L"Internet cache (index.dat).reg"))
        << "cache entries have no registry backup";
}

}  // namespace
}  // namespace kestrover::gui
