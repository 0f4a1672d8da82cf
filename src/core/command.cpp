/*
 * Looks up a command's row by exact name and gives its label, falling back to the name.
 */
#include "core/command.hpp"

namespace rgw {

const Command* findCommandIn(std::span<const Command> table, const std::string& name) {
    // The first match wins, and the result points into the caller's table.
    for (const auto& c : table)
        if (name == c.name) return &c;
    return nullptr;
}

std::string commandLabel(const Command& c) {
    return c.label ? c.label : c.name;
}

std::string commandLabel(std::span<const Command> table, const std::string& name) {
    const Command* c = findCommandIn(table, name);
    return c ? commandLabel(*c) : name;
}

}  // namespace rgw
