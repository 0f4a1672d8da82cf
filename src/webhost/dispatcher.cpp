#include "webhost/dispatcher.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "common/text.hpp"
#include "core/app.hpp"
#include "core/page_host.hpp"
#include "systools/process_tools.hpp"
#include "webhost/host_window.hpp"
#include "webhost/state_snapshot.hpp"

namespace rgw {

using nlohmann::json;

namespace {

std::string fieldText(const json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_boolean()) return it->get<bool>() ? "true" : "false";
    if (it->is_number_integer()) return it->dump();
    if (it->is_number_float()) return format("%f", it->get<double>());
    return it->dump(-1, ' ', false, json::error_handler_t::replace);
}

std::span<const Command> replacementTable;

}  // namespace

std::span<const std::span<const Command>> commandTables() {
    static const std::span<const Command> tables[] = {shellCommands(),   systoolsCommands(), cleaningCommands(),
                                                      discordCommands(), gamesCommands(),    radarCommands(),
                                                      audioCommands(),   edgeCommands(),     updateCommands()};
    return tables;
}

namespace {

const Command* findCommand(const std::string& name) {
    if (!replacementTable.empty()) return findCommandIn(replacementTable, name);
    for (const auto& table : commandTables())
        if (const Command* c = findCommandIn(table, name)) return c;
    return nullptr;
}

bool windowCommand(App& app, const PageMessage& m) {
    PageHost* host = app.host;
    if (m.cmd == "exit") {
        app.hostStop = true;
        app.requestQuit();
        if (host) host->windowOp(R"({"type":"rgwHost","op":"close"})");
    } else if (m.cmd == "winClose") {
        closeHostWindow(app);
    } else if (m.cmd == "winFit") {
        const auto [sw, sh] = app.pc.system.screenSize();
        const FitSize s = fitClientSize(m.key, sw, sh);
        const int x = std::max(0, (sw - s.width) / 2), y = std::max(0, (sh - s.height) / 2);
        if (host)
            host->windowOp(
                format(R"({"type":"rgwHost","op":"fit","w":%d,"h":%d,"x":%d,"y":%d})", s.width, s.height, x, y));
    } else if (m.cmd == "winMin") {
        if (host) host->windowOp(R"({"type":"rgwHost","op":"minimize"})");
    } else if (m.cmd == "winDrag") {
        if (host) host->windowOp(R"({"type":"rgwHost","op":"drag"})");
    } else if (m.cmd == "hostCaps") {
        if (host) host->post(host->windowCaps());
    } else if (m.cmd != "winMax") {
        return false;
    }
    return true;
}

}  // namespace

bool nestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

void useCommandTable(std::span<const Command> table) {
    replacementTable = table;
}

PageMessage readPageMessage(const std::string& text) {
    if (!nestingWithin(text, kMaxMessageDepth)) return {};
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return {};
    return {fieldText(j, "cmd"), fieldText(j, "key"), fieldText(j, "user"), fieldText(j, "pass")};
}

FitSize fitClientSize(const std::string& key, int screenW, int screenH) {
    int w = 1280, h = 800;
    const size_t x = key.find('x');
    if (!key.empty() && x != std::string::npos) {
        w = static_cast<int>(std::clamp<long long>(leadingInt(key), -100000, 100000));
        h = static_cast<int>(std::clamp<long long>(leadingInt(key.substr(x + 1)), -100000, 100000));
        // leadingInt skips leading blanks and signs like atoi; "x800" reads 0.
    }
    return {std::min(std::max(w, 420), screenW - 24), std::min(std::max(h, 420), screenH - 48)};
}

std::string commandLabel(const std::string& name) {
    const Command* c = findCommand(name);
    return c ? commandLabel(*c) : name;
}

void postJson(App& app, const std::string& json) {
    postTo(app.host, json);
}

void postAck(App& app, bool ok, const std::string& text) {
    postJson(app, ackJson(ok, true, text, {}, {}, {}));
}

namespace {

// The line that answers a command that ran: its last Issue when it raised one,
// else the last thing it said.
const RaisedNotice* answerOf(const std::vector<RaisedNotice>& raised) {
    for (auto it = raised.rbegin(); it != raised.rend(); ++it)
        if (it->kind == "issue") return &*it;
    return raised.empty() ? nullptr : &raised.back();
}

}  // namespace

