// The fallback window's pieces that need no window: the card image decoder
// and its caps, the accent fade and the Settings tab's clamps.
#include "fallback/fallback_logic.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace rgw::fallback {
namespace {

void appendBytes(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// A PNG of w x h pixels; pixel (x, y) has red x, green y, blue 7, alpha 255.
std::string png(int w, int h) {
    std::string pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels += {static_cast<char>(x & 0xff), static_cast<char>(y & 0xff), 7, '\xff'};
    std::string out;
    stbi_write_png_to_func(appendBytes, &out, w, h, 4, pixels.data(), w * 4);
    return out;
}

TEST(FallbackImage, DecodesAPngToRgbaRowsTopDown) {
    platform::DecodedImage img;
    ASSERT_TRUE(decodeImage(png(3, 2), img));
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    ASSERT_EQ(img.rgba.size(), 3u * 2 * 4);
    const size_t last = (1 * 3 + 2) * 4;  // pixel (2, 1)
    EXPECT_EQ(img.rgba[last], 2);
    EXPECT_EQ(img.rgba[last + 1], 1);
    EXPECT_EQ(img.rgba[last + 2], 7);
    EXPECT_EQ(img.rgba[last + 3], 255);
}

TEST(FallbackImage, RefusesWhatIsEmptyBrokenOrBeyondTheCaps) {
    const std::string good = png(4, 4);
    std::string padded = good;
    padded.resize(kMaxImageBytes + 1, '\0');  // still a valid PNG, but too many bytes
    std::string cut = good.substr(0, good.size() / 2);
    std::string noise(300, 'x');
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"too many bytes", padded},
        {"cut short", cut},
        {"not an image", noise},
        {"one pixel too wide", png(kMaxImageSide + 1, 1)},
        {"one pixel too tall", png(1, kMaxImageSide + 1)},
    };
    for (const auto& c : cases) {
        platform::DecodedImage img;
        img.width = 9;
        EXPECT_FALSE(decodeImage(c.bytes, img)) << c.what;
        EXPECT_EQ(img.width, 0) << c.what;
        EXPECT_TRUE(img.rgba.empty()) << c.what;
    }
    platform::DecodedImage edge;
    EXPECT_TRUE(decodeImage(png(kMaxImageSide, 1), edge));
}

TEST(FallbackFade, HueMovesBySpeedTimesStepAndStaysInOneTurn) {
    EXPECT_NEAR(fadeHue(0, 1.6f), 0.192f, 1e-5);
    EXPECT_NEAR(fadeHue(359.9f, 1.6f), 0.092f, 1e-3);  // past 360: one turn back
    EXPECT_FLOAT_EQ(fadeHue(10, 0), 10);
    // Speeds from a hand-edited settings.json never push the hue out of [0, 360).
    for (float speed : {1e30f, -5.0f, -1e30f, NAN, INFINITY}) {
        const float h = fadeHue(100, speed);
        EXPECT_TRUE(h >= 0 && h < 360) << speed << " gave " << h;
    }
}

TEST(FallbackFade, AccentIsTheHsvColourOfTheHue) {
    struct Case {
        float hue, r, g, b;
    } cases[] = {
        {0, 0.95f, 0.1425f, 0.1425f},   {60, 0.95f, 0.95f, 0.1425f},  {120, 0.1425f, 0.95f, 0.1425f},
        {240, 0.1425f, 0.1425f, 0.95f}, {300, 0.95f, 0.1425f, 0.95f},
    };
    for (const auto& c : cases) {
        const Colour a = fadeAccent(c.hue);
        EXPECT_NEAR(a.r, c.r, 1e-4) << c.hue;
        EXPECT_NEAR(a.g, c.g, 1e-4) << c.hue;
        EXPECT_NEAR(a.b, c.b, 1e-4) << c.hue;
        EXPECT_EQ(a.a, 1.0f);
    }
}

TEST(FallbackSettings, HourAndSpeedAreClamped) {
    const int hours[][2] = {{-1, 0}, {0, 0}, {23, 23}, {24, 23}, {INT_MIN, 0}, {INT_MAX, 23}};
    for (const auto& h : hours) EXPECT_EQ(clampHour(h[0]), h[1]) << h[0];
    EXPECT_EQ(clampFadeSpeed(-1), 0);
    EXPECT_EQ(clampFadeSpeed(NAN), 0);
    EXPECT_EQ(clampFadeSpeed(1e9f), kMaxFadeSpeed);
    EXPECT_EQ(clampFadeSpeed(1.6f), 1.6f);
}

TEST(FallbackFonts, TheLocaleNamesTheScriptWindowsAndPosixSpellings) {
    const std::pair<const char*, Script> cases[] = {
        {"ja-JP", Script::Japanese},
        {"ja_JP.UTF-8", Script::Japanese},
        {"zh-CN", Script::ChineseSimplified},
        {"zh-Hans-SG", Script::ChineseSimplified},
        {"zh-Hant-TW", Script::ChineseTraditional},
        {"zh_TW.UTF-8", Script::ChineseTraditional},
        {"zh-HK", Script::ChineseTraditional},
        {"ko-KR", Script::Korean},
        {"th-TH", Script::Thai},
        {"en-US", Script::Basic},
        {"ru-RU", Script::Basic},
        {"C.UTF-8", Script::Basic},
        {"jam", Script::Basic},
        {"", Script::Basic},
    };
    for (const auto& [locale, want] : cases) EXPECT_EQ(scriptOfLocale(locale), want) << locale;
}

TEST(FallbackFonts, FacesComeFromTheWindowsFontsFolderOrDebiansPackages) {
    const auto win = fontFilesFor(Script::Japanese, true, R"(D:\WINNT\Fonts)");
    ASSERT_FALSE(win.main.empty());
    EXPECT_EQ(win.main.front(), R"(D:\WINNT\Fonts\segoeui.ttf)");
    ASSERT_FALSE(win.script.empty());
    EXPECT_EQ(win.script.front(), R"(D:\WINNT\Fonts\YuGothM.ttc)");
    EXPECT_TRUE(fontFilesFor(Script::Basic, true, R"(C:\Windows\Fonts\)").script.empty());
    EXPECT_EQ(fontFilesFor(Script::Basic, true, R"(C:\Windows\Fonts\)").main.front(),
              R"(C:\Windows\Fonts\segoeui.ttf)");

    const auto host = fontFilesFor(Script::Korean, false, {});
    EXPECT_EQ(host.main, std::vector<std::string>{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
    EXPECT_EQ(host.script, std::vector<std::string>{"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"});
}

}  // namespace
}  // namespace rgw::fallback
