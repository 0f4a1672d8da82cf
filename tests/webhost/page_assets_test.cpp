#include "webhost/page_assets.hpp"

#include <gtest/gtest.h>

#include "common/text.hpp"
#include "support/test_pc.hpp"
#include "webhost/embedded_assets.hpp"

namespace rgw {
namespace {

const std::string kUi = "C:\\Program Files\\Rigwarden\\ui\\";

TEST(PageAssets, WritesThePageCoversAndProtectionFiles) {
    test::TestPc pc;
    pc.machine["writableFolders"] = {"C:\\Program Files\\Rigwarden"};  // an install the user owns
    App& app = pc.app();
    EXPECT_EQ(writePageAssets(app), kUi + "app.html");
    for (const char* name : {"app.html", "covers\\fn.jpg", "covers\\val.jpg", "covers\\mc.jpg",
                             "discord-protect\\dp.js", "discord-protect\\dp.css"})
        EXPECT_TRUE(pc.exists(kUi + name)) << name;
    EXPECT_EQ(pc.read(kUi + "app.html"), std::string(*assets::find("app.html")));
}

TEST(PageAssets, KeepsAnEditedPageButReplacesAStalePageItWroteItself) {
    test::TestPc pc;
    pc.machine["writableFolders"] = {"C:\\Program Files\\Rigwarden"};  // an install the user owns
    App& app = pc.app();
    writePageAssets(app);

    // An older release's page, written by the program and untouched since.
    const std::string older = "<html>older release</html>";
    pc.file(kUi + "app.html", older);
    pc.file(kUi + "app.html.stamp", format("%016llx", static_cast<unsigned long long>(pageFingerprint(older))));
    writePageAssets(app);
    EXPECT_EQ(pc.read(kUi + "app.html"), std::string(*assets::find("app.html")));

    // The user's own edit stays, and so does a page with no stamp at all.
    pc.file(kUi + "app.html", "<html>my theme</html>");
    writePageAssets(app);
    EXPECT_EQ(pc.read(kUi + "app.html"), "<html>my theme</html>");

    pc.file(kUi + "discord-protect\\dp.js", "tampered");
    writePageAssets(app);
    EXPECT_EQ(pc.read(kUi + "discord-protect\\dp.js"), std::string(*assets::find("discord-protect/dp.js")));
}

}  // namespace
}  // namespace rgw
