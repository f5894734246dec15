// What the history and traces commands share: the registry context of a run, the window
// state and result list their commands fill, and each listed row as a line or a JSON object
// ("group", "root", "key", "value", "data", "display").
#pragma once

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <string_view>

#include "app/MainWindowState.h"
#include "app/PrivacyCommands.h"
#include "platform/ports/Platform.h"
#include "registry/RegistryProvider.h"
#include "scanner/ResultList.h"

namespace kestrover::cli {

RegistryContext RegistryContextOf(Platform& platform);

// Everything a privacy command runs on: the registry context, the window's state and list,
// and the page's commands with their data and backup folders.
struct PrivacyRun {
    // dataFolder ends with a backslash; the backups go to its "Backup" folder.
    PrivacyRun(Platform& platform, Prompts& prompts, std::string_view dataFolder);

    // Makes the backup folder when it does not exist yet (the program makes it when it
    // starts); only a clean calls it, so that a listing changes nothing on the disk either.
    void PrepareBackupFolder();

    Platform& platform;
    RegistryContext registry;
    MainWindowState window;
    ResultList results;
    std::string backupFolder;
    PrivacyCommands commands;
};

// One row of the result list as the command line shows it.
struct PrivacyRow {
    std::string group;
    std::string root;  // empty: none (cache entries)
    std::string key;
    bool hasValue = false;
    std::string value;
    bool hasData = false;
    std::string data;
    std::string display;  // empty: none
};

// A registry row (history, UserAssist) of the list, taken apart.
PrivacyRow RegistryRowOf(std::string_view group, const ResultRow& row);

nlohmann::json RowJson(const PrivacyRow& row);
// "group  ROOT\key  [value] = data  -> display"
void PrintRow(const PrivacyRow& row, std::ostream& out);
// A JSON document as every command prints it: indented, bad UTF-8 replaced.
void PrintJson(const nlohmann::json& document, std::ostream& out);

}  // namespace kestrover::cli
