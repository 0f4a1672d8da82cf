// The program of a startup command over any text, on a simulated PC with a
// few files: it never crashes, never grows beyond the expanded command, and
// a quoted command's program holds no quote.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/sim_machine.hpp"
#include "protection/protection.hpp"
#include "webhost/embedded_assets.hpp"

// The page's built-in files play no part here.
namespace rgw::assets {
std::optional<std::string_view> find(std::string_view) {
    return std::nullopt;
}
}  // namespace rgw::assets

using namespace rgw;

namespace {

struct World {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "rgw_fuzz_program_of";
    std::unique_ptr<platform::sim::SimMachine> machine;
    std::unique_ptr<protection::Protection> protection;
    World() {
        std::filesystem::create_directories(dir / "drives/C/Program Files/App Dir");
        std::ofstream(dir / "drives/C/Program Files/App Dir/app.exe") << "MZ";
        machine = std::make_unique<platform::sim::SimMachine>(dir);
        protection = std::make_unique<protection::Protection>(machine->platform);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    const std::string command(reinterpret_cast<const char*>(data), size);
    auto& inv = world.protection->startup;
    const std::string program = inv.programOf(command);
    const std::string expanded = world.machine->platform.programs.expandEnvironment(command);
    if (program.size() > expanded.size()) std::abort();
    const size_t start = expanded.find_first_not_of(" \t");
    if (start != std::string::npos && expanded[start] == '"' && program.find('"') != std::string::npos) std::abort();
    return 0;
}
