// kestrover-cli junk rules|autoselect: the rules of "junkfiles.ini" as the cleaner reads them,
// and the rules dialog's Autoselect from the command line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/NativePlatform.h"
#include "platform/ports/Platform.h"

namespace kestrover::cli {

// junk rules [--json]: every rule with its group, on or off, the folder it names once expanded,
// whether that folder exists, whether the rule recurses, and why the cleaner refuses it or runs
// it other than written. 0 (also without a rule file); 1 when the rule file cannot be read; 2
// when the data folder does not exist.
int ListJunkRules(NativePlatform& native, const std::string& dataDir, bool json, std::ostream& out,
                  std::ostream& err);
// junk autoselect: switches each rule on or off as the dialog's Autoselect does, writes
// "junkfiles.ini" back and prints what it switched on and off. 0; 1 when there is no
// "junkfiles.ini" or it could not be written; 2 when the data folder does not exist.
int AutoselectJunkRules(NativePlatform& native, const std::string& dataDir, std::ostream& out,
                        std::ostream& err);

// The same on given ports and a data folder ending with a backslash.
int ListJunkRulesIn(Platform& platform, std::string_view dataFolder, bool json, std::ostream& out,
                    std::ostream& err);
int AutoselectJunkRulesIn(Platform& platform, std::string_view dataFolder, std::ostream& out,
                          std::ostream& err);

}  // namespace kestrover::cli
