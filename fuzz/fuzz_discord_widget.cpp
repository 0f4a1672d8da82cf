// The server card's widget and invite readers over any answer: they never
// crash, keep at most 24 people with unique 2-32 byte names, and every
// address they keep points at the CDN host over HTTPS or the invite host.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "discord/server_card.hpp"

using namespace rgw::discord;

namespace {

bool startsWith(const std::string& s, const char* p) {
    return s.rfind(p, 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    Card c;
    readWidget(c, answer);
    readInvite(c, answer);
    if (c.people.size() > kMaxPeople) std::abort();
    std::set<std::string> names;
    for (const auto& p : c.people) {
        if (p.name.size() < 2 || p.name.size() > 32 || !names.insert(p.name).second) std::abort();
        if (!p.avatar.empty() && !startsWith(p.avatar, "https://cdn.discordapp.com/")) std::abort();
    }
    for (const std::string* url : {&c.iconUrl, &c.bannerUrl})
        if (!url->empty() && !startsWith(*url, "https://cdn.discordapp.com/")) std::abort();
    if (!startsWith(c.invite, "https://discord.gg/") && !startsWith(c.invite, "https://discord.com/invite/"))
        std::abort();
    if (c.online < 0 || c.members < 0) std::abort();
    return 0;
}
