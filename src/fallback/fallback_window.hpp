#pragma once
// The Dear ImGui window (GLFW + OpenGL 3.3) used when the page host cannot start.
#include <memory>

namespace rgw {

struct App;

class FallbackWindow {
public:
    FallbackWindow();
    ~FallbackWindow();
    FallbackWindow(const FallbackWindow&) = delete;
    FallbackWindow& operator=(const FallbackWindow&) = delete;

    // GLFW, the 480x340 "Rigwarden" window and the ImGui context; false on failure.
    bool create(App& app);
    // Once per run: 1360x860 centred on the primary monitor, shown.
    void sizeForFallback();
    void setVisible(bool visible);
    double now() const;  // seconds, from the GLFW timer
    void pollEvents();
    // Draws and presents one frame; false when the window asked to close.
    bool frame(App& app);
    void destroy();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rgw
