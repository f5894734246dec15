// The identifiers of the main window's controls and menu items. Every control is a direct
// child of the main window, so GetDlgItem finds it by these numbers (tests do).
#pragma once

namespace kestrover::gui {

enum ControlId : int {
    // 1 and 2 are IDOK and IDCANCEL, which dialog navigation sends on Enter and Escape.
    idBtRegistry = 100,
    idBtPrivacy,
    idBtApps,
    idBtTools,
    idBtAbout,
    idPageTitle,  // pgn
    idCountLabel,  // TROOT
    idStatusLabel,
    idTotalLabel,
    idProgress,
    idBtStop,
    idApplicationsText,
    idToolsText,
    idAboutText,
    idBtLanguage,  // btconf: its menu chooses the language

    // Registry cleaning page.
    idBtGo = 200,
    idCkClassesRoot,
    idCkCurrentUser,
    idCkLocalMachine,
    idCkUsers,
    idCkActiveX,
    idCkBackup,
    idBtBackup,
    idRegistryIntroduction,
    idBtSelect,
    idBtSelectAll,
    idBtInvertSel,
    idFilterLabel,
    idFilterEdit,  // btFilter
    idResultList,  // LB

    // Backups page.
    idBtRestore = 300,
    idBtRestoreStop,
    idBtProtect,
    idBackupHint,
    idBackupList,  // lvb
    idBackupTree,  // TVB

    // Menu items.
    idMnSelectAll = 400,
    idMnUnselectAll,
    idMnInvertSel,
    idMnSelectGreen,
    idMnSelectRed,
    idMnOpen,
    idMnExport,
    idMnExclude,
    idMnTakeOwnership,
    idMnDelete,
    idMnDeleteBackup,
    // The language menu: one item per language file, from this number on.
    idMnLanguageFirst = 500,
    idMnLanguageLast = 599,

    // The registry search page, reached with btFind from the registry page.
    idBtFind = 600,          // btFind: opens the search page
    idSearchForLabel,
    idFindT,                 // FindT: the search text, its drop-down the search history
    idBtSearch,              // cherche: "Search !"
    idBtClearHistory,        // btEffHist
    idSearchRootsGroup,
    idCkSearchClassesRoot,   // ckcr
    idCkSearchCurrentUser,   // ckcu
    idCkSearchLocalMachine,  // cklm
    idCkSearchUsers,         // cku
    idSearchOptionsGroup,
    idCkSearchKeys,          // ckOK
    idCkSearchValues,        // ckVal
    idCkSearchData,          // ckDon
    idCkWholeWord,           // ckOnlyW
    idCkGroupSimilar,        // ckRoot
    idSecurityGroup,         // "Fix registry security : "
    idCkProtected,           // ckProtected
    idProtectedHint,

    // Favorites: the registry page's button, its menu, the result list's "Add to favorites"
    // and "Open in explorer", and the favorites dialog's controls (TAddFav; its Cancel button
    // is IDCANCEL).
    idBtFavorites = 650,     // btFavorites: the favorites menu
    idMnManageFavorites,     // mnmanage
    idMnRebuildFavorites,    // mnrebuild
    idMnAddToFavorites,      // MnuFav
    idMnOpenInExplorer,
    idFavoriteNameLabel = 660,  // Label1
    idFavoriteName,             // fn
    idFavoriteKeyLabel,         // Label2
    idFavoriteRoot,             // cbKey
    idFavoriteKey,              // kn
    idFavoriteList,             // lsFav
    idBtFavoriteAdd,            // Button1
    idBtFavoriteModify,         // Button4
    idBtFavoriteDelete,         // Button3

    // Exclusions and the application settings list (registry page), and the exclusion
    // dialog's controls.
    idBtExclude = 700,        // btExclude: opens the exclusion dialog
    idBtApplicationSettings,  // mnApplSettings: the software keys in the result list
    idExclusionList = 710,    // EXL
    idExclusionRoot,          // cbK
    idExclusionKey,           // enK
    idBtExclusionAdd,
    idBtExclusionModify,
    idBtExclusionDelete,
    idBtExclusionImport,

