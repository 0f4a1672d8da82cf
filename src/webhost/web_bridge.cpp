#include "webhost/web_bridge.hpp"

#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "common/text.hpp"
#include "core/app.hpp"
#include "webhost/embedded_assets.hpp"
#include "webhost/host_window.hpp"
#include "webhost/message_queue.hpp"
#include "webhost/page_assets.hpp"

namespace rgw {

namespace {

// webviewShim puts the run's token in place of RGW_TOKEN. It rides on every
// request the shim makes, never in a cookie, which the browser would share
// with every other port of 127.0.0.1.
const char kShim[] = R"JS((function () {
  if (window.chrome && window.chrome.webview) return;
  var token = RGW_TOKEN;
  var listeners = [];
  function deliver(data) {
    var ev = new MessageEvent('message', { data: data });
    listeners.slice().forEach(function (f) { try { f(ev); } catch (e) { console.error(e); } });
  }
  // A fit goes on to the page, which sizes its window in CSS pixels from its own screen.
  function hostOp(d) {
    if (d.op === 'hide' || d.op === 'close') {
      window.close();
    } else if (d.op === 'show') {
      window.focus();
    }
  }
  // The page learns the stream's state as {type:'rgwLink'} messages: down when
  // it fails or falls silent (snapshots come every 1.5 s), up when it is back.
  var up = null, heard = 0, events = null, opened = null;
  function link(state) {
    if (state === up) return;
    up = state;
    deliver({ type: 'rgwLink', up: state });
  }
  var sending = new Promise(function (resolve) { opened = resolve; });
  function connect() {
    // EventSource sends no headers of its own choosing: the token goes in its address.
    events = new EventSource('/events?rgw=' + encodeURIComponent(token));
    events.addEventListener('open', function () { heard = Date.now(); link(true); opened(); });
    events.addEventListener('error', function () {
      opened();
      link(false);
      // A closed stream is not retried by the browser; this keeps trying.
      if (events.readyState === 2) setTimeout(connect, 2000);
    });
    events.onmessage = function (e) {
      heard = Date.now();
      link(true);
      var data;
      try { data = JSON.parse(e.data); } catch (err) { return; }
      if (data && data.type === 'rgwHost' && data.op !== 'fit') { hostOp(data); return; }
      deliver(data);
    };
  }
  connect();
  setInterval(function () {
    if (up && Date.now() - heard > 6000) {
      link(false);
      events.close();
      connect();
    }
  }, 1000);
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage: function (m) {
      // Only strings reach the native side, as with WebView2's string messages.
      if (typeof m !== 'string') return;
      sending = sending.then(function () {
        return fetch('/msg', { method: 'POST', body: m, headers: { 'Content-Type': 'text/plain', 'X-Rgw-Token': token } });
      }).catch(function () {});
    },
    addEventListener: function (type, f) { if (type === 'message') listeners.push(f); },
    removeEventListener: function (type, f) {
      if (type === 'message') listeners = listeners.filter(function (x) { return x !== f; });
    }
  };
})();)JS";

constexpr char kTokenHeader[] = "X-Rgw-Token";
constexpr std::string_view kTokenSlot = "RGW_TOKEN";

// 128 random bits from the system's CSPRNG, as 32 hex digits. Empty when
// there is no randomness to be had: then nothing matches it, the page never
// connects and the fallback window takes over.
std::string randomToken() {
    unsigned char bits[16];
    if (sodium_init() < 0) return {};
    randombytes_buf(bits, sizeof bits);
    char hex[sizeof bits * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bits, sizeof bits);
    return hex;
}

const char* contentType(const std::string& path) {
    const std::string p = toLower(path);
    if (endsWith(p, ".html")) return "text/html; charset=utf-8";
    if (endsWith(p, ".js")) return "text/javascript; charset=utf-8";
    if (endsWith(p, ".css")) return "text/css; charset=utf-8";
    if (endsWith(p, ".jpg") || endsWith(p, ".jpeg")) return "image/jpeg";
    if (endsWith(p, ".png")) return "image/png";
    if (endsWith(p, ".svg")) return "image/svg+xml";
    if (endsWith(p, ".json")) return "application/json";
    return "application/octet-stream";
}

