// The network objects of the game scene for a server: its limits are the defaults, the speed limit
// taken from the player's own speeds, then what the operator set.
#include <gtest/gtest.h>

#include <cmath>

#include "game/NetworkScene.h"
#include "interaction/ConnectionInitializer.h"
#include "interaction/KaveltServer.h"
#include "platform/Runtime.h"
#include "player/DesktopControls.h"
#include "player/MobilePlayerMovement.h"
#include "tests/support/VoxelStatics.h"

namespace kv {
namespace {

struct NetworkSceneTest : ::testing::Test {
    NetworkSceneTest() { voxeltest::ResetVoxelStatics(); }
    ~NetworkSceneTest() override {
        NetworkSceneOptions::mode = NetworkSceneOptions::Mode::None;
        NetworkSceneOptions::serverLimits.clear();
        voxeltest::ResetVoxelStatics();
    }
    Runtime rt;
};

TEST_F(NetworkSceneTest, ThePlayerSpeedLimitIsTwiceTheFastestAPlayerMovesOnItsOwn) {
    const float boosted = MobilePlayerMovement{}.harekethiz * DesktopControls::kBoost;
    const double fastest = std::hypot(boosted, boosted);  // both stick axes at 1
    EXPECT_GT(boosted, MobilePlayerMovement::kFlySpeed);
    EXPECT_NEAR(PlayerSpeedLimit(), 2 * fastest, 1e-4);
}

TEST_F(NetworkSceneTest, TheServerTakesTheDerivedSpeedThenTheOperatorsLimits) {
    NetworkSceneOptions::mode = NetworkSceneOptions::Mode::Server;
    NetworkSceneOptions::serverLimits = {"chunk-load-burst=50", "send-backlog-bytes=1000000", "range=12"};
    AddNetworkObjects(rt);
    ConnectionInitializer* ci = rt.Find("Network")->GetComponent<ConnectionInitializer>();
    SceneObject* network = ci->KaveltNetworkTemplate;
    ASSERT_NE(network, nullptr);
    const ServerLimits& limits = network->GetComponent<KaveltServer>()->Limits;
    EXPECT_NEAR(limits.playerSpeed, PlayerSpeedLimit(), 1e-9);
    EXPECT_EQ(limits.chunkLoadBurst, 50);
    EXPECT_EQ(limits.range, 12);
    EXPECT_EQ(limits.chunkLoadsPerMinute, ServerLimits{}.chunkLoadsPerMinute);
    EXPECT_EQ(ci->Limits.sendQueueBytes, 1000000u);
}

}  // namespace
}  // namespace kv
