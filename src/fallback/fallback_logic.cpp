/*
 * Computes the fallback window's values from the arguments alone: the fading accent, bounded
 * settings, decoded images and the font files to try. No function keeps state between calls, so
 * the caller holds the hue and passes it back to fadeHue for each step. fadeAccent sends its hue
 * through fadeHue at speed 0 to bring it into range first. scriptOfLocale yields the Script that
 * fontFilesFor turns into candidate paths, without checking that the files exist.
 */
#include "fallback/fallback_logic.hpp"

#include <algorithm>
#include <cmath>

namespace rgw::fallback {

float fadeHue(float hue, float speed) {
    if (!std::isfinite(hue)) hue = 0;
    if (!std::isfinite(speed)) speed = 0;
    float next = std::fmod(hue + speed * kFadeStep, 360.0f);
    if (next < 0) next += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360 in a float, which would break
    // the half-open range.
    return next >= 360.0f ? 0.0f : next;
}

Colour fadeAccent(float hue) {
    const float c = kFadeValue * kFadeSaturation;  // 0.8075
    const float m = kFadeValue - c;                // 0.1425
    // h is the sixth of the colour wheel, from 0 up to but not including 6. Hue 90 gives h 1.5 and
    // x 0.40375, so case 1 yields about (0.546, 0.95, 0.1425).
    const float h = fadeHue(hue, 0) / 60.0f;
    const float x = c * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(h)) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    return {r + m, g + m, b + m, 1};
}

int clampHour(int hour) {
    return std::clamp(hour, 0, 23);
}

float clampFadeSpeed(float speed) {
    // The finite test comes first because clamp passes NaN through; infinity also becomes 0, not
    // the maximum.
    return std::isfinite(speed) ? std::clamp(speed, 0.0f, kMaxFadeSpeed) : 0.0f;
}

bool decodeImage(std::string_view bytes, platform::DecodedImage& out) {
    out = {};
    if (bytes.empty() || bytes.size() > kMaxImageBytes) return false;
    return platform::decodeImageBytes(bytes, kMaxImageSide, out);
}

Script scriptOfLocale(std::string_view locale) {
    std::string l;
    for (char c : locale.substr(0, 32)) l += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c == '_' ? '-' : c);
    // Matches the code alone or followed by a hyphen, so "kok-IN" is not taken for Korean.
    const auto lang = [&](std::string_view code) { return l == code || l.rfind(std::string(code) + "-", 0) == 0; };
    if (lang("ja")) return Script::Japanese;
    if (lang("ko")) return Script::Korean;
    if (lang("th")) return Script::Thai;
    if (lang("zh")) {
        const bool traditional = l.find("hant") != std::string::npos || l.find("-tw") != std::string::npos ||
                                 l.find("-hk") != std::string::npos || l.find("-mo") != std::string::npos;
        return traditional ? Script::ChineseTraditional : Script::ChineseSimplified;
    }
    return Script::Basic;
}

namespace {

struct ScriptFaces {
    Script script;
    std::vector<const char*> windows, debian;
};

// Faces that ship with Windows, and the Debian package's file (fonts-droid-fallback covers CJK).
const ScriptFaces kScriptFaces[] = {
    {Script::Japanese, {"YuGothM.ttc", "meiryo.ttc", "msgothic.ttc"}, {"droid/DroidSansFallbackFull.ttf"}},
    {Script::ChineseSimplified, {"msyh.ttc", "simsun.ttc"}, {"droid/DroidSansFallbackFull.ttf"}},
    {Script::ChineseTraditional, {"msjh.ttc", "mingliu.ttc"}, {"droid/DroidSansFallbackFull.ttf"}},
    {Script::Korean, {"malgun.ttf", "gulim.ttc"}, {"droid/DroidSansFallbackFull.ttf"}},
    {Script::Thai, {"leelawui.ttf", "tahoma.ttf"}, {"droid/DroidSansFallbackFull.ttf"}},
};

const char* const kWindowsMain[] = {"segoeui.ttf", "tahoma.ttf", "arial.ttf"};
const char* const kDebianMain[] = {"dejavu/DejaVuSans.ttf"};
constexpr std::string_view kDebianFonts = "/usr/share/fonts/truetype/";

}  // namespace

FontFiles fontFilesFor(Script script, bool windows, std::string_view windowsFontsDir) {
    std::string dir = windows ? std::string(windowsFontsDir) : std::string(kDebianFonts);
    if (windows && !dir.empty() && dir.back() != '\\') dir += '\\';
    FontFiles out;
    if (windows)
        for (const char* f : kWindowsMain) out.main.push_back(dir + f);
    else
        for (const char* f : kDebianMain) out.main.push_back(dir + f);
    // Basic has no row in the table, so its script list stays empty.
    for (const auto& faces : kScriptFaces)
        if (faces.script == script)
            for (const char* f : windows ? faces.windows : faces.debian) out.script.push_back(dir + f);
    return out;
}

}  // namespace rgw::fallback
