// The clean quarantine's manifest reader over any session file: it never
// crashes, every line it returns came from one line of the input, a line it
// accepts names a file inside the session (never the manifest) and a plain
// full source path, and a plain path holds no part that could lead elsewhere.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cleaning/manifest.hpp"
#include "common/name_compare.hpp"

using namespace rgw::CleanQuarantine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& line : parseManifest(text)) {
        if (line.stored.find_first_of("\t\n") != std::string::npos) std::abort();
        if (line.source.find('\n') != std::string::npos) std::abort();
        if (text.find(line.stored + "\t" + line.source) == std::string::npos) std::abort();
        if (usableLine(line)) {
            if (line.stored.find_first_of("\\/:") != std::string::npos || line.stored == "..") std::abort();
            if (rgw::sameName(line.stored, kManifest)) std::abort();
            const auto plain = plainPath(line.source);
            if (!plain || plain->find(':', 2) != std::string::npos || plain->find("\\\\") != std::string::npos)
                std::abort();
            for (const char* bad : {"\\..\\", "\\.\\"})
                if ((*plain + "\\").find(bad) != std::string::npos) std::abort();
            // Below itself it never lies; below its own folder always.
            if (liesBelow(*plain, *plain)) std::abort();
            const size_t cut = plain->rfind('\\');
            if (cut > 2 && !liesBelow(*plain, plain->substr(0, cut))) std::abort();
            // What a clean writes for it reads back as the same line.
            const auto again = parseManifest(manifestLine(line.stored, line.source));
            if (again.size() != 1 || again[0].stored != line.stored || again[0].source != line.source) std::abort();
        }
    }
    return 0;
}
