#include "platform/shared/console_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace rgw::platform {
namespace {

using namespace std::string_literals;

std::string utf16le(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += {static_cast<char>(c & 0xff), static_cast<char>(c >> 8)};
    return out;
}

TEST(DecodeConsoleOutput, ReadsEachOemCodePageAndUtf16AsTheConsoleWroteIt) {
    const struct {
        const char* name;
        std::string bytes;
        unsigned codePage;
        std::string text;
    } cases[] = {
        {"German CP850",
         "Zeit\x81"
         "berschreitung der Anforderung.\r\n",
         850,
         "Zeit\xC3\xBC"
         "berschreitung der Anforderung.\r\n"},
        {"Russian CP866", "\x8E\xE2\xA2\xA5\xE2 \xAE\xE2 fd00::1: \xA2\xE0\xA5\xAC\xEF=7\xAC\xE1", 866,
         "\xD0\x9E\xD1\x82\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBE\xD1\x82 fd00::1: "
         "\xD0\xB2\xD1\x80\xD0\xB5\xD0\xBC\xD1\x8F=7\xD0\xBC\xD1\x81"},
        {"Japanese CP932", "\x89\x9E\x93\x9A \x8E\x9E\x8A\xD4 =3ms", 932,
         "\xE5\xBF\x9C\xE7\xAD\x94 \xE6\x99\x82\xE9\x96\x93 =3ms"},
        {"US English CP437", "Lost = 0 (0% loss)", 437, "Lost = 0 (0% loss)"},
        {"UTF-8 console", "temps=3\xC2\xA0ms", kCodePageUtf8, "temps=3\xC2\xA0ms"},
        {"UTF-8 with its mark", "\xEF\xBB\xBFok", kCodePageUtf8, "ok"},
        // sfc and cmd /U write UTF-16 whatever the console's code page
        {"UTF-16 with its mark", "\xFF\xFE" + utf16le(u"x\r\n"), 850, "x\r\n"},
        {"UTF-16 without a mark", utf16le(u"Windows-Ressourcenschutz \u00fc\r\n"), 850,
         "Windows-Ressourcenschutz \xC3\xBC\r\n"},
        {"Cyrillic UTF-16", utf16le(u"\u041E\u0442\u0432\u0435\u0442 1\r\n"), 866,
         "\xD0\x9E\xD1\x82\xD0\xB2\xD0\xB5\xD1\x82 1\r\n"},
        {"UTF-16 cut inside a character",
         "\xFF\xFE"
         "a\0b"s,
         850, "a\xEF\xBF\xBD"},
        {"nothing", "", 850, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeConsoleOutput(c.bytes, c.codePage), c.text) << c.name;
}

TEST(DecodeConsoleOutput, ABrokenUtf8ByteBecomesAReplacementCharacter) {
    EXPECT_EQ(decodeConsoleOutput("a\xFF"
                                  "b",
                                  kCodePageUtf8),
              "a\xEF\xBF\xBD"
              "b");
}

}  // namespace
}  // namespace rgw::platform
