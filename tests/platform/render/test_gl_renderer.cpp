// The GL renderer on a real context (SDL's offscreen driver when there is no display): uploads
// follow Mesh::Version(), buffers go with their meshes, enabled flags and lights show in the picture.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/Camera.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Light.h"
#include "platform/window/Window.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. The Clang check sits in
// an #if of its own because a preprocessor without __has_feature could not parse the call.
#define KV_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_UNDER_ASAN 1
#endif
#endif

namespace kv {
namespace {

// A square in the plane z = 0 with sides of 2 * half. Every submesh gets the same twelve indices,
// so Wall(1, 3) is three submeshes of four triangles lying on top of each other.
std::shared_ptr<Mesh> Wall(float half, int submeshes = 1) {
    auto m = std::make_shared<Mesh>();
    const glm::vec3 v[] = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    m->SetVertices(v);
    m->SetSubMeshCount(submeshes);
    // Both windings, so the wall shows from either side.
    const int t[] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    for (int s = 0; s < submeshes; ++s) m->SetTriangles(t, s);
    m->RecalculateNormals();
    return m;
}

// Opening a window with its GL context is done once for the suite; the runtime, renderer and
// camera are made anew for each test, so mesh and upload counts start from nothing.
class GlRendererTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
#ifdef KV_UNDER_ASAN
        // Leaves window_ null and reason_ empty, which SetUp turns into a skip with a text of its
        // own.
        return;  // the GL driver keeps allocations the leak checker would report
#else
        // The last argument, 0, keeps a driver that the environment already names.
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        WindowOptions o;
        o.size = WindowExtent{320, 180}, o.vsync = false;
        // The suite owns the window through a raw pointer from here on; TearDownTestSuite deletes
        // it.
        window_ = Window::Open(o, error).release();
        // CentrePixel takes its coordinates from Screen, so this has to match the window's size.
        if (window_) Screen::width = 320, Screen::height = 180;
        else reason_ = error;
#endif
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
        // Screen is global: without this the small size would carry over into suites that run
        // later.
        Screen::width = 1280, Screen::height = 720;
    }
    void SetUp() override {
        // The skip leaves SetUp at once, so the test body does not run and renderer_ stays null.
        // TearDown still runs, hence its null check.
        if (!window_) GTEST_SKIP() << (reason_.empty() ? "not under AddressSanitizer" : reason_);
        renderer_ = std::make_unique<GlRenderer>(window_->ShaderVersion());
        std::string error;
        ASSERT_TRUE(renderer_->Init(error)) << error;
        rt_.AddService(renderer_.get());
        SceneObject* cam = rt_.CreateObject("Camera");
        cam->tag = "MainCamera";
        camera_ = cam->AddComponent<Camera>();
        Camera::main = camera_;
        camera_->backgroundColor = {0, 0, 1, 1};
    }
    void TearDown() override {
        // The renderer is destroyed before rt_, being declared after it, so the runtime must let
        // go of the pointer first.
        if (renderer_) rt_.RemoveService(renderer_.get());
    }
    // Puts the mesh into a new object without copying it, and gives the renderer the asked number
    // of red materials, which may be fewer than the mesh has submeshes.
    SceneObject* Show(std::shared_ptr<Mesh> mesh, glm::vec3 at, int materials = 1) {
        SceneObject* o = rt_.CreateObject("Wall");
        o->transform().SetPosition(at);
        o->AddComponent<MeshHolder>()->sharedMesh = std::move(mesh);
        Renderer* r = o->AddComponent<Renderer>();
        for (int i = 0; i < materials; ++i) r->materials.push_back({"red", {1, 0, 0, 1}, ""});
        return o;
    }
    // Reads back what the last Frame() drew, so call it after one. In the 320 by 180 window this
    // is pixel (160, 90); alpha is dropped.
    glm::ivec3 CentrePixel() const {
        unsigned char p[4] = {};
        glReadPixels(Screen::width / 2, Screen::height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
    // Runs one step of the whole runtime, in which the registered renderer draws, and hands back
    // that frame's counts.
    const RenderStats& Frame() {
        rt_.step(0.02);
        return renderer_->LastFrame();
    }

    static inline Window* window_ = nullptr;
    static inline std::string reason_;
    Runtime rt_;
    std::unique_ptr<GlRenderer> renderer_;
    Camera* camera_ = nullptr;
};

TEST_F(GlRendererTest, UploadsOnlyWhatChanged) {
    SceneObject* a = Show(Wall(1), {0, 0, 5});
    // Two objects but one mesh: the first frame must upload once, not once per object.
    SceneObject* b = rt_.Clone(*a, {3, 0, 5}, glm::quat(1, 0, 0, 0));  // shares the mesh
    (void)b;
    EXPECT_EQ(Frame().uploads, 1);
    EXPECT_EQ(renderer_->LastFrame().gpuMeshes, 1u);
    EXPECT_EQ(Frame().uploads, 0);
    // The mesh is shared with the clone, so asking to edit it splits it: one upload for the copy,
    // and two meshes on the GPU.
    Mesh& own = a->GetComponent<MeshHolder>()->EditableMesh();  // a copy of its own now
    EXPECT_EQ(Frame().uploads, 1);
    EXPECT_EQ(renderer_->LastFrame().gpuMeshes, 2u);
    // The vertices have not moved, so the normals come out the same; the upload follows from the
    // change being recorded, not from comparing contents.
    own.RecalculateNormals();
    EXPECT_EQ(Frame().uploads, 1);
    EXPECT_EQ(Frame().uploads, 0);
}

TEST_F(GlRendererTest, DestroyedObjectsFreeTheirBuffers) {
    // The test keeps no pointer to the mesh, so destroying the object gives up the test's last
    // hold on it.
    SceneObject* a = Show(Wall(1), {0, 0, 5});
    Show(Wall(1), {0, 0, -5});  // behind the camera: culled, but kept on the GPU
    const RenderStats& s = Frame();
    EXPECT_EQ(s.gpuMeshes, 2u);
    EXPECT_EQ(s.culledRenderers, 1);
    rt_.Destroy(a);
    Frame();  // leaves at the end of this frame
    EXPECT_EQ(Frame().gpuMeshes, 1u);
}

TEST_F(GlRendererTest, EverySubMeshIsADrawAndDisabledRenderersAreNot) {
    // Three submeshes with two materials: the third has no material of its own and still has to be
    // drawn.
    SceneObject* a = Show(Wall(1, 3), {0, 0, 5}, 2);
    EXPECT_EQ(Frame().drawCalls, 3);
    a->GetComponent<Renderer>()->enabled = false;
    EXPECT_EQ(Frame().drawCalls, 0);
    // Disabling stops the draws but keeps the buffers, so enabling again needs no new mesh on the
    // GPU.
    EXPECT_EQ(renderer_->LastFrame().gpuMeshes, 1u);
}

TEST_F(GlRendererTest, DrawsMaterialColourOverTheSky) {
    // Twenty units wide at a distance of 5, the wall is sure to cover the centre pixel. The colour
    // bounds are loose because shading changes the exact red.
    SceneObject* a = Show(Wall(10), {0, 0, 5});
    Frame();
    glm::ivec3 c = CentrePixel();
    EXPECT_GT(c.r, 100);
    EXPECT_LT(c.b, 40);
    a->GetComponent<Renderer>()->enabled = false;
    Frame();
    c = CentrePixel();
    EXPECT_LT(c.r, 40);
    EXPECT_GT(c.b, 200);  // the background colour
}

TEST_F(GlRendererTest, ALightNearTheCameraBrightensWhenEnabled) {
    Show(Wall(10), {0, 0, 3});
    Light* lamp = rt_.CreateObject("Lamp")->AddComponent<Light>();
    lamp->transform().SetPosition({0, 0, 1});
    lamp->color = {1, 1, 1};
    lamp->range = 6;
    // The first frame gives the baseline from the very same scene, so the lamp alone accounts for
    // the difference.
    lamp->enabled = false;
    Frame();
    const int off = CentrePixel().r;
    lamp->enabled = true;
    Frame();
    const int on = CentrePixel().r;
    // The wall is red, so white light shows in the red channel; the lamp is 2 units from the wall,
    // well within its range of 6.
    EXPECT_GT(on, off + 20);
}

// The faint brightness change from block to block is one value per block: the face toward the
// camera of the block centred on the origin shows a single shade across it.
TEST_F(GlRendererTest, OneBlockFaceHasOneShade) {
    auto face = std::make_shared<Mesh>();
    // The quad lies at z = -0.5, right on the border of the block around the origin, where a tiny
    // rounding error in the position could pick the neighbouring block.
    const glm::vec3 v[] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}};
    face->SetVertices(v);
    face->SetSubMeshCount(1);
    const int t[] = {0, 2, 1, 0, 3, 2};
    face->SetTriangles(t, 0);
    face->RecalculateNormals();
    SceneObject* o = Show(face, {0, 0, 0});
    // White in place of Show's red, so that the material takes nothing away from the shade.
    o->GetComponent<Renderer>()->materials[0].color = {1, 1, 1, 1};
    camera_->transform().SetPosition({0, 0, -1.5f});  // the face fills the middle of the picture
    Frame();
    int lowest = 255, highest = 0;
    // A grid of 21 by 21 samples, 3 pixels apart, around the centre. The darkest and the brightest
    // are enough to tell whether the shade varies.
    for (int y = Screen::height / 2 - 30; y <= Screen::height / 2 + 30; y += 3)
        for (int x = Screen::width / 2 - 30; x <= Screen::width / 2 + 30; x += 3) {
            unsigned char p[4] = {};
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
            lowest = std::min<int>(lowest, p[0]);
            highest = std::max<int>(highest, p[0]);
        }
    EXPECT_GT(lowest, 100) << "the face is drawn";
    // One step of 255 is allowed for rounding to whole bytes.
    EXPECT_LE(highest - lowest, 1);
}

}  // namespace
}  // namespace kv
