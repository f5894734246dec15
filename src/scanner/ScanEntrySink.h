// Where the walker's findings go: the result list (or, in tools-list mode, the tools list).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <string_view>

#include "scanner/ResultCategory.h"

namespace kestrover {

// Why a finding was reported, beyond its entry text: for the command line's JSON and for a
// user who asks "why is this listed?".
struct FindingDetail {
    FindingDetail() = default;
    FindingDetail(std::string rule, std::string testedPath = {}, std::string target = {})
        : rule(std::move(rule)), testedPath(std::move(testedPath)), target(std::move(target)) {}

    std::string rule;        // the rule that reported it ("missing-data-file", "app-path", ...)
    std::string testedPath;  // the path found missing, when the rule tested one
    // What the row stands for when its text cannot carry it whole (a cache entry's full URL,
    // whose row shows it cut to a readable length).
    std::string target;
};

class ScanEntrySink {
public:
    virtual ~ScanEntrySink() = default;

    // Adds one entry: text is "key path", optionally "||value name" and "|||data"; the sink adds
    // the stripe, the root digit of rootIndex and the markers of the set flags, drops what it
    // must (texts with "do.not.delete", keys it cannot open for writing) and clears the flags,
    // whether the entry was added or dropped. True when the entry was added.
    virtual bool AddScanEntry(std::string_view text, int rootIndex, CategoryFlags& flags,
                              const FindingDetail& detail) = 0;
};

// Hands every entry on to another sink and counts those it takes.
class CountingSink final : public ScanEntrySink {
public:
    explicit CountingSink(ScanEntrySink& inner) : inner_(inner) {}
    bool AddScanEntry(std::string_view text, int rootIndex, CategoryFlags& flags,
                      const FindingDetail& detail) override {
        const bool added = inner_.AddScanEntry(text, rootIndex, flags, detail);
        if (added) ++count;
        return added;
    }
    std::size_t count = 0;

private:
    ScanEntrySink& inner_;
};

}  // namespace kestrover
