// Opening the registry editor on a key: close a running editor and wait for it, write
// "LastKey", start the editor. Showing a file or a folder in Explorer, the properties dialog,
// deleting to the recycle bin or for good, small icons.
#include "platform/win32/Win32Shell.h"

#include <optional>
#include <vector>

#include "platform/win32/ComApartment.h"
#include "platform/win32/UniqueResource.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/WindowsApi.h"

#include <shellapi.h>

namespace kestrover {

using win32::HasZeroCharacter;
using win32::ToWide;
using win32::UniqueKey;

namespace {

constexpr wchar_t kEditorWindowClass[] = L"RegEdit_RegEdit";
constexpr wchar_t kEditorSettingsKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit";
constexpr DWORD kCloseWaitMilliseconds = 3000;
constexpr DWORD kStartWaitMilliseconds = 200;
constexpr int kMostEditorsClosed = 8;

// OpenProcess reports failure with a null handle.
struct ProcessTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type handle) noexcept { ::CloseHandle(handle); }
};
using UniqueProcess = win32::UniqueResource<ProcessTraits>;

// A running editor writes the key it shows as "LastKey" when it closes. It is asked to close
// and waited for, so that its write cannot land after ours and open the editor elsewhere.
void CloseRunningEditors() {
    for (int closed = 0; closed < kMostEditorsClosed; ++closed) {
        HWND window = ::FindWindowW(kEditorWindowClass, nullptr);
        if (!window) return;
        DWORD processId = 0;
        ::GetWindowThreadProcessId(window, &processId);
        UniqueProcess process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        if (!process ||
            ::WaitForSingleObject(process.get(), kCloseWaitMilliseconds) != WAIT_OBJECT_0) {
            return;  // an editor that does not close is left; ours still opens
        }
    }
}

// The Windows folder with a final backslash.
std::wstring WindowsFolder() {
    std::vector<wchar_t> folder(MAX_PATH + 1);
    UINT length = ::GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length >= folder.size()) {
        folder.resize(length + 1);
        length = ::GetWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    std::wstring path(folder.data(), length);
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path;
}

std::wstring DefaultEditorCommand() { return L"\"" + WindowsFolder() + L"regedit.exe\""; }

Status StartProcess(std::wstring command, std::string_view what) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return win32::LastWin32Error("start " + std::string(what));
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return {};
}

// The absolute path with backslashes, as the shell wants it (GetFullPathNameW); the path
// itself when it cannot be made one.
std::wstring FullPath(const std::wstring& path) {
    DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return path;
    full.resize(length);
    return full;
}

// The "\\?\" form of any absolute path, long or short, so that a walk below it never meets
// the MAX_PATH limit however deep it goes.
Result<std::wstring> LongFormPath(std::string_view path) {
    Result<std::wstring> systemPath = Win32FileSystem::SystemPath(path);
    if (!systemPath) return systemPath.error();
    if (systemPath->starts_with(L"\\\\?\\")) return systemPath;
    std::wstring full = FullPath(*systemPath);
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
    return MakeError(ErrorCode::InvalidData, "not an absolute path: " + std::string(path));
}

bool IsDotEntry(const wchar_t* name) {
    return (name[0] == L'.' && name[1] == L'\0') ||
           (name[0] == L'.' && name[1] == L'.' && name[2] == L'\0');
}

