#pragma once
// Pure readers and writers of the Edge page's texts: tune codes, ping output
// of the route check, powercfg's answer for one setting, the latency score
// and the readiness line. No machine access.
#include <optional>
#include <string>
#include <string_view>

namespace rgw::edge {

// The tune code's flag bits.
enum TuneFlag : int {
    kFlagHighPower = 1,
    kFlagGameMode = 2,
    kFlagHags = 4,
    kFlagMouseOff = 8,
    kFlagDvrOff = 16,
    kFlagTimer = 32,
};

// Three characters A-Z or 0-9 from a game id: upper-cased, cut to three,
// padded with "X"; any other character becomes "X". "ALL" for no id.
std::string tuneCodeTag(std::string_view gameId);
int tuneCodeCheck(std::string_view tag, int flags);
// "RGW-" + tag + "-" + flags and check as two upper-case hex digits each.
std::string formatTuneCode(std::string_view tag, int flags);

struct TuneCode {
    std::string tag;  // three characters A-Z 0-9
    int flags = 0;
    int check = 0;
};
enum class CodeError { None, Shape, Flags, Check };
// Reads a pasted code strictly: blanks around it are dropped, the rest is
// upper-cased; "RGW-", a tag of three A-Z 0-9, any one character, then exactly
// four hex digits and nothing after. Shape: too short, wrong prefix or tag,
// or text after the digits; Flags: the four characters are not hex digits;
// Check: the check does not match tag and flags.
CodeError parseTuneCode(std::string_view text, TuneCode& out);

// A ping's reply time and loss. ms is 0 when no reply time was found.
struct PingResult {
    int ms = 0;
    int loss = 0;
};
// The English texts first ("time=", "time<", "Average = "; "Lost = 2",
// "(100% loss)", "Lost = 1"); for other languages the time of the first reply
// line, IPv4 or IPv6 (systools::pingReplyMs), and the loss the statistics'
// percentage (systools::pingLossPercent).
PingResult parsePing(std::string_view output);

// The AC index of one setting in "powercfg /query <scheme> <sub> <setting>":
// the "Current AC Power Setting Index" line, else (other languages) the first
// of the last two "0x" values. Empty when there is none or it is above 0xffff.
std::optional<int> powerSettingAcIndex(std::string_view output);

struct LatencyInputs {
    bool mouseOff = false, dvrOff = false, hags = false, highPower = false, gameMode = false, timer = false;
};
int latencyScoreOf(const LatencyInputs& in);

// How the ritual's overlay step went.
struct OverlayOutcome {
    int running = 0;  // fighting overlays running before
    int closed = 0;   // of those, the ones that ended
};
std::string readinessLine(int pingMs, unsigned ramBefore, unsigned ramAfter, const OverlayOutcome& overlays,
                          bool snapshotSaved);

// "MouseSpeed" as the tables read it: a leading number, 1 when it has none.
int mouseSpeedOf(std::string_view text);

}  // namespace rgw::edge
