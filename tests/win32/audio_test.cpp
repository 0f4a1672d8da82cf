#include <cstring>

#include "test_support.hpp"

namespace rgw::test {
namespace {

class AudioTest : public Win32Test {};

// A short silent 16-bit mono WAV.
std::string silentWav() {
    std::string s = "RIFF";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    const uint32_t data = 4800 * 2;
    put32(data + 36);
    s += "WAVEfmt ";
    put32(16), put16(1), put16(1), put32(48000), put32(96000), put16(2), put16(16);
    s += "data";
    put32(data);
    s += std::string(data, '\0');
    return s;
}

TEST_F(AudioTest, EnumerationListsEndpointsWithIdsAndTheDefaultAmongThem) {
    for (auto flow : {platform::AudioFlow::Playback, platform::AudioFlow::Recording}) {
        const auto list = pc.audio.activeEndpoints(flow);
        ASSERT_TRUE(list) << "the device enumerator could not be created";
        for (const auto& e : *list) EXPECT_FALSE(e.id.empty());
        const std::string def = pc.audio.defaultEndpoint(flow, platform::AudioRole::Multimedia);
        if (list->empty()) {
            EXPECT_TRUE(def.empty());
            continue;
        }
        bool found = false;
        for (const auto& e : *list) found = found || e.id == def;
        EXPECT_TRUE(found) << def;
    }
}

TEST_F(AudioTest, PropertyStoreOfAnEndpoint) {
    const auto list = pc.audio.activeEndpoints(platform::AudioFlow::Playback);
    ASSERT_TRUE(list);
    EXPECT_FALSE(pc.audio.disableSysFx("{0.0.0.00000000}.{no-such-endpoint}"));
    if (list->empty()) GTEST_SKIP() << "no playback endpoint on this machine";
    // Reading opens the store; the value itself may be absent.
    const auto value = pc.audio.disableSysFx(list->front().id);
    if (value) {
        EXPECT_LE(*value, 1u);
    }
}

TEST_F(AudioTest, ThePolicyObjectFailsSoftly) {
    // Under Wine the object does not exist; on Windows an unknown id is refused.
    EXPECT_FALSE(pc.audio.setEndpointVisibility("{0.0.0.00000000}.{no-such-endpoint}", true));
    EXPECT_FALSE(pc.audio.setDefaultEndpoint("{0.0.0.00000000}.{no-such-endpoint}", platform::AudioRole::Console));
}

TEST_F(AudioTest, PlaybackFromMemoryStartsAndReturns) {
    EXPECT_FALSE(pc.audio.playSoundMemory("not a wave file"));
    const auto list = pc.audio.activeEndpoints(platform::AudioFlow::Playback);
    if (!list || list->empty()) GTEST_SKIP() << "no playback endpoint on this machine";
    EXPECT_TRUE(pc.audio.playSoundMemory(silentWav()));
    EXPECT_TRUE(pc.audio.playSoundMemory(silentWav()));  // the first is stopped, its bytes replaced
}

TEST_F(AudioTest, AnElevatedStartOfAMissingProgramIsNotStarted) {
    const auto run = pc.shell.runAsAndWait("C:\\no-such-folder\\no-such-installer.exe", 1000);
    EXPECT_FALSE(run.started);
    EXPECT_FALSE(run.ended);
}

}  // namespace
}  // namespace rgw::test
