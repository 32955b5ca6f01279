#pragma once
// The mesh collider lives with the other colliders.
#include "platform/physics/MeshCollider.h"