// The app window's own browser profile: its history, storage and cache stay
// in the data folder, out of the user's browser.
std::string browserProfile(App& app) {
    return app.dataFile("browser");
}

}  // namespace

std::string webviewShim(const std::string& token) {
    std::string shim = kShim;
    // A JSON string is a JavaScript string; the token is hex, so nothing in it can end the script.
    shim.replace(shim.find(kTokenSlot), kTokenSlot.size(), nlohmann::json(token).dump());
    return shim;
}

bool tokenMatches(std::string_view given, std::string_view token) {
    // The time taken tells nothing of how much of a guess was right.
    return !token.empty() && given.size() == token.size() &&
           sodium_memcmp(given.data(), token.data(), token.size()) == 0;
}

std::string injectScript(const std::string& html, const std::string& script) {
    const std::string tag = "<script>" + script + "</script>";
    const std::string lower = toLower(html);
    size_t head = lower.find("<head");
    if (head != std::string::npos) {
        const size_t close = html.find('>', head);
        if (close != std::string::npos) return html.substr(0, close + 1) + tag + html.substr(close + 1);
    }
    return tag + html;
}

std::string sseEvent(std::string_view data) {
    // A line break ends an SSE line, so each line of the text gets its own
    // data field; the browser joins them again with line feeds.
    std::string out = "data: ";
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' || data[i] == '\n') {
            if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
            out += "\ndata: ";
        } else {
            out += data[i];
        }
    }
    out += "\n\n";
    return out;
}

bool isServablePath(const std::string& relative) {
    if (relative.empty()) return false;
    for (const auto& part : split(relative, '/')) {
        if (part.empty() || part[0] == '.') return false;
        for (unsigned char c : part)
            if (!(std::isalnum(c) || c == '.' || c == '_' || c == '-')) return false;
    }
    return true;
}

struct SseClient {
    std::deque<std::string> queue;
    bool closed = false;
    bool replaced = false;  // a newer page load took this stream's place
};

// Only this listener may have its port: with port sharing a second instance
// would take half the requests.
void exclusiveSocket(socket_t sock) {
    int yes = 1;
#ifdef _WIN32
    // SO_REUSEADDR would override this, so it is the only option set.
    setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof(yes));
#else
    // Lets a restart rebind past TIME_WAIT; without SO_REUSEPORT a port that
    // is listened on still cannot be bound twice.
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
#endif
}

struct WebBridge::Impl {
    Options options;
    httplib::Server server;
    std::thread serverThread;
    std::atomic<bool> listenEnded{false};
    std::string token = randomToken();
    int port = 0;
    App* app = nullptr;
    MessageQueue inbox;

    std::mutex clientsMutex;
    std::condition_variable clientsCv;
    std::vector<std::shared_ptr<SseClient>> clients;
    bool stopping = false;

    std::atomic<int> connected{0};
    std::atomic<bool> everConnected{false};
    std::atomic<uint32_t> lostAt{0};
    std::atomic<bool> lost{false};
    std::atomic<bool> hidden{false};
    uint32_t openedAt = 0;
    bool windowOpened = false;

    std::string origin(const char* host) const { return format("http://%s:%d", host, port); }

    // The Host header must name this loopback listener (no DNS rebinding); a
    // browser's request made by another page, even one on another port of this
    // machine (the same site), is refused, as is another Origin; and the run's
    // token must come along, in its header or the address.
    bool allowed(const httplib::Request& req) const {
        const std::string host = req.get_header_value("Host");
        if (host != format("127.0.0.1:%d", port) && host != format("localhost:%d", port)) return false;
        if (req.has_header("Sec-Fetch-Site")) {
            const std::string site = req.get_header_value("Sec-Fetch-Site");
            if (site != "same-origin" && site != "none") return false;
        }
        const std::string from = req.get_header_value("Origin");
        if (!from.empty() && from != origin("127.0.0.1") && from != origin("localhost")) return false;
        const std::string given =
            req.has_header(kTokenHeader) ? req.get_header_value(kTokenHeader) : req.get_param_value("rgw");
        return tokenMatches(given, token);
    }

