// The shell contract run against the posix shell: a temporary host folder mapped as drive C:,
// links made with symlink(), and the bin the drive's freedesktop trash folder.
#include <unistd.h>

#include "contracts/ShellContract.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixShell.h"
#include "platform/posix/PosixShellLink.h"
#include "platform/posix/TemporaryHostFolder.h"

namespace kestrover::testing {

namespace {

// Harness that the shell contract suite builds each case from. Members are constructed in
// declaration order, so host_ exists before files_ maps it, and files_ is built before shell_ and
// shellLink_ are given it.
class PosixShellHarness final : public ShellHarness {
public:
    // MapDrive comes first because scratch_ is a drive path, and CreateDirectory can only resolve
    // it once C: points at the host folder.
    PosixShellHarness() {
        EXPECT_TRUE(host_.Made()) << "cannot make a temporary host folder";
        files_.MapDrive('C', host_.Host(), DriveType::Fixed);
        EXPECT_TRUE(files_.CreateDirectory(scratch_).ok());
    }

    FileSystemPort& Files() override { return files_; }
    ShellPort& Shell() override { return shell_; }
    ShellLinkPort& ShellLink() override { return shellLink_; }
    std::string ScratchPath() override { return scratch_; }
    bool MakeFolderLink(std::string_view linkPath, std::string_view target) override {
        std::optional<std::string> link = files_.ToHostPath(linkPath);
        std::optional<std::string> folder = files_.ToHostPath(target);
        // When either drive path has no host path, this returns false without calling symlink().
        // The link is made from the host path of the target, so it stays valid when read on the
        // host.
        return link && folder && ::symlink(folder->c_str(), link->c_str()) == 0;
    }
    std::optional<std::string> FindRecycled(std::string_view originalPath) override {
        // The bin searched is the trash folder at the drive root, the same one PosixShellTest
        // shows is hidden from the drive's listings.
        return FindInFreedesktopTrash(files_, "C:\\" + TrashFolderName(), originalPath);
    }

private:
    TemporaryHostFolder host_;
    // The process id keeps scratch folders of test runs that share a host apart.
    std::string scratch_ = "C:\\kestrover-shell-test-" + std::to_string(::getpid());
    PosixFileSystem files_;
    PosixShell shell_{files_};
    PosixShellLink shellLink_{files_};
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Posix, ShellContract,
                         ::testing::Values(ShellHarnessFactory{
                             "Posix", [] { return std::make_unique<PosixShellHarness>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace kestrover::testing
