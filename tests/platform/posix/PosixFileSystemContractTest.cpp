// The file-system contract run against the posix file system: a temporary host folder mapped
// as drive C:, with the scratch folder inside it; links are host symbolic and hard links.
#include <unistd.h>

#include "contracts/FileSystemContract.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/TemporaryHostFolder.h"

namespace kestrover::testing {

namespace {

// Maps C: to a fresh temporary host folder as a fixed drive and creates the scratch folder there
// while the harness is constructed, before any contract test uses it.
class PosixFileSystemHarness final : public FileSystemHarness {
public:
    PosixFileSystemHarness() {
        // Failures here are recorded with EXPECT, so the harness is still built and the tests
        // still run against it.
        EXPECT_TRUE(host_.Made()) << "cannot make a temporary host folder";
        fileSystem_.MapDrive('C', host_.Host(), DriveType::Fixed);
        Status made = fileSystem_.CreateDirectory(scratch_);
        EXPECT_TRUE(made.ok()) << made.error().Describe();
    }

    FileSystemPort& Port() override { return fileSystem_; }
    std::string ScratchPath() override { return scratch_; }
    bool MakeFolderLink(std::string_view linkPath, std::string_view target) override {
        std::optional<std::string> link = fileSystem_.ToHostPath(linkPath);
        std::optional<std::string> folder = fileSystem_.ToHostPath(target);
        // Both paths must translate into a mapped drive. The link stores the absolute host path of
        // the folder. False is returned when either translation or symlink() fails.
        return link && folder && ::symlink(folder->c_str(), link->c_str()) == 0;
    }
    bool MakeHardLink(std::string_view existingFile, std::string_view newPath) override {
        std::optional<std::string> existing = fileSystem_.ToHostPath(existingFile);
        std::optional<std::string> added = fileSystem_.ToHostPath(newPath);
        return existing && added && ::link(existing->c_str(), added->c_str()) == 0;
    }

private:
    // Declared before fileSystem_, so the host folder exists before the drive is mapped and is
    // removed only after the file system is destroyed.
    TemporaryHostFolder host_;
    std::string scratch_ = "C:\\kestrover-fs-test-" + std::to_string(::getpid());
    PosixFileSystem fileSystem_;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Posix, FileSystemContract,
                         ::testing::Values(FileSystemHarnessFactory{
                             "Posix", [] { return std::make_unique<PosixFileSystemHarness>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace kestrover::testing
