// The held tool models in view, their swing while the attack flag is set, and the place and
// remove buttons swinging at a creature in a voxel world with real colliders.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "player/MeleeTarget.h"
#include "player/ToolSwing.h"
#include "player/YaratikHasar.h"
#include "game/ToolModels.h"
#include "interaction/CameraEventsSender.h"
#include "interaction/DefaultVoxelEvents.h"
#include "tests/interaction/PhysicsVoxelWorld.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/DrawList.h"

namespace kv {
namespace {

// Checks the held tools in two setups: a bare camera with its three models, and a small voxel
// world with a creature in front of the camera. A press of the place or remove button goes from
// the CameraEventsSender to the YaratikHasar on the player, whose swing damages the MeleeTarget it
// meets and sets the "saldir" flag on the camera's Animator. ToolSwing on the holder turns that
// flag into a growing or shrinking angle, frame by frame, so the tests must step the runtime
// before they read it. Both fixtures write the static Screen and Camera::main, and clear the
// camera again at the end.
constexpr double kFrame = 1.0 / 60.0;

// Keeps the damage of each hit in order, so a test can tell one hit of 30 from two, or a missed
// swing from a weak one. The other two reactions are left empty because only the damage is
// checked.
class CountingCreature : public Behaviour<CountingCreature>, public MeleeTarget {
public:
    std::vector<int> hits;
    void HasarAl(int damage) override { hits.push_back(damage); }
    void Zipla() override {}
    void KacisBaslat(float) override {}
};

// ---- the models and their swing -------------------------------------------------------------

class HeldToolsTest : public ::testing::Test {
protected:
    // The camera gets an uneven position and a turned, tilted pose, so a model placed along the
    // world axes instead of the camera's own would fail the view tests. The tools come last
    // because they are built under the finished camera object.
    void SetUp() override {
        Screen::width = 1280, Screen::height = 720;
        camObject = rt.CreateObject("Main Camera");
        camObject->tag = "MainCamera";
        camObject->transform().SetPosition({3, 20, -4});
        camObject->transform().SetEulerAngles({10, 35, 0});
        camera = camObject->AddComponent<Camera>();
        Camera::main = camera;
        tools = CreateHeldTools(*camObject);
    }
    // Camera::main is static and outlives the fixture, while the camera dies with rt; without this
    // the next test would start with a dangling pointer.
    void TearDown() override { Camera::main = nullptr; }

    // Collects the direct children only, which is where the coloured boxes of a model hang.
    static std::vector<SceneObject*> Parts(SceneObject* model) {
        std::vector<SceneObject*> out;
        for (Transform* t : model->transform().Children()) out.push_back(&t->Object());
        return out;
    }

