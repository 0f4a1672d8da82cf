// The simulated PC's .reg reader over any file, UTF-8 or UTF-16: it never
// crashes, and what it writes back reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sim/reg_file.hpp"

using rgw::platform::sim::parseRegFile;
using rgw::platform::sim::writeRegFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto hive = parseRegFile(bytes, "HKEY_CURRENT_USER");
    const std::string written = writeRegFile(hive, "HKEY_CURRENT_USER");
    const std::string again = writeRegFile(parseRegFile(written, "HKEY_CURRENT_USER"), "HKEY_CURRENT_USER");
    if (again != written) std::abort();
    return 0;
}
