#include "protection/discovery.hpp"

#include <gtest/gtest.h>

#include "protect_support.hpp"

namespace rgw::test {
namespace {

using protection::DiscordInstall;
using protection::findDiscordInstalls;

TEST(DiscordDiscovery, NoDiscordIsAnEmptyList) {
    TestPc pc;
    EXPECT_TRUE(findDiscordInstalls(pc.app().protection).empty());
}

TEST(DiscordDiscovery, TakesOnlyVersionFoldersAndSortsThem) {
    TestPc pc;
    for (const char* app : {"app-1.0.9", "app-1.0.10", "app-1.0.9212", "app-1.0.9a", "app-"})
        install(pc, coreDir("Discord", app), kStock);
    install(pc, coreDir("Discord", "app-1.0.9", "discord_desktop_core-1x"), kStock);
    install(pc, coreDir("DiscordPTB", "app-2.0"), kStock);
    install(pc, coreDir("DiscordCanary", "app-3.0"), kStock);
    install(pc, coreDir("DiscordDevelopment", "app-4.0"), kStock);
    const auto found = findDiscordInstalls(pc.app().protection);
    std::vector<std::string> got;
    for (const auto& in : found) got.push_back(in.flavor + " " + in.appDir.substr(in.appDir.rfind('\\') + 1));
    const std::vector<std::string> want = {"Discord app-1.0.9212",  "Discord app-1.0.9",          "Discord app-1.0.10",
                                           "DiscordCanary app-3.0", "DiscordDevelopment app-4.0", "DiscordPTB app-2.0"};
    EXPECT_EQ(got, want);
    for (const auto& in : found) EXPECT_TRUE(in.clean && in.coreAsar && !in.tampered()) << in.path;
}

TEST(DiscordDiscovery, JudgesTheLoader) {
    struct Case {
        const char* what;
        std::string text;  // empty: no loader
        bool exists, clean, oversize, tampered;
    } cases[] = {
        {"BOM and CRLF", "\xEF\xBB\xBFmodule.exports = require('./core.asar');\r\n", true, true, false, false},
        {"padded to 257 bytes", "module.exports = require('./core.asar');" + std::string(217, ' '), true, false, true,
         true},
        {"an extra statement", kEvil, true, false, false, true},
        {"missing", "", false, false, false, false},
    };
    for (const auto& c : cases) {
        TestPc pc;
        pc.file(coreDir() + "\\core.asar", "asar");
        if (!c.text.empty()) pc.file(loader(), c.text);
        const auto found = findDiscordInstalls(pc.app().protection);
        ASSERT_EQ(found.size(), 1u) << c.what;
        const DiscordInstall& in = found[0];
        EXPECT_EQ(in.exists, c.exists) << c.what;
        EXPECT_EQ(in.clean, c.clean) << c.what;
        EXPECT_EQ(in.oversize, c.oversize) << c.what;
        EXPECT_EQ(in.tampered(), c.tampered) << c.what;
        if (!c.exists) {
            EXPECT_EQ(in.size, 0u);
            EXPECT_NE(protection::installToJson(pc.app().protection, in).find("\"mtime\":\"\""), std::string::npos);
        }
    }
}

TEST(DiscordDiscovery, ALoaderThatCannotBeReadIsTampered) {
    TestPc pc;
    install(pc, coreDir(), kStock);
    pc.machine["faults"] = {{{"op", "read"}, {"path", "*\\index.js"}}};
    const auto found = findDiscordInstalls(pc.app().protection);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].tampered());
}

