// The favorites dialog and menu: Add, Modify and Delete with the editors they reset, the menu
// after Rebuild, opening a favorite (whose key may be gone), "Add to favorites" from the result
// list with its proposed names, and the list kept from start to close by the shell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/MemoryUrlCache.h"
#include "app/ApplicationShell.h"
#include "app/FavoritesCommands.h"
#include "app/FavoritesDialog.h"
#include "platform/memory/MemoryClock.h"
#include "platform/memory/MemoryEnvironment.h"
#include "platform/memory/MemoryFileSystem.h"
#include "platform/memory/MemoryRegistry.h"
#include "platform/memory/MemorySecurity.h"
#include "platform/memory/MemoryShell.h"
#include "platform/memory/MemoryShellLink.h"
#include "platform/memory/MemoryProcessWindows.h"
#include "repair/RegistryEditor.h"
#include "support/ScriptedPrompts.h"

namespace kestrover {
namespace {

using Lines = std::vector<std::string>;
using Opened = std::vector<std::pair<std::string, std::string>>;

// Favorite lines have four '|' fields: the name, a second field that Add writes as 0, the root
// index and the key path. Add appends the editors as a new line each time it succeeds, so two
// passes with the same editors leave two identical Vendor lines. After the first block the list
// holds three lines, and both refusals that follow must leave that count unchanged.
TEST(FavoritesDialogTest, AddStoresTheEditorsLineWithoutADuplicateTest) {
    Lines favorites = {"Old|0|1|Software\\Old"};
    FavoritesDialog dialog(favorites);
    dialog.FormCreate();
    // FormCreate fills the name list from the first field of each line. Names() reads that list,
    // and the later checks show each Add or delete updating it alongside the vector.
    EXPECT_EQ(dialog.Names(), (Lines{"Old"}));

    // The editors are set again on each pass because a successful Add resets them: the name editor
    // goes back to the default prompt text and the key editor to empty.
    for (int time = 0; time < 2; ++time) {
        dialog.fn = "Vendor";
        dialog.cbKey = 2;
        dialog.kn = "\\Software\\Vendor";  // the leading backslash goes
        ASSERT_TRUE(dialog.Button1Click());
        EXPECT_EQ(dialog.fn, "Entrer a name");
        EXPECT_EQ(dialog.kn, "");
    }
    EXPECT_EQ(favorites, (Lines{"Old|0|1|Software\\Old", "Vendor|0|2|Software\\Vendor",
                                "Vendor|0|2|Software\\Vendor"}));
    EXPECT_EQ(dialog.Names(), (Lines{"Old", "Vendor", "Vendor"}));

    // FavoriteRootNames has five entries, indices 0 to 4, so an index of 5 falls outside it and
    // Add returns false.
    dialog.cbKey = 5;  // no such root
    dialog.kn = "Software";
    EXPECT_FALSE(dialog.Button1Click());
    dialog.cbKey = 4;
    // A key path holding a line break and '|' characters is refused as well, so no stored line
    // ever gets extra lines or fields.
    dialog.kn = "Software\r\nX|0|2|Y";
    EXPECT_FALSE(dialog.Button1Click());
    EXPECT_EQ(favorites.size(), 3u);
}

// A custom entername text given through FavoritesDialogTexts replaces the default prompt that the
// editors return to after Modify and after a delete.
TEST(FavoritesDialogTest, SelectModifyAndDelete) {
    Lines favorites = {"A|0|1|Software\\A", "B|1|2|Software\\B", "C|0|4|System"};
    FavoritesDialogTexts texts;
    texts.entername = "Name ?";
    FavoritesDialog dialog(favorites, texts);
    dialog.FormCreate();
    // Button4Click modifies the selected line, and the double click deletes it. With no row
    // selected, both return false and change nothing.
    EXPECT_FALSE(dialog.Button4Click());  // nothing selected
    EXPECT_FALSE(dialog.lsFavDblClick());

    // Clicking row 1 loads "B|1|2|Software\\B" into the editors: name B, root 2 and key
    // Software\\B. The second field, 1, has no editor.
    dialog.lsFavClick(1);
    EXPECT_EQ(dialog.fn, "B");
    EXPECT_EQ(dialog.cbKey, 2);
    EXPECT_EQ(dialog.kn, "Software\\B");

    dialog.fn = "B2";
    dialog.cbKey = 3;
    dialog.kn = "\\S-1-5-18\\Software";
    ASSERT_TRUE(dialog.Button4Click());
    // Modify rewrites the selected line in place. The second field becomes 0 rather than B's old
    // 1, and the key loses its leading backslash, just as Add does.
    EXPECT_EQ(favorites[1], "B2|0|3|S-1-5-18\\Software");
    EXPECT_EQ(dialog.Names()[1], "B2");
    EXPECT_FALSE(dialog.Selected());
    EXPECT_EQ(dialog.fn, "Name ?");
    EXPECT_EQ(dialog.kn, "");

    // Row 0 is still A, so the double click removes A and leaves B2 and C. The name list shrinks
    // with the vector, and the selection is cleared once more.
    dialog.lsFavClick(0);
    ASSERT_TRUE(dialog.lsFavDblClick());
    EXPECT_EQ(favorites, (Lines{"B2|0|3|S-1-5-18\\Software", "C|0|4|System"}));
    EXPECT_EQ(dialog.Names(), (Lines{"B2", "C"}));
    EXPECT_EQ(dialog.fn, "Name ?");
    EXPECT_FALSE(dialog.Selected());
}

// Add only appends, putting "A" after "b". Close is what leaves the shared vector sorted.
TEST(FavoritesDialogTest, ClosingSortsTheList) {
    Lines favorites = {"b|0|1|B"};
    FavoritesDialog dialog(favorites);
    dialog.FormCreate();
    dialog.fn = "A";
    dialog.cbKey = 1;
    dialog.kn = "A";
    ASSERT_TRUE(dialog.Button1Click());
    dialog.Close();
    EXPECT_EQ(favorites, (Lines{"A|0|1|A", "b|0|1|B"}));
    // A line's root index is a position in FavoriteRootNames. Index 4 is HKEY_CURRENT_CONFIG, and
    // the menu tests below open index 2 as HKEY_LOCAL_MACHINE.
    EXPECT_EQ(FavoriteRootNames().size(), 5u);
    EXPECT_EQ(FavoriteRootNames()[4], "HKEY_CURRENT_CONFIG");
}

// The fixture has two existing keys: Run under local machine and Start Menu under current user.
// openInRegistryEditor is replaced so that it records root and path pairs in opened_. Members are
// built in declaration order, so registry_ must follow memory_, results_ must follow registry_,
// and commands_ must follow favorites_, results_ and prompts_.
class FavoritesCommandsTest : public ::testing::Test {
protected:
    FavoritesCommandsTest() {
        EXPECT_TRUE(memory_
                        .CreateKey(RegRoot::LocalMachine,
                                   "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                   KeyAccess::AllAccess)
                        .ok());
        EXPECT_TRUE(
            memory_.CreateKey(RegRoot::CurrentUser, "Software\\Start Menu", KeyAccess::AllAccess)
                .ok());
        commands_.openInRegistryEditor = [this](std::string_view root, std::string_view path) {
            opened_.emplace_back(root, path);
        };
    }
    // AddEntry adds a scan entry with default category flags, then sets the selection of the row
    // it just added, which is the last index.
    void AddEntry(std::string_view text, int rootIndex, bool selected) {
        CategoryFlags flags;
        ASSERT_TRUE(results_.AddScanEntry(text, rootIndex, flags, {})) << text;
        results_.SetSelected(results_.RowCount() - 1, selected);
    }

    MemoryRegistry memory_{true};
    RegistryContext registry_{memory_, {true, true}, nullptr};
    ResultList results_{registry_};
    testing::ScriptedPrompts prompts_;
    Lines favorites_;
    FavoritesCommands commands_{favorites_, results_, prompts_};
    Opened opened_;
};

// Rebuild first asks an OK/Cancel question captioned "Confirmation". The queued Cancel leaves the
// list as it was, and the next call replaces it with DefaultFavoriteLines().
TEST_F(FavoritesCommandsTest, RebuildAsksFirst) {
    favorites_ = {"Mine|0|1|Software\\Mine"};
    prompts_.QueueAnswer(PromptAnswer::Cancel);
    EXPECT_FALSE(commands_.Reconstruirelesfavoris1Click());
    EXPECT_EQ(favorites_, (Lines{"Mine|0|1|Software\\Mine"}));
    ASSERT_EQ(prompts_.Calls().size(), 1u);
    EXPECT_EQ(prompts_.Calls()[0].caption, "Confirmation");
    EXPECT_EQ(prompts_.Calls()[0].text,
              "Attention : this is going to rebuild your favorites with default entries\r\nDo "
              "you want to proceed ?");
    EXPECT_EQ(prompts_.Calls()[0].buttons, PromptButtons::OkCancel);

    EXPECT_TRUE(commands_.Reconstruirelesfavoris1Click());
    EXPECT_EQ(favorites_, DefaultFavoriteLines());
    // The menu is built from the current lines. With the defaults it has six items, the first
    // captioned "HKLM-Windows NT\\CurrentVersion".
    const std::vector<FavoriteMenuItem> menu = commands_.Favoris1Click();
    ASSERT_EQ(menu.size(), 6u);
    EXPECT_EQ(menu.front().caption, "HKLM-Windows NT\\CurrentVersion");
    EXPECT_EQ(menu.back().caption, "HKCU-CurrentVersion");
}

// Every menu item's tag is passed to MnuClick. "no separator" and "Bad|0|9|Software", whose root
// index 9 lies past the five names, open nothing. The recorded order follows the menu, which puts
// Run ahead of Gone, the first line.
TEST_F(FavoritesCommandsTest, OpeningAFavoriteWhetherItsKeyExistsOrNot) {
    favorites_ = {"Gone|0|2|Software\\Uninstalled\\Vendor",
                  "Run|0|2|Software\\Microsoft\\Windows\\CurrentVersion\\Run", "no separator",
                  "Bad|0|9|Software"};
    const std::vector<FavoriteMenuItem> menu = commands_.Favoris1Click();
    for (const FavoriteMenuItem& item : menu) commands_.MnuClick(item.tag);
    // A tag equal to favorites_.size() is one past the last line, and MnuClick returns false for
    // it.
    EXPECT_FALSE(commands_.MnuClick(favorites_.size()));
    // The key that no longer exists still starts the editor; lines that name no root do not.
    EXPECT_EQ(opened_,
              (Opened{{"HKEY_LOCAL_MACHINE", "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
                      {"HKEY_LOCAL_MACHINE", "Software\\Uninstalled\\Vendor"}}));
}

// Here the recorder is swapped for the real OpenInRegistryEditor over a MemoryShell.
// Software\\Old32 exists only under Software\\Wow6432Node, so the editor is pointed at that path.
// The vanished key is still opened at its stored path, and both clicks return true.
TEST_F(FavoritesCommandsTest, TheEditorOpensOnAKeyThatIsGoneAndOnA32BitKey) {
    EXPECT_TRUE(
        memory_
            .CreateKey(RegRoot::LocalMachine, "Software\\Wow6432Node\\Old32", KeyAccess::AllAccess)
            .ok());
    MemoryShell shell;
    commands_.openInRegistryEditor = [&](std::string_view root, std::string_view path) {
        EXPECT_TRUE(OpenInRegistryEditor(registry_, shell, root, path).ok());
    };
    favorites_ = {"Gone|0|2|Software\\Uninstalled\\Vendor", "Old32|0|2|Software\\Old32"};
    EXPECT_TRUE(commands_.MnuClick(0));
    EXPECT_TRUE(commands_.MnuClick(1));
    EXPECT_EQ(shell.RegistryEditorTargets(),
              (Lines{"HKEY_LOCAL_MACHINE\\Software\\Uninstalled\\Vendor",
                     "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Old32"}));
}

// Each selected row proposes a name: the last key segment, plus "-" and the value name when the
// row has one. So the Run row gives "Run-Run" and Tool.lnk gives "Start Menu-Tool.lnk", while a
// key-only row gives just "Start Menu". The unselected row is skipped.
TEST_F(FavoritesCommandsTest, AddToFavoritesProposesANamePerSelectedEntry) {
    AddEntry("Software\\Microsoft\\Windows\\CurrentVersion\\Run||Run|||C:\\gone.exe", 2, true);
    AddEntry("Software\\Start Menu||Old.LNK", 1, true);  // a shortcut without data: skipped
    AddEntry("Software\\Start Menu||Tool.lnk|||C:\\Tool.exe", 1, true);
    AddEntry("Software\\Start Menu", 1, false);
    AddEntry("Software\\Start Menu", 1, true);

    struct Shown {
        int root;
        std::string name;
        std::string key;
    };
    std::vector<Shown> shown;
    // showDialog stands in for the modal dialog. It records the editors as they were first shown,
    // then presses Add.
    commands_.showDialog = [&](FavoritesDialog& dialog) {
        shown.push_back({dialog.cbKey, dialog.fn, dialog.kn});
        if (shown.size() != 2) {  // the second is cancelled
            ASSERT_TRUE(dialog.Button1Click());
        }
    };
    // The count of 3 matches the three dialogs shown, including the one closed without Add.
    EXPECT_EQ(commands_.MnuFavClick(), 3u);
    ASSERT_EQ(shown.size(), 3u);
    // The root shown is the rootIndex given to AddEntry, and the key is the row's key path.
    EXPECT_EQ(shown[0].root, 2);
    EXPECT_EQ(shown[0].name, "Run-Run");
    EXPECT_EQ(shown[0].key, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(shown[1].name, "Start Menu-Tool.lnk");
    EXPECT_EQ(shown[2].root, 1);
    EXPECT_EQ(shown[2].name, "Start Menu");
    // Stored by Add, and sorted as each dialog closed.
    EXPECT_EQ(favorites_, (Lines{"Run-Run|0|2|Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                 "Start Menu|0|1|Software\\Start Menu"}));
}

// Both the manage and the edit command show the dialog on the current list with empty editors, not
// the prompt text. Only the edit command clears the result list's selection.
TEST_F(FavoritesCommandsTest, ManageAndEditOpenTheDialogEmpty) {
    favorites_ = {"A|0|1|A"};
    AddEntry("Software\\Start Menu", 1, true);
    int shown = 0;
    commands_.showDialog = [&](FavoritesDialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.Names(), (Lines{"A"}));
        EXPECT_EQ(dialog.fn, "");
        EXPECT_EQ(dialog.kn, "");
    };
    commands_.maddfavClick();
    EXPECT_TRUE(results_.IsSelected(0));
    commands_.Editerlesfavoris1Click();
    EXPECT_FALSE(results_.IsSelected(0));
    EXPECT_EQ(shown, 2);
}

// From start to close: the shell loads "regfav.ini" sorted, the commands change the list it
// keeps, and the close writes it back.
TEST(FavoritesAcrossARunTest, ChangesReachTheFileAtClose) {
    // The trailing backslash matters because the favorites file is read from this folder plus
    // "regfav.ini".
    constexpr const char* kDataFolder = "C:\\Program Files\\Kestrover\\";
    MemoryRegistry memory{true};
    MemoryFileSystem files;
    MemoryEnvironment environment;
    MemoryClock clock;
    MemoryShell shellPort;
    MemorySecurity security{memory};
    MemoryUrlCache urlCache;
    MemoryShellLink shellLink{files};
    MemoryProcessWindows processWindows;
    Platform platform{memory,   files,    environment, clock,         shellPort,
                      security, urlCache, shellLink,   processWindows};
    RegistryContext registry{memory, {true, true}, nullptr};
    // The file is written out of order with CR LF line ends, and FormCreate loads it sorted.
    ASSERT_TRUE(files
                    .AddFile(std::string(kDataFolder) + "regfav.ini",
                             "zeta|0|1|Software\\Z\r\nAlpha|0|2|Software\\A\r\n")
                    .ok());

    ApplicationShell shell(platform, registry);
    shell.FormCreate({{}, kDataFolder});
    EXPECT_EQ(shell.Favorites(), (Lines{"Alpha|0|2|Software\\A", "zeta|0|1|Software\\Z"}));

    ResultList results(registry);
    testing::ScriptedPrompts prompts;
    // The commands are bound to shell.Favorites(). That is the list FormClose writes back, so the
    // dialog's edits reach the file.
    FavoritesCommands commands(shell.Favorites(), results, prompts);
    // After sorting, row 1 is zeta, so the dialog deletes it and then adds Beta with root 4 and
    // key System.
    commands.showDialog = [](FavoritesDialog& dialog) {
        dialog.lsFavClick(1);
        ASSERT_TRUE(dialog.lsFavDblClick());
        dialog.fn = "Beta";
        dialog.cbKey = 4;
        dialog.kn = "System";
        ASSERT_TRUE(dialog.Button1Click());
    };
    commands.maddfavClick();

    MainWindowState window;
    ASSERT_TRUE(shell.FormClose(window).ok());
    Result<std::vector<std::uint8_t>> bytes = files.ReadFile(shell.FavoritesFile());
    ASSERT_TRUE(bytes.ok());
    // The written file holds the sorted lines, each ending in CR LF, the last one included.
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
              "Alpha|0|2|Software\\A\r\nBeta|0|4|System\r\n");
}

}  // namespace
}  // namespace kestrover
