// The command line's texts for what a delete command did.
#include "cli/DeletionOutcome.h"

namespace kestrover::cli {

const char* EntryOutcomeText(EntryOutcome outcome) {
    switch (outcome) {
        case EntryOutcome::Planned: return "planned";
        case EntryOutcome::Deleted: return "deleted";
        case EntryOutcome::NotDeleted: return "not deleted";
        case EntryOutcome::Exported: return "exported";
        case EntryOutcome::Skipped: return "skipped";
    }
    // A value outside the listed outcomes gives an empty text.
    return "";
}

const char* NotDeletedReasonText(NotDeletedReason reason) {
    switch (reason) {
        case NotDeletedReason::None: return "";
        case NotDeletedReason::Missing: return "no longer exists";
        case NotDeletedReason::Refused: return "the registry refused";
        case NotDeletedReason::NotInBackup: return "not in the backup as written";
        case NotDeletedReason::BackupFailed: return "no backup";
    }
    return "";
}

// Outcomes other than NotDeleted are named alone, whatever their reason. Missing is named by its
// reason only, "no longer exists", since the entry is gone anyway; every other reason follows "not
// deleted: ".
std::string EntryOutcomeWithReason(const EntryReport& entry) {
    if (entry.outcome != EntryOutcome::NotDeleted || entry.reason == NotDeletedReason::None) {
        return EntryOutcomeText(entry.outcome);
    }
    if (entry.reason == NotDeletedReason::Missing) return NotDeletedReasonText(entry.reason);
    return std::string(EntryOutcomeText(entry.outcome)) + ": " + NotDeletedReasonText(entry.reason);
}

// Missing entries count as done, so a run whose entries vanished before deletion can still
// succeed; any other NotDeleted entry, even one with reason None, counts as failed.
bool EntryFailed(const EntryReport& entry) {
    return entry.outcome == EntryOutcome::NotDeleted && entry.reason != NotDeletedReason::Missing;
}

}  // namespace kestrover::cli
