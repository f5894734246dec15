// kestrover-cli junk scan|clean|rules|autoselect: the junk-file cleaner from the command line.
// scan lists what the rules of "junkfiles.ini" find; clean deletes it, to the recycle bin
// unless --permanent; rules and autoselect show and switch the rules themselves.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "app/Prompts.h"
#include "platform/NativePlatform.h"

namespace CLI {
class App;
}

namespace kestrover::cli {

struct JunkOptions {
    bool clean = false;
    bool json = false;
    bool dryRun = false;
    bool permanent = false;
    // Whether a running browser is asked about (only where someone can answer: a terminal
    // without --yes). Otherwise its rules are left out and the output says so; a browser is
    // never closed unasked.
    bool askAboutBrowsers = false;
    // The pause after a browser was asked to close; unset, none.
    std::function<void(int milliseconds)> wait;
};

// scan: every file found (name, folder, size, date, group), the totals, the rules left out and
// why, the browsers left alone. clean: the same scan, one question (unless --yes or
// --dry-run), then every file deleted through the shell; prints what was deleted and what was
// not, with the reason. 0 when everything listed is gone (or was only listed); 1 when a file
// could not be deleted or the question was declined.
int RunJunk(Platform& platform, std::string_view dataFolder, const JunkOptions& options,
            Prompts& prompts, std::ostream& out, std::ostream& err);

class JunkCommandLine {
public:
    void AddTo(CLI::App& app);
    bool Chosen() const;
    int Run(NativePlatform& native, const std::string& dataDirOption, std::ostream& out,
            std::ostream& err);

private:
    CLI::App* junk_ = nullptr;
    CLI::App* scan_ = nullptr;
    CLI::App* clean_ = nullptr;
    CLI::App* rules_ = nullptr;
    CLI::App* autoselect_ = nullptr;
    JunkOptions options_;
    bool yes_ = false;
};

}  // namespace kestrover::cli
