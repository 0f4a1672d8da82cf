/*
 * Pins the exact results of the small protection helpers: recognising a stock loader, formatting
 * sizes and comparing paths, quoting and parsing JSON, buffering events, and writing and reading
 * the quarantine log. The inputs are literals and no simulated PC is needed, so a failure points
 * straight at one helper. The event test keeps state between its steps: draining hands over the
 * held messages and must leave the channel empty for the next push.
 */
#include <gtest/gtest.h>

#include "protection/discovery.hpp"
#include "protection/protect_common.hpp"
#include "protection/protect_json.hpp"
#include "protection/protect_quarantine.hpp"

namespace rgw::protection {
namespace {

TEST(ProtectionLoaderRule, NormalisesTheWaysAStockLoaderIsWritten) {
    // The accepted texts differ only in byte order mark, quote style, spacing and line ending. A
    // missing semicolon, a trailing comment, a statement in front or an empty text makes the
    // loader count as changed.
    struct Case {
        std::string text;
        bool clean;
    } cases[] = {
        {"module.exports = require('./core.asar');\n", true},
        {"\xEF\xBB\xBFmodule.exports = require(\"./core.asar\");\r\n", true},
        {"module.exports=require( './core.asar' );", true},
        {"\tmodule.exports   =   require('./core.asar');  ", true},
        {"module.exports = require('./core.asar')", false},
        {"module.exports = require('./core.asar'); // hi", false},
        {"require('./evil.js');module.exports = require('./core.asar');", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isStockLoader(c.text), c.clean) << c.text;
    EXPECT_TRUE(isStockLoader(kStockLoaderText));
    EXPECT_EQ(kStockLoaderText.size(), 41u);
}

TEST(ProtectionText, SizesPathsAndQuoting) {
    EXPECT_EQ(sizeText(1023), "1023 B");
    EXPECT_EQ(sizeText(1024), "1.0 KB");
    // The unit is picked before rounding: 1048575 is still below 1024 * 1024, so it stays in KB,
    // and 1023.999 rounds to 1024.0.
    EXPECT_EQ(sizeText(1048575), "1024.0 KB");
    EXPECT_EQ(sizeText(1048576), "1.0 MB");
    EXPECT_EQ(normalisePath("C:/a/b\\\\"), "C:\\a\\b");
    EXPECT_EQ(normalisePath("C:\\"), "C:\\");
    EXPECT_TRUE(isUnder("c:\\users\\X\\Discord\\a", "C:\\Users\\x\\discord"));
    // A folder counts as under itself, with or without a trailing backslash. A mere shared prefix
    // does not count, which keeps DiscordPTB out of Discord.
    EXPECT_TRUE(isUnder("C:\\a\\Discord", "C:\\a\\Discord\\"));
    EXPECT_FALSE(isUnder("C:\\a\\DiscordPTB\\x", "C:\\a\\Discord"));
    EXPECT_FALSE(isUnder("", "C:\\a"));
    EXPECT_FALSE(isPlainFullPath("C:\\a\\..\\b"));
    EXPECT_FALSE(isPlainFullPath("\\\\server\\share\\x"));
    EXPECT_TRUE(isPlainFullPath("C:\\a\\b.js"));
    EXPECT_EQ(dpQuote("a\"b\\c\n\r\t\x01"), "\"a\\\"b\\\\c\\n\\r\\t\\u0001\"");
    EXPECT_EQ(dpQuote("\xff"), "\"\xEF\xBF\xBD\"");  // a name that is not UTF-8 still makes valid JSON
}

TEST(ProtectionJson, ReadsByTheRules) {
    // One text covers several rules: the surrogate pair becomes a single four-byte character, the
    // unknown escape \q yields plain q, and text after the closing brace is ignored.
    auto v = parseJson(R"({"a":true,"a":false,"s":"x\u00e9\ud83d\ude00\q","n":-1.5e1,"o":[1,{"k":null}]} trailing)");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->boolOr("a", false));  // the first member wins
    EXPECT_EQ(v->stringOr("s"), "x\xC3\xA9\xF0\x9F\x98\x80q");
    EXPECT_EQ(v->numberOr("n"), -15);
    // A member of the wrong type gives the fallback and is not converted to text.
    EXPECT_EQ(v->stringOr("n"), "");
    EXPECT_TRUE(v->boolOr("missing", true));
    EXPECT_FALSE(parseJson("\"\\u12G4\""));
    EXPECT_FALSE(parseJson("{\"a\":"));
    // Nesting is accepted up to 64 levels and refused at 65.
    EXPECT_TRUE(parseJson(std::string(64, '[') + std::string(64, ']')));
    EXPECT_FALSE(parseJson(std::string(65, '[') + std::string(65, ']')));
    EXPECT_FALSE(parseJson(std::string(100000, '[')));  // deep input costs no deep stack
}

TEST(ProtectionEventChannel, KeepsTheNewest501) {
    ProtectionEvents events;
    for (int i = 0; i < 600; ++i) events.push("e", "{\"i\":" + std::to_string(i) + "}");
    std::vector<std::string> out;
    events.drain([&](const std::string& m) { out.push_back(m); });
    ASSERT_EQ(out.size(), 501u);
    // Pushing 0 to 599 and keeping 501 drops the first 99, numbers 0 to 98, so the oldest message
    // left is 99.
    EXPECT_EQ(out.front(), "{\"type\":\"dp\",\"ev\":\"e\",\"payload\":{\"i\":99}}");
    events.push("x", "");
    events.drain([&](const std::string& m) { EXPECT_EQ(m, "{\"type\":\"dp\",\"ev\":\"x\",\"payload\":{}}"); });
}

TEST(ProtectionQuarantineLog, WritesAndReadsItsLayout) {
    QuarantineItem a{
        "q1",  "backup", "index.js", "C:\\x\\index.js", "C:\\q\\dp-q1\\index.js.rgwq", "why", "2026-12-13 03:15",
        false, 41};
    EXPECT_EQ(quarantineLogText({}), "[\n\n]\n");
    const std::string text = quarantineLogText({a, a});
    EXPECT_EQ(text.substr(0, 2), "[\n");
    EXPECT_NE(text.find("},\n{"), std::string::npos);
    EXPECT_NE(
        text.find("{\"id\":\"q1\",\"kind\":\"backup\",\"name\":\"index.js\",\"original\":\"C:\\\\x\\\\index.js\","
                  "\"stored\":\"C:\\\\q\\\\dp-q1\\\\index.js.rgwq\",\"reason\":\"why\",\"when\":\"2026-12-13 03:15\","
                  "\"isDir\":false,\"size\":41,\"sizeText\":\"41 B\"}"),
        std::string::npos);
    std::vector<QuarantineItem> back;
    ASSERT_TRUE(parseQuarantineLog(text, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].stored, a.stored);
    EXPECT_EQ(back[0].size, 41u);
    // Reuses the vector that held two items, so parsing must replace its contents and not append
    // to them. The number 3 is skipped like the record without an id.
    ASSERT_TRUE(parseQuarantineLog("[{\"kind\":\"moved\"},{\"id\":\"q2\"},3]", back));
    EXPECT_EQ(back.size(), 1u);  // a record without id is invisible
    EXPECT_FALSE(parseQuarantineLog("{}", back));
}

}  // namespace
}  // namespace rgw::protection
