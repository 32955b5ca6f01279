#pragma once
// Dear ImGui on the window's GL context, drawing what the frame recorded through Gui (the
// retained widgets and the OnGuiPass labels) over the scene in DrawUi. Text comes from a TrueType
// font through ImGui's atlas (stb_truetype), rasterised at each pixel size it is drawn at
// (FontSizes), with Latin-1 and Latin Extended-A, so Turkish and most European text shows.
// Everything is in drawable pixels, so a high-DPI window is drawn at its full resolution.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Runtime.h"
#include "platform/ui/FontSizes.h"

struct ImFont;

namespace kv {

class Window;

class ImGuiLayer final : public FrameService {
public:
    explicit ImGuiLayer(Window& window);
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;
    ~ImGuiLayer() override;

    // fontFile: a TrueType file; empty, or unreadable (logged), gives ImGui's built-in font.
    bool Init(const std::string& fontFile, std::string& error);
    void DrawUi() override;

    // GL texture of a named texture, for UI images (0: none).
    std::function<unsigned(const std::string&)> textureLookup;

    const FontSizes& Sizes() const { return sizes_; }
    int AtlasBuilds() const { return atlasBuilds_; }
    double LastAtlasMs() const { return lastAtlasMs_; }
    std::pair<int, int> AtlasTexture() const { return texture_; }  // width, height in texels

private:
    void BeginFrame();
    void EndFrame();
    void BuildAtlas();
    ImFont* FontFor(int px, float& drawSize) const;
    void WarmUp();

    Window& window_;
    bool ready_ = false;
    bool deviceReady_ = false;  // the GL backend made its program and font texture
    std::vector<unsigned char> ttf_;  // the font file, kept for every rebuild of the atlas
    FontSizes sizes_;
    std::map<int, ImFont*> fonts_;  // by pixel size, in the current atlas
    int maxTexture_ = 2048;
    int atlasBuilds_ = 0;
    double lastAtlasMs_ = 0;
    std::pair<int, int> texture_{0, 0};
};

}  // namespace kv
