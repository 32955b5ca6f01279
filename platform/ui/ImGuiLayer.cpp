#include "platform/ui/ImGuiLayer.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include "platform/Camera.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Stopwatch.h"
#include "platform/Time.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/Gui.h"
#include "platform/window/Window.h"

namespace kv {
namespace {

ImU32 Color(const glm::vec4& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

int PixelSize(const GuiStyle& s) { return s.fontSize > 0 ? s.fontSize : 13; }

}  // namespace

ImGuiLayer::ImGuiLayer(Window& window) : window_(window) {}

ImGuiLayer::~ImGuiLayer() {
    if (!ready_) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool ImGuiLayer::Init(const std::string& fontFile, std::string& error) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no layout file in the working folder
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(window_.Handle(), window_.Context()) ||
        !ImGui_ImplOpenGL3_Init(window_.ShaderVersion())) {
        error = "Dear ImGui could not start on this GL context";
        ImGui::DestroyContext();
        return false;
    }
    window_.eventListeners.push_back([](const SDL_Event& e) { ImGui_ImplSDL2_ProcessEvent(&e); });
    if (!fontFile.empty()) {
        // A font file is a few hundred KiB; 32 MiB leaves room for any real font and no more.
        FileResult<std::string> bytes = Files::ReadText(fontFile, std::size_t{32} << 20);
        if (bytes && bytes.value->size() > 4)
            ttf_.assign(bytes.value->begin(), bytes.value->end());
        else
            Log::Warning("The font " + fontFile + " cannot be read (" + (bytes ? "empty" : bytes.error) +
                         "); text is drawn in the UI library's small built-in font");
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (largest >= 1024) maxTexture_ = std::min<int>(largest, 8192);
    ready_ = true;
    WarmUp();
    return true;
}

// One font per pixel size (FontAtlas.h). Sizes that do not fit the GPU's largest texture
// together are dropped from the top: text asked for above them scales the largest kept.
void ImGuiLayer::BuildAtlas() {
    Stopwatch watch;
    watch.Start();
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    std::vector<int> sizes = sizes_.Plan(Time::frameCount);
    if (sizes.empty()) sizes.push_back(13);
    while (!BuildFontAtlas(atlas, ttf_, sizes, maxTexture_, fonts_)) {
        if (fonts_.empty()) {
            Log::Error("The UI font atlas could not be built; text is drawn in the built-in font");
            ttf_.clear();
            sizes = {13};
            BuildFontAtlas(atlas, ttf_, sizes, maxTexture_, fonts_);
            break;
        }
        if (sizes.size() <= 1) break;
        sizes_.LowerCeiling(sizes[sizes.size() - 2]);
        sizes = sizes_.Plan(Time::frameCount);
    }
    std::vector<int> built;
    for (const auto& [px, font] : fonts_) built.push_back(px);
    sizes_.Built(built);
    texture_ = {atlas.TexWidth, atlas.TexHeight};
    if (deviceReady_) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
        atlas.ClearTexData();
    }
    ++atlasBuilds_;
    lastAtlasMs_ = watch.ElapsedSeconds() * 1000;
}

ImFont* ImGuiLayer::FontFor(int px, float& drawSize) const {
    drawSize = static_cast<float>(px);
    if (fonts_.empty()) return ImGui::GetFont();
    const int native = sizes_.Native(px);
    auto it = fonts_.lower_bound(native);
    if (it == fonts_.end()) it = std::prev(it);
    if (it->first == px) drawSize = it->second->FontSize;
    return it->second;
}

void ImGuiLayer::BeginFrame() {
    // The GL backend makes its program and the font texture in its first frame. Once the texture
    // is on the GPU the atlas's pixels are dropped (megabytes at large sizes); the glyphs stay.
    ImGui_ImplOpenGL3_NewFrame();
    if (!deviceReady_) ImGui::GetIO().Fonts->ClearTexData();
    deviceReady_ = true;
    if (sizes_.Missing()) BuildAtlas();
    ImGui_ImplSDL2_NewFrame();
    // The UI is laid out in drawable pixels: ImGui draws in them too, one to one.
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    ImGui::NewFrame();
}

void ImGuiLayer::EndFrame() {
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void ImGuiLayer::WarmUp() {
    // The backend builds its program and font texture on its first frame, and the driver compiles
    // the program's states on the first draw; a frame with a box and a word does both now, not
    // in the first frame of the world. The picture is cleared again.
    sizes_.Use(13, Time::frameCount);
    BuildAtlas();
    BeginFrame();
    ImDrawList& dl = *ImGui::GetForegroundDrawList();
    dl.AddRectFilled(ImVec2(0, 0), ImVec2(8, 8), IM_COL32(0, 0, 0, 110), 3.0f);
    float size = 13;
    dl.AddText(FontFor(13, size), size, ImVec2(0, 0), IM_COL32_WHITE, "Kavelt");
    EndFrame();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
}

void ImGuiLayer::DrawUi() {
    if (!ready_) return;
    const std::vector<GuiItem>& items = Gui::Items();
    for (const GuiItem& item : items)
        if (item.kind != GuiItem::Kind::Fill && !item.text.empty()) sizes_.Use(PixelSize(item.style), Time::frameCount);
    BeginFrame();
    ImDrawList& dl = *ImGui::GetForegroundDrawList();
    for (const GuiItem& item : items) {
        const GuiRect& r = item.rect;
        if (item.kind == GuiItem::Kind::Fill) {
            const ImVec2 a(r.x, r.y), b(r.x + r.width, r.y + r.height);
            unsigned tex = !item.texture.empty() && textureLookup ? textureLookup(item.texture) : 0;
            if (tex)
                dl.AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex)), a, b, ImVec2(0, 1),
                            ImVec2(1, 0), Color(item.color));
            else
                dl.AddRectFilled(a, b, Color(item.color), item.rounding);
            continue;
        }
        if (item.kind == GuiItem::Kind::Box)
            dl.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), IM_COL32(0, 0, 0, 110), 3.0f);
        if (item.text.empty()) continue;
        float size = 0;
        ImFont* font = FontFor(PixelSize(item.style), size);
        const ImVec2 extent = font->CalcTextSizeA(size, r.width > 0 ? r.width : 1e6f, 0, item.text.c_str());
        const glm::vec2 at = PlaceText(r, item.style, {extent.x, extent.y});
        for (const glm::vec3& edge : TextEdgeOffsets(item.style, size)) {
            const glm::vec4 c{0, 0, 0, item.style.textColor.a * edge.z};
            dl.AddText(font, size, ImVec2(at.x + edge.x, at.y + edge.y), Color(c), item.text.c_str());
        }
        dl.AddText(font, size, ImVec2(at.x, at.y), Color(item.style.textColor), item.text.c_str());
    }
    EndFrame();
}

}  // namespace kv
