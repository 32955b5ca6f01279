/*
 * On creation, moves its object to the no-collide layer unless it has a Renderer.
 */
#include "content/meshing/ChunkExtension.h"

#include "core/Engine.h"
#include "platform/Rendering.h"
#include "platform/SceneObject.h"

namespace kv {

void ChunkExtension::OnCreate() {
    if (!Object().GetComponent<Renderer>()) Object().SetLayer(Engine::kNoCollideLayer);
}

}  // namespace kv
