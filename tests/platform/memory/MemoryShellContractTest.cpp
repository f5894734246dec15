// The shell contract run against the memory shell over a memory file system; the bin is the
// shell's own record of what it recycled.
#include "contracts/ShellContract.h"
#include "core/Unicode.h"
#include "platform/memory/MemoryFileSystem.h"
#include "platform/memory/MemoryShell.h"
#include "platform/memory/MemoryShellLink.h"

namespace kestrover::testing {

namespace {

// Adapts the memory shell to the shared shell contract. The shell and the shortcut reader both
// work over this harness's file system, so deletions and shortcut lookups act on the tree the
// contract tests build.
class MemoryShellHarness final : public ShellHarness {
public:
    // Creates the scratch folder, and any missing parents, before the contract tests write under
    // it.
    MemoryShellHarness() { EXPECT_TRUE(files_.AddDirectories(kScratch).ok()); }

    FileSystemPort& Files() override { return files_; }
    ShellPort& Shell() override { return shell_; }
    ShellLinkPort& ShellLink() override { return shellLink_; }
    std::string ScratchPath() override { return kScratch; }
    bool MakeFolderLink(std::string_view linkPath, std::string_view target) override {
        return files_.AddLink(linkPath, target).ok();
    }
    // Finds the first bin record whose original path equals the given one when compared by
    // NamesEqual, and returns its bin path. An item that was never recycled gives nothing.
    std::optional<std::string> FindRecycled(std::string_view originalPath) override {
        for (const MemoryShell::RecycledItem& item : shell_.RecycleBin()) {
            if (NamesEqual(item.originalPath, originalPath)) return item.binPath;
        }
        return std::nullopt;
    }

private:
    static constexpr const char* kScratch = "C:\\kestrover-shell-test";
    MemoryFileSystem files_;
    // files_ is declared before shell_ and shellLink_, so it is built first and already exists
    // when they take its address or a reference to it.
    MemoryShell shell_{&files_};
    MemoryShellLink shellLink_{files_};
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Memory, ShellContract,
                         ::testing::Values(ShellHarnessFactory{
                             "Memory", [] { return std::make_unique<MemoryShellHarness>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace kestrover::testing
