#pragma once
// The Discord account link in rgw.store, and the older file it came from.
#include "persistence/store_section.hpp"

namespace rgw::discordStore {

// duser; its configuration (discord.json) is read once the store is loaded.
extern const StoreSection kLink;
extern const OlderFile kOlderLink;  // discord-link.txt

}  // namespace rgw::discordStore
