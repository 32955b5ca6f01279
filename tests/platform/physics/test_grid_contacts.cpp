// Contacts with a grid mesh of block faces: Bullet's contact queries see its triangles (a capsule
// inside a block is pushed out, a trigger in the ground meets it), every contact and sweep
// reports a face normal of the blocks, also at their edges and corners, and a controller
// pushed down a one-block step drops instead of being thrown along.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "platform/PhysicsLayers.h"
#include "platform/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"

namespace kv {
namespace {

// The surface of a set of unit blocks centred on whole coordinates: only faces between a block
// and air, wound outwards, two triangles each.
std::shared_ptr<Mesh> BlocksMesh(const std::vector<glm::ivec3>& cells) {
    auto solid = [&](glm::ivec3 c) {
        for (glm::ivec3 b : cells)
            if (b == c) return true;
        return false;
    };
    std::vector<glm::vec3> v;
    std::vector<int> t;
    const glm::ivec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (glm::ivec3 c : cells)
        for (glm::ivec3 d : dirs) {
            if (solid(c + d)) continue;
            const glm::vec3 n(d);
            // Two axes across the face, so that (u × w) points along n.
            const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
            const glm::vec3 w = glm::cross(n, u);
            const glm::vec3 centre = glm::vec3(c) + n * 0.5f;
            const int base = static_cast<int>(v.size());
            for (glm::vec2 k : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
                v.push_back(centre + (u * k.x + w * k.y) * 0.5f);
            for (int i : {0, 1, 2, 0, 2, 3}) t.push_back(base + i);
        }
    auto m = std::make_shared<Mesh>();
    m->SetVertices(v);
    m->SetTriangles(t, 0);
    return m;
}

// Every contact of one collision object with the others, as Bullet's contact test reports it.
struct Contacts final : btCollisionWorld::ContactResultCallback {
    struct Hit {
        btVector3 normal;  // from the other object towards the tested one
        float distance;
    };
    const btCollisionObject* self = nullptr;
    std::vector<Hit> hits;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const btVector3 n = a->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        hits.push_back({n, cp.getDistance()});
        return 0;
    }
};

class TriggerProbe : public Behaviour<TriggerProbe> {
public:
    std::vector<Collider*> entered;
    void OnTriggerEntered(Collider& other) override { entered.push_back(&other); }
};

class GridContactTest : public ::testing::Test {
protected:
    GridContactTest() { PhysicsLayers::Reset(); }
    ~GridContactTest() override { PhysicsLayers::Reset(); }

    MeshCollider* Blocks(const std::vector<glm::ivec3>& cells) {
        SceneObject* o = rt.CreateObject("chunk");
        auto* c = o->AddComponent<MeshCollider>();
        c->SetMesh(BlocksMesh(cells));
        physics.UpdateShapes();
        return c;
    }
    CharacterController* Controller(glm::vec3 at, float radius = 0.4f, float height = 1.8f) {
        SceneObject* o = rt.CreateObject("player");
        o->transform().SetPosition(at);
        auto* cc = o->AddComponent<CharacterController>();
        cc->radius = radius;
        cc->height = height;
        physics.UpdateShapes();
        return cc;
    }
    // A floor of blocks at y 0 (top at 0.5) over x and z in [-n, n].
    static std::vector<glm::ivec3> Floor(int n) {
        std::vector<glm::ivec3> cells;
        for (int x = -n; x <= n; ++x)
            for (int z = -n; z <= n; ++z) cells.push_back({x, 0, z});
        return cells;
    }

