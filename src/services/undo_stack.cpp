/*
 * Keeps a last-in, first-out list of undo entries in app.systools, with each access here under
 * systools.lock. push and pop refresh undoCount inside that same lock, so list and count change
 * together.
 */
#include "services/undo_stack.hpp"

#include <mutex>
#include <utility>

#include "core/app.hpp"

namespace rgw {

void UndoStack::push(App& app, UndoEntry entry) {
    std::lock_guard lock(app.systools.lock);
    app.systools.undo.push_back(std::move(entry));
    app.systools.undoCount = static_cast<int>(app.systools.undo.size());
}

void UndoStack::push(App& app, int kind, const std::string& text, const std::string& extra) {
    UndoEntry e;
    e.kind = kind, e.text = text, e.extra = extra;
    // This overload takes no lock itself, because the push it calls does.
    push(app, std::move(e));
}

bool UndoStack::pop(App& app, UndoEntry& entry) {
    std::lock_guard lock(app.systools.lock);
    auto& u = app.systools.undo;
    if (u.empty()) return false;
    entry = std::move(u.back());
    u.pop_back();
    app.systools.undoCount = static_cast<int>(u.size());
    return true;
}

std::vector<UndoEntry> UndoStack::entries(App& app) {
    std::lock_guard lock(app.systools.lock);
    // The copy is made before the guard lets go, so the caller can walk it without the lock.
    return app.systools.undo;
}

}  // namespace rgw