TEST(DiscordDiscovery, SortsTheNeighbours) {
    TestPc pc;
    install(pc, coreDir(), "require('./EVIL.js');\nmodule.exports = require('./core.asar');");
    pc.file(coreDir() + "\\evil.JS", "steal()");
    pc.file(coreDir() + "\\other.exe", "MZ");
    pc.file(coreDir() + "\\notes.txt", "hi");
    pc.file(coreDir() + "\\package.json", "{}");
    pc.file(coreDir() + "\\app\\x", "");
    pc.file(coreDir() + "\\stuff\\x", "");
    const auto found = findDiscordInstalls(pc.app().protection);
    ASSERT_EQ(found.size(), 1u);
    const DiscordInstall& in = found[0];
    ASSERT_EQ(in.extras.size(), 2u);
    for (const auto& e : in.extras) EXPECT_EQ(e.referenced, e.path.ends_with("evil.JS")) << e.path;
    ASSERT_EQ(in.others.size(), 2u);
    for (const auto& o : in.others) EXPECT_EQ(o.isDir, o.path.ends_with("stuff")) << o.path;
    const std::string json = protection::installToJson(pc.app().protection, in);
    EXPECT_NE(json.find("\"flavor\":\"Discord\",\"appDir\":"), std::string::npos);
    EXPECT_NE(json.find("\"tampered\":true"), std::string::npos);
    EXPECT_NE(json.find("\"isDir\":false,\"referenced\":true}"), std::string::npos);
}

TEST(DiscordDiscovery, PackageJsonMainOtherThanTheLoaderIsTampering) {
    const struct {
        const char* package;
        bool hijacked;
    } cases[] = {
        {"{\"name\":\"discord_desktop_core\",\"main\":\"index.js\"}", false},
        {"{\"main\":\"./index\"}", false},
        {"{\"main\":\".\\\\INDEX.JS\"}", false},
        {"{\"name\":\"discord_desktop_core\"}", false},
        {"not json", false},
        {"{\"main\":\"evil.js\"}", true},
        {"{\"main\":\"index.js\",\"main\":\"./evil\"}", true},  // Node keeps the last
    };
    for (const auto& c : cases) {
        TestPc pc;
        install(pc, coreDir(), kStock);
        pc.file(coreDir() + "\\evil.js", "steal()");
        pc.file(coreDir() + "\\package.json", c.package);
        const auto found = findDiscordInstalls(pc.app().protection);
        ASSERT_EQ(found.size(), 1u) << c.package;
        const DiscordInstall& in = found[0];
        EXPECT_TRUE(in.clean) << c.package;  // the loader itself is stock
        EXPECT_EQ(in.mainHijacked, c.hijacked) << c.package;
        EXPECT_EQ(in.tampered(), c.hijacked) << c.package;
        ASSERT_EQ(in.extras.size(), 1u);
        EXPECT_EQ(in.extras[0].referenced, c.hijacked) << c.package;
    }
}

// A folder of an install that is a link is judged by what it points at.
TEST(DiscordDiscovery, InstallsBehindLinksAreListedAndJudged) {
    TestPc pc;
    install(pc, coreDir(), kStock);
    const std::string tree = "C:\\Stash\\app";
    install(pc, tree + "\\modules\\discord_desktop_core-1\\discord_desktop_core", kEvil);
    pc.junction(kLocal + "\\Discord\\app-1.0.9999", tree);
    install(pc, "C:\\Stash\\module\\discord_desktop_core", kEvil);
    pc.junction(kLocal + "\\DiscordPTB\\app-1.0.5\\modules\\discord_desktop_core-3", "C:\\Stash\\module");
    const auto found = findDiscordInstalls(pc.app().protection);
    std::vector<std::string> got;
    for (const auto& in : found)
        got.push_back(in.path.substr(kLocal.size() + 1) + (in.tampered() ? " tampered" : " clean") +
                      (in.linked ? " linked" : ""));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "Discord\\app-1.0.9999\\modules\\discord_desktop_core-1\\discord_desktop_core\\index.js "
                       "tampered linked",
                       "Discord\\app-1.0.9001\\modules\\discord_desktop_core-1\\discord_desktop_core\\index.js clean",
                       "DiscordPTB\\app-1.0.5\\modules\\discord_desktop_core-3\\discord_desktop_core\\index.js "
                       "tampered linked"}));
}

}  // namespace
}  // namespace rgw::test
