#include "core/app.hpp"

#include "common/text.hpp"

namespace rgw {

App::App(platform::Platform& p)
    : pc(p),
      log(p.clock),
      notices(log, settings, p.tray),
      tasks(notices, p.taskThreadHook),
      side(notices, p.taskThreadHook) {
    factoryDefaults = settings;
    // A guard alert reaches the user with the page closed too.
    protection.setBalloon([this](const std::string& title, const std::string& body) {
        notices.balloon(title, body, platform::BalloonIcon::Warning);
    });
}

App::~App() {
    side.stop();  // a side command may start a task (Undo of a tune), so it goes first
    tasks.wait();
    if (discord.linkThread.joinable()) discord.linkThread.join();  // it uses this App
}

std::string App::dataFolder() {
    std::string dir = joinPath(pc.shell.knownFolder(platform::KnownFolder::LocalAppData), "Rigwarden");
    pc.files.createDirectories(dir);  // a creation error shows later as a failed read or write
    return dir;
}

std::string App::exeFolder() {
    return parentPath(pc.system.exePath());
}

void App::requestQuit() {
    quitRequested = true;
    pc.tray.wake();
}

}  // namespace rgw
