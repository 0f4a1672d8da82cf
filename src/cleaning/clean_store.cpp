/*
 * Saves and loads the cleaning history as lines of text. Writing and both ways of reading take
 * app.clean.lock, since the history is shared. readHistory replaces the list in memory, while
 * takeInOlderHistory adds to it.
 */
#include "cleaning/clean_store.hpp"

#include <cinttypes>
#include <cstdio>
#include <sstream>

#include "common/text.hpp"
#include "core/app.hpp"

namespace rgw::cleanStore {

namespace {

void writeHistory(App& app, std::string& out) {
    std::lock_guard lock(app.clean.lock);
    // A time of 1700000000 with 5000 bytes gives the line "week 1700000000 5000".
    for (const auto& w : app.clean.history) out += format("week %" PRId64 " %" PRIu64 "\n", w.time, w.bytes);
}

void readHistory(StoreTarget& to, const std::vector<std::string>& lines) {
    std::vector<ScanWeek> history;
    for (const auto& l : lines) {
        long long t = 0;
        unsigned long long b = 0;
        // Expects the line without its leading word; a number that cannot be read stays 0.
        std::sscanf(l.c_str(), "%lld %llu", &t, &b);
        history.push_back({t, b});
    }
    std::lock_guard lock(to.app.clean.lock);
    to.app.clean.history = std::move(history);
}

void takeInOlderHistory(StoreTarget& to, const std::string& text, bool) {
    std::istringstream in(text);
    long long t;
    unsigned long long b;
    std::lock_guard lock(to.app.clean.lock);
    while (in >> t >> b) to.app.clean.history.push_back({t, b});
}

}  // namespace

const StoreSection kHistory{"week", writeHistory, readHistory};
const OlderFile kOlderHistory{OlderFile::ExeFolder, "rigwarden_history.txt", takeInOlderHistory};

}  // namespace rgw::cleanStore
