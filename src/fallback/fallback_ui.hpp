#pragma once
// What the fallback window's drawing code shares: its own state, the helpers
// that start actions through the program's entry points, and one draw
// function per part of the window. Drawing runs on the UI thread only.
#include <imgui.h>

#include <functional>
#include <string>

#include "core/activity_log.hpp"

namespace rgw {

struct App;

namespace fallback {

enum Tab {
    kOverview = 0,
    kClean = 1,
    kPerformance = 2,
    kRepair = 4,
    kNetwork = 5,
    kStorage = 6,
    kSettings = 7,
    kHelp = 8
};

struct Ui {
    int tab = kOverview;
    int welcomeStep = 0;  // 0 none, 1 to 3 the welcome steps
    bool logOpen = false;
    bool paletteOpen = false;
    bool paletteJustOpened = false;
    bool reportDismissed = false;
    char paletteText[64] = {};
    char whitelistText[128] = {};
    float fadeHue = 0;
    float scale = 1;  // the monitor's content scale
    // The server card image as a texture (0: none yet).
    unsigned int cardTexture = 0;
    int cardWidth = 0, cardHeight = 0;
    bool cardRequested = false;  // the Help tab asked for the card once
    int selectedProcess = -1;    // pid of the highlighted process row
};

// Runs a command of the dispatcher's tables, as the page would send it: an
// inline one at once, a task one on the task runner (or "Already working.").
void command(App& app, const char* name, const std::string& key = {});
// Runs an action on this thread; an exception from it ends that action only,
// never the frame being drawn.
void act(App& app, void (*action)(App&));
// Starts an action that has no page command on the task runner.
void task(App& app, const char* name, const char* label, std::function<void(App&)> action);

// A button that also records where it was drawn, for the window's tests.
bool button(const char* label, const ImVec2& size = ImVec2(0, 0));
bool checkbox(const char* label, bool* value);
bool selectable(const char* label, bool selected);
// Records the last item's rectangle under name (test hook; nothing without it).
void noteItem(const char* name);
// Writes the recorded rectangles to the file named by RGW_FALLBACK_LAYOUT.
void writeLayout(int tab, int welcomeStep);

ImVec4 colour(const Colour& c);
ImVec4 accentColour(const App& app);
void heading(const App& app, const char* text);
// A tool card: title, subtitle and risk chip; true when it was clicked.
bool toolCard(const App& app, const char* title, const char* subtitle, const char* risk, float width);

// The parts of the window.
void drawTitleBar(App& app, Ui& ui, struct GLFWwindow* window);
void drawWelcome(App& app, Ui& ui);
void drawStatusStrip(App& app, Ui& ui);
void drawTabStrip(App& app, Ui& ui);
void drawWarningStrip(App& app);
void drawLogDock(App& app, Ui& ui);
void drawReport(App& app, Ui& ui);
void drawToasts(App& app, float scale);
void drawPalette(App& app, Ui& ui);

// The tabs.
void drawOverview(App& app, Ui& ui);
void drawClean(App& app, Ui& ui);
void drawPerformance(App& app, Ui& ui);
void drawNetwork(App& app, Ui& ui);
void drawRepair(App& app, Ui& ui);
void drawStorage(App& app, Ui& ui);
void drawSettings(App& app, Ui& ui);
void drawHelp(App& app, Ui& ui);

// Switches to the Clean tab and starts the scan (Overview, palette).
void scanJunk(App& app, Ui& ui);

}  // namespace fallback
}  // namespace rgw
