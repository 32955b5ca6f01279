// The world viewer: the game scene in a window, seen from a camera that flies over the terrain.
#include "app/Viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/StopSignals.h"
#include "core/Chunk.h"
#include "core/ChunkLoader.h"
#include "core/Engine.h"
#include "core/VoxelInfo.h"
#include "game/Atlas.h"
#include "game/ContentFiles.h"
#include "game/GameScene.h"
#include "game/Scenes.h"
#include "menus/FrameRateDisplay.h"
#include "platform/Camera.h"
#include "platform/FlyCamera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PhysicsLayers.h"
#include "platform/Runtime.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/FramePresenter.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Light.h"
#include "platform/ui/ImGuiLayer.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "platform/window/Window.h"

namespace kv {
namespace {

// Frame times of a windowed run, for the figures printed when it ends.
class FrameFigures final : public FrameService {
public:
    explicit FrameFigures(const GlRenderer& renderer) : renderer_(renderer) {}
    void SampleInput() override {
        // Viewer keys: Esc quits, L switches the camera's lantern.
        if (Input::KeyPressed(27)) Runtime::Current().Quit();
        if (Input::KeyPressed('l') && lantern) lantern->enabled = !lantern->enabled;
    }
    void DrawUi() override {
        const double ms = Time::realFrameTime * 1000;
        ++frames_;
        if (frames_ <= 2) firstMs_[frames_ - 1] = ms;
        // The first frames build the scene and compile shaders; they are not streaming frames.
        if (frames_ > 2 && ms > worstMs_) worstMs_ = ms, worstFrame_ = frames_;
        if (frames_ > 2 && renderer_.LastFrame().uploads > 0) {
            worstStreamingMs_ = std::max(worstStreamingMs_, ms);
            lastStreamingFrame_ = frames_;
        }
        recent_[static_cast<std::size_t>(frames_ % kRecent)] = ms;
        renderMs_[static_cast<std::size_t>(frames_ % kRecent)] = renderer_.LastFrame().renderSeconds * 1000;
    }
    void Print() const {
        const RenderStats& s = renderer_.LastFrame();
        const std::int64_t n = std::min<std::int64_t>(frames_, kRecent);
        double sum = 0, render = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            sum += recent_[static_cast<std::size_t>(i)];
            render += renderMs_[static_cast<std::size_t>(i)];
        }
        const double avg = n ? sum / static_cast<double>(n) : 0;
        const double perUpload = renderer_.geometryUploads ? renderer_.geometryUploadSeconds * 1e6 /
                                                                 static_cast<double>(renderer_.geometryUploads)
                                                           : 0.0;
        std::printf("View: %lld frames at %dx%d (first two %.0f and %.0f ms); last %lld frames: %.1f fps "
                    "(%.2f ms, render %.2f ms); worst frame %.1f ms (frame %lld), %.1f ms while meshes "
                    "streamed in (until frame %lld); draw calls %d, renderers %d drawn, %d culled, "
                    "%zu meshes on the GPU; %lld mesh uploads (%lld with geometry, %.0f us average), "
                    "%.0f us worst\n",
                    static_cast<long long>(frames_), Screen::width, Screen::height, firstMs_[0],
                    firstMs_[1], static_cast<long long>(n), avg > 0 ? 1000 / avg : 0.0, avg,
                    n ? render / static_cast<double>(n) : 0, worstMs_, static_cast<long long>(worstFrame_),
                    worstStreamingMs_, static_cast<long long>(lastStreamingFrame_), s.drawCalls,
                    s.drawnRenderers, s.culledRenderers, s.gpuMeshes,
                    static_cast<long long>(renderer_.totalUploads),
                    static_cast<long long>(renderer_.geometryUploads), perUpload,
                    renderer_.worstUploadSeconds * 1e6);
    }
    Light* lantern = nullptr;

private:
    static constexpr std::int64_t kRecent = 100;
    const GlRenderer& renderer_;
    std::int64_t frames_ = 0, worstFrame_ = 0;
    double worstMs_ = 0, worstStreamingMs_ = 0;
    double firstMs_[2] = {};
    std::int64_t lastStreamingFrame_ = 0;
    double recent_[kRecent] = {};
    double renderMs_[kRecent] = {};
};

// Starting inside the ground shows nothing but the undersides of the world: once the camera's
// cell has its voxels, a camera in solid ground rises to a few blocks above the surface.
class LiftOutOfGround : public Behaviour<LiftOutOfGround> {
public:
    void OnFrame() override {
        if (done_) return;
        glm::vec3 p = transform().position();
        auto solidAt = [](glm::vec3 q) -> int {  // 1 solid, 0 empty, -1 not loaded yet
            std::optional<VoxelInfo> info = Engine::PositionToVoxelInfo(q);
            if (!info || !info->chunk || !info->chunk->VoxelsDone) return -1;
            std::uint16_t id = info->GetVoxel();
            return id == Chunk::kNotLoaded ? -1 : id != 0;
        };
        int here = solidAt(p);
        if (here < 0) return;
        done_ = true;
        if (here == 0) return;
        for (float y = p.y + 1; y < p.y + 256; y += 1) {
            int s = solidAt({p.x, y, p.z});
            if (s < 0) {  // the column above is not loaded yet; look again next frame
                done_ = false;
                return;
            }
            if (s == 0) {
                transform().SetPosition({p.x, std::floor(y) + 8.0f, p.z});
                return;
            }
        }
    }

private:
    bool done_ = false;
};

void NoWindow(const std::string& reason) {
    std::fprintf(stderr,
                 "kavelt: cannot open a window: %s; use --headless or --server to run without a display, "
                 "or start it under xvfb-run\n",
                 reason.c_str());
}

// The camera of the viewer: flies, looks, carries the chunk loader, shows the frame rate and a lantern.
Light* AddViewerCamera(Runtime& rt, glm::vec3 at) {
    SceneObject* cam = rt.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition(at);
    Camera* camera = cam->AddComponent<Camera>();
    Camera::main = camera;
    const float side = static_cast<float>(std::max(Engine::ChunkSideLength, 1));
    camera->farClipPlane = std::max(48.0f, static_cast<float>(Engine::ChunkSpawnDistance) * side);
    camera->nearClipPlane = 0.1f;
    cam->AddComponent<FlyCamera>()->yaw = 45;
    cam->AddComponent<ChunkLoader>();
    cam->AddComponent<FrameRateDisplay>();
    cam->AddComponent<LiftOutOfGround>();
    Light* lantern = cam->AddComponent<Light>();
    lantern->range = 12;
    lantern->intensity = 0.7f;
    return lantern;
}

// The touch controls of the viewer: a movement stick at the bottom left over a look area that
// covers the screen (a mouse drag works the same way).
void AddViewerControls(Runtime& rt) {
    SceneObject* canvas = rt.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* look = rt.CreateObject("Look Area");
    look->transform().SetParent(&canvas->transform());
    look->AddComponent<LookArea>()->SetRect({0, 0}, {1, 1}, {0, 0}, {0, 0});
    SceneObject* stick = rt.CreateObject("Joystick");
    stick->tag = "Joystick";
    stick->transform().SetParent(&canvas->transform());
    stick->AddComponent<Joystick>()->SetRect({0, 0}, {0, 0}, {40, 40}, {220, 220});
}

}  // namespace

