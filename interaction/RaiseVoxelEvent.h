#pragma once
// Raises an event of a block type on a fresh copy of its template, destroyed afterwards, so
// handlers keep no state between calls.
#include <cstdint>

#include "core/Engine.h"
#include "interaction/VoxelEvents.h"
#include "platform/Runtime.h"

namespace kv {

template <class Fn>
void RaiseVoxelEvent(std::uint16_t id, Fn&& raise) {
    SceneObject* tmpl = Engine::GetVoxelTemplate(id);
    if (!tmpl) return;
    SceneObject* copy = Runtime::Current().Clone(*tmpl);
    if (VoxelEvents* events = copy->GetComponent<VoxelEvents>()) raise(*events);
    Destroy(copy);
}

}  // namespace kv
