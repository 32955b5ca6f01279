/*
 * Prepares the game scene for network play according to the static NetworkSceneOptions, which must
 * be filled in beforehand. It switches the engine to multiplayer, builds a network template that
 * carries both the server and the client component, and creates one live object whose
 * ConnectionInitializer gets that template and the launch settings. In mode None nothing is
 * touched.
 */
#include "game/NetworkScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Engine.h"
#include "game/BoxMesh.h"
#include "interaction/ConnectionInitializer.h"
#include "interaction/KaveltClient.h"
#include "interaction/KaveltServer.h"
#include "interaction/PlayerAvatars.h"
#include "platform/Log.h"
#include "platform/Mesh.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "player/DesktopControls.h"
#include "player/MobilePlayerMovement.h"

namespace kv {
namespace {

std::shared_ptr<Mesh> AvatarBox() { return SharedBoxMesh(); }

SceneObject* AvatarTemplate(Runtime& rt) {
    SceneObject* avatar = rt.CreateTemplate("Avatar");
    avatar->transform().SetLocalScale({0.6f, 1.8f, 0.6f});
    avatar->AddComponent<MeshHolder>()->sharedMesh = AvatarBox();
    avatar->AddComponent<Renderer>()->materials.push_back(Material{"Avatar", {0.85f, 0.35f, 0.25f, 1}, {}});
    avatar->AddComponent<AvatarLabel>()->height = 1.3f;
    return avatar;
}

}  // namespace

// Default-constructs the movement component just to read its initial speed, so a changed default
// carries over to the limit. Two full axes at right angles give the factor of root 2: a top speed
// of 5 would yield 2 * 5 * 1.414, about 14.1.
double PlayerSpeedLimit() {
    const double walk = MobilePlayerMovement{}.harekethiz * DesktopControls::kBoost;
    const double fastest = std::max<double>(walk, MobilePlayerMovement::kFlySpeed) * std::sqrt(2.0);
    return 2 * fastest;
}

void AddNetworkObjects(Runtime& rt) {
    using Mode = NetworkSceneOptions::Mode;
    const Mode mode = NetworkSceneOptions::mode;
    if (mode == Mode::None) return;
    if (SceneObject* engineObject = rt.Find("Engine"))
        if (Engine* engine = engineObject->GetComponent<Engine>()) {
            engine->lEnableMultiplayer = true;
            // Chunks the server loads for its clients go again once nobody has changed them for a while.
            if (mode == Mode::Server && engine->lChunkTimeout <= 0.00001f)
                engine->lChunkTimeout = NetworkSceneOptions::serverChunkTimeout;
        }

    SceneObject* network = rt.CreateTemplate("KaveltNetwork");
    KaveltServer* server = network->AddComponent<KaveltServer>();
    server->AutosaveTime = mode == Mode::Server ? NetworkSceneOptions::autosaveSeconds : 0;
    // Set before the loop so that an entry in serverLimits can still override it. An entry that is
    // refused is logged and the rest are still applied.
    server->Limits.playerSpeed = PlayerSpeedLimit();
    for (const std::string& limit : NetworkSceneOptions::serverLimits)
        if (std::optional<std::string> err = SetServerLimit(server->Limits, limit)) Log::Error("Server: --limit: " + *err);
    network->AddComponent<KaveltClient>();
    network->AddComponent<PlayerAvatars>()->AvatarTemplate = AvatarTemplate(rt);

    SceneObject* init = rt.CreateObject("Network");
    auto* ci = init->AddComponent<ConnectionInitializer>();
    ci->KaveltNetworkTemplate = network;
    ci->StartServerAtLaunch = mode == Mode::Server;
    ci->ConnectToServerAtLaunch = mode == Mode::Client;
    ci->ServerIP = NetworkSceneOptions::host;
    ci->Port = NetworkSceneOptions::port;
    ci->ServerPassword = NetworkSceneOptions::password;
    ci->MaxConnections = NetworkSceneOptions::maxPlayers;
    ci->Limits.idleSeconds = NetworkSceneOptions::idleSeconds;
    // Read after the loop above, so that a backlog limit given in the options reaches the
    // connection too.
    ci->Limits.sendQueueBytes = static_cast<std::size_t>(server->Limits.sendBacklogBytes);
}

}  // namespace kv
