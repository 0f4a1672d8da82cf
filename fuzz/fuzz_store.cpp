// The rgw.store reader over any text, on a simulated PC: it never crashes,
// every text it keeps is valid UTF-8 (older lines are taken as ANSI code-page
// text), it honours the list limits, and the settings it reads always save as JSON.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/text.hpp"
#include "core/app.hpp"
#include "persistence/store_file.hpp"
#include "persistence/store_records.hpp"
#include "platform/sim/sim_machine.hpp"

// The page's built-in files play no part here.
namespace rgw::assets {
std::optional<std::string_view> find(std::string_view) {
    return std::nullopt;
}
}  // namespace rgw::assets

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

struct World {
    std::filesystem::path dir;
    std::unique_ptr<platform::sim::SimMachine> sim;
    std::unique_ptr<App> app;

    World() {
        char name[] = "/tmp/rgw-fuzz-store-XXXXXX";
        if (!mkdtemp(name)) std::abort();
        dir = name;
        sim = std::make_unique<platform::sim::SimMachine>(dir, platform::sim::SimOptions{false});
        app = std::make_unique<App>(sim->platform);
    }
    ~World() {
        app.reset();
        sim.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool rgw1 = text.size() >= 4 && text.compare(0, 4, "RGW1") == 0;
    const auto lines = storeLines(text, latin1);
    if (lines.has_value() != rgw1) std::abort();
    if (lines)
        for (const auto& [word, rests] : *lines) {
            mustBeUtf8(word);
            for (const auto& r : rests) mustBeUtf8(r);
        }

    // Every section reads the same text into the App.
    App& app = *world.app;
    app.settings = Settings{};
    if (StoreFile::parse(app, text) != rgw1) std::abort();
    if (!rgw1) return 0;
    if (app.games.library.size() > GamesState::kMaxGames || app.store.health.size() > kMaxHealthSamples) std::abort();
    for (const auto& w : app.settings.whitelist) mustBeUtf8(w);
    for (const auto& id : app.games.autoTune) mustBeUtf8(id);
    for (const auto& g : app.games.library) {
        if (g.id.empty() || g.name.empty()) std::abort();
        for (const auto* f : {&g.id, &g.name, &g.cover, &g.path, &g.exe}) mustBeUtf8(*f);
    }
    for (const auto& p : app.audio.profiles)
        for (const auto* f : {&p.id, &p.name, &p.game, &p.style}) mustBeUtf8(*f);
    for (const auto* m : {&app.games.tuneSnapshot, &app.store.junkUndo})
        for (const auto& [k, v] : *m) mustBeUtf8(k), mustBeUtf8(v);
    const auto& d = app.discord;
    mustBeUtf8(d.linkName), mustBeUtf8(d.linkId), mustBeUtf8(d.linkAvatar);
    if (!d.linked && !(d.linkName.empty() && d.linkId.empty() && d.linkAvatar.empty())) std::abort();
    // What it read saves as settings.json and reads back to the same text.
    const std::string json = settingsToJson(app.settings);
    Settings back;
    if (!applySettingsJson(back, json) || settingsToJson(back) != json) std::abort();
    return 0;
}
