#include "webhost/host_window.hpp"

#include "core/app.hpp"
#include "core/page_host.hpp"

namespace rgw {

void bringHostToFront(App& app) {
    if (app.host) {
        app.host->show(app);
    } else {
        app.fallbackVisible = true;
    }
}

void hideToTray(App& app) {
    if (app.host) app.host->windowOp(R"({"type":"rgwHost","op":"hide"})");
    app.fallbackVisible = false;
    app.notices.balloon("Rigwarden", "Still running in the tray. Double-click to restore.",
                        platform::BalloonIcon::Info);
}

void closeHostWindow(App& app) {
    if (app.settings.trayClose) {
        hideToTray(app);
    } else {
        app.hostStop = true;
        app.requestQuit();
        if (app.host) app.host->windowOp(R"({"type":"rgwHost","op":"close"})");
    }
}

}  // namespace rgw
