#include "webhost/stdio_bridge.hpp"

#include <istream>
#include <ostream>

#include "core/app.hpp"
#include "webhost/dispatcher.hpp"
#include "webhost/state_snapshot.hpp"

namespace rgw {

StdioBridge::~StdioBridge() {
    stop();
}

bool StdioBridge::start(App& app) {
    shared_->tray = &app.pc.tray;
    reader_ = std::thread([shared = shared_, &in = in_] {
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            shared->queue.push(std::move(line));
            shared->wake();
        }
        shared->ended = true;
        shared->wake();
    });
    return true;
}

void StdioBridge::stop() {
    // The reader ends with its input; a host that stops earlier (tray Exit)
    // leaves it blocked on a read the process exit will end.
    {
        std::lock_guard lock(shared_->wakeMutex);
        shared_->tray = nullptr;
    }
    if (reader_.joinable()) {
        if (shared_->ended)
            reader_.join();
        else
            reader_.detach();
    }
}

void StdioBridge::post(const std::string& json) {
    // One message per line: a line break between JSON tokens is only blank space.
    std::string line = json;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    std::lock_guard lock(outMutex_);
    out_ << line << '\n';
    out_.flush();
}

void StdioBridge::poll(App& app) {
    if (!shared_->ended || !shared_->queue.empty()) return;
    // Let the last command's task (and side command) finish, and send one more snapshot, so a
    // script sees its effects.
    app.side.wait();  // first: a side command may start a task
    app.tasks.wait();
    postTaskOutcomes(app);
    pushState(app);
    app.hostStop = true;
    app.quitRequested = true;
}

}  // namespace rgw
