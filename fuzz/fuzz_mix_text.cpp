// The mix desk's text over any input: it never crashes, a mix it reads gives
// a chain whose every line is one of the known kinds with finite numbers, and
// a chain never holds more lines than the mix desk writes.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "audio/mix_desk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto mix = rgw::mix::parseMixText(text);
    if (!mix) return 0;
    if (mix->game.size() > 31 || mix->style.size() > 31) std::abort();
    const std::string chain = rgw::mix::buildFilterChain(*mix, mix->game);
    std::istringstream in(chain);
    int lines = 0;
    for (std::string l; std::getline(in, l); ++lines) {
        if (l.find("nan") != std::string::npos || l.find("inf") != std::string::npos) {
            if (l.rfind("Device: ", 0) != 0) std::abort();
        }
        if (l.rfind("Device: ", 0) != 0 && l.rfind("Preamp: ", 0) != 0 && l.rfind("Filter: ON ", 0) != 0 &&
            l.rfind("GraphicEQ: ", 0) != 0 && l.rfind("Copy: L=", 0) != 0)
            std::abort();
    }
    if (lines > 13) std::abort();
    return 0;
}
