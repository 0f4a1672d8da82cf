// The protection files' JSON reader over any text: it never crashes, a
// string it reads quotes back into valid JSON that reads as the same string,
// and the stock loader rule holds for any loader text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/text.hpp"
#include "protection/discovery.hpp"
#include "protection/protect_json.hpp"

using namespace rgw::protection;

namespace {

void check(const JsonValue& v, int depth) {
    if (depth > 65) std::abort();
    if (v.type == JsonValue::Type::String) {
        const std::string quoted = dpQuote(v.text);
        if (!rgw::isValidUtf8(quoted)) std::abort();
        auto back = parseJson(quoted);
        if (!back || back->type != JsonValue::Type::String || back->text != rgw::validUtf8(v.text)) std::abort();
    }
    for (const auto& e : v.items) check(e, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto v = parseJson(text)) check(*v, 1);
    const std::string loader = normaliseLoader(text);
    if (loader.find_first_of("\r\n\t\"") != std::string::npos) std::abort();
    if (!loader.empty() && (loader.front() == ' ' || loader.back() == ' ')) std::abort();
    if (isStockLoader(text) && loader != kStockLoaderLine) std::abort();
    return 0;
}
