#pragma once
// Page-to-native messages: field reading, window commands, the command table,
// the acknowledgement and the state push that follow each command.
#include <span>
#include <string>

namespace rgw {

struct App;

struct PageMessage {
    std::string cmd, key, user, pass;
};

// The field reading rule: unparsable text or a non-object gives empty fields.
PageMessage readPageMessage(const std::string& text);

enum class Runs { Inline, Task };

struct Command {
    const char* name;
    Runs runs;
    void (*action)(App& app, const PageMessage& msg);
};

// Each feature keeps its rows in its own table; the dispatcher looks in all.
std::span<const Command> shellCommands();
std::span<const Command> systoolsCommands();
std::span<const Command> cleaningCommands();

void onWebMessage(App& app, const std::string& text);
void dispatch(App& app, const PageMessage& msg);
void postAck(App& app, bool ok, const std::string& text);
void postJson(App& app, const std::string& json);

// Client size for winFit: "WxH" clamped to at least 420 and to the screen.
struct FitSize {
    int width, height;
};
FitSize fitClientSize(const std::string& key, int screenW, int screenH);

}  // namespace rgw
