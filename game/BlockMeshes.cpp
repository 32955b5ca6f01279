/*
 * Builds the custom block shapes and keeps them for reuse. BlockMesh looks a shape up by name,
 * tile and unit; on a miss Make fills a Builder with quads, and Done hands the gathered lists to a
 * new Mesh. Shapes lie in a cell centred on the origin that reaches from -0.5 to 0.5.
 */
#include "game/BlockMeshes.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace kv {
namespace {

struct Builder {
    std::vector<glm::vec3> v;
    std::vector<glm::vec2> uv;
    std::vector<int> tri;
    glm::vec2 tile;
    float unit;

    // Tile (2, 3) with unit 0.25 turns corner (1, 0) into (0.75, 0.75).
    glm::vec2 Uv(float u, float w) const { return {(tile.x + u) * unit, (tile.y + w) * unit}; }

    // A quad a, b, c, d whose triangles have (b − a) × (c − a) pointing out of its front,
    // with the whole tile on it.
    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, bool bothSides) {
        int base = static_cast<int>(v.size());
        for (glm::vec3 p : {a, b, c, d}) v.push_back(p);
        for (glm::vec2 t : {Uv(0, 0), Uv(1, 0), Uv(1, 1), Uv(0, 1)}) uv.push_back(t);
        for (int i : {0, 1, 2, 0, 2, 3}) tri.push_back(base + i);
        if (bothSides)
            for (int i : {0, 2, 1, 0, 3, 2}) tri.push_back(base + i);
    }

    void Box(glm::vec3 lo, glm::vec3 hi) {
        glm::vec3 p[8];
        // The bits of i choose the corner: 1 takes hi.x, 2 takes hi.y, 4 takes hi.z, so p[5] is
        // (hi.x, lo.y, hi.z).
        for (int i = 0; i < 8; ++i) p[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        Quad(p[4], p[5], p[7], p[6], false);  // forward (+z)
        Quad(p[1], p[0], p[2], p[3], false);  // back (−z)
        Quad(p[6], p[7], p[3], p[2], false);  // up
        Quad(p[0], p[1], p[5], p[4], false);  // down
        Quad(p[5], p[1], p[3], p[7], false);  // right
        Quad(p[0], p[4], p[6], p[2], false);  // left
    }

    std::unique_ptr<Mesh> Done() {
        auto m = std::make_unique<Mesh>();
        m->SetVertices(v);
        m->SetUVs(uv);
        m->SetTriangles(tri, 0);
        m->RecalculateNormals();
        return m;
    }
};

// Every name but cross gets the door slab, so a name should pass BlockMeshExists before it comes
// here.
std::unique_ptr<Mesh> Make(const std::string& name, glm::vec2 tile, float unit) {
    Builder b{{}, {}, {}, tile, unit};
    if (name == "cross") {
        const float h = 0.45f;
        b.Quad({-h, -0.5f, -h}, {h, -0.5f, h}, {h, 0.5f, h}, {-h, 0.5f, -h}, true);
        b.Quad({-h, -0.5f, h}, {h, -0.5f, -h}, {h, 0.5f, -h}, {-h, 0.5f, h}, true);
    } else {  // door: a slab along the cell's back face
        b.Box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.32f});
    }
    return b.Done();
}

}  // namespace

bool BlockMeshExists(const std::string& name) { return name == "cross" || name == "door"; }

const Mesh& BlockMesh(const std::string& name, glm::vec2 tile, float unit) {
    static std::map<std::tuple<std::string, float, float, float>, std::unique_ptr<Mesh>> made;
    auto key = std::make_tuple(name, tile.x, tile.y, unit);
    // The slot holds a unique_ptr that is set once, so references handed out earlier stay valid
    // while the map grows.
    auto& slot = made[key];
    if (!slot) slot = Make(name, tile, unit);
    return *slot;
}

}  // namespace kv
