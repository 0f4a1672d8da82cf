// parsePingMs, pingReplyMs, pingAnswered and pingLossPercent over any console output.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/outside_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view out(reinterpret_cast<const char*>(data), size);
    const int ms = rgw::systools::parsePingMs(out);
    if (ms < 0) std::abort();
    if (ms > 0 && out.find_first_of("123456789") == std::string_view::npos) std::abort();
    // The any-language reader agrees with the English one wherever that finds a time.
    const int any = rgw::systools::pingReplyMs(out);
    if (any < 0 || (ms > 0 && any != ms)) std::abort();
    // A time read from a reply line means the ping answered.
    const bool answered = rgw::systools::pingAnswered(out);
    if (ms == 0 && any > 0 && !answered) std::abort();
    if (const auto loss = rgw::systools::pingLossPercent(out); loss && (*loss < 0 || *loss > 100)) std::abort();
    return 0;
}
