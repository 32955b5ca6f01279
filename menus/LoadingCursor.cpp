/*
 * Sets the whole local rotation from h every frame, overwriting any other tilt.
 */
#include "menus/LoadingCursor.h"

#include "platform/Time.h"
#include "platform/Transform.h"

namespace kv {

void LoadingCursor::OnFrame() {
    h -= static_cast<float>(Time::frameTime);
    transform().SetLocalEulerAngles({0, 0, h * kDegreesPerSecond});
}

}  // namespace kv
