/*
 * Drives the player-side event senders against a small physics world and checks, mostly through
 * one shared text log, which block events they raise and in what order. The camera sender turns
 * button calls, camera looks and cursor input into events on the voxel its ray hits; the collider
 * sender does so for the voxel its object stands in. Recording handlers on the block templates
 * append to the log, which SetUp empties before each test. After an edit the world must be stepped
 * before a ray can rely on the new colliders.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsVoxelWorld.h"
#include "interaction/CameraEventsSender.h"
#include "interaction/ColliderEventsSender.h"
#include "interaction/DefaultVoxelEvents.h"
#include "interaction/ExampleInventory.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Log.h"

namespace kv {
namespace {

constexpr int S = 8;
constexpr double kStep = 0.02;

// One log for the whole process, because handlers on different template copies have no common
// owner to write to. It outlives a test, so SetUp has to clear it.
std::vector<std::string>& EventLog() {
    static std::vector<std::string> log;
    return log;
}

// Block events written down with the voxel they are for (handlers run on template copies).
class RecordingEvents : public Behaviour<RecordingEvents, VoxelEvents> {
public:
    void OnLook(const VoxelInfo& i) override { EventLog().push_back("look " + i.index.ToString()); }
    void OnMouseDown(int b, const VoxelInfo& i) override { Add("down", b, i); }
    void OnMouseUp(int b, const VoxelInfo& i) override { Add("up", b, i); }
    void OnMouseHold(int b, const VoxelInfo& i) override { Add("hold", b, i); }
    void OnBlockEnter(SceneObject&, const VoxelInfo& i) override { Block("enter", i); }
    void OnBlockStay(SceneObject&, const VoxelInfo& i) override { Block("stay", i); }

private:
    // The button number is joined to the word, so button 1 going down on voxel 2,1,4 is logged as
    // "down1 2,1,4".
    static void Add(const char* what, int b, const VoxelInfo& i) {
        EventLog().push_back(std::string(what) + std::to_string(b) + " " + i.index.ToString());
    }
    // The chunk index goes in front because the local index repeats from chunk to chunk; without
    // it a move to the same place in the next chunk could not be told apart.
    static void Block(const char* what, const VoxelInfo& i) {
        EventLog().push_back(std::string(what) + " " + i.chunk->ChunkIndex.ToString() + " " + i.index.ToString());
    }
};

// The melee component: each swing moves the camera 2 units along x, so a ray cast after the
// swing sees another block than one cast before it.
class SwingThatMovesTheCamera : public Behaviour<SwingThatMovesTheCamera>, public MeleeSwing {
public:
    void Dal() override {
        EventLog().push_back("swing");
        // The camera is only pitched about x, which leaves its own x axis along the world's, so
        // the shift is 2 along x in either space.
        Camera::main->transform().Translate({2, 0, 0});
    }
};

// Holds a world whose ground is empty, a camera looking down, and a sender that is configured but
// not yet attached. Each test first places the blocks it needs, if any, and then calls Attach.
class CameraEventsTest : public physicstest::PhysicsVoxelWorld {
protected:
    static constexpr std::uint16_t kRecorded = 5;

    void SetUp() override {
        EventLog().clear();
        rt.AddService(&input);
        // The event components go onto the templates before the world starts, so the blocks set by
        // the tests already have their handlers.
        AddBlock(kRecorded)->AddComponent<RecordingEvents>();
        blocks[1]->AddComponent<DefaultVoxelEvents>();
        generator->bottomBlock = 0;
        StartPhysicsWorld(S);
        chunk = ChunkManager::SpawnChunk(0, 0, 0)->GetComponent<Chunk>();
        ASSERT_TRUE(StepUntilIdle());

        SceneObject* camObject = rt.CreateObject("Main Camera");
        camObject->tag = "MainCamera";
        // A block at y 1 is about 4 units below the camera, inside the sender's Range of 5.
        camObject->transform().SetPosition({2, 5, 4});
        camObject->transform().SetEulerAngles({90, 0, 0});  // looking straight down
        camObject->AddComponent<Camera>();
        Camera::main = camObject->GetComponent<Camera>();

        // This object is not handed to the sender; the first test expects the sender to have found
        // it by itself at creation.
        highlight = rt.CreateObject("selected block graphics");
        highlight->AddComponent<Renderer>();
        joystick = rt.CreateObject("Joystick");
        tool = rt.CreateObject("tool");
        tool->AddComponent<Animator>();

        player = rt.CreateObject("player");
        player->AddComponent<SwingThatMovesTheCamera>();
        sender = std::make_unique<CameraEventsSender>();
        sender->elde = tool;
        sender->joystick = joystick;
        sender->Range = 5;
    }
    void TearDown() override {
        // The runtime was given a pointer to a member of this class, which is destroyed before the
        // base that holds the runtime, so it is withdrawn here.
        rt.RemoveService(&input);
        // These switches and Camera::main are static; left set, they would carry into the next
        // test, the camera as a pointer to an object of a finished world.
        Engine::SendCameraLookEvents = false;
        Engine::SendCursorEvents = false;
        Camera::main = nullptr;
    }
    // The raw pointer is taken before the move, which leaves `sender` null. Call this once per
    // test, and change any field that creation reads beforehand.
    CameraEventsSender* Attach() {
        auto* s = sender.get();
        player->AttachComponent(std::move(sender));
        return s;
    }
    bool Swinging() const { return tool->GetComponent<Animator>()->GetBool("saldir"); }

    Chunk* chunk = nullptr;
    SceneObject* highlight = nullptr;
    SceneObject* joystick = nullptr;
    SceneObject* tool = nullptr;
    SceneObject* player = nullptr;
    std::unique_ptr<CameraEventsSender> sender;
    InputService input;
};

TEST_F(CameraEventsTest, AtCreationABadRangeIsReplacedAndTheHelpersAreFound) {
    LogCapture log;
    // Set before Attach because the range is checked at creation; a later change would not show
    // the replacement.
    sender->Range = 0;
    CameraEventsSender* s = Attach();
    EXPECT_FLOAT_EQ(s->Range, 5);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Kavelt: CameraEventSender.Range must be greater than 0. Setting Range to 5."));
    EXPECT_EQ(s->SelectedBlockGraphics, highlight);
    EXPECT_EQ(s->hasar, player->GetComponent<SwingThatMovesTheCamera>());
}

TEST_F(CameraEventsTest, PlaceAndRemoveGoThroughTheBlockEventsOnTheHitFace) {
    // The step after this edit gives the block its collider, which the ray needs in order to hit
    // it.
    chunk->SetVoxel(2, 1, 4, 1, true);
    Step();
    player->GetComponent<SwingThatMovesTheCamera>()->enabled = false;
    CameraEventsSender* s = Attach();
    s->hasar = nullptr;  // the camera stays put
    ExampleInventory::HeldBlock = 1;
    s->AddBlock();
    EXPECT_EQ(chunk->GetVoxel(2, 2, 4), 1);  // against the top face
    Step();                                  // the collider follows at the end of the frame
    // The same downward ray now meets the new block at y 2 first, so that one goes and the one at
    // y 1 stays.
    s->DeleteBlock();
    EXPECT_EQ(chunk->GetVoxel(2, 2, 4), 0);
    EXPECT_EQ(chunk->GetVoxel(2, 1, 4), 1);
}

TEST_F(CameraEventsTest, RemoveSwingsBeforeItsRayAndPlaceAfterBothLookBeforeTheButton) {
    // One block under each place the camera will stand: x 2 at the start, 4 after the first swing
    // and 6 after the second.
    for (int x : {2, 4, 6}) chunk->SetVoxel(x, 1, 4, kRecorded, true);
    Step();
    CameraEventsSender* s = Attach();
    s->AddBlock();  // ray from x 2, then the swing moves the camera to x 4
    // "swing" is logged first, yet the voxel is still 2,1,4: the hit was taken before the camera
    // moved and its events were sent afterwards.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"swing", "look 2,1,4", "down1 2,1,4"}));
    EventLog().clear();
    s->DeleteBlock();  // the swing moves the camera to x 6 first
    // A ray cast before this swing would have logged 4,1,4 instead.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"swing", "look 6,1,4", "down0 6,1,4"}));
}

TEST_F(CameraEventsTest, APressAtNothingStillSwingsHidesTheJoystickAndClearsTheSwingLater) {
    CameraEventsSender* s = Attach();
    s->hasar = nullptr;
    EXPECT_TRUE(highlight->GetComponent<Renderer>()->enabled);
    s->AddBlock();
    EXPECT_TRUE(Swinging());
    EXPECT_FALSE(joystick->activeSelf());
    EXPECT_FALSE(highlight->GetComponent<Renderer>()->enabled);
    for (int i = 0; i < 4; ++i) rt.step(kStep);  // 0.08 s
    EXPECT_TRUE(Swinging());
    // Two more steps bring the total to 0.12 s, so the flag has to drop after 0.08 s and no later
    // than 0.12 s.
    rt.step(kStep);
    rt.step(kStep);
    EXPECT_FALSE(Swinging());
    EXPECT_FALSE(joystick->activeSelf());  // until the release handler runs
    s->AddBlockFalse();
    EXPECT_TRUE(joystick->activeSelf());
    s->DeleteBlock();
    EXPECT_FALSE(joystick->activeSelf());
    s->DeleteBlockFalse();
    EXPECT_TRUE(joystick->activeSelf());
}

TEST_F(CameraEventsTest, LookEventsEveryFrameAndCursorButtonsInOrder) {
    chunk->SetVoxel(2, 1, 4, kRecorded, true);
    Step();
    Attach()->hasar = nullptr;
    Engine::SendCameraLookEvents = true;
    rt.step(kStep);
    rt.step(kStep);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"look 2,1,4", "look 2,1,4"}));
    EventLog().clear();
    Engine::SendCameraLookEvents = false;
    Engine::SendCursorEvents = true;
    // The cursor ray starts from the pointer, so the screen centre makes it run along the camera's
    // view, down to the block at 2,1,4.
    const glm::vec2 centre(Screen::width / 2.0f, Screen::height / 2.0f);
    Input::FeedPointerDown(1, centre);
    rt.step(kStep);
    // The frame of the press raises both down and hold, after the look; the frame of the release
    // below raises up and no hold.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"look 2,1,4", "down1 2,1,4", "hold1 2,1,4"}));
    EventLog().clear();
    Input::FeedPointerUp(1, centre);
    rt.step(kStep);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"look 2,1,4", "up1 2,1,4"}));
    // Pointing at nothing hides the highlight.
    EventLog().clear();
    Input::FeedPointerPosition({0, Screen::height - 1.0f});
    // As 90 looks straight down, -30 tilts the view above the horizon, away from the block.
    Camera::main->transform().SetEulerAngles({-30, 0, 0});
    rt.step(kStep);
    EXPECT_TRUE(EventLog().empty());
    EXPECT_FALSE(highlight->GetComponent<Renderer>()->enabled);
}

TEST_F(CameraEventsTest, AnObjectRaisesEnterOnceThenStayAndEnterAgainOnAMove) {
    blocks[0]->AddComponent<RecordingEvents>();  // the empty block the object stands in
    // The second chunk covers x from 8 on, so position 12 becomes local x 12 - 8 = 4 in chunk
    // 1,0,0.
    ChunkManager::SpawnChunk(1, 0, 0);
    ASSERT_TRUE(StepUntilIdle());
    EventLog().clear();
    SceneObject* mover = rt.CreateObject("mover");
    mover->transform().SetPosition({3.2f, 4, 4});
    mover->AddComponent<ColliderEventsSender>();
    rt.step(kStep);
    rt.step(kStep);
    rt.step(kStep);
    mover->transform().SetPosition({4, 4, 4});  // the next voxel
    rt.step(kStep);
    mover->transform().SetPosition({12, 4, 4});  // the same local index in the next chunk
    rt.step(kStep);
    rt.step(kStep);
    // Six frames give six lines. The fifth is an enter although the local index is unchanged, so
    // the sender has to compare the chunk as well as the index.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"enter 0,0,0 3,4,4", "stay 0,0,0 3,4,4", "stay 0,0,0 3,4,4",
                                                    "enter 0,0,0 4,4,4", "enter 1,0,0 4,4,4", "stay 1,0,0 4,4,4"}));
    // Outside every chunk nothing is raised and the last voxel is kept.
    mover->transform().SetPosition({100, 4, 4});
    rt.step(kStep);
    EXPECT_EQ(EventLog().size(), 6u);
    EXPECT_EQ(*mover->GetComponent<ColliderEventsSender>()->LastIndex, Index(4, 4, 4));
}

}  // namespace
}  // namespace kv
