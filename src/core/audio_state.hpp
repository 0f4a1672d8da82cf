#pragma once
// The audio mix desk's process-wide state: the device list and selection,
// the Windows effect state, Equalizer APO's state, the mix desk's active
// preset and A/B side, and the audio profiles.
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
    int duck = 2;  // 1 (or 0): lower other sounds during calls; 2 or more: leave them alone
};

// Equalizer APO as the last detection found it; replaced whole.
struct ApoState {
    bool installed = false;
    bool otherStack = false;  // Art Tune or HeSuVi owns Equalizer APO's configuration
    bool hooked = false;      // our active file exists
    std::string note;
};

struct AudioState {
    // Guards every member below but apoFiles: the device list (replaced whole),
    // the selection, the effect state, ApoState, the mix desk and the profiles.
    std::mutex lock;
    std::vector<AudioDevice> devices;
    std::string play, mic;  // the selected playback and recording endpoint ids
    bool loudness = false, sonic = false, raw = false;
    // Windows' UserDuckingPreference as it is: 0 mute other sounds, 1 lower
    // them by 80% (also when the value is missing), 2 by 50%, 3 do nothing.
    int duck = 1;
    ApoState apo;

    // The mix desk.
    std::string preset = "reset";  // the active label
    std::string game, style = "off";
    std::string lastMixChain;
    bool abDry = false;

    std::vector<AudioProfile> profiles;
    std::string share;  // the last share code

    // Serialises every read-modify-write of Equalizer APO's files (the task
    // thread installs while the dispatcher writes mixes). Never taken while
    // holding `lock`.
    std::mutex apoFiles;
};

}  // namespace rgw
