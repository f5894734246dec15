// kestrover-cli traces streams|userassist|cache: the Explorer traces from the command line.
// Without --clean they only list what a clean would remove; nothing changes.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "app/Prompts.h"
#include "platform/NativePlatform.h"

namespace CLI {
class App;
}

namespace kestrover::cli {

enum class TracesKind { Streams, UserAssist, Cache };

struct TracesOptions {
    TracesKind kind = TracesKind::Streams;
    bool clean = false;
    bool json = false;
};

// streams: the numbered shell-bag entries a clean deletes, by group; with clean, the eight
// keys' backup first, then the deletion. userassist: the Start menu's usage counters, deleted
// after their backup. cache: the cache index; with clean, every entry but the kept cookies is
// removed with its local file. 0 when the list was printed or everything to clean is gone;
// 1 when a backup could not be written (nothing deleted), something could not be deleted,
// or the question was declined.
int RunTraces(Platform& platform, std::string_view dataFolder, const TracesOptions& options,
              Prompts& prompts, std::ostream& out, std::ostream& err);

class TracesCommandLine {
public:
    void AddTo(CLI::App& app);
    bool Chosen() const;
    int Run(NativePlatform& native, std::string_view dataDirOption, std::ostream& out,
            std::ostream& err);

private:
    CLI::App* traces_ = nullptr;
    CLI::App* streams_ = nullptr;
    CLI::App* userAssist_ = nullptr;
    CLI::App* cache_ = nullptr;
    TracesOptions options_;
    bool yes_ = false;
};

}  // namespace kestrover::cli
