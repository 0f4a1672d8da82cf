// Every rgw.store section and older file, each declared by the folder that
// owns its records. The order here is the file's: rgw.store is written
// section by section in this order, and the older files are read and taken
// in in theirs, so a new section goes where its lines should appear.
#include "audio/audio_store.hpp"
#include "cleaning/clean_store.hpp"
#include "discord/discord_store.hpp"
#include "games/games_store.hpp"
#include "persistence/program_store.hpp"

namespace rgw {

namespace {

const StoreSection* const kSections[] = {
    // keyword  section                    owner
    &programStore::kSettings,   // set     persistence: settings kept in the store
    &programStore::kSchedule,   // sched   persistence: last scheduled run
    &programStore::kWhitelist,  // white   persistence: settings' whitelist
    &cleanStore::kHistory,      // week    cleaning: weekly history
    &programStore::kHealth,     // health  persistence: health samples
    &gamesStore::kAutoTune,     // tune    games: auto-tune flags
    &gamesStore::kLibrary,      // game    games: the game library
    &audioStore::kProfiles,     // audio   audio: audio profiles
    &discordStore::kLink,       // duser   discord: the account link
    &programStore::kRpc,        // rpc     persistence: settings' rich presence
    &programStore::kTray,       // tray    persistence: settings' close to tray
    &gamesStore::kSnapshot,     // snap    games: the tune snapshot
    &programStore::kJunkUndo,   // junk    persistence: debloat undo entries
};

const OlderFile* const kOlderFiles[] = {
    &programStore::kOlderSettings,  // rigwarden_settings.txt
    &programStore::kOlderLastRun,   // rigwarden_lastrun.txt
    &gamesStore::kOlderAutoTune,    // tunes.txt
    &gamesStore::kOlderLibrary,     // installed.txt
    &cleanStore::kOlderHistory,     // rigwarden_history.txt
    &programStore::kOlderHealth,    // rigwarden_health.txt
    &audioStore::kOlderProfiles,    // audio_profiles.txt
    &discordStore::kOlderLink,      // discord-link.txt
    // Only removed once the store is written.
    &programStore::kOlderLog,       // rigwarden_log.txt
    &programStore::kOlderDna,       // dna.txt
    &gamesStore::kOlderSnapshot,    // tune_undo.txt
    &programStore::kOlderJunkUndo,  // junk_undo.txt
};

}  // namespace

std::span<const StoreSection* const> storeSections() {
    return kSections;
}

std::span<const OlderFile* const> olderStoreFiles() {
    return kOlderFiles;
}

}  // namespace rgw
