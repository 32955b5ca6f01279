#pragma once
// Spawnet: makes the player from its template at the stored position and gives it to the camera.
#include "platform/Component.h"

namespace kv {

class MouseLook;
class SceneObject;

class Spawnet : public Behaviour<Spawnet> {
public:
    SceneObject* player = nullptr;  // template
    MouseLook* look = nullptr;      // the main camera's when left unset

    SceneObject* spawned = nullptr;  // the copy made at start

    void OnCreate() override;
    void OnStart() override;
};

}  // namespace kv
