#pragma once
// Contacts of a convex shape (a capsule, a box, a sphere) with a GridMeshShape, for Bullet's
// contact and closest-point queries: every triangle under the convex shape's box is tested on
// its own with GJK and EPA, as Bullet's own concave path does, and on a mesh of block faces each
// contact reports the face normal nearest Bullet's (see GridMeshShape). The grid's shape type is
// Bullet's custom concave type, which its dispatch otherwise reads as a signed-distance field.
class btCollisionDispatcher;
class btConvexShape;
class btTransform;

namespace kv {

class GridMeshShape;

// Registers the algorithm for every convex shape type against the grid, both ways round.
void RegisterGridContacts(btCollisionDispatcher& dispatcher);

// Whether a convex shape touches or enters any triangle of the grid, as Bullet's contact test
// would find (a contact at a distance of 0 or less), with GJK alone and stopping at the first:
// what a trigger asks, at a fraction of the penetration depths the contact test works out.
bool ConvexTouchesGrid(const btConvexShape& convex, const btTransform& convexWorld, const GridMeshShape& grid,
                       const btTransform& gridWorld);

}  // namespace kv
