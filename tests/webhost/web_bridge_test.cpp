#include "webhost/web_bridge.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <thread>

#include "common/text.hpp"
#include "support/test_pc.hpp"
#include "webhost/embedded_assets.hpp"
#include "webhost/page_assets.hpp"

namespace rgw {
namespace {

std::string tokenOf(const std::string& url) {
    return url.substr(url.find("rgw=") + 4);
}

// Reads the bridge's event stream on a thread until it holds `until`; returns
// once the bridge counts the stream as a page.
std::thread listenUntil(WebBridge& bridge, const httplib::Headers& auth, std::string& received, std::string until) {
    // One answer read here first: cpp-httplib's client makes its response
    // parser's static regex on first use, behind a guard that ThreadSanitizer
    // cannot see in the uninstrumented library, so a first use on two threads
    // at once is reported as a race.
    httplib::Client("127.0.0.1", bridge.port()).Get("/");
    std::thread listener([&bridge, auth, &received, until] {
        httplib::Client events("127.0.0.1", bridge.port());
        events.Get("/events", auth, [&](const char* data, size_t n) {
            received.append(data, n);
            return received.find(until) == std::string::npos;
        });
    });
    for (int i = 0; i < 200 && !bridge.pageReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return listener;
}

TEST(WebBridge, ServesThePageOnlyWithTheTokenAndTheLoopbackHost) {
    test::TestPc pc;
    App& app = pc.app();
    WebBridge bridge({0, false, {}, 3000});
    ASSERT_TRUE(bridge.start(app));
    const std::string token = tokenOf(bridge.url());
    httplib::Client client("127.0.0.1", bridge.port());

    auto ok = client.Get("/ui/app.html?rgw=" + token);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_NE(ok->body.find("<head><script>"), std::string::npos);  // the webview shim comes first
    EXPECT_NE(ok->body.find("var token = \"" + token + "\";"), std::string::npos);
    EXPECT_FALSE(ok->has_header("Set-Cookie"));

    const struct {
        std::string path;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"/ui/app.html", {}, 403},
        {"/ui/app.html?rgw=wrong", {}, 403},
        {"/ui/app.html?rgw=" + token, {{"Host", "evil.example:" + std::to_string(bridge.port())}}, 403},
        {"/ui/app.html", {{"X-Rgw-Token", token}, {"Origin", "http://evil.example"}}, 403},
        {"/ui/app.html", {{"X-Rgw-Token", token}}, 200},
        {"/ui/../machine.json", {{"X-Rgw-Token", token}}, 404},
        {"/ui/missing.js", {{"X-Rgw-Token", token}}, 404},
    };
    for (const auto& c : cases) {
        auto res = client.Get(c.path, c.headers);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
    }
    bridge.stop();
}

// What lies in ui\ beside the exe is never what the page gets: a standard
// user cannot write there, and an older release's page may still be there.
TEST(WebBridge, ServesThePageAndItsAssetsFromTheProgramWhateverLiesBesideTheExe) {
    const std::string ui = "C:\\Program Files\\Rigwarden\\ui\\";
    const nlohmann::json unwritable = {{{"op", "write"}, {"path", "C:\\Program Files\\Rigwarden\\*"}},
                                       {{"op", "create"}, {"path", "C:\\Program Files\\Rigwarden\\*"}}};
    const std::string older = "<html><head></head><body>older release</body></html>";
    const struct {
        const char* name;
        bool writable;
        std::map<std::string, std::string> planted;
    } cases[] = {
        {"a standard user's Program Files", false, {}},
        {"an older release's files a standard user cannot replace",
         false,
         {{"app.html", older},
          {"app.html.stamp", format("%016llx", static_cast<unsigned long long>(pageFingerprint(older)))},
          {"covers\\fn.jpg", "older cover"},
          {"discord-protect\\dp.js", "older script"}}},
        {"a page edited in place", true, {{"app.html", older}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestPc pc;
        if (!c.writable) pc.machine["faults"] = unwritable;
        for (const auto& [name, content] : c.planted) pc.file(ui + name, content);
        WebBridge bridge({0, false, {}, 3000});
        ASSERT_TRUE(bridge.start(pc.app()));
        const std::string token = tokenOf(bridge.url());
        httplib::Client client("127.0.0.1", bridge.port());
        for (const char* asset : {"app.html", "covers/fn.jpg", "discord-protect/dp.js", "discord-protect/dp.css"}) {
            auto res = client.Get(std::string("/ui/") + asset, {{"X-Rgw-Token", token}});
            ASSERT_TRUE(res) << asset;
            EXPECT_EQ(res->status, 200) << asset;
            std::string ours(*assets::find(asset));
            if (std::string_view(asset) == "app.html") ours = injectScript(ours, webviewShim(token));
            EXPECT_TRUE(res->body == ours) << asset << " is not the program's own";
        }
        bridge.stop();
        for (const auto& [name, content] : c.planted) EXPECT_EQ(pc.read(ui + name), content) << name;
    }
}

TEST(WebBridge, CarriesMessagesBothWays) {
    test::TestPc pc;
    App& app = pc.app();
    WebBridge bridge({0, false, {}, 3000});
    ASSERT_TRUE(bridge.start(app));
    const httplib::Headers auth = {{"X-Rgw-Token", tokenOf(bridge.url())}};

    httplib::Client poster("127.0.0.1", bridge.port());
    auto res = poster.Post("/msg", auth, R"({"cmd":"saveSettings"})", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 204);
    EXPECT_EQ(bridge.nextMessage().value_or(""), R"({"cmd":"saveSettings"})");
    EXPECT_FALSE(bridge.pageReady());

    std::string received;
    std::thread listener = listenUntil(bridge, auth, received, "\"ok\":true");
    ASSERT_TRUE(bridge.pageReady());
    bridge.post(R"({"ok":true,"toast":true,"text":"Done."})");
    listener.join();
    EXPECT_NE(received.find("data: {\"ok\":true,\"toast\":true,\"text\":\"Done.\"}\n\n"), std::string::npos);
    bridge.stop();
}

// The data of the first server-sent event in a stream, as a browser reads it.
std::string firstEventData(const std::string& stream) {
    std::string data;
    bool any = false;
    size_t at = 0;
    for (;;) {
        size_t end = stream.find_first_of("\r\n", at);
        if (end == std::string::npos) break;
        const std::string line = stream.substr(at, end - at);
        at = end + (stream.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (line.empty()) {
            if (any) break;
            continue;
        }
        if (line.rfind("data:", 0) != 0) continue;
        if (any) data += '\n';
        data += line.substr(line.size() > 5 && line[5] == ' ' ? 6 : 5);
        any = true;
    }
    return data;
}

TEST(WebBridge, AMessageHoldingLineBreaksArrivesAsOneEvent) {
    test::TestPc pc;
    App& app = pc.app();
    WebBridge bridge({0, false, {}, 3000});
    ASSERT_TRUE(bridge.start(app));
    const httplib::Headers auth = {{"X-Rgw-Token", tokenOf(bridge.url())}};
    std::string received;
    std::thread listener = listenUntil(bridge, auth, received, "}\n\n");
    ASSERT_TRUE(bridge.pageReady());
    const std::string text = "{\n\"ok\":true,\r\n\"text\":\"Done.\"\r}";
    bridge.post(text);
    listener.join();
    const auto j = nlohmann::json::parse(firstEventData(received), nullptr, false);
    ASSERT_TRUE(j.is_object()) << received;
    EXPECT_EQ(j["text"], "Done.");
    bridge.stop();
}

TEST(WebBridge, ServablePaths) {
    const struct {
        const char* path;
        bool ok;
    } cases[] = {{"app.html", true}, {"covers/fn.jpg", true}, {"discord-protect/dp.js", true},
                 {"../x", false},    {"a/../b", false},       {".hidden", false},
                 {"a//b", false},    {"a\\b", false},         {"", false}};
    for (const auto& c : cases) EXPECT_EQ(isServablePath(c.path), c.ok) << c.path;
}

}  // namespace
}  // namespace rgw

namespace rgw {
namespace {

// A shell whose browser "starts" but never shows the page, as a broken
// default-browser association does. It notes the profile it was given.
class SilentBrowserShell final : public platform::Shell {
public:
    explicit SilentBrowserShell(platform::Shell& real) : real_(real) {}
    std::string knownFolder(platform::KnownFolder f) override { return real_.knownFolder(f); }
    bool open(const std::string& t) override { return real_.open(t); }
    bool runAs(const std::string& e, const std::string& a) override { return real_.runAs(e, a); }
    bool openAppWindow(const std::string&, const std::string& profileFolder) override {
        profiles.push_back(profileFolder);
        return true;
    }
    bool askYesNo(const std::string& t, const std::string& x) override { return real_.askYesNo(t, x); }
    bool setClipboardText(const std::string& t) override { return real_.setClipboardText(t); }
    bool clearClipboard() override { return real_.clearClipboard(); }

    std::vector<std::string> profiles;

private:
    platform::Shell& real_;
};

TEST(WebBridge, AWindowWhosePageNeverArrivesHandsOverToTheFallback) {
    test::TestPc pc;
    auto& sim = pc.sim();
    SilentBrowserShell shell(sim.shell);
    platform::Platform p = sim.platform;
    platform::Platform silent{p.files, p.registry, p.processes, p.console, shell, p.tray, p.system, p.clock};
    App app(silent);
    WebBridge::Options options;
    options.connectTimeoutMs = 50;
    WebBridge bridge(options);
    ASSERT_TRUE(bridge.start(app));
    EXPECT_FALSE(bridge.failed());
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_TRUE(bridge.failed());
    bridge.stop();
    // Its own profile, in the data folder: nothing of the page lands in the user's browser.
    EXPECT_EQ(shell.profiles, std::vector<std::string>{app.dataFolder() + "\\browser"});

    WebBridge::Options quiet;
    quiet.openWindow = false;  // --no-open: nobody is waited for
    quiet.connectTimeoutMs = 0;
    WebBridge unopened(quiet);
    ASSERT_TRUE(unopened.start(app));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(unopened.failed());
    unopened.stop();
}

}  // namespace
}  // namespace rgw

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rgw {
namespace {

// A raw connection that sends what it is given and then just stays open.
class HeldConnection {
public:
    HeldConnection(int port, const std::string& sent) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            connected = send(fd_, sent.data(), sent.size(), 0) == static_cast<ssize_t>(sent.size());
    }
    ~HeldConnection() {
        if (fd_ >= 0) close(fd_);
    }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;
    // The first bytes the server sends back within the time given.
    std::string firstAnswer(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return {};
        char buf[512];
        const ssize_t got = recv(fd_, buf, sizeof buf, 0);
        return got > 0 ? std::string(buf, static_cast<size_t>(got)) : std::string();
    }
    bool connected = false;

private:
    int fd_ = -1;
};

struct HardenedBridge : ::testing::Test {
    test::TestPc pc;
    App& app = pc.app();
    WebBridge bridge{{0, false, {}, 3000}};
    std::string token;
    HardenedBridge() {
        if (bridge.start(app)) token = tokenOf(bridge.url());
    }
    ~HardenedBridge() override { bridge.stop(); }
    // A client that gives up after a second: an answer must come well within it.
    httplib::Client client() {
        httplib::Client c("127.0.0.1", bridge.port());
        c.set_connection_timeout(1, 0);
        c.set_read_timeout(1, 0);
        c.set_write_timeout(1, 0);
        return c;
    }
};

TEST_F(HardenedBridge, OpenEventStreamsAndHalfSentRequestsDoNotStallThePage) {
    ASSERT_FALSE(token.empty());
    const std::string host = "Host: 127.0.0.1:" + std::to_string(bridge.port()) + "\r\n";
    std::vector<std::unique_ptr<HeldConnection>> held;
    for (int i = 0; i < 8; ++i)
        held.push_back(std::make_unique<HeldConnection>(
            bridge.port(), "GET /events HTTP/1.1\r\n" + host + "X-Rgw-Token: " + token + "\r\n\r\n"));
    for (int i = 0; i < 12; ++i)
        held.push_back(std::make_unique<HeldConnection>(bridge.port(), "GET /ui/app.html HTTP/1.1\r\n" + host));
    for (const auto& h : held) ASSERT_TRUE(h->connected);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the server take them all up

    auto page = client().Get("/ui/app.html?rgw=" + token);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    auto msg = client().Post("/msg", {{"X-Rgw-Token", token}}, R"({"cmd":"saveSettings"})", "text/plain");
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->status, 204);
}

// A request without the token is answered from its headers: its body is
// never waited for, so a stranger cannot hold a worker by sending it slowly.
TEST_F(HardenedBridge, ARequestWithoutTheTokenIsRefusedBeforeItsBody) {
    ASSERT_FALSE(token.empty());
    HeldConnection stranger(bridge.port(), "POST /msg HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(bridge.port()) +
                                               "\r\nContent-Type: text/plain\r\nContent-Length: 60000\r\n\r\n");
    ASSERT_TRUE(stranger.connected);
    const std::string answer = stranger.firstAnswer(1000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 403", 0), 0u) << answer;
}

TEST_F(HardenedBridge, AnOversizedMessageIsRefusedAndNotKept) {
    ASSERT_FALSE(token.empty());
    auto big = client().Post("/msg", {{"X-Rgw-Token", token}}, std::string(1024 * 1024, 'x'), "text/plain");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_FALSE(bridge.nextMessage());
    auto fits = client().Post("/msg", {{"X-Rgw-Token", token}}, std::string(1000, ' ') + "{}", "text/plain");
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->status, 204);
}

// Browsers say who made a request: another page, even one on another port of
// this machine (the same site), gets nothing, token or not.
TEST_F(HardenedBridge, OnlyTheUsersOwnAndThePagesOwnBrowserRequestsAreServed) {
    ASSERT_FALSE(token.empty());
    const struct {
        const char* site;  // Sec-Fetch-Site; null: not sent, as by a plain client
        int status;
    } cases[] = {{nullptr, 204},     {"same-origin", 204}, {"none", 204},
                 {"same-site", 403}, {"cross-site", 403},  {"elsewhere", 403}};
    for (const auto& c : cases) {
        httplib::Headers headers = {{"X-Rgw-Token", token}};
        if (c.site) headers.emplace("Sec-Fetch-Site", c.site);
        auto res = client().Post("/msg", headers, R"({"cmd":"hostCaps"})", "text/plain");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << (c.site ? c.site : "(none)");
    }
}

TEST_F(HardenedBridge, TheTokenComesInItsHeaderOrTheAddressAndNeverAsACookie) {
    ASSERT_FALSE(token.empty());
    std::string near = token;
    near.back() = near.back() == '0' ? '1' : '0';
    const struct {
        std::string query;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"", {}, 403},
        {"", {{"X-Rgw-Token", token}}, 204},
        {"?rgw=" + token, {}, 204},
        {"", {{"Cookie", "rgw=" + token}}, 403},
        {"", {{"X-Rgw-Token", near}}, 403},
        {"", {{"X-Rgw-Token", token.substr(0, token.size() - 1)}}, 403},
        {"", {{"X-Rgw-Token", token + "0"}}, 403},
        {"", {{"X-Rgw-Token", ""}}, 403},
        {"?rgw=" + near, {}, 403},
    };
    for (const auto& c : cases) {
        auto res = client().Post("/msg" + c.query, c.headers, R"({"cmd":"hostCaps"})", "text/plain");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << c.query << " " << (c.headers.empty() ? "" : c.headers.begin()->first);
    }
}

// No other page may frame an answer, and none names the page's address (which
// holds the token) to a site the page reaches out to.
TEST_F(HardenedBridge, EveryAnswerForbidsFramingAndReferrers) {
    ASSERT_FALSE(token.empty());
    for (const std::string& path :
         std::vector<std::string>{"/ui/app.html?rgw=" + token, "/ui/missing.js?rgw=" + token, "/ui/app.html"}) {
        auto res = client().Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"), "frame-ancestors 'none'") << path;
        EXPECT_EQ(res->get_header_value("X-Frame-Options"), "DENY") << path;
        EXPECT_EQ(res->get_header_value("Referrer-Policy"), "no-referrer") << path;
        EXPECT_FALSE(res->has_header("Set-Cookie")) << path;
    }
}

// Streams asked for by another site's page are refused before they can take
// the page's place, even when the browser sends them with the token.
TEST_F(HardenedBridge, StreamsAskedForByAnotherSiteDoNotTakeThePagesPlace) {
    ASSERT_FALSE(token.empty());
    std::string received;
    std::thread listener = listenUntil(bridge, {{"X-Rgw-Token", token}}, received, "\"still\"");
    ASSERT_TRUE(bridge.pageReady());
    for (int i = 0; i < 3; ++i) {
        auto res = client().Get("/events?rgw=" + token, {{"Sec-Fetch-Site", "same-site"}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
    }
    bridge.post(R"({"type":"still"})");
    listener.join();
    EXPECT_NE(received.find(R"(data: {"type":"still"})"), std::string::npos) << received;
}

TEST(WebBridge, TokenMatchesOnlyTheWholeToken) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    const struct {
        std::string given;
        bool match;
    } cases[] = {
        {token, true},
        {"1123456789abcdef0123456789abcdef", false},  // first character differs
        {"0123456789abcdef0123456789abcdee", false},  // last character differs
        {token.substr(0, 31), false},
        {token + "f", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(tokenMatches(c.given, token), c.match) << c.given;
    EXPECT_FALSE(tokenMatches("", ""));  // no token set: nothing gets in
}

TEST_F(HardenedBridge, ASecondInstanceOnATakenPortFailsToStart) {
    ASSERT_FALSE(token.empty());
    WebBridge second({bridge.port(), false, {}, 3000});
    EXPECT_FALSE(second.start(app));
    second.stop();
    // The first still answers every request.
    for (int i = 0; i < 4; ++i) {
        auto page = client().Get("/ui/app.html?rgw=" + token);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
    }
}

// A stop that comes at once (a window that cannot open, an Exit during
// start-up) must end the listener: it used to wait for ever in accept.
TEST(WebBridge, AStopRightAfterTheStartEndsTheListener) {
    test::TestPc pc;
    App& app = pc.app();
    for (int i = 0; i < 50; ++i) {
        WebBridge::Options quiet;
        quiet.openWindow = false;
        WebBridge bridge(quiet);
        ASSERT_TRUE(bridge.start(app));
        bridge.stop();
    }
}

}  // namespace
}  // namespace rgw
