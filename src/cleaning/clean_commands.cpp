#include "webhost/dispatcher.hpp"

namespace rgw {

namespace {
// Rows arrive with the cleaning feature: scan, clean, quarantine, storage.
constexpr Command kCleaningCommands[] = {
    {"", Runs::Inline, nullptr},
};
}  // namespace

std::span<const Command> cleaningCommands() { return std::span(kCleaningCommands).first(0); }

}  // namespace rgw
