// The viewer's camera stops at solid ground and slides along it.
#include <gtest/gtest.h>

#include <cmath>

#include "app/FlyCamera.h"
#include "platform/Input.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

struct FlyCameraTest : testing::Test {
    Runtime rt;
    InputService input;
    FlyCamera* fly = nullptr;
    void SetUp() override {
        Input::Reset();
        rt.AddService(&input);
        SceneObject* cam = rt.CreateObject("Camera");
        cam->transform().SetPosition({0.2f, 20, 0.2f});
        fly = cam->AddComponent<FlyCamera>();
        // Ground: every cell of a block centred at or below y = 9 (its top face at 9.5).
        fly->solidAt = [](glm::vec3 p) { return std::floor(p.y + 0.5f) <= 9; };
    }
    void TearDown() override { Input::Reset(); }
    glm::vec3 Position() const { return fly->transform().position(); }
};

TEST_F(FlyCameraTest, FlyingIntoTheGroundStopsAboveIt) {
    fly->pitch = 89;  // straight down
    Input::FeedKeyDown('w');
    for (int i = 0; i < 300; ++i) rt.step(1.0 / 60);  // 5 s at 12 units a second: far past the ground
    EXPECT_GE(Position().y, 9.5f + fly->radius - 1e-3f);
    EXPECT_LT(Position().y, 9.5f + fly->radius + 0.3f) << "it did come down to the ground";
}

TEST_F(FlyCameraTest, ADiveSlidesAlongTheGround) {
    fly->pitch = 45;
    fly->yaw = 0;  // along +z
    Input::FeedKeyDown('w');
    for (int i = 0; i < 300; ++i) rt.step(1.0 / 60);
    EXPECT_GE(Position().y, 9.5f + fly->radius - 1e-3f);
    EXPECT_GT(Position().z, 20) << "kept moving forward over the ground";
}

TEST_F(FlyCameraTest, ALongFrameCannotCarryItThroughAWall) {
    const glm::vec3 end = fly->Slide({0, 12, 0}, {0, -40, 0});
    EXPECT_GE(end.y, 9.5f + fly->radius - 1e-3f);
}

TEST_F(FlyCameraTest, StartingInsideTheGroundItCanLeave) {
    const glm::vec3 end = fly->Slide({0, 5, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(end.y, 6);
}

TEST_F(FlyCameraTest, WithoutASolidTestItFliesThroughEverything) {
    fly->solidAt = nullptr;
    EXPECT_FLOAT_EQ(fly->Slide({0, 12, 0}, {0, -40, 0}).y, -28);
}

}  // namespace
}  // namespace kv
