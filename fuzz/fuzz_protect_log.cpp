// The protection quarantine's log reader over any file: it never crashes,
// every record has an id, and what it read writes back as a log that reads
// as the same records.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/text.hpp"
#include "protection/protect_quarantine.hpp"

using namespace rgw::protection;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<QuarantineItem> items;
    if (!parseQuarantineLog(text, items)) return 0;
    for (const auto& it : items)
        if (it.id.empty()) std::abort();
    const std::string written = quarantineLogText(items);
    if (!rgw::isValidUtf8(written)) std::abort();
    std::vector<QuarantineItem> again;
    if (!parseQuarantineLog(written, again) || again.size() != items.size()) std::abort();
    for (size_t i = 0; i < items.size(); ++i)
        if (again[i].id != rgw::validUtf8(items[i].id) || again[i].isDir != items[i].isDir ||
            again[i].size != items[i].size)
            std::abort();
    return 0;
}
