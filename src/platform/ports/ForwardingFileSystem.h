// A file system that passes every call to another one. Decorators (a cache, a counter, a
// fault injector) derive from it and override only the calls they change.
#pragma once

#include "platform/ports/FileSystemPort.h"

namespace kestrover {

class ForwardingFileSystem : public FileSystemPort {
public:
    // Only a reference is kept, so the wrapped file system must outlive this object, which neither
    // owns nor copies it.
    explicit ForwardingFileSystem(FileSystemPort& inner) : inner_(inner) {}

    // Every call passes its arguments through unchanged and returns the inner result as is, errors
    // and empty optionals included.
    Result<std::vector<FileEntry>> FindFiles(std::string_view pattern) override {
        return inner_.FindFiles(pattern);
    }
    std::optional<FileEntry> GetFileInfo(std::string_view path) override {
        return inner_.GetFileInfo(path);
    }
    std::optional<FileIdentity> GetFileIdentity(std::string_view path) override {
        return inner_.GetFileIdentity(path);
    }
    bool FileExists(std::string_view path) override { return inner_.FileExists(path); }
    bool DirectoryExists(std::string_view path) override { return inner_.DirectoryExists(path); }
    Status CreateDirectory(std::string_view path) override { return inner_.CreateDirectory(path); }
    Status RemoveDirectory(std::string_view path) override { return inner_.RemoveDirectory(path); }
    Status MoveFile(std::string_view from, std::string_view to, ExistingTarget existing) override {
        return inner_.MoveFile(from, to, existing);
    }
    Status DeleteFile(std::string_view path) override { return inner_.DeleteFile(path); }
    Status SetAttributes(std::string_view path, std::uint32_t attributes) override {
        return inner_.SetAttributes(path, attributes);
    }
    Result<std::vector<std::uint8_t>> ReadFile(std::string_view path) override {
        return inner_.ReadFile(path);
    }
    // The writer returned is the inner system's own, so writes through it never pass back through
    // this object or an override here.
    Result<std::unique_ptr<FileWriter>> CreateFile(std::string_view path) override {
        return inner_.CreateFile(path);
    }
    std::uint32_t LogicalDrives() override { return inner_.LogicalDrives(); }
    DriveType GetDriveType(std::string_view root) override { return inner_.GetDriveType(root); }

protected:
    // A derived decorator calls this to reach the wrapped system, for instance after its own work
    // in an override.
    FileSystemPort& Inner() { return inner_; }

private:
    // Being a reference, it cannot be reseated, and it deletes this class's copy assignment.
    FileSystemPort& inner_;
};

}  // namespace kestrover
