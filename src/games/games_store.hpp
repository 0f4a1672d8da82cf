#pragma once
// The games' records in rgw.store: auto-tune flags, the game library and the
// tune snapshot, and the older files they came from.
#include "persistence/store_section.hpp"

namespace rgw::gamesStore {

extern const StoreSection kAutoTune;  // tune
extern const StoreSection kLibrary;   // game
extern const StoreSection kSnapshot;  // snap

extern const OlderFile kOlderAutoTune;  // tunes.txt
extern const OlderFile kOlderLibrary;   // installed.txt
extern const OlderFile kOlderSnapshot;  // tune_undo.txt, only removed

}  // namespace rgw::gamesStore
