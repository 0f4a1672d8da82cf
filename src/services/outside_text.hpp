#pragma once
// Readers of text that comes from outside the program: console tool output,
// HTTPS answers and registry data. Pure functions, no machine access.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rgw::systools {

// Milliseconds of an English Windows ping: the number after "time=", else
// "time<", else (output of 10 or more characters) "Average = "; 0 without one.
int parsePingMs(std::string_view output);

// The reply time in any language, IPv4 or IPv6: parsePingMs, else the time of
// the first reply line; 0 without one. A reply line holds "TTL=" with the
// number after the last "=" or "<" before it ("Zeit=12ms TTL=57", "temps=12 ms
// TTL=57"), or (IPv6 replies have no TTL) a ":" followed by exactly one time, a
// number after "=" or "<" ending in "ms" or "мс" ("Antwort von ::1: Zeit<1ms",
// "Réponse de fd00::1 : temps=3 ms"). The statistics line, with three
// times and no ":", is none.
int pingReplyMs(std::string_view output);

// The loss percentage of a ping's statistics in any language: the first word
// inside parentheses written "N%" or "%N" ("(25% loss)", "(perte 0%)",
// "(%33 kayıp)"), at most 100; nullopt without one. Only words in parentheses
// count, so an IPv6 zone ("fe80::1%12") is never read as a loss.
std::optional<int> pingLossPercent(std::string_view output);

// The decimal number starting at at (blanks skipped first); -1 without one,
// INT_MAX for one too large.
int decimalAt(std::string_view text, size_t at);

// Whether a ping answered: its output holds "TTL=" or "ttl=", or a reply line
// with a time (pingReplyMs).
bool pingAnswered(std::string_view output);

// A what-is-my-IP answer with trailing blanks and control characters removed,
// accepted when it is not empty, at most 63 characters long and holds no "<"
// (an HTML error page).
std::optional<std::string> acceptPublicIp(std::string_view body);

// Decimal megabits per second; 0 unless the download took more than 0.05 s
// and brought something.
double downloadMbps(uint64_t bytes, double seconds);

// The program a Run-key command starts: the text between the first two
// double quotes (the whole command without a second one), else the text
// before the first space, else the whole command.
std::string runCommandExecutable(std::string_view command);

}  // namespace rgw::systools
