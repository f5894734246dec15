// The shell contract run against the Win32 shell under Wine, on a scratch folder below C:\.
// Wine's recycle bin is the host's freedesktop trash ($XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash of the HOME the tests run with), reached through Wine's Z: drive; its
// ".trashinfo" files name the item by its host path (through the prefix's dosdevices). The
// items the tests recycle are deleted from there afterwards. Folder links cannot be made from
// the Windows side under Wine, so those cases are skipped here and run from tests/e2e.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "contracts/ShellContract.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32ShellLink.h"
#include "platform/win32/WindowsApi.h"

namespace kestrover::testing {
namespace {

using win32::FromWide;
using win32::ToWide;

std::string Variable(const wchar_t* name) {
    wchar_t value[4096];
    DWORD length = ::GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
    if (length == 0 || length >= std::size(value)) return {};
    return FromWide(std::wstring_view(value, length));
}

// The Windows path of Wine's trash folder, or nothing when this is not Wine (on Windows the
// recycle bin keeps items under names of its own, which this test does not read). Wine hides
// HOME from Windows programs; it gives the home folder as WINEHOMEDIR ("\??\Z:\root").
std::optional<std::string> WineTrashFolder() {
    using ToDosName = WCHAR*(CDECL*)(const char*);
    // Through a generic function pointer type, the one cast GCC accepts from FARPROC.
    auto toDos = reinterpret_cast<ToDosName>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos) return std::nullopt;
    std::string folder;
    if (const std::string data = Variable(L"XDG_DATA_HOME"); !data.empty()) {
        WCHAR* dos = toDos((data + "/Trash").c_str());
        if (!dos) return std::nullopt;
        folder = FromWide(dos);
        ::HeapFree(::GetProcessHeap(), 0, dos);
    } else {
        folder = Variable(L"WINEHOMEDIR");
        if (folder.empty()) return std::nullopt;
        folder += "\\.local\\share\\Trash";
    }
    for (const char* prefix : {"\\??\\", "\\\\?\\"}) {
        if (folder.starts_with(prefix)) folder.erase(0, 4);
    }
    return folder;
}

class Win32ShellHarness final : public ShellHarness {
public:
    Win32ShellHarness() {
        static std::atomic<int> counter{0};
        scratch_ = "C:\\KestroverShell-" + std::to_string(::GetCurrentProcessId()) + "-" +
                   std::to_string(++counter);
        EXPECT_TRUE(files_.CreateDirectory(scratch_).ok());
    }
    ~Win32ShellHarness() override {
        for (const std::string& item : recycled_) {
            (void)shell_.DeleteItem(item, ShellDeletion::Permanent);
            const std::size_t files = item.rfind("\\files\\");
            (void)shell_.DeleteItem(item.substr(0, files) + "\\info\\" +
                                        item.substr(files + 7) + ".trashinfo",
                                    ShellDeletion::Permanent);
        }
        EXPECT_TRUE(shell_.DeleteItem(scratch_, ShellDeletion::Permanent).ok());
    }

    FileSystemPort& Files() override { return files_; }
    ShellPort& Shell() override { return shell_; }
    ShellLinkPort& ShellLink() override { return shellLink_; }
    std::string ScratchPath() override { return scratch_; }
    std::optional<std::string> FindRecycled(std::string_view originalPath) override {
        std::optional<std::string> trash = WineTrashFolder();
        if (!trash) {
            ADD_FAILURE() << "not Wine: this test cannot look into the recycle bin";
            return std::nullopt;
        }
        std::optional<std::string> found = FindInFreedesktopTrash(files_, *trash, originalPath);
        if (found) recycled_.push_back(*found);
        return found;
    }

private:
    Win32FileSystem files_;
    Win32Shell shell_;
    Win32ShellLink shellLink_;
    std::string scratch_;
    std::vector<std::string> recycled_;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Win32, ShellContract,
                         ::testing::Values(ShellHarnessFactory{
                             "Win32", [] { return std::make_unique<Win32ShellHarness>(); }}),
                         [](const ::testing::TestParamInfo<ShellHarnessFactory>& info) {
                             return info.param.name;
                         });

}  // namespace kestrover::testing
