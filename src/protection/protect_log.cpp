// The protection quarantine's log text, apart from the file work so the
// reader can be fuzzed on its own.
#include "protection/protect_common.hpp"
#include "protection/protect_json.hpp"
#include "protection/protect_quarantine.hpp"

namespace rgw::protection {

// Writes one record per line. An empty list still gives a valid empty array, which
// parseQuarantineLog reads back as no items. The sizeText member is derived from size and is not
// read back.
std::string quarantineLogText(const std::vector<QuarantineItem>& items) {
    std::string s = "[\n";
    for (size_t i = 0; i < items.size(); ++i) {
        const QuarantineItem& it = items[i];
        if (i) s += ",\n";
        s += "{\"id\":" + dpQuote(it.id) + ",\"kind\":" + dpQuote(it.kind) + ",\"name\":" + dpQuote(it.name) +
             ",\"original\":" + dpQuote(it.original) + ",\"stored\":" + dpQuote(it.stored) +
             ",\"reason\":" + dpQuote(it.reason) + ",\"when\":" + dpQuote(it.when) +
             ",\"isDir\":" + (it.isDir ? "true" : "false") + ",\"size\":" + std::to_string(it.size) +
             ",\"sizeText\":" + dpQuote(sizeText(it.size)) + "}";
    }
    return s + "\n]\n";
}

bool parseQuarantineLog(std::string_view text, std::vector<QuarantineItem>& items) {
    items.clear();
    auto v = parseJson(text);
    // Only text that is no JSON array counts as failure; items is already empty by then.
    if (!v || !v->isArray()) return false;
    for (const auto& e : v->items) {
        if (!e.isObject()) continue;
        QuarantineItem it;
        it.id = e.stringOr("id");
        // The id is what restore looks a record up by, so an entry without one is skipped and the
        // rest still load.
        if (it.id.empty()) continue;
        it.kind = e.stringOr("kind");
        it.name = e.stringOr("name");
        it.original = e.stringOr("original");
        it.stored = e.stringOr("stored");
        it.reason = e.stringOr("reason");
        it.when = e.stringOr("when");
        it.isDir = e.boolOr("isDir", false);
        const double size = e.numberOr("size");
        // Checked before the cast, because converting a double outside the uint64_t range is
        // undefined. The limit lies just below 2^64, about 1.845e19; negative, huge and NaN sizes
        // become 0.
        it.size = size > 0 && size < 1.8e19 ? static_cast<uint64_t>(size) : 0;
        items.push_back(std::move(it));
    }
    return true;
}

}  // namespace rgw::protection
