// kavelt: the game, its headless modes and its command line.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "content/ChunkDataFiles.h"
#include "core/ChunkLoader.h"
#include "core/ChunkManager.h"
#include "core/Chunk.h"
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
#include "platform/PhysicsLayers.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/Rendering.h"
#include "platform/Stopwatch.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"
#include "platform/render/FramePresenter.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Light.h"
#include "platform/ui/ImGuiLayer.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "platform/window/Window.h"

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int) { g_stopSignal = 1; }

// Quits the runtime when SIGINT or SIGTERM arrived, so OnQuit still runs.
class SignalWatch final : public kv::FrameService {
public:
    explicit SignalWatch(kv::Runtime& rt) : rt_(rt) {}
    void SampleInput() override {
        if (g_stopSignal) rt_.Quit();
    }

private:
    kv::Runtime& rt_;
};

// One line for a headless world run: what was loaded, meshed and written.
void PrintSummary(double seconds) {
    int meshed = 0;
    for (auto& [index, chunk] : kv::ChunkManager::Chunks)
        if (auto* holder = chunk->Object().GetComponent<kv::MeshHolder>(); holder && holder->HasMesh()) ++meshed;
    std::printf("World \"%s\": %zu chunks loaded, %d chunks meshed, %d region files written, %.2f seconds\n",
                kv::Engine::WorldName.c_str(), kv::ChunkManager::Chunks.size(), meshed,
                kv::ChunkDataFiles::RegionFilesWritten, seconds);
}

// Frame times of a windowed run, for the figures printed when it ends.
class FrameFigures final : public kv::FrameService {
public:
    explicit FrameFigures(const kv::GlRenderer& renderer) : renderer_(renderer) {}
    void SampleInput() override {
        // Viewer keys: Esc quits, L switches the camera's lantern.
        if (kv::Input::KeyPressed(27)) kv::Runtime::Current().Quit();
        if (kv::Input::KeyPressed('l') && lantern) lantern->enabled = !lantern->enabled;
    }
    void DrawUi() override {
        const double ms = kv::Time::realFrameTime * 1000;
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
        const kv::RenderStats& s = renderer_.LastFrame();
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
                    static_cast<long long>(frames_), kv::Screen::width, kv::Screen::height, firstMs_[0],
                    firstMs_[1], static_cast<long long>(n), avg > 0 ? 1000 / avg : 0.0, avg,
                    n ? render / static_cast<double>(n) : 0, worstMs_, static_cast<long long>(worstFrame_),
                    worstStreamingMs_, static_cast<long long>(lastStreamingFrame_), s.drawCalls,
                    s.drawnRenderers, s.culledRenderers, s.gpuMeshes,
                    static_cast<long long>(renderer_.totalUploads),
                    static_cast<long long>(renderer_.geometryUploads), perUpload,
                    renderer_.worstUploadSeconds * 1e6);
    }
    kv::Light* lantern = nullptr;

private:
    static constexpr std::int64_t kRecent = 100;
    const kv::GlRenderer& renderer_;
    std::int64_t frames_ = 0, worstFrame_ = 0;
    double worstMs_ = 0, worstStreamingMs_ = 0;
    double firstMs_[2] = {};
    std::int64_t lastStreamingFrame_ = 0;
    double recent_[kRecent] = {};
    double renderMs_[kRecent] = {};
};

