// The loopback callback's request parser over any request head: it never
// crashes, takes only GET /callback, and a code it returns is URL-safe.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "discord/callback.hpp"

using namespace rgw::discord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string head(reinterpret_cast<const char*>(data), size);
    const CallbackRequest r = parseCallbackRequest(head);
    if (r.callback && head.rfind("GET /callback?", 0) != 0) std::abort();
    if (!r.callback && (!r.code.empty() || !r.state.empty())) std::abort();
    for (unsigned char ch : r.code)
        if (!std::isalnum(ch) && ch != '-' && ch != '.' && ch != '_' && ch != '~') std::abort();
    if (r.code.size() > 512 || r.error.size() > 64) std::abort();
    return 0;
}
