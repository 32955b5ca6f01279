#pragma once
// Contacts of a convex shape (a capsule, a box, a sphere) with a GridMeshShape, for Bullet's
// contact and closest-point queries: every triangle under the convex shape's box is tested on
// its own with GJK and EPA, as Bullet's own concave path does, and on a mesh of block faces each
// contact reports the face normal nearest Bullet's (see GridMeshShape). The grid's shape type is
// Bullet's custom concave type, which its dispatch otherwise reads as a signed-distance field.
class btCollisionDispatcher;

namespace kv {

// Registers the algorithm for every convex shape type against the grid, both ways round.
void RegisterGridContacts(btCollisionDispatcher& dispatcher);

}  // namespace kv