    void limits() {
        // On every answer, refusals too: no other page may frame one, a link
        // or request from the page names no address (the page's holds the
        // token), and nothing is kept in a cache.
        server.set_default_headers({
            {"Content-Security-Policy", "frame-ancestors 'none'"},
            {"X-Frame-Options", "DENY"},
            {"Referrer-Policy", "no-referrer"},
            {"X-Content-Type-Options", "nosniff"},
            {"Cache-Control", "no-store"},
        });
        server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
        server.set_socket_options(exclusiveSocket);
        server.set_payload_max_length(kMaxBody);
        server.set_read_timeout(kReadTimeoutSec, 0);
        server.set_write_timeout(5, 0);
        server.set_keep_alive_timeout(kReadTimeoutSec);
        server.set_keep_alive_max_count(100);
    }

    void routes() {
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (allowed(req)) return httplib::Server::HandlerResponse::Unhandled;
            res.status = 403;
            res.set_content("Forbidden", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        });
        server.Get(R"(/ui/(.+))", [this](const httplib::Request& req, httplib::Response& res) { serveFile(req, res); });
        server.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
            // An address that holds the token keeps it, so the page loads.
            const bool inAddress = tokenMatches(req.get_param_value("rgw"), token);
            res.set_redirect(inAddress ? "/ui/app.html?rgw=" + token : "/ui/app.html");
        });
        server.Get("/favicon.svg", [](const httplib::Request&, httplib::Response& res) {
            auto icon = assets::find("icon/rigwarden.svg");  // the exe's icon, from the same drawing
            if (!icon) return void(res.status = 404);
            res.set_content(std::string(*icon), "image/svg+xml");
        });
        server.Post("/msg", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.body.size() > kMaxBody) {  // a body sent without a declared length
                res.status = 413;
                return;
            }
            inbox.push(req.body);
            if (app) app->pc.tray.wake();
            res.status = 204;
        });
        server.Get("/events", [this](const httplib::Request&, httplib::Response& res) { openEvents(res); });
    }

    // The page and everything it loads come from the program's own copy: the
    // ui folder beside the exe may be unwritable (Program Files for a standard
    // user) or hold an older release's page, and it is no place to load
    // script from.
    void serveFile(const httplib::Request& req, httplib::Response& res) {
        const std::string rel = req.matches[1];
        const auto data = isServablePath(rel) ? assets::find(rel) : std::nullopt;
        if (!data) {
            res.status = 404;
            return;
        }
        if (rel == "app.html")
            res.set_content(injectScript(std::string(*data), webviewShim(token)), contentType(rel));
        else
            res.set_content(data->data(), data->size(), contentType(rel));
    }

    // Only requests past allowed(), so with the token, get here: a stream
    // opened by anyone else never takes a page's place.
    void openEvents(httplib::Response& res) {
        auto client = std::make_shared<SseClient>();
        {
            std::lock_guard lock(clientsMutex);
            // The newest page load wins; the oldest stream gives its worker back.
            while (clients.size() >= kMaxStreams) {
                clients.front()->replaced = true;
                clients.erase(clients.begin());
            }
            clients.push_back(client);
        }
        clientsCv.notify_all();
        ++connected;
        everConnected = true;
        lost = false;
        hidden = false;
        if (app) app->pc.tray.wake();
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, client](size_t, httplib::DataSink& sink) {
                std::unique_lock lock(clientsMutex);
                clientsCv.wait_for(lock, std::chrono::seconds(10),
                                   [&] { return stopping || client->replaced || !client->queue.empty(); });
                if (stopping || client->replaced) return false;
                std::string chunk;
                if (client->queue.empty()) chunk = ": keep-alive\n\n";  // also finds a closed page
                while (!client->queue.empty()) {
                    chunk += sseEvent(client->queue.front());
                    client->queue.pop_front();
                }
                lock.unlock();
                return sink.write(chunk.data(), chunk.size());
            },
            [this, client](bool) {
                {
                    std::lock_guard lock(clientsMutex);
                    client->closed = true;
                    std::erase(clients, client);
                }
                if (--connected == 0) {
                    lostAt = app ? app->pc.clock.tickMs() : 0;
                    lost = true;
                    if (app) app->notices.setPageInFront(false);  // a closed page is in front of nobody
                }
                if (app) app->pc.tray.wake();
            });
    }

    void broadcast(const std::string& json) {
        {
            std::lock_guard lock(clientsMutex);
            for (auto& c : clients) c->queue.push_back(json);
        }
        clientsCv.notify_all();
    }
};

