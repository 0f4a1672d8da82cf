#include "fallback/fallback_window.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include "app/app.hpp"
#include "app/shell.hpp"
#include "common/version.hpp"

namespace rgw {

struct FallbackWindow::Impl {
    GLFWwindow* window = nullptr;
    bool glfwUp = false;
    bool imguiUp = false;
    bool sized = false;
    double lastFrame = 0;
};

namespace {
// Closing the fallback window only ever hides it to the tray.
App* gApp = nullptr;
void onClose(GLFWwindow* w) {
    glfwSetWindowShouldClose(w, GLFW_FALSE);
    if (gApp) hideToTray(*gApp);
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
    ImGui::StyleColorsDark();
    ImGui_ImplGlfw_InitForOpenGL(d.window, true);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    d.imguiUp = true;
    return true;
}

void FallbackWindow::sizeForFallback() {
    auto& d = *impl_;
    if (!d.window || d.sized) return;
    d.sized = true;
    int x = 0, y = 0;
    if (GLFWmonitor* m = glfwGetPrimaryMonitor()) {
        if (const GLFWvidmode* mode = glfwGetVideoMode(m)) {
            x = (mode->width - 1360) / 2;
            y = (mode->height - 860) / 2;
        }
    }
    glfwSetWindowSize(d.window, 1360, 860);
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

bool FallbackWindow::frame(App& app) {
    auto& d = *impl_;
    if (!d.window) return false;
    const double t = glfwGetTime();
    app.log.ageToasts(static_cast<float>(t - d.lastFrame));
    d.lastFrame = t;
    if (!glfwGetWindowAttrib(d.window, GLFW_VISIBLE)) return !glfwWindowShouldClose(d.window);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    const ImVec4 accent(app.settings.accentR, app.settings.accentG, app.settings.accentB, app.settings.accentA);
    ImGui::Begin("##rigwarden", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    // The window has no system frame: this strip is its title bar.
    ImGui::TextColored(accent, "RIGWARDEN");
    ImGui::SameLine();
    ImGui::TextDisabled("%s", versionText().c_str());
    ImGui::SameLine(ImGui::GetWindowWidth() - 96);
    if (ImGui::SmallButton("_")) glfwIconifyWindow(d.window);
    ImGui::SameLine();
    if (ImGui::SmallButton("x")) hideToTray(app);
    if (ImGui::IsItemHovered() || (ImGui::IsWindowHovered() && ImGui::IsMouseDragging(ImGuiMouseButton_Left) &&
                                   ImGui::GetIO().MouseClickedPos[0].y < 32)) {
        if (ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
            int wx, wy;
            glfwGetWindowPos(d.window, &wx, &wy);
            const ImVec2 delta = ImGui::GetIO().MouseDelta;
            glfwSetWindowPos(d.window, wx + static_cast<int>(delta.x), wy + static_cast<int>(delta.y));
        }
    }
    ImGui::Separator();
    ImGui::End();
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
