// The Overview, Clean and Storage tabs.
#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "cleaning/clean_actions.hpp"
#include "common/text.hpp"
#include "core/app.hpp"
#include "fallback/fallback_ui.hpp"

namespace rgw::fallback {

namespace {

// Width -1 fills the line up to the right edge. ImGui writes a percentage when the overlay is
// null, so callers pass an empty string to show none.
void bar(float fraction, const char* overlay) {
    ImGui::ProgressBar(std::clamp(fraction, 0.0f, 1.0f), ImVec2(-1, 0), overlay);
}

}  // namespace

void drawOverview(App& app, Ui& ui) {
    heading(app, "OVERVIEW");
    ImGui::TextDisabled("Scope: this Windows account");
    const SystemFacts f = app.sys.facts();
    // A third of the width, less one gap. The last box passes width 0 instead and takes whatever
    // remains.
    const float column = ImGui::GetContentRegionAvail().x / 3 - ImGui::GetStyle().ItemSpacing.x;
    const float boxHeight = 215 * ui.scale;

    ImGui::BeginChild("##memory", ImVec2(column, boxHeight), true);
    ImGui::TextDisabled("MEMORY");
    ImGui::Text("%u%%", f.ramLoad);
    std::vector<float> history(f.ramHistory.begin(), f.ramHistory.end());
    // A line needs two points: the first reading stands for the start of the plot too.
    while (history.size() < 2) history.insert(history.begin(), static_cast<float>(f.ramLoad));
    // Dear ImGui 1.86 takes a plot width of 0 as "the item width"; -1 would draw nothing.
    ImGui::SetNextItemWidth(-FLT_MIN);
    // The scale is fixed at 0 to 100, so a small change in memory use is not stretched to the
    // plot's full height.
    ImGui::PlotLines("##ram", history.data(), static_cast<int>(history.size()), 0, nullptr, 0.0f, 100.0f,
                     ImVec2(0, 70 * ui.scale));
    bar(f.ramLoad / 100.0f, "");
    ImGui::EndChild();
    ImGui::SameLine();

    ImGui::BeginChild("##drive", ImVec2(column, boxHeight), true);
    ImGui::TextDisabled("C: DRIVE");
    ImGui::Text("%s free", formatSize(f.diskFree).c_str());
    ImGui::TextDisabled("of %s", formatSize(f.diskTotal).c_str());
    bar(f.diskUsedPercent() / 100.0f, "");
    ImGui::EndChild();
    ImGui::SameLine();

    ImGui::BeginChild("##health", ImVec2(0, boxHeight), true);
    ImGui::TextDisabled("HEALTH");
    ImGui::Text("GPU  %s", f.gpuName.c_str());
    ImGui::Text("CPU  %u cores", f.cores);
    if (f.rebootPending)
        ImGui::TextColored(colour(kNoticeAmber), "Reboot pending");
    else
        ImGui::TextColored(colour(kDoneGreen), "No reboot pending");
    ImGui::PushTextWrapPos(0);
    ImGui::TextDisabled("Unsigned build \u2014 SmartScreen may warn until you code-sign.");
    ImGui::TextWrapped("%s", f.powerLine.c_str());
    if (!f.updateLine.empty()) ImGui::TextWrapped("%s", f.updateLine.c_str());
    ImGui::TextWrapped("%s", f.uptimeLine.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndChild();

    ImGui::Spacing();
    if (button("Quick Optimize")) command(app, "quickOptimize");
    ImGui::SameLine();
    if (button("Trim RAM (keep apps)")) command(app, "trimRam");
    ImGui::SameLine();
    if (button("Scan junk")) scanJunk(app, ui);
    ImGui::SameLine();
    if (button("Hardware")) command(app, "hardware");
    ImGui::SameLine();
    if (button("Undo")) command(app, "undo");
    ImGui::SameLine();
    // Both labels send the same command; the label only reflects the present state.
    if (button(app.systools.focusOn ? "Stop Focus" : "Focus session")) command(app, "focus");
    ImGui::SameLine();
    if (button("Copy receipt")) command(app, "copyReceipt");
}

void drawClean(App& app, Ui& ui) {
    heading(app, "CLEAN");
    // cmd is the name handed to the dispatcher. risk is compared as text in toolCard, which knows
    // "Safe", "No undo" and "Admin"; any other wording, such as "Caution", gets the amber chip.
    struct Card {
        const char *title, *subtitle, *risk, *cmd;
    };
    static constexpr Card kCards[] = {
        {"Quick Optimize", "Temps + thumbs + DNS", "Safe", "quickOptimize"},
        {"Scan", "Measure reclaimable files", "Safe", "scan"},
        {"Clean selected", "Delete checked targets", "Caution", "cleanSelected"},
        {"Deep Clean", "Caches, logs, dumps", "Admin", "deepClean"},
        {"Thumbnails", "Explorer cache", "Safe", "thumbnails"},
        {"Recycle Bin", "Empty bin", "No undo", "recycle"},
    };
    // Three cards and two gaps to a row: 620 wide with a spacing of 10 gives cards of 200. Cards 0
    // and 3 start a new row.
    const float width = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x * 2) / 3;
    for (size_t i = 0; i < std::size(kCards); ++i) {
        if (i % 3) ImGui::SameLine();
        if (toolCard(app, kCards[i].title, kCards[i].subtitle, kCards[i].risk, width)) command(app, kCards[i].cmd);
    }
    ImGui::Spacing();

    // A copy taken under the clean lock: the scan task replaces the rows while we draw.
    std::vector<CleanRow> rows;
    {
        std::lock_guard lock(app.clean.lock);
        rows = app.clean.rows;
    }
    // Added up while the rows are drawn, so the total and the ticks shown come from the same copy.
    uint64_t selected = 0;
    // Leaves three button-high rows below the list for the total and the buttons; in a low window
    // the list keeps at least 80 scaled pixels.
    const float listHeight = ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing() * 3;
    ImGui::BeginChild("##targets", ImVec2(0, std::max(listHeight, 80.0f * ui.scale)), true);
    if (rows.empty()) ImGui::TextDisabled("Press Scan to measure the clean targets.");
    for (size_t i = 0; i < rows.size(); ++i) {
        const CleanRow& r = rows[i];
        if (r.selected) selected += r.bytes;
        // The checkbox flips only this local. The real change goes through the scanToggle command,
        // and a later frame's copy shows the result, so a refused command leaves the tick as it
        // was.
        bool ticked = r.selected;
        // The index is the ID, so rows with equal names stay separate. It is also the key sent
        // with scanToggle, so the rows must be drawn in the shared list's order, without sorting
        // or filtering.
        ImGui::PushID(static_cast<int>(i));
        if (checkbox(r.name.c_str(), &ticked)) command(app, "scanToggle", std::to_string(i));
        ImGui::PopID();
        ImGui::SameLine(ImGui::GetContentRegionAvail().x * 0.35f);
        ImGui::Text("%s", r.exists ? formatSize(r.bytes).c_str() : "missing");
        ImGui::SameLine(ImGui::GetContentRegionAvail().x * 0.5f);
        ImGui::TextDisabled("%s", r.reason.c_str());
    }
    ImGui::EndChild();
    ImGui::Text("SELECTED  %s", formatSize(selected).c_str());
    if (button("Clean selected")) command(app, "cleanSelected");
    ImGui::SameLine();
    // The card above has already put this visible name in the layout record, so a test that clicks
    // by name reaches the card and not this button.
    if (button("Quick Optimize##clean")) command(app, "quickOptimize");
    ImGui::SameLine();
    ImGui::TextDisabled("This Windows account only.");
}

// The scan and the delete go through the dispatcher's command tables, while the other two buttons
// hand their function straight to the task runner. The folders and dumps shown are whatever
// app.clean holds when the frame is drawn.
void drawStorage(App& app, Ui& ui) {
    heading(app, "STORAGE");
    if (button("Scan large folders")) command(app, "storageScan");
    ImGui::SameLine();
    if (button("Disk overview")) task(app, "diskOverview", "Disk overview", showDriveSpace);
    ImGui::SameLine();
    if (button("List crash dumps")) task(app, "listDumps", "List crash dumps", CrashDumps::refresh);
    ImGui::SameLine();
    if (button("Delete dumps")) command(app, "deleteDumps");

    std::vector<StorageFolder> folders;
    std::vector<CrashDump> dumps;
    {
        // Both lists are copied under one lock, so the formatting and drawing below run without
        // holding up a task that needs it.
        std::lock_guard lock(app.clean.lock);
        folders = app.clean.folders;
        dumps = app.clean.dumps;
    }
    // Three captions are taken off the free height and the rest is split between three lists: with
    // 660 free and lines of 20, each gets 200. Each list keeps at least 60 scaled pixels.
    const float h = (ImGui::GetContentRegionAvail().y - ImGui::GetTextLineHeightWithSpacing() * 3) / 3;
    ImGui::TextDisabled("Large folders");
    ImGui::BeginChild("##folders", ImVec2(0, std::max(h, 60 * ui.scale)), true);
    for (const auto& f : folders) ImGui::Text("%s  %s", formatSize(f.bytes).c_str(), f.path.c_str());
    ImGui::EndChild();
    ImGui::TextDisabled("Crash dumps");
    ImGui::BeginChild("##dumps", ImVec2(0, std::max(h, 60 * ui.scale)), true);
    if (dumps.empty()) ImGui::TextDisabled("None listed.");
    for (const auto& d : dumps) ImGui::Text("%s  %s  %s", d.date.c_str(), formatSize(d.bytes).c_str(), d.path.c_str());
    ImGui::EndChild();
    ImGui::TextDisabled("Session filmstrip");
    ImGui::BeginChild("##snaps", ImVec2(0, std::max(h, 60 * ui.scale)), true);
    // The snapshots come from app.snaps and not from app.clean, so they are read outside the clean
    // lock.
    for (const auto& s : app.snaps.list())
        ImGui::Text("%s  RAM %u%%  C: %s  %s", s.when.c_str(), s.ramPercent, formatSize(s.cFreeBytes).c_str(),
                    s.label.c_str());
    ImGui::EndChild();
}

}  // namespace rgw::fallback
