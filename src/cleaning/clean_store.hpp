#pragma once
// The weekly cleaning history in rgw.store, and the older file it came from.
#include "persistence/store_section.hpp"

namespace rgw::cleanStore {

extern const StoreSection kHistory;    // week
extern const OlderFile kOlderHistory;  // rigwarden_history.txt

}  // namespace rgw::cleanStore
