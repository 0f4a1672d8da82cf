#pragma once
// The mix desk: styles per game, the custom mix's filter chain for Equalizer
// APO, the Windows effects that go with it, A/B switching and test pings.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rgw {

struct App;

namespace mix {

struct MixSettings {
    std::string game, style;
    float hpf = 80;
    int boom = 4;
    float body = 0;
    int steps = 5;
    float q = 1.2f, harsh = 2, air = -1, width = 0;
    double pre = -6;
    // duck: Windows' ducking value as the page shows it (0..3); any other leaves it.
    int target = 0, autoPre = 1, loud = 1, sonic = 0, raw = 0, duck = -1, lock = 0;
};

// The page's mix text, long ("RGWEQ2|...") or short form; empty when the
// short form has five fields or fewer that convert.
std::optional<MixSettings> parseMixText(const std::string& text);
// devicePattern: the "Device:" line's pattern (apo::devicePattern), or empty for every device.
// The auto preamp is the chain's combined peak gain plus 1.5 dB of margin.
std::string buildFilterChain(const MixSettings& mix, const std::string& devicePattern);

void applyMix(App& app, const std::string& text);
void applyPreset(App& app, const std::string& game, const std::string& style);
// Takes the tune snapshot and sets the effects (duck: Windows' value, or
// audio::kDuckKeep); what was refused is added to *refused. Says nothing itself.
void applyWindowsFx(App& app, int loud, int sonic, int raw, int duck, std::vector<std::string>* refused);
void setAudioFx(App& app, const std::string& which, const std::string& value);
void toggleAb(App& app);
void audioStatus(App& app);

inline constexpr int kPingRate = 48000;
// The ping's mono 16-bit samples, and the WAV file holding them.
std::vector<int16_t> pingSamples(const std::string& kind);
std::string pingWav(const std::vector<int16_t>& samples);
void playPing(App& app, const std::string& kind);

inline constexpr const char* kAbDry = "# RGW A/B \u2014 dry (bypass)\n";

}  // namespace mix
}  // namespace rgw
