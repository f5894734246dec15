// The shell contract: deleting to the recycle bin and for good (ShellPort::DeleteItem) and
// reading shortcuts (ShellLinkPort), run against every implementation (memory everywhere,
// posix on Linux, Win32 under Wine), each with its own way to find what its bin holds.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ports/FileSystemPort.h"
#include "platform/ports/ShellLinkPort.h"
#include "platform/ports/ShellPort.h"

namespace kestrover::testing {

class ShellHarness {
public:
    virtual ~ShellHarness() = default;

    virtual FileSystemPort& Files() = 0;
    virtual ShellPort& Shell() = 0;
    virtual ShellLinkPort& ShellLink() = 0;
    // An empty scratch folder on a fixed drive with a recycle bin, as a full Windows path
    // without a trailing backslash, removed with everything in it afterwards.
    virtual std::string ScratchPath() = 0;
    // A junction or symbolic link at linkPath leading to the existing folder target; false
    // where the test cannot make one (the cases that need it are then skipped).
    virtual bool MakeFolderLink(std::string_view /*linkPath*/, std::string_view /*target*/) {
        return false;
    }
    // Where the recycle bin keeps the item recycled from originalPath, as a path Files()
    // reaches; nothing when the bin holds no such item.
    virtual std::optional<std::string> FindRecycled(std::string_view originalPath) = 0;
};

struct ShellHarnessFactory {
    std::string name;
    std::function<std::unique_ptr<ShellHarness>()> make;
};

inline std::string PrintToString(const ShellHarnessFactory& factory) { return factory.name; }

// The item recycled from originalPath in a freedesktop trash folder (trash\files and
// trash\info, as Files() reaches them): the one whose ".trashinfo" Path ends with the
// original's last two names (the scratch folder's name and the item's, which the tests keep
// free of characters the info file would encode).
std::optional<std::string> FindInFreedesktopTrash(FileSystemPort& files, std::string_view trash,
                                                  std::string_view originalPath);

class ShellContract : public ::testing::TestWithParam<ShellHarnessFactory> {
protected:
    void SetUp() override { harness_ = GetParam().make(); }
    void TearDown() override { harness_.reset(); }

    ShellHarness& Harness() { return *harness_; }
    FileSystemPort& Files() { return harness_->Files(); }
    ShellPort& Shell() { return harness_->Shell(); }
    std::string Path(std::string_view relative) {
        return harness_->ScratchPath() + "\\" + std::string(relative);
    }

    ::testing::AssertionResult Write(std::string_view path, std::string_view text);
    // The file's content, or "<missing>" when it cannot be read.
    std::string Read(std::string_view path);
    // Whether anything, file or folder, is at the path.
    bool Exists(std::string_view path);

private:
    std::unique_ptr<ShellHarness> harness_;
};

}  // namespace kestrover::testing
