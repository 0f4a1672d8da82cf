// Everything around the tabs: title bar, welcome steps, status, tab and
// warning strips, the log dock, the result report, toasts and the palette.
#include <GLFW/glfw3.h>

#include <algorithm>
#include <string>

#include "app/shell.hpp"
#include "cleaning/clean_actions.hpp"
#include "common/text.hpp"
#include "common/version.hpp"
#include "core/app.hpp"
#include "fallback/fallback_ui.hpp"
#include "games/game_watcher.hpp"
#include "persistence/store_file.hpp"
#include "services/command_runner.hpp"
#include "systools/process_tools.hpp"
#include "webhost/host_window.hpp"

namespace rgw::fallback {

// Minimising goes straight to GLFW, while Tray and X run the same hideToTray action, so X is not a
// separate way to quit.
void drawTitleBar(App& app, Ui&, GLFWwindow* window) {
    const float top = ImGui::GetCursorPosY();
    ImGui::TextColored(accentColour(app), "  Rigwarden");
    const ImGuiStyle& st = ImGui::GetStyle();
    // Width of the three buttons, so that they end at the right edge: three labels, frame padding
    // on both sides of each (six in all) and two gaps. A label changed below must change here too.
    const float bw = ImGui::CalcTextSize("Tray").x + ImGui::CalcTextSize("_").x + ImGui::CalcTextSize("X").x +
                     st.FramePadding.x * 6 + st.ItemSpacing.x * 2;
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - bw);
    if (button("_")) glfwIconifyWindow(window);
    ImGui::SameLine();
    if (button("Tray")) act(app, hideToTray);
    ImGui::SameLine();
    if (button("X")) act(app, hideToTray);
    // A left drag that began on the bar's free area moves the window (it has no system frame).
    const float barBottom = ImGui::GetWindowPos().y + top + ImGui::GetFrameHeightWithSpacing();
    const ImGuiIO& io = ImGui::GetIO();
    static bool dragging = false;
    // The drag is decided only in the frame of the click. A press that began on a button or below
    // the bar therefore never moves the window, even if the cursor crosses the bar later with the
    // button held.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left))
        dragging = io.MouseClickedPos[0].y < barBottom && !ImGui::IsAnyItemHovered();
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) dragging = false;
    if (dragging && (io.MouseDelta.x != 0 || io.MouseDelta.y != 0)) {
        int wx = 0, wy = 0;
        glfwGetWindowPos(window, &wx, &wy);
        glfwSetWindowPos(window, wx + static_cast<int>(io.MouseDelta.x), wy + static_cast<int>(io.MouseDelta.y));
    }
    ImGui::Separator();
}

// The steps run 1, 2, 3 and then 0 once Start is pressed. Every value but 1 and 2 draws the last
// page, 0 included, so the caller must stop calling this when the step is 0.
void drawWelcome(App& app, Ui& ui) {
    const ImVec2 size(220 * ui.scale, 36 * ui.scale);
    ImGui::Dummy(ImVec2(0, 40 * ui.scale));
    ImGui::Indent(40 * ui.scale);
    // TextWrapped keeps a wrap position that is already pushed, so the pages wrap here instead of
    // at the window's edge.
    ImGui::PushTextWrapPos(ImGui::GetContentRegionAvail().x * 0.6f);
    switch (ui.welcomeStep) {
        case 1:
            heading(app, "WELCOME");
            ImGui::TextWrapped("This tool cleans junk for this Windows account. It does not invent registry errors.");
            ImGui::Spacing();
            if (button("Next", size)) ui.welcomeStep = 2;
            break;
        case 2:
            heading(app, "ADMIN");
            ImGui::TextWrapped("Repair tools need Administrator. Cleaning temps usually does not.");
            ImGui::Spacing();
            if (!app.sys.facts().admin) {
                if (button("Restart as Admin", size)) act(app, restartAsAdmin);
                ImGui::SameLine();
            }
            if (button("Next", size)) ui.welcomeStep = 3;
            break;
        default:
            heading(app, "WHAT WE TOUCH");
            ImGui::TextWrapped(
                "Temps, browser cache, thumbnails, DNS. We do not delete documents. RAM Boost now trims memory first "
                "and does not kill apps unless you choose End selected.");
            ImGui::Spacing();
            if (button("Start", size)) {
                ui.welcomeStep = 0;
                // Set before the save, so that the settings being saved already hold it. act
                // swallows a std::exception, so a save that throws still leaves the welcome closed
                // for this run.
                app.settings.firstRunDone = true;
                act(app, saveSettingsAndStore);
            }
            break;
    }
    ImGui::PopTextWrapPos();
    ImGui::Unindent(40 * ui.scale);
}

void drawStatusStrip(App& app, Ui& ui) {
    // One copy for the whole line, so its figures come from the same reading.
    const SystemFacts f = app.sys.facts();
    ImGui::Text("RAM %u%%  |  %s  |  v%s  |  %s", f.ramLoad, f.admin ? "ADMIN" : "USER", versionText().c_str(),
                f.computerName.c_str());
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - ImGui::CalcTextSize("Ctrl+K").x -
                    ImGui::GetStyle().FramePadding.x * 2);
    if (button("Ctrl+K")) {
        // Two flags: paletteOpen keeps drawPalette drawing, and paletteJustOpened makes it call
        // OpenPopup once. The popup is opened there and not here because ImGui ties a popup's ID
        // to the window and ID stack it is opened from.
        ui.paletteOpen = true;
        ui.paletteJustOpened = true;
    }
}

