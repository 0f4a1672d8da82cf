// Tune codes: the six settings as a short text, and applying one.
#include "common/text.hpp"
#include "core/app.hpp"
#include "games/edge_text.hpp"
#include "games/edge_tools.hpp"
#include "games/tune_snapshot.hpp"
#include "games/tunes.hpp"
#include "services/clipboard.hpp"
#include "services/power_plan.hpp"

namespace rgw::edge {

using platform::Hive;
using platform::RegType;
using platform::RegValue;

namespace {

// A missing value and one that is not an integer both come back empty, so each caller chooses its
// own default with value_or instead of mistaking "absent" for 0.
std::optional<uint64_t> dwordOf(App& app, Hive hive, const char* key, const char* name) {
    const auto v = app.pc.registry.get(hive, key, name);
    if (!v || (v->type != RegType::Dword && v->type != RegType::Qword)) return std::nullopt;
    return v->number;
}

}  // namespace

// Gathers the live settings raw, without judging them: optionals stay empty where nothing usable
// was read, and the key-exists flags are kept apart so that tuneFlagsOf can tell a missing key
// from a missing value.
TuneState readTuneState(App& app) {
    auto& reg = app.pc.registry;
    TuneState s;
    s.powerClass = tunes::powerPlanClass(app);
    s.gameBarOpen = reg.keyExists(Hive::CurrentUser, tunes::kGameBarKey);
    s.gameMode = dwordOf(app, Hive::CurrentUser, tunes::kGameBarKey, "AutoGameModeEnabled");
    s.hags = dwordOf(app, Hive::LocalMachine, tunes::kGraphicsKey, "HwSchMode");
    s.mouseOpen = reg.keyExists(Hive::CurrentUser, tunes::kMouseKey);
    // MouseSpeed is normally text, but a DWORD is accepted too. A value of another type leaves
    // mouseSpeed empty, just as a missing one does.
    if (const auto v = reg.get(Hive::CurrentUser, tunes::kMouseKey, "MouseSpeed")) {
        if (v->type == RegType::String || v->type == RegType::ExpandString)
            s.mouseSpeed = mouseSpeedOf(v->text);
        else if (v->type == RegType::Dword)
            s.mouseSpeed = static_cast<int>(v->number);
    }
    s.dvrOpen = reg.keyExists(Hive::CurrentUser, tunes::kGameDvrKey);
    s.dvr = dwordOf(app, Hive::CurrentUser, tunes::kGameDvrKey, "AppCaptureEnabled");
    s.timer = app.games.timerHeld;
    return s;
}

// Works on the state alone, with no access to the PC. "bal" and "other" both leave the power bit
// clear, so a code does not tell a custom plan from Balanced.
int tuneFlagsOf(const TuneState& s) {
    int flags = 0;
    if (s.powerClass == "high") flags |= kFlagHighPower;
    if (s.gameBarOpen && s.gameMode.value_or(0) != 0) flags |= kFlagGameMode;
    if (s.hags.value_or(0) == 2) flags |= kFlagHags;
    // A key that does not open counts as 1, a missing value as 0.
    if ((s.mouseOpen ? s.mouseSpeed.value_or(0) : 1) == 0) flags |= kFlagMouseOff;
    // Here a missing value counts as 1, capture allowed, so the flag needs an explicit 0 under a
    // key that opens. Game Mode goes the other way: missing counts as 0, off.
    if (s.dvrOpen && s.dvr.value_or(1) == 0) flags |= kFlagDvrOff;
    if (s.timer) flags |= kFlagTimer;
    return flags;
}

std::string refreshTuneCode(App& app) {
    // The code is built before the lock is taken, because reading the state runs powercfg;
    // edge.lock covers only the assignment. selectedGame takes and releases tuneLock itself, so
    // the two locks are not nested here.
    const std::string code = formatTuneCode(tuneCodeTag(tunes::selectedGame(app)), tuneFlagsOf(readTuneState(app)));
    std::lock_guard lock(app.edge.lock);
    app.edge.code = code;
    return code;
}

void copyTuneCode(App& app) {
    systools::copyToClipboard(app, refreshTuneCode(app));
}

bool holdTimer(App& app) {
    // Makes repeated calls harmless: the timer is requested once, and timerHeld is set only after
    // Windows agreed, so a refused request can be tried again.
    if (app.games.timerHeld) return true;
    if (!app.pc.system.requestTimerResolution(1)) {
        app.notices.issue("The 1 ms timer could not be held; Windows refused the request.");
        return false;
    }
    app.games.timerHeld = true;
    return true;
}

void importTuneCode(App& app, const std::string& text) {
    TuneCode code;
    switch (parseTuneCode(text, code)) {
        case CodeError::Shape: app.notices.issue("Code looks wrong. Use RGW-COD-XXXX"); return;
        case CodeError::Flags: app.notices.issue("Could not parse flags."); return;
        case CodeError::Check:
            // The check exists to catch typing errors: a code that fails it is not applied.
            app.notices.issue("Checksum mismatch \u2014 code not applied. Check the code and paste it again.");
            return;
        case CodeError::None: break;
    }
    const int flags = code.flags;
    auto& reg = app.pc.registry;
    bool saved = false;
    {
        // Held over the snapshot and the writes, so no other holder of this lock can change a
        // value between its being recorded and being overwritten. takeTuneSnapshot takes it again
        // on the same thread, so it has to stay re-entrant.
        auto hold = TuneSnapshot::lockChange(app);
        const bool mouseOpen = reg.keyExists(Hive::CurrentUser, tunes::kMouseKey);
        // The two thresholds are not in kTunedValues, so they are recorded only if named here. The
        // condition must match the one under which they are written below, or a rollback would not
        // know their old values.
        std::vector<TuneSnapshot::RegRef> more;
        if (mouseOpen && (flags & kFlagMouseOff))
            more = {{Hive::CurrentUser, tunes::kMouseKey, "MouseThreshold1"},
                    {Hive::CurrentUser, tunes::kMouseKey, "MouseThreshold2"}};
        // Must come before the first write. A failed save does not stop the import: the records
        // are still in memory, and the closing message says how long they last.
        saved = takeTuneSnapshot(app, more);
        if (flags & kFlagHighPower)
            systools::setHighPerformance(app);
        else
            systools::setBalanced(app);
        const uint32_t gameMode = (flags & kFlagGameMode) ? 1 : 0;
        reg.set(Hive::CurrentUser, tunes::kGameBarKey, "AllowAutoGameMode", RegValue::dword(gameMode));
        reg.set(Hive::CurrentUser, tunes::kGameBarKey, "AutoGameModeEnabled", RegValue::dword(gameMode));
        // The only machine-wide value of a code, written only when elevated. 2 turns scheduling on
        // and 1 off; tuneFlagsOf likewise accepts nothing but 2 as on.
        if (app.pc.system.isAdmin())
            reg.set(Hive::LocalMachine, tunes::kGraphicsKey, "HwSchMode", RegValue::dword((flags & kFlagHags) ? 2 : 1));
        if (mouseOpen) {
            reg.set(Hive::CurrentUser, tunes::kMouseKey, "MouseSpeed",
                    RegValue::str((flags & kFlagMouseOff) ? "0" : "1"));
            if (flags & kFlagMouseOff) {
                reg.set(Hive::CurrentUser, tunes::kMouseKey, "MouseThreshold1", RegValue::str("0"));
                reg.set(Hive::CurrentUser, tunes::kMouseKey, "MouseThreshold2", RegValue::str("0"));
            }
        }
        // The flag means "capture off", so the number is inverted: flag set writes 0, flag clear
        // writes 1.
        reg.set(Hive::CurrentUser, tunes::kGameDvrKey, "AppCaptureEnabled",
                RegValue::dword((flags & kFlagDvrOff) ? 0 : 1));
    }
    if (flags & kFlagTimer) holdTimer(app);
    // The tag in lower case serves as the game id. The game has to be selected before
    // refreshTuneCode, which builds its tag from the selected game.
    tunes::selectGame(app, toLower(code.tag));
    refreshTuneCode(app);
    latencyScore(app);
    const std::string shown = formatTuneCode(code.tag, flags);
    if (saved)
        app.notices.done("Imported " + shown + " \u2014 snapshot saved, Rollback undoes it.");
    else
        app.notices.done("Imported " + shown +
                         " \u2014 the snapshot could not be written to disk; Rollback undoes it until you exit.");
}

}  // namespace rgw::edge