// Removes one item with the attributes it has. A folder that is no link is emptied first,
// depth first; a link, to a folder or a file, is removed itself. Everything that can go goes;
// the first failure is reported.
Status DeleteTree(const std::wstring& path, DWORD attributes, std::string_view shown) {
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (folder && !link) {
        std::optional<Error> firstFailure;
        WIN32_FIND_DATAW data;
        win32::UniqueFind find(::FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic,
                                                  &data, FindExSearchNameMatch, nullptr,
                                                  FIND_FIRST_EX_LARGE_FETCH));
        if (!find) return win32::LastWin32Error("list " + std::string(shown));
        do {
            if (IsDotEntry(data.cFileName)) continue;
            Status deleted = DeleteTree(path + L"\\" + data.cFileName, data.dwFileAttributes,
                                        shown);
            if (!deleted && !firstFailure) firstFailure = deleted.error();
        } while (::FindNextFileW(find.get(), &data));
        find.reset();
        if (firstFailure) return *firstFailure;
    }
    if (link && !Win32FileSystem::OpensLinkItself(path)) {
        return win32::MakeWin32Error(ERROR_ACCESS_DENIED,
                                     "delete the link " + win32::FromWide(path) + " of " +
                                         std::string(shown) +
                                         ": the system would delete what it leads to");
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ::SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
    if (folder ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str())) return {};
    const DWORD error = ::GetLastError();
    // Put back what was cleared, so that a file that stays keeps its protection.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) ::SetFileAttributesW(path.c_str(), attributes);
    return win32::MakeWin32Error(error, "delete " + win32::FromWide(path) + " of " +
                                            std::string(shown));
}

// SHFileOperationW's results: Win32 codes, and a few codes of the shell's own (DE_*).
Error ShellOperationError(int result, std::string context) {
    switch (result) {
        case 0x78:  // DE_ACCESSDENIEDSRC
        case 0x75:  // DE_OPCANCELLED
            return MakeError(ErrorCode::AccessDenied, std::move(context),
                             static_cast<std::uint32_t>(result));
        case 0x7C:  // DE_INVALIDFILES
            return MakeError(ErrorCode::NotFound, std::move(context),
                             static_cast<std::uint32_t>(result));
        case 0x79:  // DE_PATHTOODEEP
        case 0x81:  // DE_FILENAMETOOLONG
            return MakeError(ErrorCode::InvalidData, std::move(context),
                             static_cast<std::uint32_t>(result));
        default:
            return win32::MakeWin32Error(static_cast<DWORD>(result), std::move(context));
    }
}

}  // namespace

Status Win32Shell::OpenRegistryEditor(std::string_view target) {
    if (HasZeroCharacter(target)) {
        return MakeError(ErrorCode::InvalidData, "registry editor target holds a zero character");
    }
    CloseRunningEditors();

    UniqueKey settings;
    LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, kEditorSettingsKey, 0, nullptr,
                                       REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | KEY_WOW64_64KEY,
                                       nullptr, settings.put(), nullptr);
    if (status != ERROR_SUCCESS) {
        return win32::MakeWin32Error(static_cast<DWORD>(status),
                                     "open the registry editor's settings");
    }
    const std::wstring wide = ToWide(target);
    status = ::RegSetValueExW(settings.get(), L"LastKey", 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(wide.c_str()),
                              static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) {
        return win32::MakeWin32Error(static_cast<DWORD>(status),
                                     "write the registry editor's LastKey");
    }

    std::wstring command = editorCommand_.empty() ? DefaultEditorCommand() : editorCommand_;
    Status started = StartProcess(std::move(command), "the registry editor");
    if (!started) return started;
    // The editor reads "LastKey" as it starts; a moment lets it do so before anything else can
    // change it.
    ::Sleep(kStartWaitMilliseconds);
    return {};
}

std::wstring ExplorerSelectCommandLine(std::wstring_view explorer, std::wstring_view path) {
    std::wstring command = L"\"";
    command.append(explorer);
    command.append(L"\" /select,\"");
    command.append(path);
    command.append(L"\"");
    return command;
}

Status Win32Shell::ExplorerSelect(std::string_view path) {
    // A quote would end the path early and pass the rest to Explorer as more arguments.
    if (HasZeroCharacter(path) || path.find('"') != std::string_view::npos) {
        return MakeError(ErrorCode::InvalidData, "the path cannot be passed to Explorer");
    }
    // Explorer from the Windows folder, not whichever "explorer.exe" the search path finds.
    return StartProcess(ExplorerSelectCommandLine(WindowsFolder() + L"explorer.exe", ToWide(path)),
                        "Explorer");
}

