#pragma once
// A page command's row, and each feature's table of them. The features fill
// their tables; the dispatcher (webhost/) collects and runs them.
#include <span>
#include <string>

namespace rgw {

struct App;

struct PageMessage {
    std::string cmd, key, user, pass;
};

// Inline: on the UI thread before the dispatcher returns; only for commands
// that read or write the program's own memory and files. Task: the single
// task slot. Side: queued beside the task slot (SideQueue), for a short
// command that waits on an outside tool (a ping, powercfg, netsh); it is
// answered when it ends, as an inline command is, and holds up nothing.
enum class Runs { Inline, Task, Side };

struct Command {
    const char* name;
    Runs runs;
    void (*action)(App& app, const PageMessage& msg);
    const char* label = nullptr;  // what the user reads ("Trim RAM"); the name when missing
};

// The row of a command name in one table; nullptr when it has none.
const Command* findCommandIn(std::span<const Command> table, const std::string& name);
// The human label of a command row.
std::string commandLabel(const Command& c);
// The label of a command name in one table; the name itself when it has none.
std::string commandLabel(std::span<const Command> table, const std::string& name);

// Each feature keeps its rows in its own table; the dispatcher looks in all.
std::span<const Command> shellCommands();
std::span<const Command> systoolsCommands();
std::span<const Command> cleaningCommands();
std::span<const Command> discordCommands();
std::span<const Command> gamesCommands();
std::span<const Command> radarCommands();
std::span<const Command> audioCommands();
std::span<const Command> edgeCommands();
std::span<const Command> updateCommands();

}  // namespace rgw
