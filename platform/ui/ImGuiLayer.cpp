/*
 * Paints the items recorded by Gui over the scene through Dear ImGui's foreground draw list. Init
 * must succeed first; after that Render opens an ImGui frame and DrawUi fills, closes and submits
 * it. Two flags, one for a finished Init and one for an open frame, turn calls made out of that
 * order into no-ops.
 */
#include "platform/ui/ImGuiLayer.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstdint>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include "platform/Camera.h"
#include "platform/ui/Gui.h"
#include "platform/window/Window.h"

namespace kv {
namespace {

ImU32 Color(const glm::vec4& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

void DrawText(ImDrawList& dl, const GuiRect& r, const std::string& text, const GuiStyle& s) {
    if (text.empty()) return;
    ImFont* font = ImGui::GetFont();
    const float size = static_cast<float>(s.fontSize > 0 ? s.fontSize : 13);
    // The wrap width of 0 keeps long lines whole; the rectangle's width only limits what is
    // measured. A rectangle without width gets a huge limit, so its text is measured in full and
    // aligned around the point r.x.
    const ImVec2 extent = font->CalcTextSizeA(size, r.width > 0 ? r.width : 1e6f, 0, text.c_str());
    const int a = static_cast<int>(s.alignment);
    // The anchors run row by row in threes. LowerCenter is 7: 7 % 3 = 1 gives fx 0.5 and 7 / 3 = 2
    // gives fy 1, so the text sits centred on the bottom edge.
    const float fx = static_cast<float>(a % 3) * 0.5f, fy = static_cast<float>(a / 3) * 0.5f;
    ImVec2 at(r.x + (r.width - extent.x) * fx, r.y + (r.height - extent.y) * fy);
    dl.AddText(font, size, at, Color(s.textColor), text.c_str());
}

}  // namespace

ImGuiLayer::ImGuiLayer(Window& window) : window_(window) {}

ImGuiLayer::~ImGuiLayer() {
    if (!ready_) return;
    // A frame is still open here when Render ran without a DrawUi after it.
    if (frameOpen_) ImGui::EndFrame();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool ImGuiLayer::Init(std::string& error) {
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
    // Must be set before WarmUp, since Render and DrawUi return at once without it.
    ready_ = true;
    WarmUp();
    return true;
}

void ImGuiLayer::WarmUp() {
    // The backend builds its font atlas and program on its first frame, and the driver compiles
    // the program's states on the first draw; a frame with a box and a word does both now, not
    // in the first frame of the world. The picture is cleared again.
    Render();
    ImDrawList& dl = *ImGui::GetForegroundDrawList();
    dl.AddRectFilled(ImVec2(0, 0), ImVec2(8, 8), IM_COL32(0, 0, 0, 110), 3.0f);
    dl.AddText(ImVec2(0, 0), IM_COL32_WHITE, "Kavelt");
    DrawUi();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
}

void ImGuiLayer::Render() {
    if (!ready_) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    frameOpen_ = true;
}

void ImGuiLayer::DrawUi() {
    if (!ready_ || !frameOpen_) return;
    ImDrawList& dl = *ImGui::GetForegroundDrawList();
    for (const GuiItem& item : Gui::Items()) {
        const GuiRect& r = item.rect;
        if (item.kind == GuiItem::Kind::Fill) {
            const ImVec2 a(r.x, r.y), b(r.x + r.width, r.y + r.height);
            // An empty name, an unset lookup and a handle of 0 all fall back to the plain coloured
            // rectangle.
            unsigned tex = !item.texture.empty() && textureLookup ? textureLookup(item.texture) : 0;
            // Texture rows run upward from v = 0 while screen y runs downward, so the top left
            // corner samples (0, 1) and the bottom right (1, 0).
            if (tex)
                dl.AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex)), a, b, ImVec2(0, 1),
                            ImVec2(1, 0), Color(item.color));
            else
                dl.AddRectFilled(a, b, Color(item.color), item.rounding);
            continue;
        }
        if (item.kind == GuiItem::Kind::Box)
            dl.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), IM_COL32(0, 0, 0, 110), 3.0f);
        DrawText(dl, r, item.text, item.style);
    }
    ImGui::Render();
    frameOpen_ = false;
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace kv
