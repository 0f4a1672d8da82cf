#pragma once
// Page-to-native messages: field reading, window commands, the command table,
// the acknowledgement and the state push that follow each command.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/activity_log.hpp"
#include "common/task_runner.hpp"

namespace rgw {

struct App;

struct PageMessage {
    std::string cmd, key, user, pass;
};

// The field reading rule: unparsable text or a non-object gives empty fields.
// Text nesting arrays and objects deeper than kMaxMessageDepth counts as unparsable.
PageMessage readPageMessage(const std::string& text);

// No page message nests deeper than a few levels; the limit keeps any walk of
// a message's tree (its text form, its destruction) far from the stack's end.
constexpr int kMaxMessageDepth = 64;
// Whether the arrays and objects of a JSON text, counted outside its strings,
// nest at most maxDepth deep.
bool nestingWithin(std::string_view text, int maxDepth);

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

// The human label of a command row.
std::string commandLabel(const Command& c);
// The label of a command name in the tables; the name itself when it has none.
std::string commandLabel(const std::string& name);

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
// Every feature's table, in the order they are searched.
std::span<const std::span<const Command>> commandTables();

// Puts one table in place of the features' tables (an empty one gives them
// back), so the whole message path can be driven with actions that only record.
void useCommandTable(std::span<const Command> table);

void onWebMessage(App& app, const std::string& text);
// What became of one dispatched command.
// Queued: started beside the task slot; its answer follows when it ends.
enum class Dispatched { Nothing, Ran, Started, Queued, Refused };
Dispatched dispatch(App& app, const PageMessage& msg);
void postAck(App& app, bool ok, const std::string& text);
// Posts the outcome of every named task and the answer of every side command
// that ended since the last call, then a state snapshot when there was one.
// UI thread only.
void postTaskOutcomes(App& app);
// The texts of the command answers, for tests and the stdio bridge's readers.
std::string ackJson(bool ok, bool toast, const std::string& text, const std::string& cmd, const std::string& label,
                    const std::string& kind);
// The answer of a command that ran (inline or beside the task slot): the last
// Issue it raised, else the last thing it said, else "<label>: done.".
std::string answerJson(const std::string& cmd, const std::string& label, const std::vector<RaisedNotice>& raised);
// One line a running task raised: {"type":"taskNote","cmd","label","kind","text"}.
std::string taskNoteJson(const TaskNote& note);
std::string taskDoneJson(const std::string& cmd, const std::string& label, const std::vector<RaisedNotice>& notices);
void postJson(App& app, const std::string& json);

// Client size for winFit: "WxH" clamped to at least 420 and to the screen.
struct FitSize {
    int width, height;
};
FitSize fitClientSize(const std::string& key, int screenW, int screenH);

}  // namespace rgw
