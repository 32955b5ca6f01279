#pragma once
// A free-flying camera: "Horizontal"/"Vertical" move it along its view, "Mouse X"/"Mouse Y" turn
// it (yaw about the world's up, pitch held short of straight up or down).
#include "platform/Component.h"

namespace kv {

class FlyCamera : public Behaviour<FlyCamera> {
public:
    float speed = 12;        // units per second
    float lookSpeed = 2;     // degrees per unit of the look axes
    float yaw = 0;           // degrees about +y; 0 looks along +z
    float pitch = 20;        // degrees, positive looks down

    void OnStart() override;
    void OnFrame() override;
};

}  // namespace kv
