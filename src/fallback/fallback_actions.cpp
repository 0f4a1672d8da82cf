// The fallback window's way into the program: page commands through the
// dispatcher's tables, other actions on the task runner, and the small
// widgets every tab shares.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "fallback/fallback_ui.hpp"
#include "webhost/dispatcher.hpp"

namespace rgw::fallback {

void command(App& app, const char* name, const std::string& key) {
    const PageMessage msg{name, key, {}, {}};
    try {
        // A refusal ("Already working." or a gate) has already raised its notice.
        if (dispatch(app, msg) == Dispatched::Started) app.log.add(commandLabel(name) + " started...", kPlainGrey);
    } catch (const std::exception&) {
        // As with the page: an inline action that throws ends that command only.
    }
}

void act(App& app, void (*action)(App&)) {
    try {
        action(app);
    } catch (const std::exception&) {
    }
}

void task(App& app, const char* name, const char* label, std::function<void(App&)> action) {
    if (app.tasks.start(name, label, [&app, action = std::move(action)] { action(app); }))
        app.log.add(std::string(label) + " started...", kPlainGrey);
}

// ---- the layout record the window's tests click by ----------------------------

namespace {

struct Rect {
    std::string name;
    float x, y, w, h;
};

std::vector<Rect>& frameItems() {
    static std::vector<Rect> items;
    return items;
}

const char* layoutFile() {
    static const char* path = std::getenv("RGW_FALLBACK_LAYOUT");
    return path && *path ? path : nullptr;
}

}  // namespace

void noteItem(const char* name) {
    if (!layoutFile()) return;
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    std::string visible = name;
    visible = visible.substr(0, visible.find("##"));
    for (const auto& r : frameItems())
        if (r.name == visible) return;  // the first of equal names is the one clicked
    frameItems().push_back({visible, a.x, a.y, b.x - a.x, b.y - a.y});
}

void writeLayout(int tab, int welcomeStep) {
    auto& items = frameItems();
    if (const char* path = layoutFile()) {
        std::string text = "tab " + std::to_string(tab) + " welcome " + std::to_string(welcomeStep) + "\n";
        for (const auto& r : items) {
            char line[96];
            std::snprintf(line, sizeof line, "%d %d %d %d ", static_cast<int>(r.x), static_cast<int>(r.y),
                          static_cast<int>(r.w), static_cast<int>(r.h));
            text += line;
            text += r.name;
            text += '\n';
        }
        static std::string written;
        if (text != written) {
            // Whole files only: a reader never sees half a layout. std::rename
            // fails on Windows when the target exists; filesystem::rename replaces it.
            std::string temp = path;
            temp += ".tmp";
            if (FILE* f = std::fopen(temp.c_str(), "wb")) {
                const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
                std::error_code ec;
                if (std::fclose(f) == 0 && ok) {
                    try {
                        std::filesystem::rename(temp, path, ec);
                    } catch (const std::exception&) {  // a path the code page cannot convert
                        ec = std::make_error_code(std::errc::invalid_argument);
                    }
                    if (!ec) written = text;
                }
            }
        }
    }
    items.clear();
}

// ---- shared widgets ------------------------------------------------------------

bool button(const char* label, const ImVec2& size) {
    const bool clicked = ImGui::Button(label, size);
    noteItem(label);
    return clicked;
}

bool checkbox(const char* label, bool* value) {
    const bool changed = ImGui::Checkbox(label, value);
    noteItem(label);
    return changed;
}

bool selectable(const char* label, bool selected) {
    const bool clicked = ImGui::Selectable(label, selected);
    noteItem(label);
    return clicked;
}

ImVec4 colour(const Colour& c) {
    return ImVec4(c.r, c.g, c.b, c.a);
}

ImVec4 accentColour(const App& app) {
    const auto& s = app.settings;
    return ImVec4(s.accentR, s.accentG, s.accentB, s.accentA);
}

void heading(const App& app, const char* text) {
    ImGui::TextColored(accentColour(app), "%s", text);
    ImGui::Spacing();
}

bool toolCard(const App& app, const char* title, const char* subtitle, const char* risk, float width) {
    const float h = ImGui::GetTextLineHeightWithSpacing() * 2 + ImGui::GetStyle().FramePadding.y * 4;
    ImGui::PushID(title);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::Button("##card", ImVec2(width, h));
    noteItem(title);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    dl->AddText(ImVec2(at.x + pad.x * 2, at.y + pad.y * 2), ImGui::GetColorU32(ImGuiCol_Text), title);
    dl->AddText(ImVec2(at.x + pad.x * 2, at.y + pad.y * 2 + ImGui::GetTextLineHeightWithSpacing()),
                ImGui::GetColorU32(ImGuiCol_TextDisabled), subtitle);
    // The risk chip at the card's right edge.
    const std::string r = risk;
    const ImVec4 chip = r == "Safe"      ? colour(kDoneGreen)
                        : r == "No undo" ? colour(kIssueRed)
                        : r == "Admin"   ? accentColour(app)
                                         : colour(kNoticeAmber);
    const ImVec2 ts = ImGui::CalcTextSize(risk);
    const ImVec2 c0(at.x + width - ts.x - pad.x * 4, at.y + pad.y * 2);
    dl->AddRect(ImVec2(c0.x - pad.x, c0.y - 1), ImVec2(c0.x + ts.x + pad.x, c0.y + ts.y + 1),
                ImGui::ColorConvertFloat4ToU32(chip), 3.0f);
    dl->AddText(c0, ImGui::ColorConvertFloat4ToU32(chip), risk);
    ImGui::PopID();
    return clicked;
}

}  // namespace rgw::fallback