    // Declared before physics, which is built on it; members are destroyed in reverse order, so
    // the physics world goes first.
    Runtime rt;
    PhysicsWorld physics{rt};
    SceneObject* camObject = nullptr;
    Camera* camera = nullptr;
    HeldTools tools;
};

TEST_F(HeldToolsTest, ThreeModelsOfColouredBoxesHangUnderTheCameraWithOnlyTheSwordShown) {
    ASSERT_NE(tools.holder, nullptr);
    EXPECT_EQ(tools.holder->transform().Parent(), &camObject->transform());
    EXPECT_NE(camObject->GetComponent<Animator>(), nullptr);
    EXPECT_NE(tools.holder->GetComponent<ToolSwing>(), nullptr);
    // Sets drop duplicates, so their size is the number of distinct colours in a model, and
    // comparing two sets compares the palettes whatever the order of the parts.
    std::set<std::tuple<float, float, float>> colours[3];
    SceneObject* models[3] = {tools.kilic, tools.kazma, tools.cekic};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(models[i], nullptr);
        EXPECT_EQ(models[i]->transform().Parent(), &tools.holder->transform());
        // Index 0 is kilic, the one model that starts active.
        EXPECT_EQ(models[i]->activeSelf(), i == 0);
        std::vector<SceneObject*> parts = Parts(models[i]);
        ASSERT_GE(parts.size(), 3u);
        for (SceneObject* part : parts) {
            auto* holder = part->GetComponent<MeshHolder>();
            auto* renderer = part->GetComponent<Renderer>();
            // A fatal check, because the next lines read materials[0] through these pointers.
            ASSERT_TRUE(holder && holder->HasMesh() && renderer && renderer->materials.size() == 1);
            EXPECT_EQ(part->GetComponent<Collider>(), nullptr);  // the swing's ray passes through
            const glm::vec4 c = renderer->materials[0].color;
            colours[i].insert({c.r, c.g, c.b});
        }
        EXPECT_GE(colours[i].size(), 2u) << "a handle and a head of different colours";
    }
    // No two tools look the same.
    EXPECT_NE(colours[0], colours[1]);
    EXPECT_NE(colours[1], colours[2]);
    EXPECT_NE(colours[0], colours[2]);
}

// Activates one model at a time and builds a draw list from the whole scene, so whatever is in the
// list must belong to that model.
TEST_F(HeldToolsTest, EachModelIsDrawnInTheLowerRightOfTheView) {
    rt.step(kFrame);
    SceneObject* models[3] = {tools.kilic, tools.kazma, tools.cekic};
    for (int i = 0; i < 3; ++i) {
        for (SceneObject* m : models) m->SetActive(m == models[i]);
        DrawList list;
        // The aspect ratio matches the Screen size from SetUp, so culling here and the screen
        // points below describe the same view.
        list.Build(DrawList::SceneObjects(), *camera, 1280.0f / 720.0f);
        std::vector<SceneObject*> parts = Parts(models[i]);
        // One opaque item per part and nothing culled means that no part falls outside the view or
        // into another list.
        EXPECT_EQ(list.opaque.size(), parts.size()) << i;
        EXPECT_EQ(list.culledRenderers, 0) << i;
        for (const DrawItem& d : list.opaque)
            EXPECT_EQ(d.object->transform().Parent(), &models[i]->transform()) << i;
        for (SceneObject* part : parts) {
            // Measures the origin of each part, not its corners; z is the depth in front of the
            // camera and must lie beyond the near plane for the part to be visible.
            const glm::vec3 s = camera->WorldToScreenPoint(part->transform().position());
            EXPECT_GT(s.z, camera->nearClipPlane) << i;
            EXPECT_GT(s.x, Screen::width / 2.0f) << part->name;   // right half
            EXPECT_LT(s.x, Screen::width) << part->name;
            // With a height of 720 the limit is 446.4 pixels from the bottom.
            EXPECT_LT(s.y, Screen::height * 0.62f) << part->name;  // mostly low (y counts up)
            EXPECT_GT(s.y, 0) << part->name;
        }
    }
}

TEST_F(HeldToolsTest, TheHolderTipsForwardWhileTheFlagIsSetAndEasesBack) {
    Animator* animator = camObject->GetComponent<Animator>();
    ToolSwing* swing = tools.holder->GetComponent<ToolSwing>();
    rt.step(kFrame);
    // The pose is taken after one frame with the flag unset and is what the holder must come back
    // to at the end.
    const glm::quat rest = tools.holder->transform().localRotation();
    const glm::vec3 restUp = tools.holder->transform().up();
    const glm::vec3 forward = camObject->transform().forward();

    animator->SetBool("saldir", true);
    float last = 0;
    for (int i = 0; i < 3; ++i) {
        rt.step(kFrame);
        // The angle has to grow on each of the first three frames, so a swing that jumps to its
        // end in one frame fails here.
        EXPECT_GT(swing->angle(), last);
        last = swing->angle();
    }
    // Together with the three frames above this makes 23 frames, about 0.38 seconds, enough to
    // reach the full angle; the flag is still set, so the angle must stay there.
    for (int i = 0; i < 20; ++i) rt.step(kFrame);
    EXPECT_FLOAT_EQ(swing->angle(), swing->swingAngle);  // held at the end of the swing
    // The dot product measures how far the holder's up axis leans along the view direction. A rise
    // of more than 0.5 shows that the top tips away from the camera, which the angle alone would
    // not prove.
    EXPECT_GT(glm::dot(tools.holder->transform().up(), forward), glm::dot(restUp, forward) + 0.5f);

    animator->SetBool("saldir", false);
    rt.step(kFrame);
    EXPECT_LT(swing->angle(), swing->swingAngle);
    EXPECT_GT(swing->angle(), 0);  // eases, does not jump
    // One second of frames is enough to bring the angle back to exactly 0, not just close to it.
    for (int i = 0; i < 60; ++i) rt.step(kFrame);
    EXPECT_EQ(swing->angle(), 0);
    const glm::quat now = tools.holder->transform().localRotation();
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::abs(glm::dot(now, rest)), 1.0f, 1e-5f);
}

// This scene has no colliders of its own, so a recorded hit could only come from a collider on the
// tool models hanging in front of the camera.
TEST_F(HeldToolsTest, ThePlayersSwingPassesThroughItsOwnTools) {
    SceneObject* player = rt.CreateObject("player");
    auto* hasar = player->AddComponent<YaratikHasar>();
    hasar->kilic = tools.kilic, hasar->kazma = tools.kazma, hasar->cekic = tools.cekic;
    rt.step(kFrame);
    hasar->Dal();
    EXPECT_EQ(hasar->sonVurulan.Get(), nullptr);
}

// ---- the buttons swing at a creature in a voxel world ---------------------------------------

class ButtonSwingTest : public physicstest::PhysicsVoxelWorld {
protected:
    static constexpr int S = 8;

