// The window's visible texts: one table of every caption, with the language file's section and
// key that will replace it and its built-in English text.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrover::gui {

enum class CaptionId : std::size_t {
    // The five page buttons.
    btRegistry,
    btPrivacy,
    btApps,
    btTools,
    btAbout,
    // Registry cleaning page.
    btGo,
    ckClassesRoot,
    ckCurrentUser,
    ckLocalMachine,
    ckUsers,
    ckActiveX,
    ckBackup,
    btBackup,
    registryIntroduction,
    // The result list's toolbar and its menus.
    btSelect,
    btSelectAll,
    btUnSelectAll,
    btInvertSel,
    btSelectGreen,
    btSelectRed,
    filterLabel,
    btStop,
    mnopen,
    mnexport,
    mnaddfav,
    mnExclude,
    mnutakeownership,
    mnDelete,
    // Backups page.
    btRestore,
    btrstop,
    btprotect,
    backupHint,
    mnDelFile,
    colBackupName,
    colBackupDate,
    colBackupSize,
    // The pages whose tools are still to come, and the about page.
    applicationsPlaceholder,
    toolsPlaceholder,
    aboutText,
    aboutBackupFolder,
    btLanguage,
    // Messages.
    msgitems,
    dbExportDone,
    dbConfirmDelete,
    lbDefault,
    lbTooLong,
    // Exclusions and the application settings list.
    btExclude,
    mnApplSettings,
    btexadd,
    btexmod,
    btexdel,
    bteximp,
    ExItemsImport,
    keytitle,
    // The compact layout of the process list and the monitor, opened from the command line.
    btTasks,
    mnFileProc,
    txtProcessList,
    txtMonitor,
    // The search page, the favorites (menu and dialog) and "Open in explorer".
    btFind,
    btFavorites,
    searchfor,
    btsearch,
    btcleanhistory,
    optiontitle,
    ckKeys,
    ckValues,
    ckData,
    ckGroupSimilar,
    ckWholeWord,
    repairtitle,
    ckProtected,
    txtProtected,
    mnOpenInExplorer,
    mnmanage,
    mnrebuild,
    dbRebuildHistory,
    favMaintitle,
    favTitle1,
    favTitle2,
    favBtAdd,
    favBtModify,
    favBtCancel,
    favEntername,
    favBtExDel,
    // The take-ownership boxes.
    securitywarn,
    securitychange,
    txtSecurityNotChanged,
    // The computer-cleaning page: its groups and buttons, the texts of the buttons whose
    // features come later, the cache index's row texts and the Explorer streams' outcome.
    privacyIntroduction,
    grpHistory,
    grpExplorerTraces,
    grpFiles,
    mnexecute,
    mnmapdrive,
    mnfindfiles,
    mnopenfiles,
    mnurl,
    mncompat,
    mnstream,
    mnstartmenu,
    mnindexdat,
    mnTempFiles,
    btAutoClean,
    btConf,
    tipAutoClean,
    dbCleanStream,
    lbCookie,
    lbRefresh,
    lbAccess,
    lbExpire,
    txtStreamsDeleted,
    txtStreamsNotDeleted,
    txtStreamsNothing,
    txtStreamsBackupFailed,
    // The rules dialog (TfrmTmpFile): its caption, fields, buttons, the tree's menu and the
    // auto-clean tab's groups and boxes (the other captions are the main window's buttons').
    txtRulesDialog,
    btClean,
    btClose,
    addnew,
    btautosel,
    lbRuleVariable,
    lbRuleName,
    lbRuleComment,
    lbRulePath,
    lbPasses,
    ckAutoActiveX,
    cbin,
    mnOpenDirectory,
    subRegClean,
    // The tools list (lvs) and the junk files in it: the columns, the deletion's questions and
    // the running browser's.
    colName,
    colPath,
    colInfo,
    colStartup,
    colOther,
    msdis,
    ckSize,
    lbDATE,
    dbDeleteFile,
    mstobin,
    msrunning,
    // The file finder: the tools page's button, the search page's file options and the file
    // menu under its action button.
    btFindFiles,
    lbFindPath,
    lbFileType,
    greater,
    lesser,
    ckDouble,
    ckByContent,
    ckHidden,
    ckSystem,
    rSortSize,
    rSortName,
    cValidLnk,
    ckBin,
    iLNK,
    btAction,
    mnParentDir,
    mnProperties,
    txtAnalyzing,
    Count,
};

// The texts of this window that no other section names (the page texts, the filter label, the
// backup list's columns, ...) have their keys in the section "window".
struct CaptionEntry {
    std::string_view section;  // empty: no language file replaces it
    std::string_view key;
    std::string_view english;
};

// The captions the window shows. Every text starts as its English default; the language files
// replace them by section and key.
class CaptionTable {
public:
    CaptionTable();

    const std::string& Text(CaptionId id) const { return texts_[Index(id)]; }
    void SetText(CaptionId id, std::string text) { texts_[Index(id)] = std::move(text); }

    static const CaptionEntry& Entry(CaptionId id);

private:
    static constexpr std::size_t Index(CaptionId id) { return static_cast<std::size_t>(id); }

    std::array<std::string, static_cast<std::size_t>(CaptionId::Count)> texts_;
};

}  // namespace kestrover::gui
