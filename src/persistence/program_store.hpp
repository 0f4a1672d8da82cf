#pragma once
// The store sections and older files of the program's own records: the
// settings kept in rgw.store, the last scheduled run, the health samples and
// the debloat undo entries (see store_state.hpp).
#include "persistence/store_section.hpp"

namespace rgw::programStore {

extern const StoreSection kSettings;   // set
extern const StoreSection kSchedule;   // sched
extern const StoreSection kWhitelist;  // white
extern const StoreSection kHealth;     // health
extern const StoreSection kRpc;        // rpc
extern const StoreSection kTray;       // tray
extern const StoreSection kJunkUndo;   // junk

extern const OlderFile kOlderSettings;  // rigwarden_settings.txt
extern const OlderFile kOlderLastRun;   // rigwarden_lastrun.txt
extern const OlderFile kOlderHealth;    // rigwarden_health.txt
extern const OlderFile kOlderLog;       // rigwarden_log.txt, only removed
extern const OlderFile kOlderDna;       // dna.txt, only removed
extern const OlderFile kOlderJunkUndo;  // junk_undo.txt, only removed

}  // namespace rgw::programStore