    Runtime rt;
    PhysicsWorld physics{rt};
};

struct InsideCase {
    const char* name;
    glm::vec3 at;    // the controller's centre
    glm::vec3 out;   // the way out
    float face;      // the face's coordinate along `out`'s axis
};

class PushOutTest : public GridContactTest, public ::testing::WithParamInterface<std::tuple<InsideCase, bool>> {};

// Radius 0.4, height 1.8: the feet 0.9 below the centre.
TEST_P(PushOutTest, ACapsuleTwoTenthsInsideABlockIsPushedOutInOneMove) {
    const auto& [c, reference] = GetParam();
    std::vector<glm::ivec3> cells = Floor(3);
    for (int z = -3; z <= 3; ++z) cells.push_back({2, 1, z});  // a wall, its face at x 1.5
    Blocks(cells);
    physics.UseReferenceQueries(reference);
    CharacterController* cc = Controller(c.at);
    cc->Move({0, 0, 0});
    const glm::vec3 p = cc->transform().position();
    const int axis = std::abs(c.out.x) > 0.5f ? 0 : 1;
    const float reachOut = axis == 1 ? p.y - 0.9f : p.x + 0.4f;  // the capsule's side towards the face
    const float along = axis == 1 ? reachOut - c.face : c.face - reachOut;
    EXPECT_GE(along, -1e-3f) << "still inside";
    EXPECT_LE(along, 0.05f) << "pushed too far";
    // Only along the face's normal.
    EXPECT_NEAR(glm::length((p - c.at) - c.out * glm::dot(p - c.at, c.out)), 0, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PushOutTest,
    ::testing::Combine(::testing::Values(InsideCase{"IntoTheFloor", {0, 1.2f, 0}, {0, 1, 0}, 0.5f},
                                         InsideCase{"IntoTheWall", {1.3f, 1.5f, 0}, {-1, 0, 0}, 1.5f}),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Reference" : "");
    });

TEST_F(GridContactTest, ATriggerInTheGroundMeetsTheMeshWhenItsLayerCollidesWithTheMeshes) {
    MeshCollider* ground = Blocks(Floor(2));
    ground->Object().SetLayer(5);
    SceneObject* box = rt.CreateObject("trigger");
    box->SetLayer(6);
    box->transform().SetPosition({0, 0.3f, 0});  // half in the floor
    auto* trigger = box->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    auto* probe = box->AddComponent<TriggerProbe>();
    auto* groundProbe = ground->Object().AddComponent<TriggerProbe>();
    PhysicsLayers::SetLayersCollide(5, 6, false);
    rt.step(0.02);
    rt.step(0.02);
    EXPECT_TRUE(probe->entered.empty());
    PhysicsLayers::SetLayersCollide(5, 6, true);
    rt.step(0.02);
    ASSERT_EQ(probe->entered.size(), 1u);
    EXPECT_EQ(probe->entered[0], ground);
    ASSERT_EQ(groundProbe->entered.size(), 1u);
    EXPECT_EQ(groundProbe->entered[0], trigger);
    // Lifted clear of the floor it meets nothing.
    box->transform().SetPosition({0, 1.6f, 0});
    rt.step(0.02);
    box->transform().SetPosition({0, 0.3f, 0});
    rt.step(0.02);
    EXPECT_EQ(probe->entered.size(), 2u);
}

// A trigger that stays where it is still sees the mesh under it change: taken away and put back,
// it meets it again.
TEST_F(GridContactTest, AStillTriggerSeesTheMeshUnderItChange) {
    MeshCollider* ground = Blocks(Floor(2));
    SceneObject* box = rt.CreateObject("trigger");
    box->transform().SetPosition({0, 0.3f, 0});
    auto* trigger = box->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    auto* probe = box->AddComponent<TriggerProbe>();
    for (int i = 0; i < 3; ++i) rt.step(0.02);
    ASSERT_EQ(probe->entered.size(), 1u);
    ground->SetMesh(BlocksMesh({{5, 0, 5}}));  // the block under it dug away
    for (int i = 0; i < 3; ++i) rt.step(0.02);
    ground->SetMesh(BlocksMesh(Floor(2)));
    for (int i = 0; i < 3; ++i) rt.step(0.02);
    EXPECT_EQ(probe->entered.size(), 2u);
}

// Triggers leave out Bullet's contact test against a grid mesh and ask only whether they touch
// it; the reference runs the contact test. Turned boxes and capsules placed in and just out of
// touch with a few blocks raise the same events both ways.
TEST_F(GridContactTest, ATriggerMeetsTheBlocksWhenTheReferenceSaysSo) {
    MeshCollider* blocks = Blocks({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}});
    std::mt19937 rng(4);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    SceneObject* box = rt.CreateObject("box trigger");
    auto* b = box->AddComponent<BoxCollider>();
    b->isTrigger = true;
    b->size = {0.9f, 0.5f, 1.3f};
    auto* boxProbe = box->AddComponent<TriggerProbe>();
    SceneObject* pill = rt.CreateObject("capsule trigger");
    auto* c = pill->AddComponent<CapsuleCollider>();
    c->isTrigger = true;
    c->radius = 0.3f;
    c->height = 1.2f;
    auto* pillProbe = pill->AddComponent<TriggerProbe>();
    int met = 0, apart = 0;
    for (int i = 0; i < 400; ++i) {
        // Around the blocks' surface, give or take the triggers' size.
        const glm::vec3 at(uniform(-1.2f, 2.2f), uniform(-0.9f, 2.0f), uniform(-1.2f, 2.2f));
        const glm::vec3 turn(uniform(-40, 40), uniform(0, 360), uniform(-40, 40));
        bool entered[2][2];
        for (int reference = 0; reference < 2; ++reference) {
            physics.UseReferenceQueries(reference != 0);
            box->transform().SetPosition({30, 0, 0});
            pill->transform().SetPosition({-30, 0, 0});
            rt.step(0.02);
            const std::size_t boxBefore = boxProbe->entered.size(), pillBefore = pillProbe->entered.size();
            box->transform().SetPosition(at);
            box->transform().SetLocalEulerAngles(turn);
            pill->transform().SetPosition(at);
            pill->transform().SetLocalEulerAngles(turn);
            rt.step(0.02);
            entered[reference][0] = boxProbe->entered.size() > boxBefore;
            entered[reference][1] = pillProbe->entered.size() > pillBefore;
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(entered[0][k], entered[1][k]) << (k ? "capsule" : "box") << " at " << at.x << " " << at.y << " "
                                                    << at.z;
            (entered[0][k] ? met : apart) += 1;
        }
    }
    physics.UseReferenceQueries(false);
    EXPECT_GT(met, 150);
    EXPECT_GT(apart, 150);
    for (Collider* other : boxProbe->entered) EXPECT_EQ(other, blocks);
}

// A sphere nudged into an edge and into a corner of a block from every side: every contact
// Bullet's test reports is along an axis, and the deepest leads out of the block.
TEST_F(GridContactTest, ContactsAtEdgesAndCornersOfBlocksHaveFaceNormals) {
    Blocks({{0, 0, 0}});
    SceneObject* ball = rt.CreateObject("ball");
    auto* body = ball->AddComponent<CharacterController>();
    body->radius = 0.3f;
    body->height = 0.6f;  // a sphere
    physics.UpdateShapes();
    int contacts = 0;
    for (int i = 0; i < 200; ++i) {
        // Points round the block's edges and corners, 0.25 from the nearest point of the block.
        const float a = 0.37f * static_cast<float>(i), b = 0.61f * static_cast<float>(i);
        glm::vec3 dir = glm::normalize(glm::vec3(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)));
        glm::vec3 nearest = glm::clamp(dir * 2.0f, glm::vec3(-0.5f), glm::vec3(0.5f));
        const glm::vec3 at = nearest + glm::normalize(dir * 2.0f - nearest) * 0.25f;
        ball->transform().SetPosition(at);
        physics.Sync(*body);
        Contacts cb;
        btCollisionWorld& world = physics.CollisionWorld();
        btCollisionObject* self = nullptr;
        for (int k = 0; k < world.getNumCollisionObjects(); ++k)
            if (world.getCollisionObjectArray()[k]->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
                self = world.getCollisionObjectArray()[k];
        ASSERT_NE(self, nullptr);
        cb.self = self;
        world.contactTest(self, cb);
        ASSERT_FALSE(cb.hits.empty()) << "at " << at.x << " " << at.y << " " << at.z;
        for (const Contacts::Hit& h : cb.hits) {
            const btVector3 m = h.normal.absolute();
            EXPECT_NEAR(m.x() + m.y() + m.z(), 1, 1e-5f);
            EXPECT_NEAR(std::max(m.x(), std::max(m.y(), m.z())), 1, 1e-5f);
            ++contacts;
        }
        // The way out leads away from the block's middle.
        const auto deepest = std::min_element(cb.hits.begin(), cb.hits.end(),
                                              [](const auto& x, const auto& y) { return x.distance < y.distance; });
        EXPECT_GT(deepest->normal.dot(btVector3(at.x, at.y, at.z)), 0);
        EXPECT_LT(deepest->distance, 0);
    }
    EXPECT_GT(contacts, 200);
}

// On a terrace one block high, a controller pushed 15 units down and 0.1 along per step (as a
// fleeing creature is) goes over the edge a tenth at a time and drops onto the lower terrace.
TEST_F(GridContactTest, APushDownAOneBlockStepIsADropNotALaunch) {
    std::vector<glm::ivec3> cells = Floor(6);
    for (int x = -6; x <= 6; ++x)
        for (int z = -6; z <= 0; ++z) cells.push_back({x, 1, z});  // the upper terrace ends at z 0.5
    Blocks(cells);
    for (const bool reference : {false, true}) {
        physics.UseReferenceQueries(reference);
        CharacterController* cc = Controller({0, 1.5f + 0.6f + 0.02f, -1.5f}, 0.4f, 1.2f);
        cc->Move({0, -0.1f, 0});
        ASSERT_TRUE(cc->isGrounded());
        glm::vec3 last = cc->transform().position();
        for (int step = 0; step < 40; ++step) {
            cc->Move({0, -15, 0.1f});
            const glm::vec3 p = cc->transform().position();
            EXPECT_LE(glm::length(glm::vec2(p.x - last.x, p.z - last.z)), 0.1f + 1e-3f)
                << "step " << step << (reference ? " (reference)" : "");
            EXPECT_TRUE(cc->isGrounded()) << "step " << step;
            last = p;
        }
        EXPECT_NEAR(last.z, -1.5f + 4, 0.01f);
        EXPECT_NEAR(last.y, 0.5f + 0.6f + 0.02f, 0.01f);  // on the lower terrace
        Destroy(&cc->Object());
        rt.step(0.02);
    }
}

TEST_F(GridContactTest, FallingOntoTheEdgeOfABlockLandsOnItsTop) {
    Blocks(Floor(3));
    // Its middle 0.3 past the floor's edge at x 3.5: its round bottom meets the edge.
    CharacterController* cc = Controller({3.8f, 4, 0}, 0.4f, 1.2f);
    cc->Move({0, -10, 0});
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_TRUE(cc->collisionFlags() & CollidedBelow);
    EXPECT_NEAR(cc->transform().position().x, 3.8f, 1e-4f) << "not slid off along the edge";
}

}  // namespace
}  // namespace kv
