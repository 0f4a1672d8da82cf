// The startup inventory's files and the protection settings over any text:
// the readers never crash, and what they read writes back as a file that
// reads as the same thing. The first byte picks the reader.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/text.hpp"
#include "protection/protection.hpp"
#include "protection/startup.hpp"

using namespace rgw::protection;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            std::vector<std::string> ids, again;
            if (!parseBaseline(text, ids)) return 0;
            const std::string written = baselineText(ids);
            if (!rgw::isValidUtf8(written) || !parseBaseline(written, again) || again.size() > ids.size()) std::abort();
            break;
        }
        case 1: {
            std::vector<DisabledRecord> records, again;
            if (!parseDisabledLog(text, records)) return 0;
            for (const auto& r : records)
                if (!isCurrentStartupId(r.id)) std::abort();
            const std::string written = disabledLogText(records);
            if (!rgw::isValidUtf8(written) || !parseDisabledLog(written, again) || again.size() != records.size())
                std::abort();
            for (size_t i = 0; i < records.size(); ++i)
                if (again[i].expandable != records[i].expandable) std::abort();
            break;
        }
        default: {
            const ProtectionSettings s = parseProtectionSettings(text);
            const std::string written = protectionSettingsText(s);
            const ProtectionSettings back = parseProtectionSettings(written);
            if (!rgw::isValidUtf8(written) || back.guard != s.guard || back.autoRestore != s.autoRestore ||
                back.startupWatch != s.startupWatch || back.pauseNewStartup != s.pauseNewStartup ||
                back.ignored.size() != s.ignored.size())
                std::abort();
        }
    }
    return 0;
}
