#pragma once
// The plain-text readers and encoders the Discord features share. Answers and
// discord.json are searched by key, not parsed as JSON: a value is the first
// "key": followed by optional spaces and a double-quoted string.
#include <cstdint>
#include <string>
#include <string_view>

namespace rgw::discord {

inline constexpr const char* kWebHost = "discord.com";
inline constexpr const char* kCdnHost = "cdn.discordapp.com";
inline constexpr const char* kDefaultClientId = "1187414470316752896";
inline constexpr const char* kDefaultGuildId = "1187414203261685800";
inline constexpr const char* kInviteCode = "quillhaven";

// The string value of "key": in text, unescaped (\n, \t, \uXXXX with
// surrogate pairs as UTF-8, any other \c as c); empty when the key is
// missing, its value is not a string or the string never ends.
std::string textValue(std::string_view text, std::string_view key);
// The decimal integer after "key": (optional spaces); 0 when absent.
long long numberValue(std::string_view text, std::string_view key);

// Ids go into API paths: only 1 to 20 decimal digits count as one.
bool isSnowflake(std::string_view id);
// An image hash from an answer: letters, digits and '_' only, 1 to 64 of them.
bool isImageHash(std::string_view hash);
// ".gif" for an animated hash ("a_" and longer than 2), else ".png".
std::string imageExtension(std::string_view hash);
// An image address from an answer that may be fetched and shown: https on
// the CDN host with a plain path; empty otherwise.
std::string checkedCdnUrl(std::string_view url);

// An invite address from an answer: https://discord.gg/<code> or
// https://discord.com/invite/<code>, the code letters, digits and '-'; empty otherwise.
std::string checkedInvite(std::string_view url);

// Keeps A-Z a-z 0-9 - . _ ~ and writes every other byte as %XX.
std::string urlEncode(std::string_view text);
// 32 bytes in URL-safe base64 without padding (43 characters).
std::string base64Url32(const uint8_t* bytes);

}  // namespace rgw::discord
