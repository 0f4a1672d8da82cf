// The public-IP acceptance over any HTTPS answer body.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/outside_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto ip = rgw::systools::acceptPublicIp(body);
    if (!ip) return 0;
    // What is accepted is a non-empty prefix of the body, short, without "<" and
    // without trailing blanks or control characters.
    if (ip->empty() || ip->size() > 63 || ip->find('<') != std::string::npos) std::abort();
    if (static_cast<unsigned char>(ip->back()) <= 32) std::abort();
    if (body.substr(0, ip->size()) != *ip) std::abort();
    return 0;
}
