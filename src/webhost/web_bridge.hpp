#pragma once
// The loopback browser bridge: an HTTP server on 127.0.0.1 that serves the
// page and its assets from the program's own embedded copy (never from the
// ui folder beside the executable) and carries messages both ways (POST
// for page-to-native, server-sent events for native-to-page). Every request
// needs this run's random token (in the address as ?rgw= or in the
// X-Rgw-Token header; never a cookie, which the browser shares with every port
// of 127.0.0.1) and a Host header naming the loopback address. A browser's
// request made by another site's page is refused and no page may frame ours,
// so other sites and DNS rebinding get nothing.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/page_host.hpp"

namespace rgw {

class WebBridge final : public PageHost {
public:
    struct Options {
        int port = 0;            // 0: any free port
        bool openWindow = true;  // open an app window, else only announce the address
        std::function<void(const std::string& url)> announce;
        int closeGraceMs = 3000;       // a page gone this long counts as a closed window
        int connectTimeoutMs = 20000;  // an opened window whose page never connects counts as failed
    };

    // No page message comes near this; a bigger body is refused with 413.
    static constexpr size_t kMaxBody = 64 * 1024;
    // Event streams held at once: a page load beyond them takes over the oldest.
    static constexpr size_t kMaxStreams = 2;
    // Workers: the streams, a page load's requests and room for stalled connections.
    static constexpr size_t kWorkers = 32;
    // A connection that sends nothing for this long is dropped.
    static constexpr int kReadTimeoutSec = 2;

    explicit WebBridge(Options options);
    ~WebBridge() override;
    bool start(App& app) override;
    void stop() override;
    void post(const std::string& json) override;
    bool pageReady() override;
    std::optional<std::string> nextMessage() override;
    void poll(App& app) override;
    void show(App& app) override;
    void windowOp(const std::string& json) override;
    // A browser app window has its own frame and ignores minimise and drag.
    std::string windowCaps() const override { return R"({"type":"hostCaps","frame":true,"ops":["fit","close"]})"; }
    bool failed() override;

    std::string url() const;  // with the token
    int port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The script that gives a plain browser page the window.chrome.webview API,
// sending the run's token with each of its requests.
std::string webviewShim(const std::string& token);
// The given token is the run's, compared in time that does not depend on where they differ.
bool tokenMatches(std::string_view given, std::string_view token);
// Inserts a script at the start of the page's head (or of the page).
std::string injectScript(const std::string& html, const std::string& script);
// One server-sent event carrying data, whatever line breaks it holds.
std::string sseEvent(std::string_view data);
// A page asset path (below /ui/) of plain names: no "..", no hidden files.
bool isServablePath(const std::string& relative);

}  // namespace rgw
