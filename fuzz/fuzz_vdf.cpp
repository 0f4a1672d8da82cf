// Steam's key-value readers over any text: they never crash, an app id is
// digits only, a folder name never holds a slash (a title may: "Fate/Samurai
// Remnant"), and every library root the walk gives holds more than a drive
// and ends in "\steamapps".
#include <cstdint>
#include <cstdlib>
#include <string>

#include "games/vdf.hpp"

using namespace rgw::games;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto m = readManifest(text);
    for (const auto* v : {&m.appId, &m.name, &m.installDir})
        if (v->size() > text.size()) std::abort();
    for (const auto* v : {&m.appId, &m.installDir})
        if (v->find('/') != std::string::npos || v->find('\\') != std::string::npos) std::abort();
    for (char c : m.appId)
        if (c < '0' || c > '9') std::abort();
    for (const auto& root : libraryRoots(text)) {
        if (root.size() < 13 || root.compare(root.size() - 10, 10, "\\steamapps") != 0) std::abort();
        if (root.find('/') != std::string::npos) std::abort();
    }
    return 0;
}
