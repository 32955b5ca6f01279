#include <gtest/gtest.h>

#include <random>

#include "platform/physics/MeshCollider.h"
#include "platform/PhysicsLayers.h"
#include "platform/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"

namespace kv {
namespace {

class ColliderTest : public ::testing::Test {
protected:
    ColliderTest() { PhysicsLayers::Reset(); }
    ~ColliderTest() override {
        PhysicsLayers::Reset();
        Physics::queriesHitTriggers = true;
    }

    SceneObject* Box(glm::vec3 at, glm::vec3 size = glm::vec3(1), int layer = 0) {
        SceneObject* o = rt.CreateObject("box");
        o->SetLayer(layer);
        o->transform().SetPosition(at);
        o->AddComponent<BoxCollider>()->size = size;
        return o;
    }
    static std::shared_ptr<Mesh> Quad(float y) {  // a 2 × 2 floor at height y
        auto m = std::make_shared<Mesh>();
        std::vector<glm::vec3> v{{-1, y, -1}, {1, y, -1}, {1, y, 1}, {-1, y, 1}};
        std::vector<int> t{0, 1, 2, 0, 2, 3};
        m->SetVertices(v);
        m->SetTriangles(t, 0);
        return m;
    }

    Runtime rt;
    PhysicsWorld physics{rt};
};

TEST_F(ColliderTest, ARayReportsPointNormalDistanceColliderAndObject) {
    SceneObject* box = Box({0, 0, 5}, {2, 2, 2});
    auto hit = Physics::Raycast({0, 0.3f, 0}, {0, 0, 2}, 100);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.z, 4, 1e-4);
    EXPECT_NEAR(hit->point.y, 0.3f, 1e-4);
    EXPECT_NEAR(hit->normal.z, -1, 1e-4);
    EXPECT_NEAR(hit->distance, 4, 1e-4);
    EXPECT_EQ(hit->collider, box->GetComponent<BoxCollider>());
    EXPECT_EQ(hit->object, box);
    EXPECT_FALSE(Physics::Raycast({0, 0.3f, 0}, {0, 0, 1}, 3.9f));
    EXPECT_FALSE(Physics::Raycast({0, 0.3f, 0}, {0, 0, 0}, 100));
    EXPECT_FALSE(Physics::Raycast({0, 0.3f, 0}, {0, 0, 1}, -1));
    EXPECT_TRUE(Physics::Raycast({0, 0.3f, 0}, {0, 0, 1}));  // no limit by default
}

TEST_F(ColliderTest, TheClosestHitOnTheMaskedLayersWins) {
    SceneObject* nearBox = Box({0, 0, 3}, glm::vec3(1), 5);
    SceneObject* farBox = Box({0, 0, 6}, glm::vec3(1), 0);
    SceneObject* ignored = Box({0, 0, 1.5f}, glm::vec3(1), Physics::kIgnoreRaycastLayer);
    auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, nearBox);  // layer 2 is left out by default
    EXPECT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, 1u << 0)->object, farBox);
    EXPECT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, Physics::kAllLayers)->object, ignored);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, 1u << 7));
}

TEST_F(ColliderTest, ARayStartingInsideABoxOrCapsuleLooksOutOfIt) {
    SceneObject* floor = Box({0, -3, 0}, {10, 1, 10});
    SceneObject* player = rt.CreateObject("player");
    player->transform().SetPosition({0, 0, 0});
    player->AddComponent<CapsuleCollider>();  // 2 high, radius 0.5
    SceneObject* crate = Box({3, 0, 0}, {2, 2, 2});
    auto hit = Physics::Raycast({0, 0.7f, 0}, {0, -1, 0});  // from the eye, inside the capsule
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, floor);
    EXPECT_EQ(Physics::Raycast({3, 0, 0}, {0, -1, 0})->object, floor);  // from inside the crate
    EXPECT_EQ(Physics::Raycast({0, 3, 0}, {0, -1, 0})->object, player);  // from outside
    EXPECT_EQ(Physics::Raycast({0, 0, 0}, {1, 0, 0})->object, crate);
}

