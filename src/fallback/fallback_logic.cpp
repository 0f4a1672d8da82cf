#include "fallback/fallback_logic.hpp"

#include <algorithm>
#include <cmath>

namespace rgw::fallback {

float fadeHue(float hue, float speed) {
    if (!std::isfinite(hue)) hue = 0;
    if (!std::isfinite(speed)) speed = 0;
    float next = std::fmod(hue + speed * kFadeStep, 360.0f);
    if (next < 0) next += 360.0f;
    return next >= 360.0f ? 0.0f : next;
}

Colour fadeAccent(float hue) {
    const float c = kFadeValue * kFadeSaturation;  // 0.8075
    const float m = kFadeValue - c;                // 0.1425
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
    return std::isfinite(speed) ? std::clamp(speed, 0.0f, kMaxFadeSpeed) : 0.0f;
}

bool decodeImage(std::string_view bytes, platform::DecodedImage& out) {
    out = {};
    if (bytes.empty() || bytes.size() > kMaxImageBytes) return false;
    return platform::decodeImageBytes(bytes, kMaxImageSide, out);
}

}  // namespace rgw::fallback
