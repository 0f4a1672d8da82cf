/*
 * Turns ping output, a public-address answer, a download measurement and a Run-key command into
 * plain values, keeping no state between calls. The ping readers build on one another: pingReplyMs
 * tries the English markers first, then goes line by line through replyLineMs, which pingAnswered
 * uses too. decimalAt reads the digits for all of these, and its -1 for "no number" is turned into
 * 0 where a time is returned.
 */
#include "services/outside_text.hpp"

#include <algorithm>
#include <climits>

namespace rgw::systools {

int parsePingMs(std::string_view out) {
    // A "time=" anywhere in the output wins over an earlier "time<". The scan below then moves on
    // to the next digit, so "time<1ms" gives 1.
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
        // Checked after each digit: n is at most INT_MAX before the next multiplication, so the
        // long long cannot overflow however many digits follow.
        if (n > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(n);
}

namespace {

bool isBlankByte(char c) {
    return c == ' ' || c == '\t';
}

// The time that starts at at ("=" or "<", blanks, digits, blanks, "ms" or
// the Cyrillic "мс"), with end set just past it; -1 when none starts there.
int timeAt(std::string_view line, size_t at, size_t& end) {
    if (at >= line.size() || (line[at] != '=' && line[at] != '<')) return -1;
    size_t i = at + 1;
    while (i < line.size() && isBlankByte(line[i])) ++i;
    const size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    if (i == digits) return -1;
    const int ms = decimalAt(line, digits);
    while (i < line.size() && isBlankByte(line[i])) ++i;
    // The Cyrillic unit is spelled as its UTF-8 bytes. i is at most line.size() here, so substr
    // gives an empty view at the end of the line and does not throw.
    for (std::string_view unit : {std::string_view("ms"), std::string_view("\xD0\xBC\xD1\x81")}) {
        if (line.substr(i, unit.size()) == unit) {
            end = i + unit.size();
            return ms;
        }
    }
    return -1;
}

// The time of one line when it is a reply line (see pingReplyMs), else 0.
int replyLineMs(std::string_view line) {
    if (const size_t ttl = line.find("TTL="); ttl != std::string_view::npos) {
        const std::string_view before = line.substr(0, ttl);
        // Takes the last mark before "TTL=", so the word in front of it can be in any language:
        // "Zeit=12ms TTL=57" leaves "Zeit=12ms " and gives 12.
        const size_t mark = before.find_last_of("=<");
        if (mark != std::string_view::npos) return std::max(decimalAt(before, mark + 1), 0);
        return 0;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return 0;
    int found = 0, count = 0;
    for (size_t at = colon + 1; at < line.size(); ++at) {
        size_t end = at;
        const int ms = timeAt(line, at, end);
        if (ms < 0) continue;
        // The loop's own ++at then lands just past the time that was read.
        found = ms, ++count, at = end - 1;
    }
    // One time makes a reply; "x: a=1ms, b=3ms" counts two and gives 0.
    return count == 1 ? found : 0;
}

template <class F>
void forEachLine(std::string_view out, F&& f) {
    // Stops as soon as f returns true. The last line needs no line feed, and a carriage return
    // stays part of its line.
    for (size_t begin = 0; begin < out.size();) {
        size_t end = out.find('\n', begin);
        if (end == std::string_view::npos) end = out.size();
        if (f(out.substr(begin, end - begin))) return;
        begin = end + 1;
    }
}

}  // namespace

int pingReplyMs(std::string_view out) {
    if (const int english = parsePingMs(out); english > 0) return english;
    int ms = 0;
    // Each line overwrites ms, so it ends as the first time above 0, or as 0 when no line has one.
    forEachLine(out, [&](std::string_view line) { return (ms = replyLineMs(line)) > 0; });
    return ms;
}

std::optional<int> pingLossPercent(std::string_view out) {
    for (size_t open = out.find('('); open != std::string_view::npos; open = out.find('(', open + 1)) {
        // A line feed ends the group as well, so an unclosed parenthesis does not run on into the
        // next line.
        const size_t close = out.find_first_of(")\n", open + 1);
        const std::string_view group = out.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
        for (size_t at = 0; at < group.size();) {
            while (at < group.size() && isBlankByte(group[at])) ++at;
            size_t end = at;
            while (end < group.size() && !isBlankByte(group[end])) ++end;
            std::string_view word = group.substr(at, end - at);
            // Moved on before the checks below, since their continue would otherwise read the same
            // word again.
            at = end;
            while (!word.empty() && (word.back() == ',' || word.back() == '\r')) word.remove_suffix(1);
            if (word.size() < 2) continue;
            const std::string_view number = word.front() == '%'  ? word.substr(1)
                                            : word.back() == '%' ? word.substr(0, word.size() - 1)
                                                                 : std::string_view();
            if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) continue;
            // "(25% loss)" gives the word "25%", then the number "25". The cap also covers the
            // INT_MAX that decimalAt returns for an oversized number.
            return std::min(decimalAt(number, 0), 100);
        }
    }
    return std::nullopt;
}

bool pingAnswered(std::string_view out) {
    if (out.find("TTL=") != std::string_view::npos || out.find("ttl=") != std::string_view::npos) return true;
    bool answered = false;
    forEachLine(out, [&](std::string_view line) { return answered = replyLineMs(line) > 0; });
    return answered;
}

std::optional<std::string> acceptPublicIp(std::string_view body) {
    while (!body.empty() && static_cast<unsigned char>(body.back()) <= 32) body.remove_suffix(1);
    if (body.empty() || body.size() > 63 || body.find('<') != std::string_view::npos) return std::nullopt;
    return std::string(body);
}

double downloadMbps(uint64_t bytes, double seconds) {
    if (seconds <= 0.05 || bytes == 0) return 0;
    // Bytes to bits, then to millions, then per second: 12,500,000 bytes in 2 s are 100 megabits,
    // so 50.
    return static_cast<double>(bytes) * 8 / 1'000'000 / seconds;
}

std::string runCommandExecutable(std::string_view command) {
    const size_t quote = command.find('"');
    if (quote != std::string_view::npos) {
        const size_t close = command.find('"', quote + 1);
        if (close == std::string_view::npos) return std::string(command);
        // The quotes themselves are left out, and blanks between them are kept.
        return std::string(command.substr(quote + 1, close - quote - 1));
    }
    const size_t space = command.find(' ');
    return std::string(space == std::string_view::npos ? command : command.substr(0, space));
}

}  // namespace rgw::systools
