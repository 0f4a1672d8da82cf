// Simulated processes that start and end while the program runs, their CPU
// time, and RTSS's shared memory built from their frame rates.
#include <cstring>

#include "common/text.hpp"
#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

using nlohmann::json;

SimProcesses::Proc SimProcesses::procFrom(const json& p) {
    Proc proc;
    proc.info.pid = p.value("pid", 0u);
    proc.info.name = p.value("name", "");
    proc.info.path = p.value("path", "");
    proc.info.workingSet = p.value("workingSet", uint64_t{0});
    proc.info.readable = p.value("readable", true);
    proc.denied = p.value("denied", false);
    proc.closesOnRequest = p.value("closesOnRequest", false);
    proc.cpuLoad = p.value("cpuLoad", 0.0);
    proc.fps = p.value("fps", 0.0);
    if (const auto h = p.find("holds"); h != p.end() && h->is_array())
        for (const auto& path : *h)
            if (path.is_string()) proc.holds.push_back(path.get<std::string>());
    return proc;
}

void SimProcesses::liveInput(const std::string& line) {
    const std::string rest = line.substr(std::strlen("process "));
    try {
        if (startsWith(rest, "start ")) {
            const json p = json::parse(rest.substr(6), nullptr, false);
            if (!p.is_object()) return;
            Proc proc = procFrom(p);
            proc.startTick = m_.clock.tickMs();
            std::lock_guard lock(mutex_);
            std::erase_if(procs_, [&](const Proc& q) { return q.info.pid == proc.info.pid; });
            m_.journal({{"kind", "process"}, {"op", "start"}, {"pid", proc.info.pid}, {"name", proc.info.name}});
            procs_.push_back(std::move(proc));
        } else if (startsWith(rest, "end ")) {
            const auto pid = static_cast<uint32_t>(leadingInt(rest.substr(4)));
            std::lock_guard lock(mutex_);
            if (std::erase_if(procs_, [&](const Proc& q) { return q.info.pid == pid; }))
                m_.journal({{"kind", "process"}, {"op", "end"}, {"pid", pid}});
        }
    } catch (const json::exception&) {
        // A line with a wrongly typed field is ignored, like an unknown one.
    }
}

std::optional<uint64_t> SimProcesses::cpuTime(uint32_t pid) {
    const uint32_t now = m_.clock.tickMs();
    const double cores = m_.config().value("cores", 8u);
    std::lock_guard lock(mutex_);
    for (const auto& p : procs_)
        if (p.info.pid == pid) {
            if (!p.info.readable) return std::nullopt;
            // Busy at its load since it started: ms × 10,000 gives 100 ns units.
            const double ms = static_cast<double>(static_cast<uint32_t>(now - p.startTick));
            return static_cast<uint64_t>(ms * 10000.0 * cores * p.cpuLoad / 100.0);
        }
    return std::nullopt;
}

std::string SimProcesses::imagePath(uint32_t pid) {
    std::lock_guard lock(mutex_);
    for (const auto& p : procs_)
        if (p.info.pid == pid) return p.info.readable ? p.info.path : std::string();
    return {};
}

std::vector<uint8_t> SimProcesses::rtssMemory() {
    // RTSS's header and application entries, as its shared-memory header lays them out.
    constexpr uint32_t kEntry = 0x1000, kOffset = 0x100;
    std::vector<std::pair<uint32_t, double>> figures;
    {
        std::lock_guard lock(mutex_);
        for (const auto& p : procs_)
            if (p.fps > 0) figures.emplace_back(p.info.pid, p.fps);
    }
    std::vector<uint8_t> mem(kOffset + kEntry * figures.size(), 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(mem.data() + at, &v, 4); };
    put(0, 0x53535452u);  // "RTSS" in memory
    put(4, 0x00020000u);
    put(8, kEntry);
    put(12, kOffset);
    put(16, static_cast<uint32_t>(figures.size()));
    for (size_t i = 0; i < figures.size(); ++i) {
        const size_t at = kOffset + i * kEntry;
        put(at, figures[i].first);
        put(at + 268, 1000);                                                  // time0, ms
        put(at + 272, 11000);                                                 // time1: ten seconds later
        put(at + 276, static_cast<uint32_t>(figures[i].second * 10 + 0.5));   // frames in those seconds
        put(at + 280, static_cast<uint32_t>(1000000.0 / figures[i].second));  // last frame time, µs
    }
    return mem;
}

bool SimSystem::readSharedMemory(const std::string& name, const std::function<void(std::span<const uint8_t>)>& use) {
    if (name != "RTSSSharedMemoryV2") return false;
    const std::vector<uint8_t> mem = m_.processes.rtssMemory();
    if (mem.size() <= 0x100) return false;  // RTSS not running: no process has a frame rate
    use(mem);
    return true;
}

}  // namespace rgw::platform::sim
