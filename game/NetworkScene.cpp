#include "game/NetworkScene.h"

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
}

}  // namespace kv
