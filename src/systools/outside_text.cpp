#include "systools/outside_text.hpp"

#include <algorithm>
#include <climits>

namespace rgw::systools {

int parsePingMs(std::string_view out) {
    size_t at = out.find("time=");
    if (at == std::string_view::npos) at = out.find("time<");
    if (at == std::string_view::npos && out.size() >= 10) at = out.find("Average = ");
    if (at == std::string_view::npos) return 0;
    while (at < out.size() && (out[at] < '0' || out[at] > '9')) ++at;
    return std::max(decimalAt(out, at), 0);  // no digit after the marker: 0
}

int decimalAt(std::string_view s, size_t at) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n')) ++at;
    if (at >= s.size() || s[at] < '0' || s[at] > '9') return -1;
    long long n = 0;
    for (; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at) {
        n = n * 10 + (s[at] - '0');
        if (n > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(n);
}

int pingReplyMs(std::string_view out) {
    if (const int english = parsePingMs(out); english > 0) return english;
    for (size_t ttl = out.find("TTL="); ttl != std::string_view::npos; ttl = out.find("TTL=", ttl + 4)) {
        const size_t lineStart = out.rfind('\n', ttl);
        const size_t begin = lineStart == std::string_view::npos ? 0 : lineStart + 1;
        const std::string_view before = out.substr(begin, ttl - begin);
        const size_t mark = before.find_last_of("=<");
        if (mark == std::string_view::npos) continue;
        if (const int ms = decimalAt(before, mark + 1); ms > 0) return ms;
    }
    return 0;
}

bool pingAnswered(std::string_view out) {
    return out.find("TTL=") != std::string_view::npos || out.find("ttl=") != std::string_view::npos;
}

std::optional<std::string> acceptPublicIp(std::string_view body) {
    while (!body.empty() && static_cast<unsigned char>(body.back()) <= 32) body.remove_suffix(1);
    if (body.empty() || body.size() > 63 || body.find('<') != std::string_view::npos) return std::nullopt;
    return std::string(body);
}

double downloadMbps(uint64_t bytes, double seconds) {
    if (seconds <= 0.05 || bytes == 0) return 0;
    return static_cast<double>(bytes) * 8 / 1'000'000 / seconds;
}

std::string runCommandExecutable(std::string_view command) {
    const size_t quote = command.find('"');
    if (quote != std::string_view::npos) {
        const size_t close = command.find('"', quote + 1);
        if (close == std::string_view::npos) return std::string(command);
        return std::string(command.substr(quote + 1, close - quote - 1));
    }
    const size_t space = command.find(' ');
    return std::string(space == std::string_view::npos ? command : command.substr(0, space));
}

}  // namespace rgw::systools
