// The main window's models, wired.
#include "gui/MainWindowModel.h"

#include <chrono>
#include <thread>

#include "repair/RegistryEditor.h"

namespace kestrover::gui {

MainWindowModel::MainWindowModel(const Platform& platform, Prompts& dialogs,
                                 std::function<void()> pumpWindow)
    : platform(platform),
      registry{this->platform.registry,
               ViewFlagsFromArchitecture(this->platform.environment.OperatingSystemArchitecture()),
               &this->platform.environment.AnsiCodePage()},
      prompts(dialogs, pumpWindow),
      shell(this->platform, registry),
      results(registry) {}

// The commands are built only here, not in the constructor, because they take the shell's data,
// backup and history folders, which exist only after shell.FormCreate; until this runs, every
// command pointer is null.
void MainWindowModel::FormCreate(const ShellStartOptions& options) {
    shell.FormCreate(options);
    scan = std::make_unique<RegistryScanCommand>(platform, registry, window, results,
                                                 shell.Variables(), shell.DataFolder());
    // Pumping through prompts rather than the dialogs alone also runs pumpWindow, so the window
    // keeps processing its messages during a scan.
    scan->pumpMessages = [this] { prompts.PumpEvents(); };
    deletes = std::make_unique<DeleteCommands>(platform, registry, window, results, prompts,
                                               shell.BackupFolder());
    backups = std::make_unique<BackupsPage>(platform, registry, window, listSort, prompts,
                                            shell.BackupFolder());
    // OpenInRegistryEditor's result is discarded; the page gets no answer back.
    backups->openInRegistryEditor = [this](const RegistryEditorTarget& target) {
        (void)OpenInRegistryEditor(registry, platform.shell, target.rootName, target.keyPath);
    };
    exclusions = std::make_unique<ExclusionFile>(platform.fileSystem, shell.DataFolder(),
                                                 platform.environment.AnsiCodePage());
    search = std::make_unique<RegistrySearchCommand>(platform, registry, window, results,
                                                     searchPage, shell.SearchHistoryList(),
                                                     shell.HistoryFile());
    search->pumpMessages = [this] { prompts.PumpEvents(); };
    favorites = std::make_unique<FavoritesCommands>(shell.Favorites(), results, prompts);
    favorites->openInRegistryEditor = [this](std::string_view rootName, std::string_view keyPath) {
        (void)OpenInRegistryEditor(registry, platform.shell, rootName, keyPath);
    };
    privacy = std::make_unique<PrivacyCommands>(platform, registry, window, results, prompts,
                                                shell.DataFolder(), shell.BackupFolder());
    // The junk command's path tokens come from the shell's variables, converted once here.
    junk = std::make_unique<JunkCommands>(platform, window, results, tools, prompts,
                                          shell.DataFolder(), ToPathTokenValues(shell.Variables()));
    // A browser asked to close gets its time while the window goes on answering.
    junk->wait = [this](int milliseconds) {
        // For 500 milliseconds this pumps and sleeps about fifty times; with zero or a negative
        // value the deadline has already passed and the loop never runs.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            prompts.PumpEvents();
            // The 10 ms sleep keeps the wait from spinning the processor between pumps.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    finder = std::make_unique<FileFinderCommands>(platform, window, results, filePanel, prompts);
}

}  // namespace kestrover::gui