namespace {

struct TabName {
    Tab tab;
    const char* name;
};
constexpr TabName kTabs[] = {{kOverview, "Overview"}, {kClean, "Clean"},   {kPerformance, "Performance"},
                             {kNetwork, "Network"},   {kRepair, "Repair"}, {kStorage, "Storage"},
                             {kSettings, "Settings"}, {kHelp, "Help"}};

}  // namespace

void drawTabStrip(App& app, Ui& ui) {
    for (size_t i = 0; i < std::size(kTabs); ++i) {
        if (i) ImGui::SameLine();
        // Kept in a local because a click changes ui.tab between the push and the pop; testing
        // ui.tab again at the pop would unbalance the style stack.
        const bool current = ui.tab == kTabs[i].tab;
        if (current) ImGui::PushStyleColor(ImGuiCol_Button, accentColour(app));
        if (button(kTabs[i].name, ImVec2(110 * ui.scale, 0))) {
            // The fallback loop keeps no process list fresh: opening the tab reads it.
            if (kTabs[i].tab == kPerformance && ui.tab != kPerformance) act(app, systools::refreshProcesses);
            // Set after the check above, which needs the old tab to tell an opening from a click
            // on the tab already shown.
            ui.tab = kTabs[i].tab;
        }
        if (current) ImGui::PopStyleColor();
    }
}

// Draws nothing for an administrator with no game running. The game lock comes first: a limited
// session with a game detected shows only the game line, without the restart button.
void drawWarningStrip(App& app) {
    const bool admin = app.sys.facts().admin;
    const bool locked = app.gameLocked();
    if (admin && !locked) return;
    if (locked) {
        const std::string text = "Game detected (" + GameWatcher::runningExe(app) + ") \u2014 aggressive tools locked.";
        ImGui::TextColored(colour(kNoticeAmber), "%s", text.c_str());
    } else {
        ImGui::TextColored(colour(kNoticeAmber), "Limited session.");
        ImGui::SameLine();
        if (button("Restart as Admin##strip")) act(app, restartAsAdmin);
    }
}

