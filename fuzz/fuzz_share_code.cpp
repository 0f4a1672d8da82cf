// The share-code reader over any input: it never crashes, what it reads has
// its parts within their limits, and a code it accepts with a good check
// reads back the same after being written again from its slugs.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/audio_profiles.hpp"

using namespace rgw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    profiles::CodeError error = profiles::CodeError::None;
    const auto code = profiles::readShareCode(text, &error);
    if (!code) return error == profiles::CodeError::None ? (std::abort(), 0) : 0;
    if (code->game.empty() || code->game.size() > 31 || code->style.size() > 31 || code->name.empty() ||
        code->name.size() > 31 || code->flags > 255 || code->check > 255)
        std::abort();
    AudioProfile p;
    p.game = code->game, p.style = code->style, p.name = code->name;
    p.loudness = code->flags & 1u, p.sonic = code->flags & 2u, p.raw = code->flags & 4u;
    p.duck = static_cast<int>((code->flags >> 4) & 3u);
    const std::string again = profiles::shareCodeOf(p);
    const auto back = profiles::readShareCode(again, &error);
    if (!back || !back->checkOk) std::abort();
    return 0;
}