    // The computer-cleaning page. The six history buttons follow each other in the order of
    // their tags (0 to 5).
    idHistoryGroup = 800,
    idBtHistoryExecute,        // MRU1, tag 0
    idBtHistoryMapDrive,       // tag 1
    idBtHistoryFindFiles,      // tag 2
    idBtHistoryOpenFiles,      // tag 3
    idBtHistoryUrls,           // tag 4
    idBtHistoryCompatibility,  // tag 5
    idExplorerTracesGroup,
    idBtStream,                // mnstream
    idBtStartMenu,             // mnstartmenu
    idBtIndexDat,              // mnindexdat
    idFilesGroup,
    idBtTempFiles,             // mnTempFiles: the junk files in the tools list
    idBtAutoClean,             // btAutoClean: comes later
    idBtConf,                  // btconf: the rules dialog
    idPrivacyIntroduction,

    // The rules dialog (TfrmTmpFile): the tab control, its Close button, and the controls of
    // each tab.
    idRulesTabs = 900,         // the page control
    idBtRulesClose,            // "Close": saves and closes
    idRulesVariableLabel,
    idRulesVariable,           // cbVar
    idRulesVariableValue,      // varval
    idRulesNewRuleGroup,       // "Add new rule"
    idRulesNameLabel,
    idRulesName,               // tn
    idRulesCommentLabel,
    idRulesComment,            // tc
    idRulesPathLabel,
    idRulesPath,               // tp
    idBtRulesBrowse,           // the path field's browse button
    idBtRulesAdd,              // btAdd
    idBtRulesModify,           // btMod
    idBtRulesDelete,           // btDel
    idBtRulesAutoselect,       // btautosel
    idRulesTree,               // tRules
    idMnRulesOpenDirectory,    // the tree's popup: "Open Directory"
    idMnRulesDelete,           // the tree's popup: "Delete"
    idAutoRegistryGroup,
    idCkAutoRegistry,          // ckReg
    idAutoPassesLabel,
    idAutoPasses,              // nbp
    idAutoPassesSpin,          // up
    idCkAutoActiveX,           // ckActive
    idRbAutoSelectAll,         // rball
    idRbAutoSelectGreen,       // rbgreen
    idAutoHistoryGroup,
    idCkAutoExecute,           // ckExec
    idCkAutoMap,               // ckMap
    idCkAutoFind,              // ckFind
    idCkAutoFiles,             // ckFiles
    idCkAutoUrl,               // ckURL
    idCkAutoCompat,            // ckCompat
    idAutoTracesGroup,
    idCkAutoStream,            // ckStream
    idCkAutoStart,             // ckStart
    idCkAutoIndex,             // ckDat
    idAutoFilesGroup,
    idCkAutoJunk,              // ckjunk
    idCkAutoToBin,             // cbin
    idRulesRecentFiles,        // the recent-files tab's editor ("recentfiles.ini")
    idRulesCookies,            // the cookies tab's editor ("mycookies.ini")

    // The tools list (lvs), which the junk files fill on the computer-cleaning page.
    idToolList = 960,
    idMnToolDelete,            // its menu: "Delete selected items"
    idMnToolOpenInExplorer,    // its menu: "Open in explorer"

    // The file finder: the tools page's button, and the search page's file options.
    idBtFindFiles = 1000,      // btFindFiles
    idFindPathLabel,
    idFindPath,                // FindPath
    idFileTypeLabel,
    idCbType,                  // cbType: the mask presets
    idFileOptionsGroup,
    idCkSize,                  // cSize
    idESize,                   // eSize
    idLFile,                   // lFile: greater or lesser
    idCkHidden,                // cHid
    idCkSystem,                // cSys
    idCkDouble,                // cDouble
    idCkByContent,             // duplicates by content, whatever their names
    idRbSortName,              // rName
    idRbSortSize,              // rSize
    idCkLnk,                   // cLnk
    idCkBin,                   // ckBin
    idBtAction,                // btAction: its popup is the file menu in file mode
    idMnParentDir,             // MnFile: "Open parent directory"
    idMnProperties,            // MnFile: "Display file properties"
    idMnDelFile,               // MnFile: "Delete selected files"
};

}  // namespace kestrover::gui
