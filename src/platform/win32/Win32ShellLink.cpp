// Shortcut targets through IShellLinkW and IPersistFile.
#include "platform/win32/Win32ShellLink.h"

#include <vector>

#include "platform/win32/ComApartment.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/WindowsApi.h"

#include <objidl.h>
#include <shlguid.h>
#include <shobjidl.h>

namespace kestrover {

namespace {

// Room for the longest path and argument text a shortcut can hold.
constexpr int kTextCapacity = 32768;

Error ComError(HRESULT result, std::string context) {
    // Failures that carry a Win32 code (HRESULT_FROM_WIN32) keep its meaning.
    if (HRESULT_FACILITY(result) == FACILITY_WIN32) {
        return win32::MakeWin32Error(HRESULT_CODE(result), std::move(context));
    }
    return MakeError(ErrorCode::Io, std::move(context), static_cast<std::uint32_t>(result));
}

}  // namespace

Result<ShortcutTarget> Win32ShellLink::ResolveShortcut(std::string_view path) {
    Result<std::wstring> widePath = Win32FileSystem::SystemPath(path);
    if (!widePath) return widePath.error();
    const DWORD attributes = ::GetFileAttributesW(widePath->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return MakeError(ErrorCode::NotFound, "shortcut " + std::string(path));
    }

    win32::EnsureComApartment();
    win32::ComPointer<IShellLinkW> link;
    HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IShellLinkW, link.put());
    if (FAILED(result)) return ComError(result, "create a shell link object");
    win32::ComPointer<IPersistFile> file;
    result = link->QueryInterface(IID_IPersistFile, file.put());
    if (FAILED(result)) return ComError(result, "open the shell link as a file");
    result = file->Load(widePath->c_str(), STGM_READ);
    if (FAILED(result)) {
        // The file is there (checked above): what the shell cannot load is no shortcut.
        if (HRESULT_FACILITY(result) == FACILITY_WIN32 &&
            win32::ErrorCodeFromWin32(HRESULT_CODE(result)) == ErrorCode::AccessDenied) {
            return ComError(result, "read the shortcut " + std::string(path));
        }
        return MakeError(ErrorCode::InvalidData, "not a shortcut: " + std::string(path),
                         static_cast<std::uint32_t>(result));
    }

    ShortcutTarget target;
    std::vector<wchar_t> text(kTextCapacity, L'\0');
    // S_FALSE and an empty text: the shortcut leads to a shell item that is no file.
    result = link->GetPath(text.data(), kTextCapacity, nullptr, SLGP_RAWPATH);
    if (result == S_OK) target.target = win32::FromWide(text.data());
    text.assign(kTextCapacity, L'\0');
    result = link->GetArguments(text.data(), kTextCapacity);
    if (SUCCEEDED(result)) target.arguments = win32::FromWide(text.data());
    return target;
}

}  // namespace kestrover
