// Windows effects through the real program's stdio bridge.
#include <gtest/gtest.h>

#include "audio/audio_devices.hpp"
#include "audio_support.hpp"
#include "support/live_program.hpp"

namespace rgw::test {
namespace {

TEST(AudioEffectsEndToEnd, AnElevatedLoudnessOffWritesTheDriversValueNotAPlantedOne) {
    TestPc pc;
    audioEndpoints(pc);
    pc.machine["elevated"] = true;
    driverEffects(pc);
    plantedEffectRecords(pc);
    pc.sim();
    {
        LiveProgram program(pc.dir());
        ASSERT_TRUE(program.started());
        program.send("{\"cmd\":\"audioFx\",\"key\":\"loudness\",\"user\":\"1\"}");
        ASSERT_TRUE(program.waitForOutput("Audio loudness on"));
        program.send("{\"cmd\":\"audioFx\",\"key\":\"loudness\",\"user\":\"0\"}");
        ASSERT_TRUE(program.waitForOutput("Audio loudness off"));
    }
    pc.restart();
    auto& reg = pc.app().pc.registry;
    const std::string fx = kRenderKey + "\\FxProperties";
    EXPECT_EQ(reg.get(platform::Hive::LocalMachine, fx, audio::kLoudnessStream), platform::RegValue::str("{DRIVER}"));
    EXPECT_EQ(reg.get(platform::Hive::LocalMachine, fx, audio::kLoudnessMode), platform::RegValue::str("{DRIVER}"));
}

}  // namespace
}  // namespace rgw::test
