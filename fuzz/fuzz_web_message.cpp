// The whole page-message path on a simulated PC: field reading, window
// commands, dispatch, the acknowledgement, a task's outcome and the state snapshot. The command
// table keeps every real name and kind, but its actions only record what
// reached them, into the log (so the acknowledgement) and the status line (so
// the snapshot). Whatever the message, nothing crashes and every text posted to
// the page is one line of valid JSON in well-formed UTF-8.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.hpp"
#include "core/page_host.hpp"
#include "platform/sim/sim_machine.hpp"
#include "webhost/dispatcher.hpp"

// The page's built-in files play no part here.
namespace rgw::assets {
std::optional<std::string_view> find(std::string_view) {
    return std::nullopt;
}
}  // namespace rgw::assets

namespace {

using namespace rgw;

class CheckingHost final : public PageHost {
public:
    bool start(App&) override { return true; }
    void stop() override {}
    void post(const std::string& json) override {
        if (json.find_first_of("\r\n") != std::string::npos || !nlohmann::json::accept(json)) std::abort();
    }
    bool pageReady() override { return true; }
    std::optional<std::string> nextMessage() override { return std::nullopt; }
    void show(App&) override {}
};

void record(App& app, const PageMessage& m) {
    // Raised as a notice, so the outside text reaches the answer and the task's outcome.
    const std::string said = m.cmd + " " + m.key + " " + m.user + " " + m.pass;
    if (m.pass.empty())
        app.notices.done(said);
    else
        app.notices.issue(said);
    std::lock_guard lock(app.clean.lock);
    app.clean.status = m.user;
}

struct World {
    std::filesystem::path dir;
    std::unique_ptr<platform::sim::SimMachine> sim;
    std::unique_ptr<App> app;
    CheckingHost host;
    std::vector<Command> table;

    World() {
        char name[] = "/tmp/rgw-fuzz-web-XXXXXX";
        if (!mkdtemp(name)) std::abort();
        dir = name;
        sim = std::make_unique<platform::sim::SimMachine>(dir, platform::sim::SimOptions{false});
        app = std::make_unique<App>(sim->platform);
        app->host = &host;
        for (const auto& t : {shellCommands(), systoolsCommands(), cleaningCommands()})
            for (const auto& c : t) table.push_back({c.name, c.runs, record, c.label});
        useCommandTable(table);
    }
    ~World() {
        app.reset();
        sim.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    App& app = *world.app;
    app.quitRequested = false;
    app.hostStop = false;
    onWebMessage(app, std::string(reinterpret_cast<const char*>(data), size));
    app.tasks.wait();
    postTaskOutcomes(app);
    return 0;
}
