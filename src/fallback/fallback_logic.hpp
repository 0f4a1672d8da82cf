#pragma once
// The fallback window's arithmetic and decoding, kept apart from drawing so
// they can be checked without a window.
#include <string>
#include <string_view>
#include <vector>

#include "core/activity_log.hpp"
#include "platform/image.hpp"

namespace rgw::fallback {

// The accent fade: each frame the hue moves by rgbFadeSpeed x kFadeStep
// degrees; the accent is HSV(hue, kFadeSaturation, kFadeValue), alpha 1.
inline constexpr float kFadeStep = 0.12f;
inline constexpr float kFadeSaturation = 0.85f;
inline constexpr float kFadeValue = 0.95f;

// The next hue, always in [0, 360): a speed from settings.json that is huge,
// negative or not a number never lets the hue run away.
float fadeHue(float hue, float speed);
// HSV(hue, kFadeSaturation, kFadeValue) as RGB: chroma 0.8075 over 0.1425.
Colour fadeAccent(float hue);

// The scheduled clean's hour as the Settings tab keeps it.
int clampHour(int hour);
// The RGB fade's speed as the Settings tab keeps it.
inline constexpr float kMaxFadeSpeed = 20.0f;
float clampFadeSpeed(float speed);

// The card image: at most this many bytes and this many pixels a side.
inline constexpr size_t kMaxImageBytes = 256 * 1024;
inline constexpr int kMaxImageSide = 1024;
// Image bytes to RGBA pixels; false for empty, oversized or undecodable input.
bool decodeImage(std::string_view bytes, platform::DecodedImage& out);

// The script a user's language needs beyond what every face holds (Latin, Greek, Cyrillic).
enum class Script { Basic, Japanese, ChineseSimplified, ChineseTraditional, Korean, Thai };
// From a locale name as Windows ("ja-JP", "zh-Hant-TW") or POSIX ("zh_CN.UTF-8") spells it.
Script scriptOfLocale(std::string_view locale);

// Font files to try, first readable wins: the main face, then a face merged in for the script
// (none for Basic). On Windows from its fonts folder, elsewhere from Debian's font packages.
struct FontFiles {
    std::vector<std::string> main, script;
};
FontFiles fontFilesFor(Script script, bool windows, std::string_view windowsFontsDir);

}  // namespace rgw::fallback
