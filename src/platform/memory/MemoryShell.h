// The shell port for tests: records every request, fails when told to, and deletes through a
// memory file system when given one, with a recycle bin that items can be taken back out of.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/ports/FileSystemPort.h"
#include "platform/ports/ShellPort.h"

namespace kestrover {

class MemoryShell final : public ShellPort {
public:
    // Without a file system DeleteItem is Unsupported.
    explicit MemoryShell(FileSystemPort* fileSystem = nullptr) : fileSystem_(fileSystem) {}

    Status OpenRegistryEditor(std::string_view target) override {
        registryEditorTargets_.emplace_back(target);
        if (failRegistryEditor_) {
            return MakeError(ErrorCode::NotFound, "the registry editor could not be started");
        }
        return {};
    }

    Status ExplorerSelect(std::string_view path) override {
        if (path.find('"') != std::string_view::npos ||
            path.find('\0') != std::string_view::npos) {
            return MakeError(ErrorCode::InvalidData, "the path cannot be passed to Explorer");
        }
        explorerSelections_.emplace_back(path);
        return {};
    }

    Status OpenFolder(std::string_view path) override {
        openedFolders_.emplace_back(path);
        return {};
    }
    Status ShowProperties(std::string_view path) override {
        propertiesShown_.emplace_back(path);
        return {};
    }

    // Recycle bin: the item moves whole to "X:\$Recycle.Bin\N\" + its name on its own drive
    // (N counts up), and is recorded. Permanent: the folder is emptied depth first, never
    // through a folder with the ReparsePoint attribute (the link alone is removed). A path
    // given to RefuseDeletion, or inside a refused folder, fails with AccessDenied and stays;
    // the rest of a folder is still deleted.
    Status DeleteItem(std::string_view path, ShellDeletion how) override;

    // 1 for files, 3 for folders: enough for tests to tell them apart.
    int SmallIconIndex(std::string_view, std::uint32_t attributes) override {
        return (attributes & FileAttribute::Directory) != 0 ? 3 : 1;
    }

    // The targets asked for, in order.
    const std::vector<std::string>& RegistryEditorTargets() const { return registryEditorTargets_; }
    void SetRegistryEditorFails(bool fails) { failRegistryEditor_ = fails; }
    // The paths shown in Explorer, in order.
    const std::vector<std::string>& ExplorerSelections() const { return explorerSelections_; }
    const std::vector<std::string>& OpenedFolders() const { return openedFolders_; }
    const std::vector<std::string>& PropertiesShown() const { return propertiesShown_; }

    struct RecycledItem {
        std::string originalPath;
        std::string binPath;
    };
    const std::vector<RecycledItem>& RecycleBin() const { return recycleBin_; }
    // Moves a recycled item back to where it was. NotFound when the bin holds no such item.
    Status RestoreFromRecycleBin(std::string_view originalPath);
    // Deleting this path (any letter case) fails as a file in use does.
    void RefuseDeletion(std::string_view path);
    // Every DeleteItem asked for, in order.
    const std::vector<std::string>& DeletionRequests() const { return deletionRequests_; }

private:
    Status DeletePermanently(const std::string& path);
    bool Refused(std::string_view path) const;

    FileSystemPort* fileSystem_;
    std::vector<std::string> registryEditorTargets_;
    std::vector<std::string> explorerSelections_;
    std::vector<std::string> openedFolders_;
    std::vector<std::string> propertiesShown_;
    std::vector<RecycledItem> recycleBin_;
    std::vector<std::string> deletionRequests_;
    std::set<std::string> refused_;  // upper-cased paths
    bool failRegistryEditor_ = false;
};

}  // namespace kestrover
