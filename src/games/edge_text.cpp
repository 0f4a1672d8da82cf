#include "games/edge_text.hpp"

#include <climits>

#include "common/text.hpp"
#include "services/outside_text.hpp"

namespace rgw::edge {

namespace {

bool isTagChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::string tuneCodeTag(std::string_view gameId) {
    if (gameId.empty()) return "ALL";
    std::string tag;
    for (size_t i = 0; i < gameId.size() && tag.size() < 3; ++i) {
        const char c = upper(gameId[i]);
        tag += isTagChar(c) ? c : 'X';
    }
    while (tag.size() < 3) tag += 'X';
    return tag;
}

int tuneCodeCheck(std::string_view tag, int flags) {
    int sum = flags * 17;
    for (size_t i = 0; i < 3 && i < tag.size(); ++i) sum += static_cast<unsigned char>(tag[i]);
    return sum % 256;
}

std::string formatTuneCode(std::string_view tag, int flags) {
    std::string out = "RGW-";
    out.append(tag);
    out += format("-%02X%02X", flags & 0xff, tuneCodeCheck(tag, flags & 0xff));
    return out;
}

CodeError parseTuneCode(std::string_view text, TuneCode& out) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    std::string code;
    for (char c : text) code += upper(c);
    if (code.size() < 10 || !startsWith(code, "RGW-") || code.size() > 12) return CodeError::Shape;
    for (size_t i = 4; i < 7; ++i)
        if (!isTagChar(code[i])) return CodeError::Shape;
    if (code.size() != 12) return CodeError::Flags;
    int digits[4];
    for (size_t i = 0; i < 4; ++i)
        if ((digits[i] = hexDigit(code[8 + i])) < 0) return CodeError::Flags;
    out.tag = code.substr(4, 3);
    out.flags = digits[0] * 16 + digits[1];
    out.check = digits[2] * 16 + digits[3];
    return tuneCodeCheck(out.tag, out.flags) == out.check ? CodeError::None : CodeError::Check;
}

PingResult parsePing(std::string_view output) {
    PingResult r;
    r.ms = systools::pingReplyMs(output);
    if (output.find("Lost = 2") != std::string_view::npos || output.find("(100% loss)") != std::string_view::npos)
        r.loss = 100;
    else if (output.find("Lost = 1") != std::string_view::npos)
        r.loss = 50;
    else
        r.loss = systools::pingLossPercent(output).value_or(0);
    return r;
}

std::optional<int> powerSettingAcIndex(std::string_view output) {
    const auto valueAfter = [&](size_t at) -> std::optional<int> {
        const size_t hex = output.find("0x", at);
        if (hex == std::string_view::npos) return std::nullopt;
        long n = 0;
        size_t i = hex + 2, digits = 0;
        for (; i < output.size() && digits < 8; ++i, ++digits) {
            const int d = hexDigit(upper(output[i]));
            if (d < 0) break;
            n = n * 16 + d;
        }
        if (digits == 0 || n > 0xffff) return std::nullopt;
        return static_cast<int>(n);
    };
    const size_t english = output.find("Current AC Power Setting Index:");
    if (english != std::string_view::npos) return valueAfter(english);
    // Other languages: the AC line and then the DC line end the answer.
    size_t last = std::string_view::npos, previous = std::string_view::npos;
    for (size_t at = output.find(": 0x"); at != std::string_view::npos; at = output.find(": 0x", at + 1)) {
        previous = last;
        last = at;
    }
    if (previous == std::string_view::npos) return std::nullopt;
    return valueAfter(previous);
}

int latencyScoreOf(const LatencyInputs& in) {
    int score = (in.mouseOff ? 15 : 0) + (in.dvrOff ? 85 : 73);
    if (!in.hags) score -= 10;
    if (!in.highPower) score -= 10;
    if (!in.gameMode) score -= 8;
    if (!in.timer) score -= 8;
    return score < 0 ? 0 : score;
}

std::string readinessLine(int pingMs, unsigned ramBefore, unsigned ramAfter, const OverlayOutcome& overlays,
                          bool snapshotSaved) {
    std::string line = "READY  ";
    line += pingMs > 0 ? format("ping %d ms", pingMs) : std::string("ping failed");
    line += format("  RAM %u%% -> %u%%  ", ramBefore, ramAfter);
    if (overlays.running == 0)
        line += "no overlays running";
    else if (overlays.closed >= overlays.running)
        line += "overlays cleared";
    else
        line += format("%d of %d overlays still running", overlays.running - overlays.closed, overlays.running);
    line += snapshotSaved ? "  tune snapshot saved" : "  tune snapshot not saved";
    return line;
}

int mouseSpeedOf(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return 1;
    const long long n = leadingInt(text);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

}  // namespace rgw::edge