    // The events on block 1 and the floor layer are set before the world starts, since the chunk
    // spawned next is generated from them. The wait until idle lets its mesh and collider get
    // built, without which a ray down would find no floor.
    void SetUp() override {
        Screen::width = 1280, Screen::height = 720;
        blocks[1]->AddComponent<DefaultVoxelEvents>();
        generator->bottomBlock = 1;  // a floor: the top faces at y 0.5
        StartPhysicsWorld(S);
        chunk = ChunkManager::SpawnChunk(0, 0, 0)->GetComponent<Chunk>();
        ASSERT_TRUE(StepUntilIdle());

        camObject = rt.CreateObject("Main Camera");
        camObject->tag = "MainCamera";
        // The camera looks down the column x 2, z 4 from y 4. The floor's top face at 0.5 is 3.5
        // away, inside the sender's range of 5.
        camObject->transform().SetPosition({2, 4, 4});
        camObject->transform().SetEulerAngles({90, 0, 0});  // looking straight down at the floor
        Camera::main = camObject->AddComponent<Camera>();
        tools = CreateHeldTools(*camObject);

        player = rt.CreateObject("player");
        player->tag = "Player";
        // Added before the sender is attached, so the swing is already on the player when the
        // sender looks for it.
        hasar = player->AddComponent<YaratikHasar>();
        hasar->kilic = tools.kilic, hasar->kazma = tools.kazma, hasar->cekic = tools.cekic;
        // The sender is filled in while it is still detached, so it joins the player with its
        // range and camera object already set.
        auto sender = std::make_unique<CameraEventsSender>();
        sender->Range = 5;
        sender->elde = camObject;
        // The plain pointer is kept before the move below empties the local one; the local name
        // hides the member, hence this->.
        this->sender = sender.get();
        player->AttachComponent(std::move(sender));
        ExampleInventory::HeldBlock = 1;
        Step();
    }
    void TearDown() override { Camera::main = nullptr; }

    // A creature standing on the floor right under the camera.
    CountingCreature* Creature(const std::string& tag) {
        // The creature's centre at y 1.2 lies between the camera at 4 and the floor at 0.5, so a
        // ray straight down meets the creature first. The frame stepped before returning lets the
        // new object join the running world before a test swings at it.
        SceneObject* o = rt.CreateObject("creature");
        o->tag = tag;
        o->transform().SetPosition({2, 1.2f, 4});
        o->AddComponent<BoxCollider>()->size = glm::vec3(0.8f);
        auto* c = o->AddComponent<CountingCreature>();
        Step();
        return c;
    }

    Chunk* chunk = nullptr;
    SceneObject* camObject = nullptr;
    SceneObject* player = nullptr;
    YaratikHasar* hasar = nullptr;
    CameraEventsSender* sender = nullptr;
    HeldTools tools;
};

TEST_F(ButtonSwingTest, TheSenderFindsTheSwingOnThePlayer) {
    EXPECT_EQ(sender->hasar, static_cast<MeleeSwing*>(hasar));
}

TEST_F(ButtonSwingTest, PlaceAndRemoveAtACreatureHurtItAndChangeNoBlock) {
    CountingCreature* c = Creature("Evcil");
    // A copy of the whole chunk, so a block changed anywhere in it would show, not only the one
    // under the creature.
    const std::vector<std::uint16_t> before = chunk->VoxelData;
    sender->AddBlock();
    // The place button hits with the tool held by default for 30. After the switch to cekic the
    // remove button adds 15, so the damage follows the held tool and not the button.
    EXPECT_EQ(c->hits, std::vector<int>{30});
    EXPECT_TRUE(camObject->GetComponent<Animator>()->GetBool("saldir"));
    Step();
    EXPECT_GT(tools.holder->GetComponent<ToolSwing>()->angle(), 0);  // the tool swings
    hasar->elde = YaratikHasar::Silah::cekic;
    Step();
    sender->DeleteBlock();
    EXPECT_EQ(c->hits, (std::vector<int>{30, 15}));
    EXPECT_EQ(hasar->hedef.Get(), &c->Object());
    EXPECT_EQ(chunk->VoxelData, before);
    // Nobody clears the flag by hand here: within a second the swing must end by itself and the
    // tool must be back at rest.
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_FALSE(camObject->GetComponent<Animator>()->GetBool("saldir"));
    EXPECT_EQ(tools.holder->GetComponent<ToolSwing>()->angle(), 0);
}

// The chunk is recorded as the last thing hit, but hedef stays empty because the chunk is no
// creature, and so the button goes on to its block action.
TEST_F(ButtonSwingTest, AimedAtTheFloorTheButtonsChangeBlocksAndTheSwingOnlyRecordsTheChunk) {
    sender->DeleteBlock();
    EXPECT_EQ(chunk->GetVoxel(2, 0, 4), 0);
    EXPECT_EQ(hasar->sonVurulan.Get(), &chunk->Object());  // swung before the block went
    EXPECT_EQ(hasar->hedef.Get(), nullptr);
    Step();
    sender->AddBlock();  // through the hole there is nothing within reach
    EXPECT_EQ(hasar->sonVurulan.Get(), nullptr);
    EXPECT_EQ(chunk->GetVoxel(2, 0, 4), 0);
    // The second swing hit nothing and is counted all the same.
    EXPECT_EQ(hasar->vurusSayisi, 2);
}

}  // namespace
}  // namespace kv
