#include "webhost/web_bridge.hpp"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/shell.hpp"
#include "common/text.hpp"
#include "webhost/embedded_assets.hpp"
#include "webhost/message_queue.hpp"
#include "webhost/page_assets.hpp"

namespace rgw {

namespace {

const char kShim[] = R"JS((function () {
  if (window.chrome && window.chrome.webview) return;
  var listeners = [];
  function deliver(data) {
    var ev = new MessageEvent('message', { data: data });
    listeners.slice().forEach(function (f) { try { f(ev); } catch (e) { console.error(e); } });
  }
  function hostOp(d) {
    if (d.op === 'fit') {
      try {
        window.resizeTo(d.w + (window.outerWidth - window.innerWidth), d.h + (window.outerHeight - window.innerHeight));
        window.moveTo(d.x, d.y);
      } catch (e) {}
    } else if (d.op === 'hide' || d.op === 'close') {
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
    events = new EventSource('/events');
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
      if (data && data.type === 'rgwHost') { hostOp(data); return; }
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
        return fetch('/msg', { method: 'POST', body: m, headers: { 'Content-Type': 'text/plain' } });
      }).catch(function () {});
    },
    addEventListener: function (type, f) { if (type === 'message') listeners.push(f); },
    removeEventListener: function (type, f) {
      if (type === 'message') listeners = listeners.filter(function (x) { return x !== f; });
    }
  };
})();)JS";

std::string randomToken() {
    std::random_device rd;
    std::string t;
    for (int i = 0; i < 4; ++i) t += format("%08x", static_cast<unsigned>(rd()));
    return t;
}

bool constantTimeEquals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string cookieValue(const std::string& header, const std::string& name) {
    for (auto part : split(header, ';')) {
        while (!part.empty() && part.front() == ' ') part.erase(0, 1);
        if (startsWith(part, name + "=")) return part.substr(name.size() + 1);
    }
    return {};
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

const char* webviewShim() {
    return kShim;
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

    // The Host header must name this loopback listener (no DNS rebinding), a
    // cross-site Origin is refused, and the run's token must come along.
    bool allowed(const httplib::Request& req) const {
        const std::string host = req.get_header_value("Host");
        if (host != format("127.0.0.1:%d", port) && host != format("localhost:%d", port)) return false;
        const std::string from = req.get_header_value("Origin");
        if (!from.empty() && from != origin("127.0.0.1") && from != origin("localhost")) return false;
        const std::string given =
            req.has_param("rgw") ? req.get_param_value("rgw") : cookieValue(req.get_header_value("Cookie"), "rgw");
        return constantTimeEquals(given, token);
    }

    void limits() {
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
        server.Get("/", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ui/app.html"); });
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

    void serveFile(const httplib::Request& req, httplib::Response& res) {
        const std::string rel = req.matches[1];
        if (!isServablePath(rel)) {
            res.status = 404;
            return;
        }
        std::string winRel = rel;
        for (char& c : winRel)
            if (c == '/') c = '\\';
        auto data = app->pc.files.read(app->exeFile("ui\\" + winRel));
        if (!data) {
            res.status = 404;
            return;
        }
        if (req.has_param("rgw")) res.set_header("Set-Cookie", "rgw=" + token + "; HttpOnly; SameSite=Strict; Path=/");
        res.set_header("Cache-Control", "no-store");
        if (rel == "app.html") *data = injectScript(*data, kShim);
        res.set_content(*data, contentType(rel));
    }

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
        res.set_header("Cache-Control", "no-store");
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
    d.serverThread = std::thread([&d] { d.server.listen_after_bind(); });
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