std::string answerJson(const std::string& cmd, const std::string& label, const std::vector<RaisedNotice>& raised) {
    const RaisedNotice* said = answerOf(raised);
    const bool ok = !said || said->kind != "issue";
    return ackJson(ok, said && said->kind != "plain", said ? said->text : label + ": done.", cmd, label,
                   said ? said->kind : "done");
}

std::string taskNoteJson(const TaskNote& n) {
    return "{\"type\":\"taskNote\",\"cmd\":" + jsonQuote(n.cmd) + ",\"label\":" + jsonQuote(n.label) +
           ",\"kind\":" + jsonQuote(n.notice.kind) + ",\"text\":" + ackQuote(n.notice.text) + "}";
}

void postTaskOutcomes(App& app) {
    const auto answered = app.side.takeFinished();
    const auto finished = app.tasks.takeFinished();
    // Taken after the outcomes: every line of a task that ended is among them, so it comes before its outcome.
    const auto notes = app.tasks.takeNotes();
    for (const auto& n : notes) postJson(app, taskNoteJson(n));
    if (answered.empty() && finished.empty()) {
        if (!notes.empty()) pushState(app);  // the running step and its progress
        return;
    }
    // A command may have changed what the lists show (trimmed or ended processes): read them now,
    // not at the next slow tick, so the snapshot after the outcome shows the result.
    systools::refreshProcesses(app);
    for (const auto& t : answered) postJson(app, answerJson(t.cmd, t.label, t.notices));
    for (const auto& t : finished) postJson(app, taskDoneJson(t.cmd, t.label, t.notices));
    pushState(app);
}

Dispatched dispatch(App& app, const PageMessage& msg) {
    if (msg.cmd.empty()) return Dispatched::Nothing;
    if (startsWith(msg.cmd, "dp")) {
        // Answered by the protection handler's own events, never acknowledged here.
        app.protection.command(msg.cmd, msg.key, msg.user);
        return Dispatched::Ran;
    }
    const Command* c = findCommand(msg.cmd);
    if (!c) return Dispatched::Nothing;
    if (c->runs == Runs::Inline) {
        c->action(app, msg);
        return Dispatched::Ran;
    }
    auto run = [&app, action = c->action, msg] { action(app, msg); };
    if (c->runs == Runs::Side)
        return app.side.post(c->name, commandLabel(*c), std::move(run)) ? Dispatched::Queued : Dispatched::Refused;
    return app.tasks.start(c->name, commandLabel(*c), std::move(run)) ? Dispatched::Started : Dispatched::Refused;
}

void onWebMessage(App& app, const std::string& text) {
    const PageMessage msg = readPageMessage(text);
    if (windowCommand(app, msg)) return;
    const bool quiet =
        msg.cmd == "uiReady" || msg.cmd == "skipUpdate" || msg.cmd == "pageFront" || startsWith(msg.cmd, "dp");
    NoticeCollector collect;
    Dispatched what = Dispatched::Nothing;
    try {
        what = dispatch(app, msg);
    } catch (const std::exception&) {
        // An inline action that throws ends the handling of this one message only.
        return;
    }
    if (quiet) return;
    const auto raised = collect.take();
    const std::string label = commandLabel(msg.cmd);
    switch (what) {
        case Dispatched::Started:
            postJson(app,
                     ackJson(true, false, app.log.add(label + " started...", kPlainGrey), msg.cmd, label, "start"));
            break;
        case Dispatched::Refused: {
            const RaisedNotice* why = answerOf(raised);
            postJson(app, ackJson(false, true, why ? why->text : "Already working.", msg.cmd, label, "refused"));
            break;
        }
        case Dispatched::Ran: postJson(app, answerJson(msg.cmd, label, raised)); break;
        case Dispatched::Queued: break;  // answered by postTaskOutcomes when it ends
        case Dispatched::Nothing:
            postJson(app, ackJson(false, false, msg.cmd.empty() ? "Unreadable message." : "Unknown command.", msg.cmd,
                                  label, "unknown"));
            break;
    }
    pushState(app);
}

}  // namespace rgw
