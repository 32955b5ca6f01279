#pragma once
// Dear ImGui on the window's GL context. Its frame begins after the 3D pass (Render), so the
// OnGuiPass hooks can record labels; in DrawUi the recorded labels and boxes are drawn over the scene.
#include <functional>
#include <string>

#include "platform/Runtime.h"

namespace kv {

class Window;

class ImGuiLayer final : public FrameService {
public:
    explicit ImGuiLayer(Window& window);
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;
    ~ImGuiLayer() override;

    bool Init(std::string& error);
    void Render() override;
    void DrawUi() override;

    // GL texture of a named texture, for UI images (0: none).
    std::function<unsigned(const std::string&)> textureLookup;

private:
    void WarmUp();
    Window& window_;
    bool ready_ = false;
    bool frameOpen_ = false;
};

}  // namespace kv
