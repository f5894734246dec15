// How the command line names what a delete command did to each entry, and which entries count
// against its exit status; every command that deletes through DeleteCommands shares them.
#pragma once

#include <string>

#include "app/DeleteCommands.h"

namespace kestrover::cli {

const char* EntryOutcomeText(EntryOutcome outcome);
// Empty for NotDeletedReason::None.
const char* NotDeletedReasonText(NotDeletedReason reason);
// The outcome with its reason in one text: "deleted", "no longer exists",
// "not deleted: the registry refused" ...
std::string EntryOutcomeWithReason(const EntryReport& entry);
// An entry that was not deleted while it still exists: gone entries are what a clean wants.
bool EntryFailed(const EntryReport& entry);

}  // namespace kestrover::cli
