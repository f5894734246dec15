// kestrover-cli find: the file finder from the command line (masks, folders, size and folder
// filters, broken shortcuts, duplicates by content, deletion), and the listing of one folder by
// a FOLDER\MASK pattern.
#pragma once

#include <ostream>
#include <string>

#include "app/Prompts.h"
#include "platform/NativePlatform.h"

namespace CLI {
class App;
}

namespace kestrover::cli {

struct FindCommandOptions {
    std::string masks;    // semicolon-separated; or one FOLDER\MASK pattern
    std::string folders;  // --in, semicolon-separated; empty: C:
    std::string larger;   // --larger KB
    std::string smaller;  // --smaller KB
    bool hidden = false;  // walk hidden folders too
    bool system = false;  // walk system folders too
    bool links = false;   // mark shortcuts whose target does not exist
    bool duplicates = false;
    bool byContent = false;     // duplicates of equal content, whatever their names
    std::string order = "name";  // duplicates ordered by "name" or "size"
    bool deleteFound = false;
    bool permanent = false;  // --delete for good instead of to the recycle bin
    bool json = false;
};

// One FOLDER\MASK pattern without --in lists that one folder as the port gives it (attributes,
// UTC time, size, name; a count line). Otherwise the finder searches the folders (subfolders
// first) and prints each found entry ("dhsra", local date and time, size, full path), or the
// duplicate groups, then a count line; --json prints them as a JSON array. --delete then asks
// once (prompts) and deletes each found file (folders and drive roots are left alone; of each
// duplicate group the first file is kept), to the recycle bin unless --permanent, printing what
// happened to each. 0 on success; 1 when something could not be deleted, the question was
// declined, or no folder could be listed; 2 for bad options.
int RunFind(Platform& platform, const FindCommandOptions& options, Prompts& prompts,
            std::ostream& out, std::ostream& err);

// The "find" command on the command line.
class FindCommandLine {
public:
    void AddTo(CLI::App& app);
    bool Chosen() const;
    int Run(NativePlatform& native, std::ostream& out, std::ostream& err);

private:
    CLI::App* find_ = nullptr;
    FindCommandOptions options_;
    bool yes_ = false;
};

}  // namespace kestrover::cli
