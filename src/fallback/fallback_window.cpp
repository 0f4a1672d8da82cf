#include "fallback/fallback_window.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app.hpp"
#include "fallback/fallback_logic.hpp"
#include "fallback/fallback_ui.hpp"
#include "systools/process_tools.hpp"
#include "webhost/host_window.hpp"

namespace rgw {

using fallback::Ui;

struct FallbackWindow::Impl {
    GLFWwindow* window = nullptr;
    bool glfwUp = false;
    bool imguiUp = false;
    bool sized = false;
    double lastFrame = 0;
    float fontScale = 0;  // the content scale the fonts were built for
    Ui ui;
};

namespace {

// Closing the fallback window only ever hides it to the tray.
App* gApp = nullptr;
void onClose(GLFWwindow* w) {
    glfwSetWindowShouldClose(w, GLFW_FALSE);
    if (gApp) hideToTray(*gApp);
}

float contentScale(GLFWwindow* w) {
    float x = 1, y = 1;
    glfwGetWindowContentScale(w, &x, &y);
    const float s = std::max(x, y);
    return s >= 1.0f && s <= 4.0f ? s : 1.0f;
}

// The user's language as a locale name: Windows' display language, elsewhere the locale variables.
std::string userLocale() {
#ifdef _WIN32
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) <= 0)
        return {};
    std::string out;
    for (const wchar_t* c = name; *c; ++c) out += *c < 0x80 ? static_cast<char>(*c) : '?';
    return out;
#else
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return {};
#endif
}

fallback::FontFiles fontFiles(fallback::Script script) {
#ifdef _WIN32
    // The Windows folder is not always C:\Windows.
    const char* windir = std::getenv("WINDIR");
    std::string fonts = windir && *windir ? windir : "C:\\Windows";
    return fallback::fontFilesFor(script, true, fonts + "\\Fonts");
#else
    return fallback::fontFilesFor(script, false, {});
#endif
}

bool readable(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Fonts and sizes for the monitor's content scale (high-DPI screens).
void applyScale(float scale) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    // Latin with its extensions, Greek, Cyrillic, punctuation, currency, arrows and the common symbols.
    static const ImWchar kRanges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x2000, 0x206F, 0x20A0,
                                      0x20CF, 0x2190, 0x21FF, 0x2500, 0x25FF, 0x2600, 0x27BF, 0};
    const fallback::Script script = fallback::scriptOfLocale(userLocale());
    const fallback::FontFiles files = fontFiles(script);
    ImFont* font = nullptr;
    for (const std::string& path : files.main)
        if (readable(path.c_str()) &&
            (font = io.Fonts->AddFontFromFileTTF(path.c_str(), 15.0f * scale, nullptr, kRanges)))
            break;
    if (font) {
        // The user's own script, merged into the main face, so names in it show instead of '?'.
        const ImWchar* ranges = nullptr;
        switch (script) {
            case fallback::Script::Japanese: ranges = io.Fonts->GetGlyphRangesJapanese(); break;
            case fallback::Script::ChineseSimplified: ranges = io.Fonts->GetGlyphRangesChineseSimplifiedCommon(); break;
            case fallback::Script::ChineseTraditional: ranges = io.Fonts->GetGlyphRangesChineseFull(); break;
            case fallback::Script::Korean: ranges = io.Fonts->GetGlyphRangesKorean(); break;
            case fallback::Script::Thai: ranges = io.Fonts->GetGlyphRangesThai(); break;
            case fallback::Script::Basic: break;
        }
        ImFontConfig merge;
        merge.MergeMode = true;
        for (const std::string& path : files.script)
            if (ranges && readable(path.c_str()) &&
                io.Fonts->AddFontFromFileTTF(path.c_str(), 15.0f * scale, &merge, ranges))
                break;
    } else {
        ImFontConfig cfg;
        cfg.SizePixels = 13.0f * scale;
        font = io.Fonts->AddFontDefault(&cfg);
        // Its missing dashes show as hyphens rather than as '?' (remapping needs the built font).
        io.Fonts->Build();
        for (const ImWchar dash : {ImWchar{0x2013}, ImWchar{0x2014}}) font->AddRemapChar(dash, '-', true);
    }
    ImGuiStyle fresh;
    ImGui::StyleColorsDark(&fresh);
    fresh.WindowRounding = 0;
    fresh.FrameRounding = 4;
    fresh.ChildRounding = 6;
    fresh.FramePadding = ImVec2(8, 5);
    fresh.ItemSpacing = ImVec2(8, 6);
    fresh.ScaleAllSizes(scale);
    ImGui::GetStyle() = fresh;
}

