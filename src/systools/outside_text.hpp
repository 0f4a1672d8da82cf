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

// The reply time in any language: parsePingMs, else the number after the last
// "=" or "<" before "TTL=" on a reply line ("Zeit=12ms TTL=57", "temps=12 ms
// TTL=57"); 0 without one.
int pingReplyMs(std::string_view output);

// The decimal number starting at at (blanks skipped first); -1 without one,
// INT_MAX for one too large.
int decimalAt(std::string_view text, size_t at);

// Whether a ping answered: its output holds "TTL=" or "ttl=".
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
