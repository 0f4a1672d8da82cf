#include "audio/apo.hpp"
#include "audio/audio_devices.hpp"
#include "audio/audio_profiles.hpp"
#include "audio/mix_desk.hpp"
#include "core/app.hpp"
#include "core/command.hpp"

namespace rgw {

namespace {

using M = const PageMessage&;

// A preset, a custom mix and a profile load or import are tune-like changes
// (the tune snapshot, which reads the power plan through powercfg): tasks, so
// one never waits on a running tune and nothing of them runs on the UI thread.
constexpr Command kAudioCommands[] = {
    {"audioScan", Runs::Inline, [](App& app, M) { audio::enumerateAudioDevices(app); }, "List audio devices"},
    {"setAudio", Runs::Inline, [](App& app, M m) { audio::setDefaultDevices(app, m.key, m.user); },
     "Set audio devices"},
    {"audioRefresh", Runs::Inline, [](App& app, M) { mix::audioStatus(app); }, "Read audio device"},
    {"audioFx", Runs::Inline, [](App& app, M m) { mix::setAudioFx(app, m.key, m.user); }, "Toggle audio FX"},
    {"audioPreset", Runs::Task, [](App& app, M m) { mix::applyPreset(app, m.key, m.user); }, "Apply audio preset"},
    {"audioCustom", Runs::Task, [](App& app, M m) { mix::applyMix(app, m.key); }, "Apply custom mix"},
    {"audioAb", Runs::Inline, [](App& app, M) { mix::toggleAb(app); }, "A/B switch"},
    {"audioPing", Runs::Inline, [](App& app, M m) { mix::playPing(app, m.key); }, "Test ping sound"},
    {"openApo", Runs::Inline, [](App& app, M) { apo::openApoPage(app); }, "Open Equalizer APO page"},
    {"installApo", Runs::Task, [](App& app, M) { apo::installApo(app); }, "Install mix engine"},
    {"deviceSelector", Runs::Inline, [](App& app, M) { apo::showDeviceSelector(app); }, "Open device selector"},
    {"audioSave", Runs::Inline, [](App& app, M m) { profiles::saveProfile(app, m.key, m.user); }, "Save audio profile"},
    {"audioLoad", Runs::Task, [](App& app, M m) { profiles::loadProfile(app, m.key); }, "Load audio profile"},
    {"audioDel", Runs::Inline, [](App& app, M m) { profiles::deleteProfile(app, m.key); }, "Delete audio profile"},
    {"audioShare", Runs::Inline, [](App& app, M m) { profiles::shareProfile(app, m.key); }, "Copy profile share code"},
    {"audioImport", Runs::Task, [](App& app, M m) { profiles::importShareCode(app, m.key); }, "Import share code"},
};

}  // namespace

std::span<const Command> audioCommands() {
    return kAudioCommands;
}

}  // namespace rgw
