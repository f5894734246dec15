// The file-system contract run against the in-memory file system.
#include "contracts/FileSystemContract.h"
#include "platform/memory/MemoryFileSystem.h"

namespace kestrover::testing {

namespace {

// Adapts the in-memory file system to the harness that the shared contract tests drive, so the
// same contract runs against it. Each harness instance owns a fresh file system.
class MemoryFileSystemHarness final : public FileSystemHarness {
public:
    // The contract tests write under the scratch folder, so it must exist first. AddDirectories
    // creates it along with any parent folders that are missing.
    MemoryFileSystemHarness() {
        Status made = fileSystem_.AddDirectories(kScratch);
        EXPECT_TRUE(made.ok());
    }

    FileSystemPort& Port() override { return fileSystem_; }
    std::string ScratchPath() override { return kScratch; }
    bool MakeFolderLink(std::string_view linkPath, std::string_view target) override {
        return fileSystem_.AddLink(linkPath, target).ok();
    }
    bool MakeHardLink(std::string_view existingFile, std::string_view newPath) override {
        return fileSystem_.AddHardLink(existingFile, newPath).ok();
    }

private:
    static constexpr const char* kScratch = "C:\\kestrover-fs-test";
    MemoryFileSystem fileSystem_;
};

}  // namespace

// Registers a single parameter named "Memory". The name generator turns that name into the suffix
// of each contract test's name.
INSTANTIATE_TEST_SUITE_P(Memory, FileSystemContract,
                         ::testing::Values(FileSystemHarnessFactory{
                             "Memory", [] { return std::make_unique<MemoryFileSystemHarness>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace kestrover::testing
