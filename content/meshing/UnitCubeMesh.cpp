#include "content/meshing/UnitCubeMesh.h"

#include <array>

namespace kv {

const Mesh& UnitCubeMesh() {
    static const Mesh cube = [] {
        // Corner i has x = bit 0, y = bit 1, z = bit 2 (0 → −0.5, 1 → +0.5).
        std::array<glm::vec3, 8> corners;
        for (int i = 0; i < 8; ++i)
            corners[static_cast<std::size_t>(i)] = {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                                                    (i & 4) ? 0.5f : -0.5f};
        // Two triangles per face, counter-clockwise seen from outside along the outward normal.
        static constexpr std::array<int, 36> triangles = {
            2, 6, 3, 3, 6, 7,  // up (+y)
            0, 1, 4, 1, 5, 4,  // down (−y)
            1, 3, 5, 3, 7, 5,  // right (+x)
            0, 4, 2, 2, 4, 6,  // left (−x)
            4, 5, 6, 5, 7, 6,  // forward (+z)
            0, 2, 1, 1, 2, 3,  // back (−z)
        };
        Mesh m;
        m.SetVertices(corners);
        m.SetTriangles(triangles, 0);
        m.RecalculateNormals();
        return m;
    }();
    return cube;
}

}  // namespace kv
