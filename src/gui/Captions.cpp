// The caption table with its English defaults.
#include "gui/Captions.h"

namespace kestrover::gui {

namespace {

// Entries are read by CaptionId position, so each row must stay at the index of its id, in the
// enum's order. Rows with an empty section and key keep their English text. btStop and btrstop
// share the section "RestoreDialog" and the key "btStop". The "\r\n" pairs break the message-box
// texts into lines.
constexpr std::array<CaptionEntry, static_cast<std::size_t>(CaptionId::Count)> kEntries{{
    {"bigbutton", "btRegistry", "Registry"},
    {"bigbutton", "btPrivacy", "Computer cleaning"},
    {"bigbutton", "btApps", "Applications and startup"},
    {"bigbutton", "btTools", "Tools and system"},
    {"bigbutton", "btAbout", "About"},

    {"", "", "GO !"},
    {"", "", "HKEY_CLASSES_ROOT"},
    {"", "", "HKEY_CURRENT_USER"},
    {"", "", "HKEY_LOCAL_MACHINE"},
    {"", "", "HKEY_USERS"},
    {"", "", "ActiveX/COM (CLSID)"},
    {"checkbox", "ckBackup", "Backup before deletion"},
    {"buttons", "btBackup", "Backups"},
    {"window", "txtRegistry",
     "GO ! walks the checked roots and lists the entries that point at files, folders, file "
     "types and COM classes that no longer exist. Select the entries to remove and delete them: "
     "a backup is written first, and the Backups page restores it."},

    {"buttons", "btSelect", "Select"},
    {"buttons", "btSelectAll", "Select All"},
    {"buttons", "btUnSelectAll", "Unselect all"},
    {"buttons", "btInvertSel", "Invert selection"},
    {"buttons", "btSelectGreen", "Select all Green"},
    {"buttons", "btSelectRed", "Select all Red"},
    {"window", "lbFilter", "Filter :"},
    {"RestoreDialog", "btStop", "Stop"},
    {"listbox menu", "mnopen", "Open in Regedit (or double-click)"},
    {"listbox menu", "mnexport", "Export selected items"},
    {"listbox menu", "mnaddfav", "Add to favorites"},
    {"listbox menu", "mnExclude", "Add to exclusion list"},
    {"registryfix", "mnutakeownership", "Take Ownership"},
    {"listbox menu", "mnDelete", "Delete selected items"},

    {"RestoreDialog", "btRestore", "Restore"},
    {"RestoreDialog", "btStop", "Stop"},
    {"RestoreDialog", "btprotect", "Show Protected"},
    {"RestoreDialog", "ckViewOnly",
     "Double-click an entry to see its content only (No changes done to the Registry)"},
    {"file menu", "mnDelFile", "Delete selected files"},
    {"window", "colBackupName", "Name"},
    {"window", "colBackupDate", "Date"},
    {"window", "colBackupSize", "Size"},

    {"window", "txtApplications",
     "Startup entries, installed applications, services, drivers and browser add-ons will be "
     "managed from this page. They are not built yet."},
    {"window", "txtTools",
     "The process manager, the installation monitor, the registry tweaks and the system "
     "information will be here. They are not built yet."},
    {"window", "txtAbout",
     "Kestrover cleans the Windows registry of entries that point at what no longer exists. "
     "Every deletion is backed up first, and every backup can be restored."},
    {"window", "txtBackupFolder", "Backups are kept in"},
    {"window", "btLanguage", "Language"},

    {"buttons", "msgitems", "Items"},
    {"dialogboxes", "dbExportDone", "Export Done !"},
    {"dialogboxes", "dbConfirmDelete", "Delete all selected items ?"},
    {"listbox messages", "lbDefault", "(default)"},
    {"listbox messages", "lbTooLong", "(string too long)"},

    {"misc", "btExclude", "Exclusions ..."},
    {"buttons", "mnApplSettings", "Applications settings"},
    {"ExcludeDialog", "btexadd", "Add"},
    {"ExcludeDialog", "btexmod", "Modify"},
    {"ExcludeDialog", "btexdel", "Delete"},
    {"ExcludeDialog", "bteximp", "Import"},
    {"excludedialog", "ExItemsImport", "items imported"},
    {"find panel", "keytitle", "Keys"},

    {"buttons", "btTasks", "Task manager"},
    {"buttons", "mnFileProc", "File and process monitor"},
    {"window", "txtProcessList", "The process list comes with a later version of Kestrover."},
    {"window", "txtMonitor",
     "The file and process monitor comes with a later version of Kestrover."},

    {"buttons", "btFind", "Search"},
    {"buttons", "btFavorites", "Favorites"},
    {"find panel", "searchfor", "Search for :"},
    {"find panel", "btsearch", "Search !"},
    {"find panel", "btcleanhistory", "Clear search history"},
    {"find panel", "optiontitle", "Options"},
    {"find panel", "ckKeys", "&Keys"},
    {"find panel", "ckValues", "&Values"},
    {"find panel", "ckData", "&Data"},
    {"find panel", "ckGroupSimilar", "&Group similar keys"},
    {"find panel", "ckWholeWord", "&Match whole word"},
    {"registryfix", "repairtitle", "Fix registry security : "},
    {"registryfix", "ckProtected", "Search Protected Keys only"},
    {"window", "txtProtected",
     "Keys you may not change; \"Take Ownership\" frees them."},
    {"window", "mnOpenInExplorer", "Open in explorer"},
    {"favorites menu", "mnmanage", "Manage ..."},
    {"favorites menu", "mnrebuild", "Rebuild"},
    {"dialogboxes", "dbRebuildHistory",
     "Attention : this is going to rebuild your favorites with default entries\r\nDo you want to "
     "proceed ?"},
    {"favdialogbox", "maintitle", "Favorites"},
    {"favdialogbox", "title1", "Favorite Name :"},
    {"favdialogbox", "title2", "Key to add"},
    {"favdialogbox", "btAdd", "&Add"},
    {"favdialogbox", "btModify", "M&odify"},
    {"favdialogbox", "btCancel", "&Cancel"},
    {"favdialogbox", "entername", "Entrer a name"},
    {"ExcludeDialog", "btExDel", "Delete"},

    {"registryfix", "securitywarn",
     "WARNING ! You are about to change Registry Key permission !\r\nThis will change the "
     "registry key ownership to your current username.\r\n\r\nIf you are not confident doing "
     "this, please click NO to Exit or click OK to Proceed."},
    {"registryfix", "securitychange", "Registry Key permission have been changed !"},
    {"window", "txtSecurityNotChanged", "The permission of these keys could not be changed:"},

    {"window", "txtPrivacy",
     "Each button lists what Windows keeps of that history or trace. Select the entries to "
     "remove and delete them: the registry entries are backed up first, and the Backups page "
     "restores them."},
    {"window", "grpHistory", "History"},
    {"window", "grpExplorerTraces", "Explorer traces"},
    {"window", "grpFiles", "Files"},
    {"history menu", "mnexecute", "Execute"},
    {"history menu", "mnmapdrive", "Map a network drive"},
    {"history menu", "mnfindfiles", "Find files/computers"},
    {"history menu", "mnopenfiles", "Open files"},
    {"history menu", "mnurl", "Internet Explorer URLs"},
    {"history menu", "mncompat", "Application Compatibility"},
    {"history menu", "mnstream", "Explorer streams"},
    {"history menu", "mnstartmenu", "Old Start-menu items"},
    {"history menu", "mnindexdat", "Internet cache (index.dat)"},
    {"buttons", "mnTempFiles", "Temporary files"},
    {"buttons", "btAutoClean", "Auto-Clean"},
    {"window", "btConf", "Settings ..."},
    {"window", "tipAutoClean", "Auto-Clean comes with a later version of Kestrover."},
    {"dialogboxes", "dbCleanStream",
     "Windows is storing all window size and location informations inside the registry.\r\n"
     "Cleaning those keys will restore them to default. It can speed up your navigation thru "
     "your folders\r\nClick OK to proceed (note : a backup will be made)"},
    {"listbox messages", "lbCookie", "Cookie keeped ! (see mycookies.ini file)"},
    {"listbox messages", "lbRefresh", "F5 refresh"},
    {"listbox messages", "lbAccess", "Last access :"},
    {"listbox messages", "lbExpire", "Expire on :"},
    {"window", "txtStreamsDeleted", "Entries deleted :"},
    {"window", "txtStreamsNotDeleted", "Not deleted :"},
    {"window", "txtStreamsNothing", "Explorer keeps no window sizes or positions to clean."},
    {"window", "txtStreamsBackupFailed", "The backup could not be written: nothing was deleted."},

    {"window", "txtRulesDialog", "Cleaning settings"},
    {"buttons", "btClean", "Registry cleaner"},
    {"RestoreDialog", "btClose", "Close"},
    {"dialogboxes", "addnew", "Add new rule"},
    {"junk", "btautosel", "Autoselect"},
    {"window", "lbRuleVariable", "Variables :"},
    {"window", "lbRuleName", "Name :"},
    {"window", "lbRuleComment", "Comment :"},
    {"window", "lbRulePath", "Path :"},
    {"window", "lbPasses", "Passes :"},
    {"", "", "ActiveX"},
    {"window", "cbin", "Send to recycle bin"},
    {"window", "mnOpenDirectory", "Open Directory"},
    {"Subtitles", "subRegClean", "Registry cleaning"},

    {"startup", "colName", "Name"},
    {"startup", "colPath", "Path"},
    {"startup", "colInfo", "Info"},
    {"startup", "colStartup", "Startup"},
    {"startup", "colOther", "Other"},
    {"services", "msdis", "Disabled"},
    {"file panel", "ckSize", "Size :"},
    {"listbox messages", "lbDATE", "Date"},
    {"dialogboxes", "dbDeleteFile", "Warning : File suppression !"},
    {"tobin", "mstobin",
     "Click OK to send to recycle bin\r\nOr Cancel to permanently delete the file(s)"},
    {"chrome", "msrunning", "Chrome needs to be closed to continue !\r\nClick OK to close Chrome"},

    {"find panel", "ckFindFile", "Find files"},
    {"window", "lbFindPath", "In folders :"},
    {"window", "lbFileType", "File types :"},
    {"file panel", "greater", "greater than (KB)"},
    {"file panel", "lesser", "less than (KB)"},
    {"file panel", "ckDouble", "Find duplicate files"},
    {"window", "ckByContent", "by content"},
    {"file panel", "ckHidden", "Search hidden folders"},
    {"file panel", "ckSystem", "Search system folders"},
    {"file panel", "rSortSize", "Sort by size"},
    {"file panel", "rSortName", "Sort by name"},
    {"file panel", "cValidLnk", "Mark broken shortcuts"},
    {"file panel", "ckBin", "Send deleted files to the recycle bin"},
    {"file panel", "iLNK", "Broken shortcut"},
    {"buttons", "btAction", "Action"},
    {"file menu", "mnParentDir", "Open parent directory"},
    {"file menu", "mnProperties", "Display file properties"},
    {"window", "txtAnalyzing", "Analyzing ..."},
}};

}  // namespace

// Each caption starts as its own std::string copy of the English default. SetText can then replace
// one without touching kEntries, and Text returns a reference that stays valid until that caption
// is set again.
CaptionTable::CaptionTable() {
    // kEntries and texts_ are both sized by CaptionId::Count, so one index walks both and every
    // caption is filled.
    for (std::size_t i = 0; i < kEntries.size(); ++i) texts_[i] = std::string(kEntries[i].english);
}

// The reference points into a constexpr table of static storage, so it never dangles. The id must
// be below Count, because std::array's operator[] does not check the index.
const CaptionEntry& CaptionTable::Entry(CaptionId id) { return kEntries[Index(id)]; }

}  // namespace kestrover::gui
