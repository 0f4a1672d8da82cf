#pragma once
// What the host loop needs from whatever shows the page: the loopback browser
// bridge (both builds) or the stdio bridge (host build).
#include <optional>
#include <string>

namespace rgw {

struct App;

class PageHost {
public:
    virtual ~PageHost() = default;
    // Opens the host; false when it cannot, and the fallback window takes over.
    virtual bool start(App& app) = 0;
    virtual void stop() = 0;
    // Posts one native-to-page JSON text. UI thread only; dropped without a page.
    virtual void post(const std::string& json) = 0;
    // The counterpart of "the web view exists": a page is there to receive.
    virtual bool pageReady() = 0;
    // The next page-to-native message text, if one waits.
    virtual std::optional<std::string> nextMessage() = 0;
    // Called once per host-loop pass for the host's own housekeeping.
    virtual void poll(App&) {}
    // True when the page never arrived (a browser that started but showed
    // nothing): the host loop then hands over to the fallback window.
    virtual bool failed() { return false; }
    // Brings the page back to the front (tray "Show"), reopening it if it was closed.
    virtual void show(App& app) = 0;
    // Window commands carried out by the page's own window (size, close, ...).
    virtual void windowOp(const std::string& json) { post(json); }
    // The answer to the page's hostCaps question: whether the window has a frame
    // of its own, and which window operations this host carries out.
    virtual std::string windowCaps() const {
        return R"({"type":"hostCaps","frame":false,"ops":["fit","minimize","drag","close"]})";
    }
};

}  // namespace rgw
