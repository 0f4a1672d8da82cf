// settings.json and the older settings text over any bytes: reading never
// throws or crashes, and whatever was read saves as JSON that reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/settings.hpp"

using namespace rgw;

namespace {

void savesAndReadsBack(const Settings& s) {
    const std::string json = settingsToJson(s);
    Settings back;
    if (!applySettingsJson(back, json) || settingsToJson(back) != json) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Settings fromJson;
    applySettingsJson(fromJson, text);
    savesAndReadsBack(fromJson);
    Settings older;
    applyOlderSettingsText(older, text);
    savesAndReadsBack(older);
    return 0;
}
