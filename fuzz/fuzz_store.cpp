// The rgw.store reader over any text: it never crashes, every text it keeps is
// valid UTF-8 (older lines are taken as ANSI code-page text), it honours the
// list limits, and the settings it reads always save as JSON.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/text.hpp"
#include "persistence/store_records.hpp"

using namespace rgw;

namespace {

// Latin-1 stands in for the ANSI code page.
std::string latin1(std::string_view t) {
    std::string out;
    for (unsigned char c : t) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void mustBeUtf8(const std::string& s) {
    if (!isValidUtf8(s)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto r = parseStoreText(text, Settings{}, latin1);
    if (!r) {
        if (text.size() >= 4 && text.compare(0, 4, "RGW1") == 0) std::abort();
        return 0;
    }
    if (r->library.size() > GamesState::kMaxGames || r->health.size() > kMaxHealthSamples) std::abort();
    for (const auto& w : r->settings.whitelist) mustBeUtf8(w);
    for (const auto& id : r->autoTune) mustBeUtf8(id);
    for (const auto& g : r->library) {
        if (g.id.empty() || g.name.empty()) std::abort();
        for (const auto* f : {&g.id, &g.name, &g.cover, &g.path, &g.exe}) mustBeUtf8(*f);
    }
    for (const auto& p : r->profiles)
        for (const auto* f : {&p.id, &p.name, &p.game, &p.style}) mustBeUtf8(*f);
    for (const auto* m : {&r->tuneSnapshot, &r->junkUndo})
        for (const auto& [k, v] : *m) mustBeUtf8(k), mustBeUtf8(v);
    mustBeUtf8(r->linkName), mustBeUtf8(r->linkId), mustBeUtf8(r->linkAvatar);
    if (!r->linked && !(r->linkName.empty() && r->linkId.empty() && r->linkAvatar.empty())) std::abort();
    // What it read saves as settings.json and reads back to the same text.
    const std::string json = settingsToJson(r->settings);
    Settings back;
    if (!applySettingsJson(back, json) || settingsToJson(back) != json) std::abort();
    return 0;
}