// The dark theme with the accent on what is active or ticked.
void applyTheme(const ImVec4& accent) {
    ImVec4* c = ImGui::GetStyle().Colors;
    c[ImGuiCol_WindowBg] = ImVec4(0.05f, 0.05f, 0.06f, 1);
    c[ImGuiCol_ChildBg] = ImVec4(0.08f, 0.08f, 0.095f, 1);
    c[ImGuiCol_PopupBg] = ImVec4(0.09f, 0.09f, 0.11f, 0.98f);
    c[ImGuiCol_FrameBg] = ImVec4(0.13f, 0.13f, 0.15f, 1);
    c[ImGuiCol_Button] = ImVec4(0.15f, 0.15f, 0.18f, 1);
    c[ImGuiCol_ButtonHovered] = ImVec4(accent.x * 0.6f, accent.y * 0.6f, accent.z * 0.6f, 1);
    c[ImGuiCol_ButtonActive] = accent;
    c[ImGuiCol_FrameBgActive] = accent;
    c[ImGuiCol_CheckMark] = accent;
    c[ImGuiCol_SliderGrabActive] = accent;
    c[ImGuiCol_Header] = ImVec4(accent.x * 0.5f, accent.y * 0.5f, accent.z * 0.5f, 1);
    c[ImGuiCol_HeaderHovered] = ImVec4(accent.x * 0.7f, accent.y * 0.7f, accent.z * 0.7f, 1);
    c[ImGuiCol_HeaderActive] = accent;
    c[ImGuiCol_PlotLines] = accent;
    c[ImGuiCol_PlotHistogram] = accent;
    c[ImGuiCol_Separator] = ImVec4(0.2f, 0.2f, 0.24f, 1);
    // The palette and report popups' title bars: dark, with the accent on the one in front.
    c[ImGuiCol_TitleBg] = ImVec4(0.09f, 0.09f, 0.11f, 1);
    c[ImGuiCol_TitleBgCollapsed] = c[ImGuiCol_TitleBg];
    c[ImGuiCol_TitleBgActive] = ImVec4(accent.x * 0.45f, accent.y * 0.45f, accent.z * 0.45f, 1);
    c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.55f);
    c[ImGuiCol_Border] = ImVec4(0.2f, 0.2f, 0.24f, 1);
    c[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ResizeGripHovered] = ImVec4(accent.x * 0.6f, accent.y * 0.6f, accent.z * 0.6f, 1);
    c[ImGuiCol_ResizeGripActive] = accent;
    c[ImGuiCol_NavHighlight] = accent;
}

}  // namespace

FallbackWindow::FallbackWindow() : impl_(std::make_unique<Impl>()) {}
FallbackWindow::~FallbackWindow() {
    destroy();
}

bool FallbackWindow::create(App& app) {
    auto& d = *impl_;
    if (!glfwInit()) return false;
    d.glfwUp = true;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    d.window = glfwCreateWindow(480, 340, "Rigwarden", nullptr, nullptr);
    if (!d.window) {
        destroy();
        return false;
    }
    glfwMakeContextCurrent(d.window);
    glfwSwapInterval(1);
    gApp = &app;
    glfwSetWindowCloseCallback(d.window, onClose);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing written beside the program
    ImGui_ImplGlfw_InitForOpenGL(d.window, true);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    d.imguiUp = true;
    d.ui.welcomeStep = app.settings.firstRunDone ? 0 : 1;
    return true;
}

void FallbackWindow::sizeForFallback() {
    auto& d = *impl_;
    if (!d.window || d.sized) return;
    d.sized = true;
    const float scale = contentScale(d.window);
    int w = static_cast<int>(1360 * scale), h = static_cast<int>(860 * scale);
    int x = 0, y = 0;
    if (GLFWmonitor* m = glfwGetPrimaryMonitor()) {
        if (const GLFWvidmode* mode = glfwGetVideoMode(m)) {
            // Never larger than the screen, whatever the scale.
            w = std::min(w, mode->width);
            h = std::min(h, mode->height);
            x = (mode->width - w) / 2;
            y = (mode->height - h) / 2;
        }
    }
    glfwSetWindowSize(d.window, w, h);
    glfwSetWindowPos(d.window, x < 0 ? 0 : x, y < 0 ? 0 : y);
    glfwSetWindowTitle(d.window, "Rigwarden");
    glfwShowWindow(d.window);
}

void FallbackWindow::setVisible(bool visible) {
    if (!impl_->window) return;
    if (visible) {
        glfwShowWindow(impl_->window);
        glfwFocusWindow(impl_->window);
    } else {
        glfwHideWindow(impl_->window);
    }
}

double FallbackWindow::now() const {
    return impl_->glfwUp ? glfwGetTime() : 0.0;
}

void FallbackWindow::pollEvents() {
    if (!impl_->glfwUp) return;
    // A hidden window needs no frames: wait briefly for events instead of spinning.
    if (impl_->window && !glfwGetWindowAttrib(impl_->window, GLFW_VISIBLE))
        glfwWaitEventsTimeout(0.04);
    else
        glfwPollEvents();
}

