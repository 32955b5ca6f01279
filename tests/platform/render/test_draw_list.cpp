// What a frame draws, decided without a GPU: culling by mesh bounds, enabled flags, materials.
#include <gtest/gtest.h>

#include <memory>

#include "platform/Camera.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/render/DrawList.h"
#include "platform/render/NullRenderer.h"

namespace kv {
namespace {

std::shared_ptr<Mesh> UnitQuad(int submeshes = 1) {
    auto m = std::make_shared<Mesh>();
    const glm::vec3 v[] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    m->SetVertices(v);
    m->SetSubMeshCount(submeshes);
    const int t[] = {0, 1, 2, 0, 2, 3};
    for (int s = 0; s < submeshes; ++s) m->SetTriangles(t, s);
    return m;
}

struct DrawListTest : testing::Test {
    Runtime rt;
    Camera* camera = nullptr;
    void SetUp() override {
        Screen::width = 1280, Screen::height = 720;
        SceneObject* cam = rt.CreateObject("Camera");
        cam->tag = "MainCamera";
        camera = cam->AddComponent<Camera>();  // at the origin, looking along +z
        camera->farClipPlane = 100;
    }
    SceneObject* Quad(glm::vec3 at, int submeshes = 1, int materials = 1) {
        SceneObject* o = rt.CreateObject("Quad");
        o->transform().SetPosition(at);
        o->AddComponent<MeshHolder>()->sharedMesh = UnitQuad(submeshes);
        Renderer* r = o->AddComponent<Renderer>();
        for (int i = 0; i < materials; ++i) r->materials.push_back({"m" + std::to_string(i), {1, 1, 1, 1}, ""});
        return o;
    }
    DrawList Build() {
        DrawList list;
        list.Build(DrawList::SceneObjects(), *camera, 16.0f / 9.0f);
        return list;
    }
};

TEST_F(DrawListTest, CullsByBoundsAgainstTheFrustum) {
    struct Case {
        glm::vec3 at;
        bool drawn;
    } cases[] = {
        {{0, 0, 10}, true},      // straight ahead
        {{0, 0, -10}, false},    // behind
        {{30, 0, 10}, false},    // far to the right
        {{9.6f, 0, 10}, true},   // its left edge still inside the right border
        {{0, 0, 150}, false},    // past the far plane
        {{0, 0, 0.05f}, false},  // wholly nearer than the near plane
        {{0, 0, 0.5f}, true},    // just past it
    };
    for (const Case& c : cases) {
        SceneObject* o = Quad(c.at);
        DrawList list = Build();
        EXPECT_EQ(list.drawnRenderers, c.drawn ? 1 : 0) << c.at.x << "," << c.at.y << "," << c.at.z;
        EXPECT_EQ(list.culledRenderers, c.drawn ? 0 : 1);
        EXPECT_EQ(list.meshesInUse.size(), 1u);  // culled meshes stay on the GPU
        rt.Destroy(o);
        rt.step(0.02);
    }
}

TEST_F(DrawListTest, DisabledRenderersAndInactiveObjectsAreNotDrawn) {
    SceneObject* a = Quad({0, 0, 10});
    SceneObject* b = Quad({1, 0, 10});
    SceneObject* c = Quad({2, 0, 10});
    b->GetComponent<Renderer>()->enabled = false;
    c->SetActive(false);
    DrawList list = Build();
    ASSERT_EQ(list.opaque.size(), 1u);
    EXPECT_EQ(list.opaque[0].object, a);
    EXPECT_EQ(list.meshesInUse.size(), 2u);  // an inactive object is out of the scene's lists
    b->GetComponent<Renderer>()->enabled = true;
    EXPECT_EQ(Build().opaque.size(), 2u);
}

TEST_F(DrawListTest, SecondMaterialIsSeeThroughAndSortedFarToNear) {
    Quad({0, 0, 5}, 2, 2);
    Quad({0, 0, 20}, 2, 2);
    Quad({0, 0, 10}, 3, 1);  // more sub-meshes than materials: the last material repeats
    DrawList list = Build();
    ASSERT_EQ(list.opaque.size(), 5u);
    ASSERT_EQ(list.seeThrough.size(), 2u);
    EXPECT_GT(list.seeThrough[0].distance, list.seeThrough[1].distance);
    EXPECT_EQ(list.seeThrough[0].materialIndex, 1);
    EXPECT_EQ(list.seeThrough[0].material->name, "m1");
    int lastOfThree = 0;
    for (const DrawItem& d : list.opaque)
        if (d.submesh == 2) lastOfThree = d.materialIndex + 1;
    EXPECT_EQ(lastOfThree, 1);  // index 0, the only material
}

TEST_F(DrawListTest, MeshEditsUpdateTheBounds) {
    SceneObject* o = Quad({0, 0, -10});  // behind the camera
    EXPECT_EQ(Build().drawnRenderers, 0);
    DrawList list;
    list.Build(DrawList::SceneObjects(), *camera, 16.0f / 9.0f);
    Mesh& m = o->GetComponent<MeshHolder>()->EditableMesh();
    const glm::vec3 moved[] = {{-0.5f, -0.5f, 20}, {0.5f, -0.5f, 20}, {0.5f, 0.5f, 20}, {-0.5f, 0.5f, 20}};
    m.SetVertices(moved);
    list.Build(DrawList::SceneObjects(), *camera, 16.0f / 9.0f);  // the same list: its bounds cache
    EXPECT_EQ(list.drawnRenderers, 1);
}

TEST_F(DrawListTest, NullRendererKeepsTheFramesDrawList) {
    NullRenderer null;
    rt.AddService(&null);
    Quad({0, 0, 10}, 2, 2);
    rt.step(0.02);
    EXPECT_EQ(null.list.opaque.size(), 1u);
    EXPECT_EQ(null.list.seeThrough.size(), 1u);
    rt.RemoveService(&null);
}

TEST(MeshBoundsTest, EmptyAndFilled) {
    EXPECT_TRUE(MeshBounds(Mesh()).empty);
    Bounds b = MeshBounds(*UnitQuad());
    EXPECT_FALSE(b.empty);
    EXPECT_EQ(b.min, glm::vec3(-0.5f, -0.5f, 0));
    EXPECT_EQ(b.max, glm::vec3(0.5f, 0.5f, 0));
}

}  // namespace
}  // namespace kv
