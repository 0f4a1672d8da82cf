// Rigwarden's entry point. The Windows build reads no options; the host build
// runs against a simulated PC folder:
//   rigwarden --machine DIR [--ui web|stdio|fallback] [--port N] [--no-open] [--stall-report]
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "app/run.hpp"
#include "app/single_instance.hpp"
#include "common/text.hpp"
#include "common/version.hpp"
#include "core/app.hpp"
#include "core/run_log.hpp"
#include "fallback/fallback_window.hpp"
#include "services/command_runner.hpp"
#include "webhost/web_bridge.hpp"

#ifdef _WIN32
#include "platform/win32/win32_platform.hpp"
#else
#include "platform/sim/sim_machine.hpp"
#include "webhost/stdio_bridge.hpp"
#endif

namespace {

void announce(const std::string& url) {
    std::printf("URL %s\n", url.c_str());
    std::fflush(stdout);
    rgw::logNote("URL " + url);
}

// The first and last notes of a run, around the whole program. With
// stallReport, the longest gap between two host-loop passes goes to standard
// error once shutdown is done (bench/bench_stall.cpp reads it).
int run(rgw::App& app, rgw::PageHost* host, rgw::FallbackWindow& fallback, bool stallReport = false) {
    rgw::diagnostic("Rigwarden " + rgw::versionText() + " starting");
    const int code = rgw::runProgram(app, host, fallback);
    rgw::diagnostic(rgw::format("exit %d", code));
    if (stallReport) {
        const auto gaps = rgw::hostLoopGaps();
        std::fprintf(stderr, "stall longestGapMs=%u passes=%llu\n", gaps.longestMs,
                     static_cast<unsigned long long>(gaps.passes));
    }
    return rgw::endProcess(app, code);
}

#ifndef _WIN32
int usage() {
    std::fprintf(stderr,
                 "usage: rigwarden --machine DIR [--ui web|stdio|fallback] [--port N] [--no-open] [--restarted] "
                 "[--stall-report]\n");
    return 2;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    if (!rgw::platform::hardenProcessStart()) return 1;
    // The only argument is the restart's own; anything else is ignored.
    const bool restarted = argc == 2 && std::string(argv[1]) == rgw::kRestartedArgument;
    auto win = rgw::platform::makeWin32Platform();
    // One run per user: a second start shows the first one's window and ends here.
    const auto instance = rgw::claimSingleInstance(win->platform.instance, restarted ? rgw::kRestartWaitMs : 0);
    if (!instance) return 0;
    rgw::App app(win->platform);
    // No console on Windows: what the host build prints goes to this file too.
    rgw::RunLog log(app.pc.files, app.pc.clock, app.dataFile("rigwarden.log"));
    rgw::WebBridge bridge({0, true, announce, 3000});
    rgw::FallbackWindow fallback;
    return run(app, &bridge, fallback);
#else
    std::string machine, ui = "web";
    int port = 0;
    bool open = true, restarted = false, stallReport = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--machine") {
            const char* v = next();
            if (!v) return usage();
            machine = v;
        } else if (a == "--ui") {
            const char* v = next();
            if (!v) return usage();
            ui = v;
        } else if (a == "--port") {
            const char* v = next();
            if (!v) return usage();
            port = std::atoi(v);
        } else if (a == "--no-open") {
            open = false;
        } else if (a == rgw::kRestartedArgument) {
            restarted = true;
        } else if (a == "--stall-report") {
            stallReport = true;
        } else {
            return usage();
        }
    }
    if (machine.empty() || (ui != "web" && ui != "stdio" && ui != "fallback")) return usage();

    rgw::platform::sim::SimMachine pc(machine, {open});
    // One run per simulated PC: a second start shows the first one's window and ends here.
    const auto instance = rgw::claimSingleInstance(pc.instance, restarted ? rgw::kRestartWaitMs : 0);
    if (!instance) return 0;
    rgw::App app(pc.platform);
    rgw::FallbackWindow fallback;
    if (ui == "stdio") {
        rgw::StdioBridge bridge(std::cin, std::cout);
        return run(app, &bridge, fallback, stallReport);
    }
    if (ui == "fallback") return run(app, nullptr, fallback, stallReport);
    rgw::WebBridge bridge({port, open, announce, 3000});
    return run(app, &bridge, fallback, stallReport);
#endif
}
