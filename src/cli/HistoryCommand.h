// kestrover-cli history list|clean: the history cleaner's six groups from the command line,
// deleted through the same deletion with backup as in the window.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Prompts.h"
#include "platform/NativePlatform.h"

namespace CLI {
class App;
}

namespace kestrover::cli {

struct HistoryOptions {
    bool clean = false;
    std::vector<std::string> groups;  // the command line's names; empty: all six
    bool dryRun = false;
    bool json = false;
};

// list prints every entry of the groups; clean asks once, then deletes every entry of each
// group after writing that group's backup (named after its button, as in the window), and
// prints the backups' paths. 0 when everything listed is gone (or was only listed); 1 when a
// backup could not be written (that group deleted nothing), an entry could not be deleted,
// or the question was declined; 2 for an unknown group.
int RunHistory(Platform& platform, std::string_view dataFolder, const HistoryOptions& options,
               Prompts& prompts, std::ostream& out, std::ostream& err);

class HistoryCommandLine {
public:
    void AddTo(CLI::App& app);
    bool Chosen() const;
    int Run(NativePlatform& native, std::string_view dataDirOption, std::ostream& out,
            std::ostream& err);

private:
    CLI::App* history_ = nullptr;
    CLI::App* list_ = nullptr;
    CLI::App* clean_ = nullptr;
    HistoryOptions options_;
    bool yes_ = false;
};

}  // namespace kestrover::cli
