#include "platform/win32/win32_text.hpp"

#include <windows.h>

#include <climits>
#include <cstring>

#include "platform/shared/console_text.hpp"

namespace rgw::platform::win32 {

namespace {

std::optional<std::wstring> convert(std::string_view text, DWORD flags, UINT codePage = CP_UTF8) {
    if (text.empty()) return std::wstring();
    if (text.size() > INT_MAX) return std::nullopt;
    const int len = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(codePage, flags, text.data(), len, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(codePage, flags, text.data(), len, out.data(), n) != n) return std::nullopt;
    return out;
}

bool startsWith(std::wstring_view s, std::wstring_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool isDriveAbsolute(std::wstring_view p) {
    return p.size() >= 3 && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) && p[1] == L':' &&
           (p[2] == L'\\' || p[2] == L'/');
}

bool isUnc(std::wstring_view p) {
    return p.size() > 2 && (p[0] == L'\\' || p[0] == L'/') && (p[1] == L'\\' || p[1] == L'/') && p[2] != L'?' &&
           p[2] != L'.';
}

std::optional<std::wstring> fullPath(const std::wstring& path) {
    DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (need == 0) return std::nullopt;
    std::wstring out(need, L'\0');
    DWORD got = GetFullPathNameW(path.c_str(), need, out.data(), nullptr);
    if (got == 0 || got >= need) return std::nullopt;
    out.resize(got);
    return out;
}

}  // namespace

std::optional<std::wstring> toWide(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    return convert(text, MB_ERR_INVALID_CHARS);
}

std::wstring toWideLossy(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    return convert(text, 0).value_or(std::wstring());
}

std::string toUtf8(std::wstring_view text) {
    if (text.empty() || text.size() > INT_MAX) return {};
    const int len = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), len, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), len, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace rgw::platform::win32

namespace rgw::platform {

std::string codePageToUtf8(std::string_view bytes, unsigned codePage) {
    if (codePage == kCodePageUtf16Le) {
        std::wstring wide(bytes.size() / 2, L'\0');
        std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
        // An unpaired surrogate becomes U+FFFD, and so does a last half character.
        std::string out = win32::toUtf8(wide);
        if (bytes.size() % 2 != 0) out += "\xEF\xBF\xBD";
        return out;
    }
    // No MB_ERR_INVALID_CHARS: a byte without a character becomes the code page's default character.
    return win32::toUtf8(win32::convert(bytes, 0, codePage).value_or(std::wstring()));
}

}  // namespace rgw::platform

namespace rgw::platform::win32 {

std::optional<std::wstring> toWidePath(std::string_view path) {
    std::optional<std::wstring> wide = toWide(path);
    if (!wide || wide->empty()) return std::nullopt;
    if (startsWith(*wide, L"\\\\?\\")) return wide;
    if (isDriveAbsolute(*wide)) {
        std::optional<std::wstring> full = fullPath(*wide);
        // A reserved device name (C:\x\NUL) resolves to \\.\NUL: no file path.
        if (!full || !isDriveAbsolute(*full)) return std::nullopt;
        return L"\\\\?\\" + *full;
    }
    if (isUnc(*wide)) {
        std::optional<std::wstring> full = fullPath(*wide);
        if (!full || !isUnc(*full)) return std::nullopt;
        return L"\\\\?\\UNC\\" + full->substr(2);
    }
    return wide;
}

std::string lastErrorText(unsigned long code) {
    if (code == 0) return "in use or access denied";
    wchar_t* buffer = nullptr;
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (n == 0 || !buffer) return "unknown";
    std::wstring text(buffer, n);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    return toUtf8(text);
}

std::wstring modulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

std::wstring systemFolder() {
    wchar_t buf[MAX_PATH];
    const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return std::wstring(buf, n);
}

std::optional<std::wstring> quoteArgument(std::wstring_view arg) {
    for (wchar_t c : arg)
        if (c == L'"' || c < 0x20 || c == 0x7f) return std::nullopt;
    std::wstring out = L"\"";
    out.append(arg);
    // Backslashes before the closing quote would escape it: double them.
    size_t trailing = 0;
    while (trailing < arg.size() && arg[arg.size() - 1 - trailing] == L'\\') ++trailing;
    out.append(trailing, L'\\');
    out += L'"';
    return out;
}

}  // namespace rgw::platform::win32
