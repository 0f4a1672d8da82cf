// The self-update's outside texts: the companion hash, the feed, addresses,
// versions, minisign keys and signatures.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "update/minisign.hpp"
#include "update/update_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string hash = rgw::normaliseHash(text);
    if (!hash.empty() && hash.size() != 64) std::abort();
    if (auto offer = rgw::readFeed(text, "1.15.261214.0930", "rigwarden.gg"))
        if (!rgw::isNewerVersion(offer->version, "1.15.261214.0930") || !rgw::parseHttpsAddress(offer->url))
            std::abort();
    if (auto a = rgw::parseHttpsAddress(text))
        if (a->host.empty() || a->path.empty() || a->path[0] != '/') std::abort();
    if (rgw::isNewerVersion(text, text)) std::abort();
    const auto key = rgw::minisign::parsePublicKey(text);
    std::vector<rgw::minisign::PublicKey> keys;
    if (key) keys.push_back(*key);
    rgw::minisign::verify("payload", text, keys);
    // Whatever the program's file is called, the script's own lines stay one
    // line each and ASCII: names travel in its variables only.
    if (auto script = rgw::swapScript("C:\\Rig\\" + text, "C:\\Rig\\RGW-update-1", "C:\\Windows\\System32", 7))
        for (const auto& line : script->lines)
            for (unsigned char c : line)
                if (c == '\n' || c == '\r' || c >= 0x80) std::abort();
    if (rgw::signedForVersion(text, "")) std::abort();
    return 0;
}
