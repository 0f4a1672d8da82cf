/*
 * Applies the Windows settings of a game tune and puts them back from the snapshot. applyTune
 * records first and writes afterwards; rollbackTune works from a copy of the records, gathers in a
 * LeftOver whatever could not be put back, and forgets the rest. Both hold the change lock from
 * start to end, so they cannot interleave. The snapshot, the auto-tune set and the selected game
 * are guarded by tuneLock, which is taken only for short reads and updates. setAutoTune and
 * undoTune do not do the work themselves but start it as a task.
 */
#include "games/tunes.hpp"

#include "common/text.hpp"
#include "core/app.hpp"
#include "core/command.hpp"
#include "games/edge_radar.hpp"
#include "games/edge_tools.hpp"
#include "games/game_library.hpp"
#include "games/game_tables.hpp"
#include "games/tune_snapshot.hpp"
#include "persistence/store_file.hpp"
#include "services/command_runner.hpp"
#include "services/power_plan.hpp"
#include "services/undo_stack.hpp"
#include "systools/systools.hpp"

namespace rgw::tunes {

using platform::Hive;
using platform::RegValue;

namespace {

// Returns a copy so that tuneLock is not held while a rollback runs commands and writes the
// registry.
std::map<std::string, std::string> snapshotCopy(App& app) {
    std::lock_guard lock(app.games.tuneLock);
    return app.games.tuneSnapshot;
}

uint32_t snapNumber(const std::map<std::string, std::string>& s, const char* key, uint32_t fallback) {
    auto it = s.find(key);
    // The fallback covers only a missing record; one that is present is read by its leading
    // number, so "2" gives 2.
    return it == s.end() ? fallback : static_cast<uint32_t>(leadingInt(it->second));
}

// Switches back to the recorded plan; a plan that did not come back stays recorded.
void restorePower(App& app, const std::map<std::string, std::string>& s, TuneSnapshot::LeftOver& left) {
    auto power = s.find("power");
    if (power == s.end()) return;  // an earlier rollback put it back
    auto guid = s.find("powerGuid");
    // Without a GUID record an empty one is passed, and switchToPlan then takes Balanced for
    // "other". PlanUndo::None replaces the default Push, so going back does not ask for an undo
    // entry of its own.
    if (switchToPlan(app, power->second, guid == s.end() ? std::string() : guid->second, systools::PlanUndo::None))
        return;
    left.leave("power", "the power plan", "not switched");
    // The GUID has to stay together with the class: a later attempt at "other" without it would
    // end on Balanced instead of the user's plan.
    if (guid != s.end()) left.keys.insert("powerGuid");
}

// An older snapshot holds only the one-word records of a value.
bool heldExactly(const std::map<std::string, std::string>& s, const char* word) {
    for (const auto& v : kTunedValues)
        if (std::string_view(v.word) == word && s.count(TuneSnapshot::keyOf({v.hive, v.key, v.name}))) return true;
    return false;
}

void restoreOlderRecords(App& app, const std::map<std::string, std::string>& s, TuneSnapshot::LeftOver& left) {
    // Writes back only values known by a one-word record alone; those with exact records are left
    // to restoreValues.
    auto& reg = app.pc.registry;
    const bool admin = app.pc.system.isAdmin();
    // Only the words still held: one an earlier rollback put back is not written again.
    auto older = [&](const char* word) { return s.count(word) && !heldExactly(s, word); };
    // Every failure is filed under the word, not under the registry value, because the word is the
    // record that has to survive for the next rollback.
    auto put = [&](const char* word, Hive hive, const char* key, const char* name, const RegValue& v) {
        if (hive == Hive::LocalMachine && !admin)
            left.leave(word, name, "run as Administrator");
        else if (!reg.set(hive, key, name, v))
            left.leave(word, name, "could not be written");
    };
    if (older("gamemode")) {
        // The older record holds one number for Game Mode, so both values get it.
        const uint32_t gm = snapNumber(s, "gamemode", 0);
        put("gamemode", Hive::CurrentUser, kGameBarKey, "AllowAutoGameMode", RegValue::dword(gm));
        put("gamemode", Hive::CurrentUser, kGameBarKey, "AutoGameModeEnabled", RegValue::dword(gm));
    }
    if (older("hags")) {
        // A recorded 0 can mean that HwSchMode was missing, as that is its fallback, so it is
        // written back as 1, off. A recorded 2 goes back as 2.
        const uint32_t hags = snapNumber(s, "hags", 0), back = hags == 0 ? 1 : hags;
        // Not elevated, a value that was never changed has nothing to give back.
        const auto now = reg.get(Hive::LocalMachine, kGraphicsKey, "HwSchMode");
        const uint32_t nowNumber =
            now && now->type == platform::RegType::Dword ? static_cast<uint32_t>(now->number) : 0;
        // With "0" recorded, back is 1. If the value is now 1, a rollback without elevation passes
        // over it silently; if it is 2, put is called and leaves the record, asking for
        // Administrator.
        if (admin || (nowNumber != hags && nowNumber != back))
            put("hags", Hive::LocalMachine, kGraphicsKey, "HwSchMode", RegValue::dword(back));
    }
    // The value is written as text, the form MouseSpeed has in the registry. Without the Mouse key
    // the step is passed over and nothing is filed as left.
    if (older("mouse") && reg.keyExists(Hive::CurrentUser, kMouseKey))
        put("mouse", Hive::CurrentUser, kMouseKey, "MouseSpeed",
            RegValue::str(std::to_string(snapNumber(s, "mouse", 1))));
    if (older("gamedvr"))
        put("gamedvr", Hive::CurrentUser, kGameDvrKey, "AppCaptureEnabled",
            RegValue::dword(snapNumber(s, "gamedvr", 1)));
}

// A one-word record that stands for exact ones stays while any of them does.
void keepWordsOfLeftValues(const std::map<std::string, std::string>& s, TuneSnapshot::LeftOver& left) {
    // Has to run after restoreValues has filled left.keys and before forgetRestored uses them. If
    // AllowAutoGameMode could not be written, "gamemode" is kept with it.
    for (const auto& v : kTunedValues)
        if (s.count(v.word) && left.keys.count(TuneSnapshot::keyOf({v.hive, v.key, v.name}))) left.keys.insert(v.word);
}

}  // namespace

std::string powerPlanClassOf(const std::string& answer) {
    // Looks for the start of the GUIDs Windows gives its High performance and Balanced plans, not
    // for their names, which powercfg prints in the system's language. An empty answer falls
    // through to "other".
    const std::string lower = toLower(answer);
    if (lower.find("8c5e7fda") != std::string::npos) return "high";
    if (lower.find("381b4222") != std::string::npos) return "bal";
    return "other";
}

std::string powerPlanClass(App& app) {
    return powerPlanClassOf(CommandRunner::capture(app, "powercfg /getactivescheme"));
}

bool switchToPlan(App& app, const std::string& cls, const std::string& guid, systools::PlanUndo undo) {
    if (cls == "high") return systools::setHighPerformance(app, undo);
    // The GUID comes from the stored records and becomes part of a command line, so only text with
    // the form of a scheme GUID may go there. Anything else falls through to Balanced.
    if (cls == "other" && TuneSnapshot::isSchemeGuid(guid)) {
        // The user's own plan comes back, not a stand-in.
        const int code = CommandRunner::run(app, "powercfg /setactive " + guid, nullptr);
        if (code == 0)
            app.notices.done("Power plan restored.");
        else
            app.notices.issue(format("Power plan could not be restored (powercfg exit code %d).", code));
        return code == 0;
    }
    return systools::setBalanced(app, undo);
}

RegValue layersWithTune(const std::optional<RegValue>& now, std::vector<std::string>& added) {
    added.clear();
    // An existing text value is copied whole, which keeps its registry type. A missing value, or
    // one that is not text, starts over from the "~" marker.
    RegValue out = TuneSnapshot::isText(now) ? *now : RegValue::str("~");
    std::vector<std::string> words;
    for (const auto& w : split(out.text, ' '))
        if (!w.empty()) words.push_back(w);
    auto among = [](std::string_view word, const auto& list) {
        return std::any_of(std::begin(list), std::end(list), [&](const auto& x) { return iequals(word, x); });
    };
    // Judged on the user's words before any layer is added, so the tune's own HIGHDPIAWARE cannot
    // count as the user's choice. "~ GDIDPISCALING" becomes "~ GDIDPISCALING
    // DISABLEDXMAXIMIZEDWINDOWEDMODE", with one layer in added; a missing value gets both layers.
    const bool ownDpi = std::any_of(words.begin(), words.end(), [&](const auto& w) { return among(w, kDpiLayers); });
    for (const char* layer : kTuneLayers) {
        if (among(layer, words) || (ownDpi && among(layer, kDpiLayers))) continue;
        added.push_back(layer);
        words.push_back(layer);
    }
    // The text is joined again with single spaces, so it can differ from the input even when no
    // layer was added. Callers should go by added, not by comparing texts.
    out.text.clear();
    for (const auto& w : words) {
        if (!out.text.empty()) out.text += ' ';
        out.text += w;
    }
    return out;
}

void enableGameMode(App& app) {
    auto& reg = app.pc.registry;
    // Both writes are made before either result is tested, so a refused first one does not keep
    // the second from being tried.
    const bool a = reg.set(Hive::CurrentUser, kGameBarKey, "AllowAutoGameMode", RegValue::dword(1));
    const bool b = reg.set(Hive::CurrentUser, kGameBarKey, "AutoGameModeEnabled", RegValue::dword(1));
    if (a && b)
        app.notices.done("Game Mode enabled.");
    else
        app.notices.issue("Game Mode could not be turned on (registry write refused).");
}

void enableHags(App& app) {
    // The value is machine-wide and needs elevation. Without it the user gets a notice and the
    // function just returns, so applyTune carries on with its other steps.
    if (!app.pc.system.isAdmin()) {
        app.notices.notice("GPU scheduling (HAGS) skipped \u2014 run as Administrator.");
        return;
    }
    if (app.pc.registry.set(Hive::LocalMachine, kGraphicsKey, "HwSchMode", RegValue::dword(2)))
        app.notices.done("Hardware GPU scheduling set (reboot to finish).");
    else
        app.notices.issue("Hardware GPU scheduling could not be set (registry write refused).");
}

std::string findGameExe(App& app, const std::string& id) {
    // The places are tried in turn and the first hit wins, since each later search runs only while
    // exe is empty. The result can still be empty, which applyTune accepts.
    std::string exe = games::locateKnownExe(app, games::knownExeNames(id));
    auto& shell = app.pc.shell;
    // This game runs inside Java, so the program to find is javaw.exe in the launchers' folders. A
    // folder Windows does not report is passed over, because joining onto an empty path would
    // search somewhere else.
    if (exe.empty() && id == "mc") {
        const std::string profile = shell.knownFolder(platform::KnownFolder::Profile);
        if (!profile.empty()) exe = games::findExe(app.pc.files, joinPath(profile, "curseforge"), "javaw.exe", 6);
        const std::string roaming = shell.knownFolder(platform::KnownFolder::RoamingAppData);
        if (exe.empty() && !roaming.empty())
            exe = games::findExe(app.pc.files, joinPath(roaming, ".minecraft"), "javaw.exe", 4);
    }
    if (exe.empty()) exe = GameLibrary::find(app, id).exe;
    return exe;
}

namespace {

// The name the user knows a game by: its library entry's, else the built-in table's, else the id.
std::string gameNameOf(App& app, const std::string& id) {
    std::string name = GameLibrary::find(app, id).name;
    if (name.empty())
        if (const VaultMapping* m = findVaultMapping(id)) name = m->name;
    return name.empty() ? id : name;
}

}  // namespace

void applyTune(App& app, const std::string& id) {
    // Held to the end of the tune, so that a rollback cannot start between the snapshot and the
    // last write.
    auto hold = TuneSnapshot::lockChange(app);
    // The executable is looked for first, so its own compatibility flags are in the snapshot.
    const std::string exe = findGameExe(app, id);
    std::vector<TuneSnapshot::RegRef> more;
    std::vector<std::string> added;
    std::optional<RegValue> layers;
    if (!exe.empty()) {
        const auto now = app.pc.registry.get(Hive::CurrentUser, kLayersKey, exe);
        // Nothing is written yet: the new text is only prepared, because the snapshot has to come
        // first. A value that is not text would be replaced as a whole, so it is recorded as a
        // whole and not by added words.
        layers = layersWithTune(now, added);
        // The user's own layers stay theirs: a rollback takes away only the tune's.
        if (!now || TuneSnapshot::isText(now))
            TuneSnapshot::recordAddedWords(app, {Hive::CurrentUser, kLayersKey, exe}, added);
        else
            more.push_back({Hive::CurrentUser, kLayersKey, exe});
    }
    // Comes after the layers were recorded, so the same save takes them in, and before the first
    // change below.
    const bool saved = takeTuneSnapshot(app, more);
    const std::string name = gameNameOf(app, id);
    app.notices.plain("Applying game tune: " + name);
    systools::setHighPerformance(app);
    enableGameMode(app);
    enableHags(app);
    systools::flushDns(app);
    systools::trimRam(app);
    // layers is filled exactly when exe is not empty, which is what allows the dereference in the
    // next branch. With added empty the write is skipped, as the layers are already there.
    if (exe.empty()) {
        app.notices.notice("Game exe not found \u2014 Windows-wide tweaks still applied.");
    } else if (added.empty() || app.pc.registry.set(Hive::CurrentUser, kLayersKey, exe, *layers)) {
        app.notices.done("Fullscreen optimizations off: " + exe);
    }
    app.notices.done("Tune applied for " + name + ". Restart the game if it was open.");
    // Left to the end on purpose: reportUnsaved names the records that differ from the PC, and
    // before the tune had written anything there would be few or none.
    if (!saved) TuneSnapshot::reportUnsaved(app);
}

void selectGame(App& app, const std::string& id) {
    // tuneLock guards the selected game as well as the snapshot. selectedGame returns a copy, so
    // no reference outlives its lock.
    std::lock_guard lock(app.games.tuneLock);
    app.selectedGameId = id;
}

std::string selectedGame(App& app) {
    std::lock_guard lock(app.games.tuneLock);
    return app.selectedGameId;
}

void setAutoTune(App& app, const std::string& id, bool on) {
    if (id.empty()) return;
    {
        // The scope ends the lock before selectGame, which takes tuneLock itself.
        std::lock_guard lock(app.games.tuneLock);
        if (on)
            app.games.autoTune.insert(id);
        else
            app.games.autoTune.erase(id);
    }
    StoreFile::save(app);
    if (!on) {
        app.notices.notice("Auto-tune OFF for " + id + ".");
        return;
    }
    selectGame(app, id);
    // The task may outlive this call, so id is captured by value, while app is a reference and
    // must outlive the task. If the task does not start, the choice is already stored, and only
    // the immediate run is dropped.
    if (app.tasks.start("gameTune", commandLabel(gamesCommands(), "gameTune"), [&app, id] { applyTune(app, id); }))
        app.notices.done("Auto-tune ON for " + id + " \u2014 applies now and when the game launches.");
    else
        app.notices.notice("Auto-tune ON for " + id + " \u2014 applies when the game launches.");
}

void rollbackTune(App& app) {
    auto hold = TuneSnapshot::lockChange(app);
    const auto s = snapshotCopy(app);
    if (s.empty()) {
        app.notices.notice("No tune snapshot yet. Run a tune or Pre-queue first.");
        return;
    }
    // What differs now is what this rollback puts back, and what it says it did.
    const std::set<std::string> changed = TuneSnapshot::changedRecords(app, s);
    TuneSnapshot::LeftOver left;
    restorePower(app, s, left);
    // The USB setting has its own way back through edge::restoreUsbSuspend. A failure keeps its
    // record under the same key.
    if (auto usb = s.find(edge::kUsbSuspendRecord); usb != s.end() && !edge::restoreUsbSuspend(app, usb->second))
        left.leave(usb->first, "USB selective suspend", "not switched");
    restoreOlderRecords(app, s, left);
    TuneSnapshot::restoreValues(app, s, left);
    keepWordsOfLeftValues(s, left);
    // What was put back is used up; what was not stays for the next rollback.
    TuneSnapshot::forgetRestored(app, s, left);
    // Saved after the used records were dropped, so that a restart does not bring them back for a
    // second rollback.
    StoreFile::save(app);
    std::set<std::string> putBack;
    // Only what differed before and was not left over is claimed. With "power" and "hags" changed
    // and "hags" left for lack of elevation, the message says "Put back: power plan."
    for (const auto& key : changed)
        if (!left.keys.count(key)) putBack.insert(key);
    const std::string groups = TuneSnapshot::groupsOf(putBack);
    // Empty when nothing differed or everything was left, so the message then makes no claim about
    // what was put back.
    const std::string told = groups.empty() ? std::string() : " Put back: " + groups + ".";
    if (left.names.empty()) {
        app.notices.done("Rolled back the last tune snapshot." + told);
        return;
    }
    std::string text = "Rolled back the last tune snapshot, except ";
    for (size_t i = 0; i < left.names.size(); ++i) {
        if (i) text += ", ";
        text += left.names[i];
    }
    text += "; kept for the next rollback.";
    app.notices.issue(text + told);
}

void undoTune(App& app) {
    // The rollback runs as a task of its own, and start returns false when it could not be taken
    // on.
    if (!app.tasks.start("rollback", commandLabel(gamesCommands(), "rollback"), [&app] { rollbackTune(app); })) {
        // Busy: the entry stays for a later Undo.
        const auto t = app.pc.clock.localNow();
        // The entry pushed again carries the present time, not the time of the tune it stands for.
        UndoStack::push(app, 4, "tune", format("%02d:%02d:%02d", t.hour, t.minute, t.second));
    }
}

}  // namespace rgw::tunes
