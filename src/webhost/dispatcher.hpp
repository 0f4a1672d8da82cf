#pragma once
// Page-to-native messages: field reading, window commands, the collected command tables,
// the acknowledgement and the state push that follow each command.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/activity_log.hpp"
#include "core/command.hpp"
#include "core/page_post.hpp"
#include "core/task_runner.hpp"

namespace rgw {

struct App;

// The field reading rule: unparsable text or a non-object gives empty fields.
// Text nesting arrays and objects deeper than kMaxMessageDepth counts as unparsable.
PageMessage readPageMessage(const std::string& text);

// No page message nests deeper than a few levels; the limit keeps any walk of
// a message's tree (its text form, its destruction) far from the stack's end.
constexpr int kMaxMessageDepth = 64;
// Whether the arrays and objects of a JSON text, counted outside its strings,
// nest at most maxDepth deep.
bool nestingWithin(std::string_view text, int maxDepth);

// The label of a command name in the tables; the name itself when it has none.
std::string commandLabel(const std::string& name);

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
// The texts of the command answers (ackJson and taskDoneJson are core's), for tests and the stdio bridge's readers.
// The answer of a command that ran (inline or beside the task slot): the last
// Issue it raised, else the last thing it said, else "<label>: done.".
std::string answerJson(const std::string& cmd, const std::string& label, const std::vector<RaisedNotice>& raised);
// One line a running task raised: {"type":"taskNote","cmd","label","kind","text"}.
std::string taskNoteJson(const TaskNote& note);
void postJson(App& app, const std::string& json);

// Client size for winFit: "WxH" clamped to at least 420 and to the screen.
struct FitSize {
    int width, height;
};
FitSize fitClientSize(const std::string& key, int screenW, int screenH);

}  // namespace rgw
