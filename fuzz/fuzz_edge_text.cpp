// Tune codes pasted by users and ping and powercfg output read by the Edge tools.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "games/edge_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rgw::edge;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TuneCode code;
    const CodeError e = parseTuneCode(text, code);
    if (e == CodeError::None || e == CodeError::Check) {
        if (code.flags < 0 || code.flags > 255 || code.check < 0 || code.check > 255 || code.tag.size() != 3)
            std::abort();
        // A code that reads back formats to the same text and reads again the same.
        TuneCode again;
        const std::string formatted = formatTuneCode(code.tag, code.flags);
        if (parseTuneCode(formatted, again) != CodeError::None || again.flags != code.flags || again.tag != code.tag)
            std::abort();
    }
    const std::string tag = tuneCodeTag(text);
    if (tag.size() != 3) std::abort();
    TuneCode own;
    if (parseTuneCode(formatTuneCode(tag, static_cast<int>(size % 256)), own) != CodeError::None) std::abort();
    const PingResult r = parsePing(text);
    if (r.ms < 0 || r.loss < 0 || r.loss > 100) std::abort();
    const auto index = powerSettingAcIndex(text);
    if (index && (*index < 0 || *index > 0xffff)) std::abort();
    return 0;
}