std::wstring ExplorerOpenCommandLine(std::wstring_view explorer, std::wstring_view folder) {
    std::wstring command = L"\"";
    command.append(explorer);
    command.append(L"\" \"");
    command.append(folder);
    command.append(L"\"");
    return command;
}

Status Win32Shell::OpenFolder(std::string_view path) {
    if (HasZeroCharacter(path) || path.find('"') != std::string_view::npos) {
        return MakeError(ErrorCode::InvalidData, "the folder cannot be passed to Explorer");
    }
    Result<std::wstring> folder = Win32FileSystem::SystemPath(path);
    if (!folder) return folder.error();
    const DWORD attributes = ::GetFileAttributesW(folder->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return MakeError(ErrorCode::NotFound, "folder " + std::string(path));
    }
    // Explorer takes the folder as the user would type it, not in the "\\?\" form.
    return StartProcess(
        ExplorerOpenCommandLine(WindowsFolder() + L"explorer.exe", FullPath(ToWide(path))),
        "Explorer");
}

Status Win32Shell::ShowProperties(std::string_view path) {
    if (HasZeroCharacter(path)) {
        return MakeError(ErrorCode::InvalidData, "path holds a zero character");
    }
    win32::EnsureComApartment();
    const std::wstring wide = FullPath(ToWide(path));
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = L"properties";
    execute.lpFile = wide.c_str();
    execute.nShow = SW_SHOW;
    if (!::ShellExecuteExW(&execute)) {
        return win32::LastWin32Error("show the properties of " + std::string(path));
    }
    return {};
}

Status Win32Shell::DeleteItem(std::string_view path, ShellDeletion how) {
    Result<std::wstring> longForm = LongFormPath(path);
    if (!longForm) return longForm.error();
    const DWORD attributes = ::GetFileAttributesW(longForm->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return win32::LastWin32Error("delete " + std::string(path));
    }
    const std::wstring plain = FullPath(ToWide(path));
    if (plain.size() == 3 && plain[1] == L':') {
        return MakeError(ErrorCode::AccessDenied, "delete the drive root " + std::string(path));
    }
    if (how == ShellDeletion::Permanent) return DeleteTree(*longForm, attributes, path);
    // Wine's bin moves what a host symbolic link leads to, not the link.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        !Win32FileSystem::OpensLinkItself(*longForm)) {
        return MakeError(ErrorCode::AccessDenied,
                         "recycle the link " + std::string(path) +
                             ": the system would recycle what it leads to",
                         ERROR_ACCESS_DENIED);
    }

    if (plain.size() >= MAX_PATH || plain.starts_with(L"\\\\?\\")) {
        return MakeError(ErrorCode::Unsupported,
                         "the path is too long for the recycle bin: " + std::string(path));
    }
    win32::EnsureComApartment();
    // The shell takes a list of paths, each ending in a zero, the list in another.
    std::wstring from = plain;
    from.push_back(L'\0');
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI |
                       FOF_NOCONFIRMMKDIR;
    const int result = ::SHFileOperationW(&operation);
    if (result != 0) return ShellOperationError(result, "recycle " + std::string(path));
    if (operation.fAnyOperationsAborted ||
        ::GetFileAttributesW(longForm->c_str()) != INVALID_FILE_ATTRIBUTES) {
        return MakeError(ErrorCode::AccessDenied, "the shell left " + std::string(path));
    }
    return {};
}

int Win32Shell::SmallIconIndex(std::string_view path, std::uint32_t attributes) {
    if (HasZeroCharacter(path)) return 0;
    win32::EnsureComApartment();
    const std::wstring wide = ToWide(path);
    SHFILEINFOW info{};
    const DWORD_PTR list = ::SHGetFileInfoW(
        wide.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes, &info, sizeof info,
        SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    if (list == 0 || info.iIcon < 0) return 0;
    return info.iIcon;
}

}  // namespace kestrover
