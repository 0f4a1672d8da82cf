#pragma once
// The command line a program is started with, its arguments quoted so the
// standard argument parser reads them back unchanged. Header-only: both the
// core and the platform adapters build it.
#include <string>
#include <vector>

namespace rgw::platform {

namespace command_line_detail {

inline bool bare(const std::string& arg) {
    if (arg.empty()) return false;
    for (unsigned char c : arg) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == ',' || c == ':' || c == '=' || c == '/' || c == '+';
        if (!plain) return false;
    }
    return true;
}

// The rules of CommandLineToArgvW and the C runtime: 2n backslashes before a
// quote read as n, 2n+1 as n and a literal quote; elsewhere they are literal.
inline void appendQuoted(std::string& out, const std::string& arg) {
    out += '"';
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
}

}  // namespace command_line_detail

// The program in double quotes, then each argument: bare when it holds only
// letters, digits and - _ . , : = / +; otherwise in double quotes, a quote
// written \" and the backslashes before a quote or the closing quote doubled.
inline std::string programCommandLine(const std::string& exe, const std::vector<std::string>& args) {
    using namespace command_line_detail;
    // A Windows path holds no double quote, so the program needs no escaping.
    std::string out = "\"";
    out += exe;
    out += '"';
    for (const auto& a : args) {
        out += ' ';
        if (bare(a))
            out += a;
        else
            appendQuoted(out, a);
    }
    return out;
}

}  // namespace rgw::platform