WebBridge::WebBridge(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

WebBridge::~WebBridge() {
    stop();
}

bool WebBridge::start(App& app) {
    auto& d = *impl_;
    d.app = &app;
    d.limits();
    d.routes();
    d.port = d.options.port > 0 ? (d.server.bind_to_port("127.0.0.1", d.options.port) ? d.options.port : -1)
                                : d.server.bind_to_any_port("127.0.0.1");
    if (d.port <= 0) {
        if (d.options.port > 0)
            std::fprintf(stderr, "rigwarden: 127.0.0.1:%d is taken (another instance?); not sharing it\n",
                         d.options.port);
        return false;
    }
    d.serverThread = std::thread([&d] {
        d.server.listen_after_bind();
        d.listenEnded = true;
    });
    // cpp-httplib's stop() does nothing until the accept loop has begun, and
    // the loop then runs for ever: a stop soon after the start (a window that
    // cannot be opened, an early Exit) must find it running.
    while (!d.server.is_running() && !d.listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    writePageAssets(app);
    if (d.options.announce) d.options.announce(url());
    if (d.options.openWindow) {
        if (!app.pc.shell.openAppWindow(url(), browserProfile(app))) {
            stop();
            return false;
        }
        d.windowOpened = true;
        d.openedAt = app.pc.clock.tickMs();
    }
    return true;
}

void WebBridge::stop() {
    auto& d = *impl_;
    {
        std::lock_guard lock(d.clientsMutex);
        d.stopping = true;
    }
    d.clientsCv.notify_all();
    d.server.stop();
    if (d.serverThread.joinable()) d.serverThread.join();
}

void WebBridge::post(const std::string& json) {
    impl_->broadcast(json);
}

bool WebBridge::pageReady() {
    return impl_->connected > 0;
}

std::optional<std::string> WebBridge::nextMessage() {
    return impl_->inbox.pop();
}

void WebBridge::poll(App& app) {
    auto& d = *impl_;
    if (!d.lost || d.connected > 0 || d.hidden) return;
    if (app.pc.clock.tickMs() - d.lostAt < static_cast<uint32_t>(d.options.closeGraceMs)) return;
    // The page's window is gone for good: the user closed it.
    d.lost = false;
    d.hidden = true;
    closeHostWindow(app);
}

void WebBridge::show(App& app) {
    auto& d = *impl_;
    if (d.connected > 0) {
        post(R"({"type":"rgwHost","op":"show"})");
        return;
    }
    d.hidden = false;
    if (d.options.openWindow)
        app.pc.shell.openAppWindow(url(), browserProfile(app));
    else if (d.options.announce)
        d.options.announce(url());
}

void WebBridge::windowOp(const std::string& json) {
    if (json.find("\"op\":\"hide\"") != std::string::npos || json.find("\"op\":\"close\"") != std::string::npos)
        impl_->hidden = true;
    post(json);
}

bool WebBridge::failed() {
    auto& d = *impl_;
    if (!d.windowOpened || d.everConnected || !d.app) return false;
    return d.app->pc.clock.tickMs() - d.openedAt > static_cast<uint32_t>(d.options.connectTimeoutMs);
}

std::string WebBridge::url() const {
    return format("http://127.0.0.1:%d/ui/app.html?rgw=%s", impl_->port, impl_->token.c_str());
}

int WebBridge::port() const {
    return impl_->port;
}

}  // namespace rgw
