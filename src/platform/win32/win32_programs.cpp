// Startup folders, the company name in a file's version resource and what a
// shell shortcut starts.
#include <windows.h>
// after windows.h
#include <knownfolders.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <winver.h>

#include <cwchar>

#include "platform/win32/handles.hpp"
#include "platform/win32/win32_adapters.hpp"
#include "platform/win32/win32_text.hpp"

namespace rgw::platform::win32 {

namespace {

// Answers lookups about programs on this machine; the object holds no state, so its methods need
// no order of calls. Text arrives as UTF-8, is widened for the Windows call, and the result is
// turned back with toUtf8. A failed lookup gives nullopt or an empty string, except in
// expandEnvironment, which hands back its input. Signatures and scheduled tasks are passed on to
// fileSignature and rootScheduledTasks.
class Win32Programs final : public Programs {
public:
    std::optional<std::string> startupFolder(bool allUsers) override {
        // The shell allocates the path, and it must be freed even when the call fails, so an owner
        // takes it.
        CoTaskString path;
        if (FAILED(SHGetKnownFolderPath(allUsers ? FOLDERID_CommonStartup : FOLDERID_Startup, KF_FLAG_DEFAULT, nullptr,
                                        path.put())) ||
            !path)
            return std::nullopt;
        return toUtf8(path.get());
    }

    std::string companyName(const std::string& path) override {
        std::optional<std::wstring> p = toWidePath(path);
        if (!p) return {};
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(p->c_str(), &ignored);
        if (size == 0) return {};
        std::vector<uint8_t> info(size);
        if (!GetFileVersionInfoW(p->c_str(), 0, size, info.data())) return {};
        struct Translation {
            WORD language, codePage;
        };
        // VerQueryValueW hands out pointers into info, so info must outlive both translations and
        // name.
        Translation* translations = nullptr;
        UINT bytes = 0;
        if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                            &bytes) ||
            bytes < sizeof(Translation))
            return {};
        // Only the first language and code page pair is tried. Language 0x0409 with code page
        // 0x04b0 gives \StringFileInfo\040904b0\CompanyName, 36 characters; %04x of a WORD is four
        // digits, so 64 is enough.
        wchar_t query[64];
        swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\CompanyName", translations[0].language,
                 translations[0].codePage);
        wchar_t* name = nullptr;
        UINT chars = 0;
        if (!VerQueryValueW(info.data(), query, reinterpret_cast<void**>(&name), &chars) || !name || chars == 0)
            return {};
        // The reported length may count the terminating zero, so the name is cut at the first zero
        // within it.
        return toUtf8(std::wstring_view(name, wcsnlen(name, chars)));
    }

    std::optional<ShortcutTarget> shortcutTarget(const std::string& path) override {
        // A plain path: the shell's own loader takes no \\?\ prefix.
        const std::optional<std::wstring> wide = toWide(path);
        if (!wide || wide->empty()) return std::nullopt;
        // Declared before link and file, so it is destroyed after them and the interfaces are
        // released first.
        const ComScope com(COINIT_MULTITHREADED);
        if (!com.usable()) return std::nullopt;
        ComRef<IShellLinkW> link;
        if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid())) ||
            !link)
            return std::nullopt;
        ComRef<IPersistFile> file;
        if (FAILED(link->QueryInterface(IID_IPersistFile, file.putVoid())) || !file) return std::nullopt;
        if (FAILED(file->Load(wide->c_str(), STGM_READ))) return std::nullopt;
        // GetPath reads the stored target; Resolve (which may search the disk
        // or show a window) is never called. S_FALSE: it names no file.
        std::vector<wchar_t> buffer(32768, L'\0');
        if (link->GetPath(buffer.data(), static_cast<int>(buffer.size()), nullptr, 0) != S_OK || buffer[0] == L'\0')
            return std::nullopt;
        ShortcutTarget out;
        out.path = toUtf8(std::wstring_view(buffer.data(), wcsnlen(buffer.data(), buffer.size())));
        // Cleared so that the path just read can't be taken for arguments. When GetArguments
        // fails, the target is still returned, with its arguments left empty.
        buffer.assign(buffer.size(), L'\0');
        if (SUCCEEDED(link->GetArguments(buffer.data(), static_cast<int>(buffer.size()))))
            out.arguments = toUtf8(std::wstring_view(buffer.data(), wcsnlen(buffer.data(), buffer.size())));
        return out;
    }

    Signature signature(const std::string& path) override { return fileSignature(path); }
    std::optional<std::vector<ScheduledTask>> rootTasks() override { return rootScheduledTasks(); }

    std::string expandEnvironment(const std::string& text) override {
        if (text.find('%') == std::string::npos) return text;
        const std::optional<std::wstring> wide = toWide(text);
        if (!wide) return text;
        wchar_t buffer[4096];
        const DWORD n = ExpandEnvironmentStringsW(wide->c_str(), buffer, 4096);
        // The count includes the terminating zero: %OS% becoming Windows_NT gives 11, and 10
        // characters are kept. A count above 4096 means the result did not fit, and the text is
        // returned unexpanded.
        if (n == 0 || n > 4096) return text;
        return toUtf8(std::wstring_view(buffer, n - 1));
    }
};

}  // namespace

std::unique_ptr<Programs> makePrograms() {
    return std::make_unique<Win32Programs>();
}

}  // namespace rgw::platform::win32