int RunViewer(const CommandLine& cl) {
    if (std::optional<std::string> err = CheckGameContent()) {
        std::fprintf(stderr, "kavelt: %s\n", err->c_str());
        return 1;
    }
    std::string reason;
    WindowOptions options;
    options.vsync = !cl.screenshot;  // screenshot runs go as fast as they can
    std::unique_ptr<Window> window = Window::Open(options, reason);
    if (!window) {
        NoWindow(reason);
        return 1;
    }
    GlRenderer renderer(window->ShaderVersion());
    if (!renderer.Init(reason)) {
        NoWindow("the GL driver cannot run the renderer (" + reason + ")");
        return 1;
    }
    ImGuiLayer ui(*window);
    if (!ui.Init(reason)) Log::Warning(reason + "; no text will be drawn");
    ui.textureLookup = [&renderer](const std::string& name) { return renderer.TextureHandle(name); };
    UiSystem widgets;
    FramePresenter presenter(*window);
    if (cl.screenshot) {
        presenter.screenshotPath = *cl.screenshot;
        presenter.screenshotFrame = cl.frames;
    }
    Log::Info("Kavelt window: " + window->Description());

    BlockContent blocks;
    if (auto err = LoadBlockContent(AssetsFolder() + "/blocks.json", blocks)) Log::Error(err->text);
    RegisterBlockAtlas(blocks);

    if (cl.world) Engine::SetWorldName(*cl.world);
    PhysicsLayers::SetName(Engine::kNoCollideLayer, Engine::kNoCollideLayerName);

    Runtime runtime(std::make_unique<RealClock>());
    PhysicsWorld physics(runtime);
    SignalWatch signals(runtime);
    InputService input;
    FrameFigures figures(renderer);
    // Order matters: events before input sampling; 3D, then UI, then the picture is shown.
    for (FrameService* s : std::initializer_list<FrameService*>{&signals, window.get(), &input, &widgets,
                                                                       &figures, &renderer, &ui, &presenter})
        runtime.AddService(s);
    RegisterScenes(runtime);
    runtime.LoadSceneNow(kGameScene);
    const glm::vec3 at = cl.at ? glm::vec3((*cl.at)[0], (*cl.at)[1], (*cl.at)[2]) : glm::vec3(8, 40, 8);
    figures.lantern = AddViewerCamera(runtime, at);
    AddViewerControls(runtime);
    Time::targetFrameRate = cl.screenshot ? -1 : std::max(Engine::TargetFPS, 30);
    runtime.Run(cl.frames);
    figures.Print();
    Input::Reset();
    return presenter.screenshotFailed ? 1 : 0;
}


}  // namespace kv
