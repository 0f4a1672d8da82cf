#pragma once
// The undo stack the system tools, the power-plan switch and the tunes push
// their ways back onto; Undo (systools) pops it.
#include <string>
#include <vector>

#include "core/systools_state.hpp"

namespace rgw {

struct App;

namespace UndoStack {
void push(App& app, UndoEntry entry);
void push(App& app, int kind, const std::string& text, const std::string& extra);
// Takes the newest entry off the stack; false when it is empty.
bool pop(App& app, UndoEntry& entry);
std::vector<UndoEntry> entries(App& app);
}  // namespace UndoStack

}  // namespace rgw