void drawLogDock(App& app, Ui& ui) {
    if (button(ui.logOpen ? "Hide log" : "Log")) ui.logOpen = !ui.logOpen;
    ImGui::SameLine();
    if (button("Undo##dock")) command(app, "undo");
    ImGui::SameLine();
    if (button("Export")) act(app, exportLog);
    ImGui::SameLine();
    // Copied inside a short block so that the clean lock is not held while drawing, nor while a
    // button's action runs.
    std::string status;
    {
        std::lock_guard lock(app.clean.lock);
        status = app.clean.status;
    }
    ImGui::TextDisabled("%s", status.c_str());
    if (!ui.logOpen) return;
    const float h = ImGui::GetContentRegionAvail().y;
    ImGui::BeginChild("##timeline", ImVec2(320 * ui.scale, h), true);
    ImGui::TextDisabled("TIMELINE");
    const auto timeline = app.log.timeline();
    // Only the last eight entries: with 11, first is 3 and entries 3 to 10 are drawn. The
    // comparison keeps the unsigned subtraction from wrapping when there are fewer than eight.
    const size_t first = timeline.size() > 8 ? timeline.size() - 8 : 0;
    ImGui::PushTextWrapPos(0);
    for (size_t i = first; i < timeline.size(); ++i) {
        ImGui::PushStyleColor(ImGuiCol_Text, colour(timeline[i].colour));
        // Outside names in a line show their invisible characters.
        const std::string text = visibleControls(timeline[i].text);
        ImGui::TextWrapped("%s", text.c_str());
        ImGui::PopStyleColor();
        // noteItem records the rectangle of the last item drawn, so it must follow the text
        // directly. The prefix keeps this entry apart from the same text in the log pane, since
        // only the first of equal names is recorded.
        noteItem(("timeline: " + text).c_str());
    }
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("##log", ImVec2(0, h), true);
    const auto lines = app.log.lines();
    // The clipper submits only the rows in view, so a long log costs little. It counts on rows of
    // equal height, which is why these lines are not wrapped, and only the visible ones reach the
    // layout record.
    ImGuiListClipper clip;
    clip.Begin(static_cast<int>(lines.size()));
    while (clip.Step())
        for (int i = clip.DisplayStart; i < clip.DisplayEnd; ++i) {
            const std::string text = visibleControls(lines[i].text);
            ImGui::TextColored(colour(lines[i].colour), "%s", text.c_str());
            noteItem(("log: " + text).c_str());
        }
    // Follows new lines only while the view is within 4 pixels of the end, so a reader who has
    // scrolled up stays in place.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 4) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

void drawReport(App& app, Ui& ui) {
    ResultCard card;
    {
        std::lock_guard lock(app.clean.lock);
        card = app.clean.card;
    }
    if (!card.visible) return;
    // The shared card's visible flag drives the popup: whoever sets it, the popup opens on the
    // next frame drawn here.
    if (!ImGui::IsPopupOpen("Report")) ImGui::OpenPopup("Report");
    ImGui::SetNextWindowSize(ImVec2(460 * ui.scale, 0), ImGuiCond_Appearing);
    if (ImGui::BeginPopupModal("Report", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::TextColored(accentColour(app), "%s", card.title.c_str());
        ImGui::TextWrapped("%s", card.body.c_str());
        ImGui::Spacing();
        if (button("Copy report")) act(app, copyReport);
        ImGui::SameLine();
        if (button("Close##report")) {
            // The first lock ended with its block, so this does not lock twice. The flag must be
            // cleared in the shared record; clearing the local copy would bring the report back on
            // the next frame.
            std::lock_guard lock(app.clean.lock);
            app.clean.card.visible = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

void drawToasts(App& app, float scale) {
    const auto toasts = app.log.toasts();
    if (toasts.empty()) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ImVec2 size(320 * scale, 64 * scale);
    const float gap = 8 * scale;
    // The foreground list is painted over every window, and its shapes are not items, so toasts
    // take no clicks.
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    // Newest at the bottom: the last toast sits lowest.
    for (size_t i = 0; i < toasts.size(); ++i) {
        const size_t fromBottom = toasts.size() - 1 - i;
        // At scale 1 a toast is 64 high with a gap of 8, so each step up is 72: of three toasts,
        // the last ends 8 above the viewport's bottom, the middle one 80 and the first 152.
        const ImVec2 max(vp->Pos.x + vp->Size.x - gap, vp->Pos.y + vp->Size.y - gap - fromBottom * (size.y + gap));
        const ImVec2 min(max.x - size.x, max.y - size.y);
        dl->AddRectFilled(min, max, IM_COL32(22, 22, 28, 240), 6.0f);
        dl->AddRect(min, max, ImGui::ColorConvertFloat4ToU32(colour(toasts[i].colour)), 6.0f);
        dl->AddText(ImVec2(min.x + gap, min.y + gap * 0.75f), ImGui::ColorConvertFloat4ToU32(colour(toasts[i].colour)),
                    toasts[i].title.c_str());
        // A null font and size 0 mean the current font and size; the last argument wraps the text
        // inside the box's side gaps.
        dl->AddText(nullptr, 0, ImVec2(min.x + gap, min.y + gap * 0.75f + ImGui::GetTextLineHeightWithSpacing()),
                    ImGui::GetColorU32(ImGuiCol_Text), toasts[i].text.c_str(), nullptr, size.x - gap * 2);
    }
}

void scanJunk(App& app, Ui& ui) {
    // The tab changes even when the dispatcher refuses the scan, so the user still lands where the
    // rows are listed.
    ui.tab = kClean;
    command(app, "scan");
}

// Dear ImGui 1.86 names no K key: the GLFW backend indexes keys by GLFW's codes.
void drawPalette(App& app, Ui& ui) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool ctrlK = io.KeyCtrl && ImGui::IsKeyPressed(GLFW_KEY_K, false);
    // The press that opens the palette is not also the one that closes it.
    bool openedNow = false;
    // With the popup already open, the press is left to the closing test further down; toggling
    // here as well would handle one press twice.
    if (ctrlK && !ImGui::IsPopupOpen("Command")) {
        ui.paletteOpen = !ui.paletteOpen;
        ui.paletteJustOpened = ui.paletteOpen;
        openedNow = ui.paletteOpen;
    }
    if (ui.paletteJustOpened) {
        ImGui::OpenPopup("Command");
        ui.paletteJustOpened = false;
    }
    if (!ui.paletteOpen) return;
    ImGui::SetNextWindowSize(ImVec2(420 * ui.scale, 0), ImGuiCond_Appearing);
    bool open = true;
    if (ImGui::BeginPopupModal("Command", &open, ImGuiWindowFlags_NoSavedSettings)) {
        // Focuses the next item, the text field, in the first frame only; doing so every frame
        // would keep pulling focus back from the entries.
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##palette", ui.paletteText, sizeof ui.paletteText);
        const char* chosen = nullptr;
        for (const char* entry : {"Scan", "Quick Optimize", "Trim RAM"})
            if (selectable(entry, false)) chosen = entry;
        const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
        if (chosen || escape || (ctrlK && !openedNow)) {
            ui.paletteOpen = false;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
        if (chosen) {
            // Made a string because == on two const char* compares addresses. The last branch
            // takes whatever is left, so a new entry in the list needs a branch of its own.
            const std::string c = chosen;
            if (c == "Scan")
                scanJunk(app, ui);
            else if (c == "Quick Optimize")
                command(app, "quickOptimize");
            else
                command(app, "trimRam");
        }
    }
    // The title bar's close button clears only the local flag, so it is carried over to the
    // palette's state here.
    if (!open) ui.paletteOpen = false;
}

}  // namespace rgw::fallback