// Starting inside the ground shows nothing but the undersides of the world: once the camera's
// cell has its voxels, a camera in solid ground rises to a few blocks above the surface.
class LiftOutOfGround : public kv::Behaviour<LiftOutOfGround> {
public:
    void OnFrame() override {
        if (done_) return;
        glm::vec3 p = transform().position();
        auto solidAt = [](glm::vec3 q) -> int {  // 1 solid, 0 empty, -1 not loaded yet
            std::optional<kv::VoxelInfo> info = kv::Engine::PositionToVoxelInfo(q);
            if (!info || !info->chunk || !info->chunk->VoxelsDone) return -1;
            std::uint16_t id = info->GetVoxel();
            return id == kv::Chunk::kNotLoaded ? -1 : id != 0;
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
kv::Light* AddViewerCamera(kv::Runtime& rt, glm::vec3 at) {
    kv::SceneObject* cam = rt.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition(at);
    kv::Camera* camera = cam->AddComponent<kv::Camera>();
    kv::Camera::main = camera;
    const float side = static_cast<float>(std::max(kv::Engine::ChunkSideLength, 1));
    camera->farClipPlane = std::max(48.0f, static_cast<float>(kv::Engine::ChunkSpawnDistance) * side);
    camera->nearClipPlane = 0.1f;
    cam->AddComponent<kv::FlyCamera>()->yaw = 45;
    cam->AddComponent<kv::ChunkLoader>();
    cam->AddComponent<kv::FrameRateDisplay>();
    cam->AddComponent<LiftOutOfGround>();
    kv::Light* lantern = cam->AddComponent<kv::Light>();
    lantern->range = 12;
    lantern->intensity = 0.7f;
    return lantern;
}

// The touch controls of the viewer: a movement stick at the bottom left over a look area that
// covers the screen (a mouse drag works the same way).
void AddViewerControls(kv::Runtime& rt) {
    kv::SceneObject* canvas = rt.CreateObject("Canvas");
    canvas->AddComponent<kv::Canvas>();
    kv::SceneObject* look = rt.CreateObject("Look Area");
    look->transform().SetParent(&canvas->transform());
    look->AddComponent<kv::LookArea>()->SetRect({0, 0}, {1, 1}, {0, 0}, {0, 0});
    kv::SceneObject* stick = rt.CreateObject("Joystick");
    stick->tag = "Joystick";
    stick->transform().SetParent(&canvas->transform());
    stick->AddComponent<kv::Joystick>()->SetRect({0, 0}, {0, 0}, {40, 40}, {220, 220});
}

int RunWindowed(const kv::CommandLine& cl) {
    if (std::optional<std::string> err = kv::CheckGameContent()) {
        std::fprintf(stderr, "kavelt: %s\n", err->c_str());
        return 1;
    }
    std::string reason;
    kv::WindowOptions options;
    options.vsync = !cl.screenshot;  // screenshot runs go as fast as they can
    std::unique_ptr<kv::Window> window = kv::Window::Open(options, reason);
    if (!window) {
        NoWindow(reason);
        return 1;
    }
    kv::GlRenderer renderer(window->ShaderVersion());
    if (!renderer.Init(reason)) {
        NoWindow("the GL driver cannot run the renderer (" + reason + ")");
        return 1;
    }
    kv::ImGuiLayer ui(*window);
    if (!ui.Init(reason)) kv::Log::Warning(reason + "; no text will be drawn");
    ui.textureLookup = [&renderer](const std::string& name) { return renderer.TextureHandle(name); };
    kv::UiSystem widgets;
    kv::FramePresenter presenter(*window);
    if (cl.screenshot) {
        presenter.screenshotPath = *cl.screenshot;
        presenter.screenshotFrame = cl.frames;
    }
    kv::Log::Info("Kavelt window: " + window->Description());

    kv::BlockContent blocks;
    if (auto err = kv::LoadBlockContent(kv::AssetsFolder() + "/blocks.json", blocks)) kv::Log::Error(err->text);
    kv::RegisterBlockAtlas(blocks);

    if (cl.world) kv::Engine::SetWorldName(*cl.world);
    kv::PhysicsLayers::SetName(kv::Engine::kNoCollideLayer, kv::Engine::kNoCollideLayerName);

    kv::Runtime runtime(std::make_unique<kv::RealClock>());
    kv::PhysicsWorld physics(runtime);
    SignalWatch signals(runtime);
    kv::InputService input;
    FrameFigures figures(renderer);
    // Order matters: events before input sampling; 3D, then UI, then the picture is shown.
    for (kv::FrameService* s : std::initializer_list<kv::FrameService*>{&signals, window.get(), &input, &widgets,
                                                                       &figures, &renderer, &ui, &presenter})
        runtime.AddService(s);
    kv::RegisterScenes(runtime);
    runtime.LoadSceneNow(kv::kGameScene);
    const glm::vec3 at = cl.at ? glm::vec3((*cl.at)[0], (*cl.at)[1], (*cl.at)[2]) : glm::vec3(8, 40, 8);
    figures.lantern = AddViewerCamera(runtime, at);
    AddViewerControls(runtime);
    kv::Time::targetFrameRate = cl.screenshot ? -1 : std::max(kv::Engine::TargetFPS, 30);
    runtime.Run(cl.frames);
    figures.Print();
    kv::Input::Reset();
    return presenter.screenshotFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kv::ParseResult parsed = kv::ParseCommandLine(args);
    if (!parsed.options) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    const kv::CommandLine& cl = *parsed.options;
    if (cl.help) {
        std::fputs(kv::UsageText().c_str(), stdout);
        return 0;
    }

    std::string data = kv::Files::ResolveDataFolder(cl.dataFolder);
    if (kv::FileStatus st = kv::Files::SetDataFolder(data); !st) {
        std::fprintf(stderr, "kavelt: --data: %s\n", st.error.c_str());
        return 1;
    }
    kv::Log::OpenFile(data + "/kavelt.log");
    kv::Prefs::Open(data);

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    if (!cl.headless) {
        // Until the menu exists, the game in a window is the world viewer.
        int rc = RunWindowed(cl);
        kv::Prefs::Close();
        kv::Log::CloseFile();
        return rc;
    }

    if (std::optional<std::string> err = kv::CheckGameContent()) {
        std::fprintf(stderr, "kavelt: %s\n", err->c_str());
        return 1;
    }
    if (cl.world) kv::Engine::SetWorldName(*cl.world);
    if (cl.at) kv::GameSceneOptions::loaderPosition = glm::vec3((*cl.at)[0], (*cl.at)[1], (*cl.at)[2]);
    kv::PhysicsLayers::SetName(kv::Engine::kNoCollideLayer, kv::Engine::kNoCollideLayerName);

    kv::Stopwatch watch;
    watch.Start();
    kv::Runtime runtime(std::make_unique<kv::RealClock>());
    kv::PhysicsWorld physics(runtime);
    SignalWatch signals(runtime);
    runtime.AddService(&signals);
    kv::RegisterScenes(runtime);
    kv::Log::Info("Kavelt starting headless, data folder " + data);
    runtime.LoadSceneNow(kv::kGameScene);
    runtime.Run(cl.frames);
    if (cl.saveAtExit) kv::ChunkDataFiles::SaveAllChunksInstant();
    if (cl.at || cl.saveAtExit) PrintSummary(watch.ElapsedSeconds());
    kv::Log::Info("Kavelt stopped after " + std::to_string(kv::Time::frameCount) + " frames");
    kv::Prefs::Close();
    kv::Log::CloseFile();
    return 0;
}
