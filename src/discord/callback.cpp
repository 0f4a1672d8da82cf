/*
 * Reads the request the browser sends to the loopback address after Discord's consent page, and
 * builds the page shown in reply. parseCallbackRequest accepts only a GET for the callback path,
 * then splits its query and decodes the values. It returns the state as it came: comparing it is
 * left to the caller.
 */
#include "discord/callback.hpp"

#include <algorithm>
#include <cctype>

#include "common/text.hpp"

namespace rgw::discord {

namespace {

// %41 becomes A and + becomes a space. A % without two hex digits after it is kept as it stands,
// so stoi only ever sees valid digits.
std::string percentDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else if (s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

bool urlSafe(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; });
}

}  // namespace

// Only the first line of the head is used. Any other method, path or line form returns with
// callback false and the fields empty.
CallbackRequest parseCallbackRequest(std::string_view head) {
    CallbackRequest r;
    const size_t eol = head.find("\r\n");
    const std::string_view line = head.substr(0, eol);
    constexpr std::string_view prefix = "GET /callback?";
    if (line.substr(0, prefix.size()) != prefix) return r;
    const size_t end = line.find(' ', prefix.size());
    // The query ends at the space before HTTP/, so "GET /callback?code=ab HTTP/1.1" yields
    // code=ab.
    if (end == std::string_view::npos || line.substr(end + 1, 5) != "HTTP/") return r;
    std::string_view query = line.substr(prefix.size(), end - prefix.size());
    const size_t hash = query.find('#');
    if (hash != std::string_view::npos) query = query.substr(0, hash);
    r.callback = true;
    bool seenCode = false, seenState = false, seenError = false;
    for (const auto& part : split(query, '&')) {
        const size_t eq = part.find('=');
        const std::string name = part.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : percentDecode(part.substr(eq + 1));
        // The first of each counts; a repeat cannot replace it.
        if (name == "code" && !seenCode) {
            seenCode = true;
            // An overlong code or one with other characters is emptied, not cut, and still counts
            // as the first, so a later code cannot take its place.
            r.code = urlSafe(value) && value.size() <= 512 ? value : std::string();
        } else if (name == "state" && !seenState) {
            seenState = true;
            r.state = value;
        } else if (name == "error" && !seenError) {
            seenError = true;
            r.error = cutUtf8(value, 64);
        }
    }
    return r;
}

std::string callbackPage(bool linked) {
    const char* heading = linked ? "Discord linked" : "Discord link failed";
    const char* line =
        linked ? "You can close this tab and go back to the tool." : "Close this tab and try again from the tool.";
    // Both inserted texts are fixed strings, so nothing from the request reaches the page.
    return format(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Rigwarden</title></head>"
        "<body style=\"margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
        "background:#08080c;color:#fff;font-family:'Segoe UI',sans-serif;text-align:center\"><div>"
        "<div style=\"font-weight:700;letter-spacing:.3em\">RIGWARDEN</div><h1>%s</h1><p>%s</p></div></body></html>",
        heading, line);
}

}  // namespace rgw::discord
