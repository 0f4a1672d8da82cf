#pragma once
// The process-wide records of one run, gathered in one place so tests can run
// a whole program against a simulated PC. Features keep their own state types
// in their folders; this struct only owns one of each.
#include <atomic>
#include <memory>
#include <string>

#include "core/activity_log.hpp"
#include "core/audio_state.hpp"
#include "core/clean_state.hpp"
#include "core/discord_state.hpp"
#include "core/games_state.hpp"
#include "core/session_snapshots.hpp"
#include "core/settings.hpp"
#include "core/side_queue.hpp"
#include "core/store_state.hpp"
#include "core/system_facts.hpp"
#include "core/systools_state.hpp"
#include "core/task_runner.hpp"
#include "core/update_state.hpp"
#include "platform/platform.hpp"
#include "protection/protection.hpp"

namespace rgw {

class PageHost;

struct App {
    explicit App(platform::Platform& pc);
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    platform::Platform& pc;

    Settings settings;
    Settings factoryDefaults;  // what the fallback window's "Reset" restores
    ActivityLog log;
    Notices notices;
    TaskRunner tasks;
    SideQueue side;  // the commands that wait on an outside tool (Runs::Side)
    SessionSnapshots snaps;
    StoreState store;
    SystemSnapshot sys;

    CleanState clean;
    SystoolsState systools;
    GamesState games;
    EdgeState edge;
    AudioState audio;
    DiscordState discord;
    UpdateState update;
    protection::Protection protection{pc};

    // Dispatcher state read by the game and network actions. selectedGameId is
    // set from the dispatcher, the launch watcher and the tune task: only under
    // games.tuneLock (tunes::selectGame).
    std::string selectedGameId;
    int selectedAdapterIndex = 0;

    std::atomic<bool> quitRequested{false};
    std::atomic<bool> fallbackVisible{false};  // the fallback window is shown (not hidden to the tray)
    std::atomic<bool> hostStop{false};
    PageHost* host = nullptr;  // the page host while it runs

    // Folders (Windows paths).
    std::string dataFolder();  // %LOCALAPPDATA%\Rigwarden, created when asked for
    std::string exeFolder();
    std::string dataFile(const std::string& name) { return dataFolder() + "\\" + name; }
    std::string exeFile(const std::string& name) { return exeFolder() + "\\" + name; }

    // The pause-while-gaming gate's fact; the game watcher sets it.
    bool gameRunning() const { return games.running; }
    // The pause-while-gaming gate: the gameLock setting on and a game running.
    bool gameLocked() const { return settings.gameLock && gameRunning(); }

    // Raises the quit request; the active loop ends at its next pass.
    void requestQuit();
};

}  // namespace rgw
