#pragma once
// The audio profiles' records in rgw.store, and the older file they came from.
#include "persistence/store_section.hpp"

namespace rgw::audioStore {

extern const StoreSection kProfiles;    // audio
extern const OlderFile kOlderProfiles;  // audio_profiles.txt

}  // namespace rgw::audioStore
