#include <gtest/gtest.h>
#include <httplib.h>

#include "support/test_pc.hpp"
#include "webhost/web_bridge.hpp"

namespace rgw {
namespace {

// The page's icon is the exe's drawing, behind the run's token like every other request.
TEST(WebBridge, ServesTheProgramsIconAsTheFavicon) {
    test::TestPc pc;
    App& app = pc.app();
    WebBridge bridge({0, false, {}, 3000});
    ASSERT_TRUE(bridge.start(app));
    const std::string url = bridge.url();
    const std::string token = url.substr(url.find("rgw=") + 4);
    httplib::Client client("127.0.0.1", bridge.port());

    auto res = client.Get("/favicon.svg?rgw=" + token);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/svg+xml");
    EXPECT_EQ(res->body.rfind("<svg", 0), 0u);

    auto refused = client.Get("/favicon.svg");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    bridge.stop();
}

}  // namespace
}  // namespace rgw
