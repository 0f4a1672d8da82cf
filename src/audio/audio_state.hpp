/*
 * Plain data for the audio devices, the saved profiles and the live audio state. The mutex inside
 * AudioState guards the fields beside it and also makes the struct impossible to copy, so callers
 * copy single fields.
 */
#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace rgw {

struct AudioDevice {
    std::string id, name;
    bool capture = false;
    bool isDefault = false;
};

struct AudioProfile {
    std::string id, name, game, style;
    bool loudness = false, sonic = false, raw = false;
    int duck = 0;
};

struct AudioState {
    std::mutex lock;
    std::vector<AudioDevice> devices;
    std::vector<AudioProfile> profiles;
    std::string preset = "reset";
    bool loudness = false, sonic = false, raw = false;
    int duck = 0;
    std::string play, mic, game, style = "off";
    bool apo = false, art = false, hook = false;
    std::string note, share;
};

}  // namespace rgw
