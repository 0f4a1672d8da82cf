#include "common/text.hpp"

#include <gtest/gtest.h>

namespace rgw {
namespace {

TEST(VisibleControls, InvisibleAndBidiCharactersAreWrittenOutAndOtherTextStays) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"Windows Update\u202Eexe.txt", "Windows Update\\u202Eexe.txt"},
        {"svc\u202Egpj.exe", "svc\\u202Egpj.exe"},
        {"a\u2066b\u2069c\u200Bd\uFEFF", "a\\u2066b\\u2069c\\u200Bd\\uFEFF"},
        {"tab\there\x1b", "tab\\u0009here\\u001B"},
        {"Steam \u00e9\u0434\u4e2d\U0001F600", "Steam \u00e9\u0434\u4e2d\U0001F600"},
        {"bad\xff", "bad\uFFFD"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(visibleControls(c.in), c.out) << c.in;
}

TEST(Utf8, IllFormedBytesBecomeReplacementCharactersAndWellFormedTextStays) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
        bool valid;
    };
    const Case cases[] = {
        {"caf\xC3\xA9.exe", "caf\xC3\xA9.exe", true},            // é in UTF-8
        {"caf\xE9.exe", "caf" + fffd + ".exe", false},           // é in code page 1252
        {"\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE", true},          // a four-byte character
        {"\xC0\xAF", fffd + fffd, false},                        // overlong slash
        {"\xED\xA0\x80", fffd + fffd + fffd, false},             // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, false},  // past U+10FFFF
        {"ab\xE2\x82", "ab" + fffd + fffd, false},               // cut short at the end
        {std::string("a\0b", 3), std::string("a\0b", 3), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.in), c.valid) << c.in;
        EXPECT_EQ(validUtf8(c.in), c.out) << c.in;
        EXPECT_TRUE(isValidUtf8(validUtf8(c.in)));
    }
}

TEST(OutsideText, CutsOnWholeCharactersNeverInsideOne) {
    const std::string ae = "\xC3\xA4", kou = "\xE5\x85\x89", pad = "\xF0\x9F\x8E\xAE";
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        std::string in;
        size_t max;
        std::string out;
    };
    const Case cases[] = {
        {"a" + times(ae, 40), 64, "a" + times(ae, 31)},    // 63 bytes: the 32nd would end at 65
        {times(kou, 22), 64, times(kou, 21)},              // 63 bytes
        {"x" + times(pad, 20), 64, "x" + times(pad, 15)},  // 61 bytes
        {times(ae, 32), 64, times(ae, 32)},                // exactly the limit
        {"tab\there\nline", 64, "tab here line"},          // control bytes become spaces
        {"ab\xE2\x82", 64, "ab\xEF\xBF\xBD\xEF\xBF\xBD"},  // ill-formed bytes are replaced first
        {"short", 64, "short"},
    };
    for (const auto& c : cases) {
        const std::string cut = outsideText(c.in, c.max);
        EXPECT_EQ(cut, c.out) << c.in;
        EXPECT_LE(cut.size(), c.max);
        EXPECT_TRUE(isValidUtf8(cut));
    }
}

}  // namespace
}  // namespace rgw
