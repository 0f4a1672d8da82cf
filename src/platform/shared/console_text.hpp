#pragma once
// What console tools write to a pipe, as the UTF-8 the core reads. Both
// adapters decode here, so the simulated PC hands the core what Windows would.
#include <string>
#include <string_view>

namespace rgw::platform {

// Windows' identifiers of the two Unicode encodings a console tool writes.
inline constexpr unsigned kCodePageUtf16Le = 1200;
inline constexpr unsigned kCodePageUtf8 = 65001;

// A tool's output as UTF-8. UTF-16LE (sfc, `cmd /U`) is told by its byte-order
// mark or, without one, by its zero bytes standing mostly at odd offsets (a
// code-page text holds none); anything else is text in codePage, the console's
// output code page (an OEM page such as 437, 850, 866 or 932; 65001 for
// UTF-8). A byte order mark is dropped; bytes without a character in the code
// page become U+FFFD.
std::string decodeConsoleOutput(std::string_view bytes, unsigned codePage);

// Bytes in a Windows code page (kCodePageUtf16Le and kCodePageUtf8 included)
// as UTF-8, with U+FFFD for bytes without a character. Each adapter converts
// with the system's own tables: iconv on the host, MultiByteToWideChar on
// Windows.
std::string codePageToUtf8(std::string_view bytes, unsigned codePage);

}  // namespace rgw::platform
