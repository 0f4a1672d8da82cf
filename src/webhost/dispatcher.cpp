#include "webhost/dispatcher.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/shell.hpp"
#include "common/text.hpp"
#include "webhost/page_host.hpp"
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

const Command* findIn(std::span<const Command> table, const std::string& name) {
    for (const auto& c : table)
        if (name == c.name) return &c;
    return nullptr;
}

const Command* findCommand(const std::string& name) {
    if (!replacementTable.empty()) return findIn(replacementTable, name);
    static const std::span<const Command> tables[] = {shellCommands(), systoolsCommands(), cleaningCommands(),
                                                      gamesCommands()};
    for (const auto& table : tables)
        if (const Command* c = findIn(table, name)) return c;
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

void postJson(App& app, const std::string& json) {
    if (app.host) app.host->post(json);
}

void postAck(App& app, bool ok, const std::string& text) {
    postJson(app,
             std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"toast\":true,\"text\":" + ackQuote(text) + "}");
}

void dispatch(App& app, const PageMessage& msg) {
    if (msg.cmd.empty()) return;
    if (startsWith(msg.cmd, "dp")) return;  // the Discord protection handler takes these once it exists
    const Command* c = findCommand(msg.cmd);
    if (!c) return;
    if (c->runs == Runs::Inline) {
        c->action(app, msg);
    } else {
        app.tasks.start([&app, action = c->action, msg] { action(app, msg); });
    }
}

void onWebMessage(App& app, const std::string& text) {
    const PageMessage msg = readPageMessage(text);
    if (windowCommand(app, msg)) return;
    try {
        dispatch(app, msg);
    } catch (const std::exception&) {
        // An inline action that throws ends the handling of this one message only.
        return;
    }
    if (msg.cmd == "uiReady" || msg.cmd == "skipUpdate" || startsWith(msg.cmd, "dp")) return;
    const std::string newest = app.log.newest();
    postAck(app, true, newest.empty() ? "Done." : newest);
    pushState(app);
}

}  // namespace rgw