// Rays leave out the narrow test of a box or capsule they plainly pass by; the reference runs it
// every time. Rays grazing turned boxes and capsules hit the same shapes at the same distances
// both ways, except where Bullet's iterative ray test reports a hit on a shape the ray passes by
// more than a few hundredths: such a ray now goes on.
TEST_F(ColliderTest, RaysGrazingBoxesAndCapsulesHitWhatTheReferenceHitsOnTheShape) {
    std::mt19937 rng(5);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const glm::vec3 half(0.75f, 0.4f, 0.55f);
    SceneObject* box = Box({0, 0, 0}, half * 2.0f);
    box->transform().SetLocalEulerAngles({20, 35, 0});
    SceneObject* capsule = rt.CreateObject("capsule");
    capsule->transform().SetPosition({4, 0, 0});
    capsule->transform().SetLocalEulerAngles({0, 0, 30});
    capsule->AddComponent<CapsuleCollider>()->radius = 0.4f;  // 2 high: its axis reaches 0.6 out
    rt.step(0.02);
    // How far a point lies outside the shape it was reported on.
    auto offShape = [&](const RaycastHit& h) {
        const glm::vec3 p = h.object->transform().InverseTransformPoint(h.point);
        if (h.object == box) return glm::length(glm::max(glm::abs(p) - half, glm::vec3(0)));
        return glm::length(p - glm::vec3(0, std::clamp(p.y, -0.6f, 0.6f), 0)) - 0.4f;
    };
    int hits = 0, misses = 0, falseHits = 0;
    for (int i = 0; i < 3000; ++i) {
        const glm::vec3 target = i % 2 ? glm::vec3(0) : glm::vec3(4, 0, 0);
        // Aimed past the centre by about the shape's size, from a few units off.
        const glm::vec3 dir = glm::normalize(glm::vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
        const glm::vec3 side = glm::normalize(glm::cross(dir, glm::vec3(uniform(-1, 1), uniform(-1, 1), 1)));
        const glm::vec3 origin = target - dir * 4.0f + side * uniform(0.3f, 1.2f);
        const float length = uniform(2, 6);
        std::optional<RaycastHit> r[2];
        for (int reference = 0; reference < 2; ++reference) {
            physics.UseReferenceQueries(reference != 0);
            r[reference] = Physics::Raycast(origin, dir, length);
        }
        SCOPED_TRACE(::testing::Message() << "ray " << i);
        const bool same = r[0].has_value() == r[1].has_value() &&
                          (!r[0] || (r[0]->object == r[1]->object && r[0]->distance == r[1]->distance &&
                                     r[0]->normal == r[1]->normal));
        if (!same) {
            ASSERT_TRUE(r[1]) << "a hit the reference does not see";
            EXPECT_GT(offShape(*r[1]), 0.04f);
            if (r[0]) {
                EXPECT_GT(r[0]->distance, r[1]->distance);  // a real hit further on
            }
            ++falseHits;
            continue;
        }
        (r[0] ? hits : misses) += 1;
    }
    physics.UseReferenceQueries(false);
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
    EXPECT_LT(falseHits, 30);
}

TEST_F(ColliderTest, DisabledInactiveDestroyedAndTriggerCollidersAsRaysSeeThem) {
    SceneObject* box = Box({0, 0, 3});
    BoxCollider* c = box->GetComponent<BoxCollider>();
    c->enabled = false;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    c->enabled = true;
    box->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    box->SetActive(true);
    c->isTrigger = true;
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    Physics::queriesHitTriggers = false;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    c->isTrigger = false;
    rt.Destroy(box);  // marked now, gone at the end of the frame: rays skip it at once
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    rt.step(0.02);
    EXPECT_EQ(physics.ColliderCount(), 0u);
}

TEST_F(ColliderTest, CollidersFollowTheirObjectsAtTheNextFixedStep) {
    SceneObject* box = Box({0, 0, 3});
    box->transform().SetPosition({0, 10, 3});
    rt.step(0.02);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    auto hit = Physics::Raycast({0, 10, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 2.5f, 1e-4);
    // A child follows its parent; rotation and scale are honoured.
    SceneObject* child = rt.CreateObject("child");
    child->transform().SetParent(&box->transform(), false);
    child->transform().SetLocalPosition({0, 0, 2});
    child->AddComponent<CapsuleCollider>()->radius = 0.25f;
    box->transform().SetLocalScale(glm::vec3(2));
    box->transform().SetEulerAngles({0, 90, 0});  // local +z becomes world +x
    box->GetComponent<BoxCollider>()->Refresh();
    child->GetComponent<CapsuleCollider>()->Refresh();
    rt.step(0.02);
    hit = Physics::Raycast({4, 10, 20}, {0, 0, -1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, child);
    EXPECT_NEAR(hit->point.z, 3.5f, 1e-3);  // radius 0.25 × 2 around z 3
    hit = Physics::Raycast({0, 10, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 2, 1e-4);  // box of size 2 around z 3
}

TEST_F(ColliderTest, AMeshColliderIsRebuiltOnEveryAssignmentAndRemovedByNone) {
    SceneObject* floor = rt.CreateObject("floor");
    auto* mc = floor->AddComponent<MeshCollider>();
    mc->SetMesh(Quad(0));
    auto hit = Physics::Raycast({0.3f, 5, 0.2f}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 0, 1e-5);
    EXPECT_NEAR(hit->normal.y, 1, 1e-5);
    mc->SetMesh(Quad(2));
    hit = Physics::Raycast({0.3f, 5, 0.2f}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 2, 1e-5);
    // From below the normal faces the ray.
    EXPECT_NEAR(Physics::Raycast({0.3f, -5, 0.2f}, {0, 1, 0})->normal.y, -1, 1e-5);
    mc->SetMesh(std::make_shared<Mesh>());
    EXPECT_FALSE(Physics::Raycast({0.3f, 5, 0.2f}, {0, -1, 0}));
    mc->SetMesh(Quad(1));
    mc->Clear();
    EXPECT_FALSE(Physics::Raycast({0.3f, 5, 0.2f}, {0, -1, 0}));
    // A copy takes the mesh and gets a collider of its own.
    mc->SetMesh(Quad(1));
    SceneObject* copy = rt.Clone(*floor, {10, 0, 0}, glm::quat(1, 0, 0, 0));
    hit = Physics::Raycast({10.3f, 5, 0.2f}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, copy);
    EXPECT_EQ(physics.ColliderCount(), 2u);
}

// Möller–Trumbore: the distance along a unit ray to a triangle, or a negative value.
float RayTriangle(glm::vec3 o, glm::vec3 d, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const glm::vec3 e1 = b - a, e2 = c - a, p = glm::cross(d, e2);
    const float det = glm::dot(e1, p);
    if (std::abs(det) < 1e-9f) return -1;
    const glm::vec3 s = o - a;
    const float u = glm::dot(s, p) / det;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(d, q) / det;
    if (u < 0 || v < 0 || u + v > 1) return -1;
    return glm::dot(e2, q) / det;
}

TEST_F(ColliderTest, MeshRaysAgreeWithEveryTriangleTriedInTurn) {
    // Small triangles scattered in a box, a few large ones across it, on a scaled, moved object.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 20), off(-0.7f, 0.7f);
    std::vector<glm::vec3> v;
    std::vector<int> t;
    for (int i = 0; i < 400; ++i) {
        const glm::vec3 c(pos(rng), pos(rng), pos(rng));
        for (int k = 0; k < 3; ++k) v.push_back(c + glm::vec3(off(rng), off(rng), off(rng)));
    }
    for (int i = 0; i < 4; ++i) {
        v.push_back({pos(rng), 0, pos(rng)});
        v.push_back({pos(rng), 20, pos(rng)});
        v.push_back({pos(rng), pos(rng), 20});
    }
    for (int i = 0; i < static_cast<int>(v.size()); ++i) t.push_back(i);
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(v);
    mesh->SetTriangles(t, 0);
    SceneObject* obj = rt.CreateObject("mesh");
    const glm::vec3 at(5, -3, 2), scale(1.5f, 0.5f, 1);
    obj->transform().SetPosition(at);
    obj->transform().SetLocalScale(scale);
    obj->AddComponent<MeshCollider>()->SetMesh(mesh);

    std::uniform_real_distribution<float> dir(-1, 1);
    int hits = 0;
    // Short rays from inside (a box query) and long ones from far outside (a walk along the path).
    for (int r = 0; r < 600; ++r) {
        const bool longRay = r % 2 == 1;
        const float range = longRay ? 200.0f : 15.0f;
        glm::vec3 o = at + glm::vec3(pos(rng), pos(rng), pos(rng)) * scale;
        glm::vec3 d(dir(rng), dir(rng), dir(rng));
        if (glm::length(d) < 0.1f) continue;
        d = glm::normalize(d);
        if (longRay) o -= d * 80.0f;
        float best = 1e9f;
        for (std::size_t i = 0; i < v.size(); i += 3) {
            const float dist = RayTriangle(o, d, at + v[i] * scale, at + v[i + 1] * scale, at + v[i + 2] * scale);
            if (dist >= 0 && dist <= range) best = std::min(best, dist);
        }
        auto hit = Physics::Raycast(o, d, range);
        ASSERT_EQ(hit.has_value(), best < 1e9f) << "ray " << r;
        if (!hit) continue;
        ++hits;
        EXPECT_NEAR(hit->distance, best, 2e-3f) << "ray " << r;
    }
    EXPECT_GT(hits, 150);  // enough rays hit for the comparison to mean something
}

TEST_F(ColliderTest, WithoutAPhysicsWorldRaysFindNothing) {
    Runtime other;  // current now, with no world
    SceneObject* o = other.CreateObject("box");
    o->AddComponent<BoxCollider>();
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 1}));
}

// A shape prepared ahead is taken by the rebuild when the scale it was made for still holds;
// otherwise the collider builds from its mesh. (The prepared floor here deliberately differs
// from the mesh, to see which one the rays meet.)
TEST_F(ColliderTest, APreparedShapeIsTakenOnlyForTheScaleItWasMadeFor) {
    for (bool sameScale : {true, false}) {
        SceneObject* o = rt.CreateObject("floor");
        auto* c = o->AddComponent<MeshCollider>();
        std::shared_ptr<Mesh> mesh = Quad(0);
        c->SetMesh(mesh, MeshCollider::PrepareShape(*Quad(2), sameScale ? glm::vec3(1) : glm::vec3(2)));
        auto hit = Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->point.y, sameScale ? 2.0f : 0.0f, 1e-4) << (sameScale ? "prepared" : "rebuilt");
        c->SetMesh(mesh);  // a plain assignment drops what was prepared
        hit = Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->point.y, 0.0f, 1e-4);
        Destroy(o);
        rt.step(0.02);
    }
}

}  // namespace
}  // namespace kv
