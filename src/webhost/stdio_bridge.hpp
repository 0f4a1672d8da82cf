#pragma once
// A page host for scripts: each input line is one page message, each
// native-to-page message one output line. End of input is an orderly exit.
#include <atomic>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <thread>

#include "core/page_host.hpp"
#include "platform/platform.hpp"
#include "webhost/message_queue.hpp"

namespace rgw {

class StdioBridge final : public PageHost {
public:
    StdioBridge(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
    ~StdioBridge() override;
    bool start(App& app) override;
    void stop() override;
    void post(const std::string& json) override;
    bool pageReady() override { return true; }
    std::optional<std::string> nextMessage() override { return shared_->queue.pop(); }
    void poll(App& app) override;
    void show(App&) override { post(R"({"type":"rgwHost","op":"show"})"); }

private:
    std::istream& in_;
    std::ostream& out_;
    std::mutex outMutex_;
    // Shared with the reader thread, which may outlive the bridge when the
    // program quits while a script still holds its input open.
    struct Shared {
        MessageQueue queue;
        std::atomic<bool> ended{false};
        std::mutex wakeMutex;
        platform::Tray* tray = nullptr;  // cleared when the bridge stops
        void wake() {
            std::lock_guard lock(wakeMutex);
            if (tray) tray->wake();
        }
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread reader_;
};

}  // namespace rgw
