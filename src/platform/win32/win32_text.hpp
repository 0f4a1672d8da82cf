#pragma once
// UTF-8 <-> UTF-16 at the Win32 boundary, and Windows paths for the wide calls.
#include <optional>
#include <string>
#include <string_view>

namespace rgw::platform::win32 {

// Strict: empty when the text is not valid UTF-8 or holds a zero byte (which
// would cut a path, key name or command line short).
std::optional<std::wstring> toWide(std::string_view text);
// For display text: invalid bytes become U+FFFD, zero bytes end the text.
std::wstring toWideLossy(std::string_view text);
std::string toUtf8(std::wstring_view text);

// A Windows path for the wide file calls. Absolute drive paths (C:\...) and
// UNC paths (\\server\share\...) are made full and given the \\?\ prefix so
// they may exceed MAX_PATH; relative paths pass unchanged. Empty for text that
// is no path (invalid UTF-8, zero bytes, or a name that resolves to a device).
std::optional<std::wstring> toWidePath(std::string_view path);

// The system's message for an error code (GetLastError), without its trailing
// line break: "in use or access denied" for code 0, "unknown" when Windows has
// no text for the code.
std::string lastErrorText(unsigned long code);

// The full path of the running executable, empty when it cannot be read.
std::wstring modulePath();

// System32's full path, as Windows itself knows it (never from the
// environment, which any program of the user can set); empty when it cannot
// be read.
std::wstring systemFolder();

// One argument for a CreateProcess command line, quoted so that the child's
// argument parser reads it back unchanged. Refuses text holding a double quote
// or a control character.
std::optional<std::wstring> quoteArgument(std::wstring_view arg);

}  // namespace rgw::platform::win32
