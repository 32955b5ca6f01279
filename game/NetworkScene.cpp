#include "game/NetworkScene.h"

#include <array>
#include <memory>
#include <vector>

#include "core/Engine.h"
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

// A unit box with four corners per face, so every face keeps its flat normal.
std::shared_ptr<Mesh> AvatarBox() {
    static const std::shared_ptr<Mesh> mesh = [] {
        const std::array<glm::vec3, 6> normals = {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                                                  glm::vec3(0, -1, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)};
        std::vector<glm::vec3> vertices;
        std::vector<int> triangles;
        for (const glm::vec3& n : normals) {
            const glm::vec3 u = glm::abs(n.y) > 0.5f ? glm::vec3(0, 0, n.y) : glm::vec3(-n.z, 0, n.x);
            const glm::vec3 v = glm::cross(n, u);
            const int base = static_cast<int>(vertices.size());
            for (glm::vec2 k : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
                vertices.push_back(n * 0.5f + u * (0.5f * k.x) + v * (0.5f * k.y));
            for (int i : {0, 1, 2, 0, 2, 3}) triangles.push_back(base + i);
        }
        auto m = std::make_shared<Mesh>();
        m->SetVertices(vertices);
        m->SetTriangles(triangles, 0);
        m->RecalculateNormals();
        return m;
    }();
    return mesh;
}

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
}

}  // namespace kv
