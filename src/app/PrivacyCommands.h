// The history and Explorer-trace commands of the computer-cleaning page: the six history
// buttons (MRU1Click), "Explorer streams" (mnStreamClick), "Old Start-menu items"
// (mnStartClick), the cache index (mnIndexClick) with its Delete, and the refresh of the lists
// that have one. The registry rows they list are deleted by the ordinary DeleteCommands.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/DeleteCommands.h"
#include "app/MainWindowState.h"
#include "app/Prompts.h"
#include "platform/ports/Platform.h"
#include "privacy/ExplorerTraces.h"
#include "privacy/HistoryCleaner.h"
#include "registry/RegistryProvider.h"
#include "scanner/ResultList.h"

namespace kestrover {

// Language texts the commands show, with their built-in defaults.
struct PrivacyTexts {
    std::string items = "Items";                // msgitems
    std::string defaultValue = "(default)";     // lbDefault
    std::string confirmDelete = "Delete all selected items ?";  // dbConfirmDelete
    std::string confirmStream =                 // dbCleanStream
        "Windows is storing all window size and location informations inside the registry.\r\n"
        "Cleaning those keys will restore them to default. It can speed up your navigation thru "
        "your folders\r\nClick OK to proceed (note : a backup will be made)";
    std::string cookieKept = "Cookie keeped ! (see mycookies.ini file)";  // lbCookie
    std::string refresh = "F5 refresh";                                   // lbRefresh
    std::string ready = "Ready";
    // The captions of the page's buttons: they title the lists and name the backups.
    std::array<std::string, 6> historyCaptions = {"Execute",          "Map a network drive",
                                                  "Find files/computers", "Open files",
                                                  "Internet Explorer URLs",
                                                  "Application Compatibility"};
    std::string streamsCaption = "Explorer streams";                // mnstream
    std::string startMenuCaption = "Old Start-menu items";          // mnstartmenu
    std::string cacheIndexCaption = "Internet cache (index.dat)";  // mnindexdat
};

// What a streams-and-shell-bags clean did.
struct ShellBagCleanReport {
    bool ran = false;          // false: cancelled, or none of the keys to clean exists
    bool cancelled = false;
    BackupOutcome backup = BackupOutcome::Off;
    std::string backupPath;
    std::string backupError;
    std::vector<ShellBagItem> deleted;
    std::vector<ShellBagItem> notDeleted;  // refused, or not in the backup as read back

    bool BackupFailed() const {
        return backup == BackupOutcome::NoFreeName || backup == BackupOutcome::CannotCreate ||
               backup == BackupOutcome::WriteFailed;
    }
};

enum class CacheDeletionOutcome {
    Deleted,
    Kept,     // a cookie the keep list names
    Missing,  // the cache no longer held it
    Failed,   // the cache refused: the row stays
};

struct CacheDeletion {
    std::string url;
    std::string localFile;
    CacheDeletionOutcome outcome = CacheDeletionOutcome::Deleted;
    bool localFileDeleted = false;  // the entry had a local file, and it is gone now
    std::string error;
};

struct CacheDeleteReport {
    bool ran = false;
    bool cancelled = false;
    std::vector<CacheDeletion> entries;  // in the order they were handled (last row first)
};

class PrivacyCommands {
public:
    // dataFolder and backupFolder end with a backslash.
    PrivacyCommands(Platform& platform, RegistryContext& registry, MainWindowState& window,
                    ResultList& results, Prompts& prompts, std::string dataFolder,
                    std::string backupFolder);

    // MRU1Click: lists the group of the button with this tag (nothing outside 0 to 5) with
    // the page title its caption. Returns the number of entries listed.
    std::size_t MRU1Click(int tag);
    // mnStartClick: the UserAssist names in the result list. Returns the number listed.
    std::size_t mnStartClick();
    // mnIndexClick: the cache index in the result list; nothing is deleted. Returns the number
    // of rows.
    std::size_t mnIndexClick();
    // The refresh button and F5: the history group whose caption is the page title, or the
    // cache index, listed again. False when the view has no refresh.
    bool Refresh();

    // mnStreamClick: asks (outside auto mode), writes the backup of the eight keys, reads it
    // back, then deletes the numbered entries the backup holds. Nothing is deleted without it.
    ShellBagCleanReport mnStreamClick();
    // What mnStreamClick would delete now, changing nothing.
    std::vector<ShellBagItem> PlanStreamClean();

    // The Delete command of the cache index: asks (outside auto mode), then, from the last
    // selected row to the first, leaves the kept cookies and deletes the others from the
    // cache with their local files.
    CacheDeleteReport DeleteSelectedCacheEntries();

    // The stop button.
    void Stop();

    bool autoMode = false;  // auto-clean: no questions
    // Whether the history lists read values (the search page's "Values" or "Data" box).
    bool readValues = true;
    PrivacyTexts texts;

    std::string RecentFilesPath() const { return dataFolder_ + "RecentFiles.ini"; }
    std::string CookiesPath() const { return dataFolder_ + "mycookies.ini"; }

private:
    void ShowCount();
    std::string CountText() const;

    Platform& platform_;
    RegistryContext& registry_;
    MainWindowState& window_;
    ResultList& results_;
    Prompts& prompts_;
    std::string dataFolder_;
    std::string backupFolder_;
    HistoryLister* runningHistory_ = nullptr;
    bool stopRequested_ = false;
    // The cache entries listed, by source URL, for their local files.
    std::unordered_map<std::string, UrlCacheEntry> cacheEntries_;
    CookieKeepList keepList_;
};

}  // namespace kestrover
