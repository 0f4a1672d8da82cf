#pragma once
// Startup programs as Windows runs them: a path with its "." and ".." parts
// gone, and the script or DLL a known script host is asked to run.
#include <functional>
#include <string>
#include <string_view>

namespace rgw::protection {

// '/' becomes '\', doubled separators go, "." parts go and ".." takes the
// part before it (never above the drive or share root). Text that is no full
// path comes back with only the separators mended.
std::string collapseDots(std::string_view path);

// Whether the program is a script or loader host (wscript, cscript, mshta,
// powershell, pwsh, cmd, rundll32, regsvr32, node), by its file name.
bool isScriptHost(std::string_view program);

// The first of a host's arguments that names a full path once expand has
// replaced its %VAR% references (a DLL's ",Entry" and a switch's "/i:" cut
// off), collapsed; empty when none does.
std::string hostedTarget(std::string_view host, std::string_view arguments,
                         const std::function<std::string(const std::string&)>& expand);

}  // namespace rgw::protection
