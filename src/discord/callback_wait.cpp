#include <algorithm>

#include "common/text.hpp"
#include "core/app.hpp"
#include "discord/callback.hpp"

namespace rgw::discord {

namespace {

// The browser closes first (up to a second): the closed connection's
// TIME_WAIT then sits on its side, not on the listener's port, which Windows
// may otherwise refuse to bind again for minutes.
void send(platform::LoopbackConnection& c, int status, const std::string& page) {
    const bool sent =
        c.send(format("HTTP/1.1 %d %s\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ", status,
                      status == 200 ? "OK" : "Bad Request") +
               std::to_string(page.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page);
    for (int i = 0; sent && i < 5; ++i) {
        const auto rest = c.receive(4096, 200);
        if (rest && rest->empty()) break;  // the browser closed
    }
}

}  // namespace

Callback waitForCallback(App& app, platform::LoopbackListener& listener, const std::string& expectedState) {
    Callback result;
    if (expectedState.empty()) return result;
    const uint32_t start = app.pc.clock.tickMs();
    auto left = [&]() -> uint32_t {
        const uint32_t spent = app.pc.clock.tickMs() - start;
        return spent >= kCallbackWaitMs ? 0 : kCallbackWaitMs - spent;
    };
    auto stopped = [&] { return app.quitRequested || app.discord.linkCancel; };
    while (left() > 0 && !stopped()) {
        // Short slices, so an exit or the simulated clock ends the wait promptly.
        auto conn = listener.accept(std::min<uint32_t>(left(), 200));
        if (!conn) continue;
        std::string head;
        bool whole = false;
        const uint32_t connStart = app.pc.clock.tickMs();
        while (head.size() < kMaxRequestBytes && !stopped()) {
            const uint32_t spent = app.pc.clock.tickMs() - connStart;
            if (spent >= 5000 || left() == 0) break;
            auto part = conn->receive(kMaxRequestBytes - head.size(), std::min<uint32_t>(200, 5000 - spent));
            if (!part) continue;
            if (part->empty()) break;
            head += *part;
            if (head.find("\r\n\r\n") != std::string::npos) {
                whole = true;
                break;
            }
        }
        const CallbackRequest req = whole ? parseCallbackRequest(head) : CallbackRequest{};
        if (!req.callback || req.state != expectedState) {
            send(*conn, 400, callbackPage(false));  // a stray connection: the wait goes on
            continue;
        }
        if (req.code.empty()) {
            send(*conn, 400, callbackPage(false));  // the user declined
            return result;
        }
        result.code = req.code;
        result.browser = std::move(conn);
        return result;
    }
    return result;
}

void answerBrowser(platform::LoopbackConnection& c, bool linked) {
    send(c, linked ? 200 : 400, callbackPage(linked));
}

}  // namespace rgw::discord