namespace {

// Step 1 of a frame: new card image bytes become the card texture.
void uploadCardImage(App& app, Ui& ui) {
    std::string bytes;
    {
        std::lock_guard lock(app.discord.cardLock);
        if (app.discord.iconImage.empty()) return;
        bytes.swap(app.discord.iconImage);  // taken: decoded once, then dropped
    }
    platform::DecodedImage image;
    if (!fallback::decodeImage(bytes, image)) return;  // the card stays without an image
    if (ui.cardTexture) {
        const GLuint old = ui.cardTexture;
        glDeleteTextures(1, &old);
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    ui.cardTexture = tex;
    ui.cardWidth = image.width;
    ui.cardHeight = image.height;
}

// Step 2: the accent fade.
void advanceFade(App& app, Ui& ui) {
    if (!app.settings.rgbFadeEnabled) return;
    ui.fadeHue = fallback::fadeHue(ui.fadeHue, app.settings.rgbFadeSpeed);
    const Colour c = fallback::fadeAccent(ui.fadeHue);
    app.settings.accentR = c.r;
    app.settings.accentG = c.g;
    app.settings.accentB = c.b;
    app.settings.accentA = c.a;
}

void drawTab(App& app, Ui& ui) {
    switch (ui.tab) {
        case fallback::kClean: fallback::drawClean(app, ui); break;
        case fallback::kPerformance: fallback::drawPerformance(app, ui); break;
        case fallback::kRepair: fallback::drawRepair(app, ui); break;
        case fallback::kNetwork: fallback::drawNetwork(app, ui); break;
        case fallback::kStorage: fallback::drawStorage(app, ui); break;
        case fallback::kSettings: fallback::drawSettings(app, ui); break;
        case fallback::kHelp: fallback::drawHelp(app, ui); break;
        default: fallback::drawOverview(app, ui); break;
    }
    if (ui.tab != fallback::kHelp) ui.cardRequested = false;
}

void drawWindow(App& app, Ui& ui, GLFWwindow* window) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    ImGui::Begin("##rigwarden", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    fallback::drawTitleBar(app, ui, window);
    if (ui.welcomeStep != 0) {
        fallback::drawWelcome(app, ui);
    } else {
        fallback::drawStatusStrip(app, ui);
        fallback::drawTabStrip(app, ui);
        fallback::drawWarningStrip(app);
        ImGui::Separator();
        const float dock = ui.logOpen ? ImGui::GetContentRegionAvail().y * 0.35f : ImGui::GetFrameHeightWithSpacing();
        ImGui::BeginChild("##tab", ImVec2(0, ImGui::GetContentRegionAvail().y - dock - ImGui::GetStyle().ItemSpacing.y),
                          false);
        drawTab(app, ui);
        ImGui::EndChild();
        ImGui::BeginChild("##dock", ImVec2(0, 0), false);
        fallback::drawLogDock(app, ui);
        ImGui::EndChild();
        fallback::drawReport(app, ui);
        fallback::drawPalette(app, ui);
    }
    ImGui::End();
    fallback::drawToasts(app, ui.scale);
}

}  // namespace

bool FallbackWindow::frame(App& app) {
    auto& d = *impl_;
    if (!d.window) return false;
    const double t = glfwGetTime();
    app.log.ageToasts(static_cast<float>(t - d.lastFrame));
    d.lastFrame = t;
    // A task that ended may have changed the process list (trimmed or ended processes).
    if (!app.tasks.takeFinished().empty()) systools::refreshProcesses(app);
    if (!glfwGetWindowAttrib(d.window, GLFW_VISIBLE)) return !glfwWindowShouldClose(d.window);

    const float scale = contentScale(d.window);
    if (scale != d.fontScale) {
        const bool rebuild = d.fontScale != 0;  // the first frame's backend builds the texture itself
        if (rebuild) ImGui_ImplOpenGL3_DestroyFontsTexture();
        applyScale(scale);
        if (rebuild) ImGui_ImplOpenGL3_CreateFontsTexture();
        d.fontScale = scale;
        d.ui.scale = scale;
    }
    uploadCardImage(app, d.ui);
    advanceFade(app, d.ui);
    applyTheme(fallback::accentColour(app));
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    drawWindow(app, d.ui, d.window);
    fallback::writeLayout(d.ui.tab, d.ui.welcomeStep);
    ImGui::Render();
    int w, h;
    glfwGetFramebufferSize(d.window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0.03f, 0.03f, 0.035f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(d.window);
    return !glfwWindowShouldClose(d.window);
}

void FallbackWindow::destroy() {
    auto& d = *impl_;
    if (d.imguiUp) {
        if (d.ui.cardTexture) {
            const GLuint tex = d.ui.cardTexture;
            glDeleteTextures(1, &tex);
            d.ui.cardTexture = 0;
        }
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
        d.imguiUp = false;
    }
    if (d.window) {
        glfwDestroyWindow(d.window);
        d.window = nullptr;
    }
    if (d.glfwUp) {
        glfwTerminate();
        d.glfwUp = false;
    }
    gApp = nullptr;
}

}  // namespace rgw
