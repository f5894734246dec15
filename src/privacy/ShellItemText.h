// Readable names for the binary data of most-recently-used values: the shell item ID lists the
// Explorer dialogs and folder views store, and the names RecentDocs values start with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrover {

// Readable text for binary MRU data: the file and folder names a shell item ID list carries
// (OpenSavePidlMRU, LastVisitedPidlMRU, BagMRU values ...), or the UTF-16 name that RecentDocs
// values start with. Nothing when the bytes carry no name: the caller then shows the bytes as
// it would any binary data.
//
// The text is UTF-8 on one line (no control characters) and at most 1024 bytes long. Any bytes
// are accepted: the decoder never reads outside them.
[[nodiscard]] std::optional<std::string> ShellItemText(const std::uint8_t* bytes, std::size_t size);

[[nodiscard]] inline std::optional<std::string> ShellItemText(
    const std::vector<std::uint8_t>& bytes) {
    return ShellItemText(bytes.data(), bytes.size());
}

}  // namespace kestrover
