// The executable named by a Run-key command, over any registry data.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/outside_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view command(reinterpret_cast<const char*>(data), size);
    const std::string exe = rgw::systools::runCommandExecutable(command);
    // Always a piece of the command: never more, never invented.
    if (exe.size() > command.size() || command.find(exe) == std::string_view::npos) std::abort();
    const size_t quote = command.find('"');
    if (quote != std::string_view::npos && command.find('"', quote + 1) != std::string_view::npos &&
        exe.find('"') != std::string::npos)
        std::abort();
    return 0;
}
