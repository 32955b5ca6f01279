/*
 * Keeps a scaled copy of a mesh's triangles in a uniform grid and feeds them to Bullet's
 * callbacks. The constructor files each triangle once, under the cell of its box centre, and packs
 * the cells back to back in one array; triangles too wide for that go to a list searched without
 * cells. Box queries widen their cell range by pad_, which finds triangles centred outside the box
 * that reach into it. A ray with a large box walks from cell to cell instead, and that walk writes
 * visit stamps into the shape, so two walks on one shape must not overlap in time.
 */
#include "platform/physics/GridMeshShape.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

constexpr int kCellsPerAxis = 16;  // across the longest side: one cell per voxel of a chunk
constexpr int kMaxPad = 2;         // triangles reaching further go to the large list
constexpr int kWalkAbove = 512;    // cells under a ray's box from which its path is walked instead
// A contact normal leaning this little towards a face does not touch it: Bullet's normals on a
// face are that noisy, and a corner's lean towards its faces is more than twice this.
constexpr float kLean = 0.1f;

// Whether a triangle lies square to the axes: its corners share one coordinate exactly, as the
// faces of blocks do.
bool SquareToAxes(const btVector3& a, const btVector3& b, const btVector3& c) {
    for (int k = 0; k < 3; ++k)
        if (a[k] == b[k] && b[k] == c[k]) return true;
    return false;
}

}  // namespace

// A tie goes to the earlier axis and a zero vector gives +x. (0.6, -0.8, 0) gives (0, -1, 0).
btVector3 GridMeshShape::NearestFace(const btVector3& n) {
    const int a = n.absolute().maxAxis();
    btVector3 face(0, 0, 0);
    face[a] = n[a] < 0 ? -1 : 1;
    return face;
}

// Of the faces the normal leans towards, picks the one the motion runs into most directly. For n
// (0.7, 0.7, 0) and dir (0.2, -1, 0), x scores 0.2 and y scores -1, so the face is (0, 1, 0).
// Returns false and leaves `face` untouched when the normal is zero or no such face opposes the
// motion.
bool GridMeshShape::FaceAgainst(const btVector3& n, const btVector3& dir, btVector3& face) {
    const float len = n.length();
    if (!(len > 0)) return false;
    float best = -1e-4f;  // as the sweeps': a face the motion runs along is not met
    bool found = false;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(n[a]) < kLean * len) continue;
        const float s = n[a] < 0 ? -1.0f : 1.0f;
        if (s * dir[a] < best) {
            best = s * dir[a];
            face.setValue(0, 0, 0);
            face[a] = s;
            found = true;
        }
    }
    return found;
}

GridMeshShape::GridMeshShape(std::span<const glm::vec3> vertices, const std::vector<std::span<const int>>& lists,
                             glm::vec3 scale) {
    // RegisterGridContacts registers its algorithm under this type, so it is what brings a pair
    // with this shape there.
    m_shapeType = CUSTOM_CONCAVE_SHAPE_TYPE;
    std::vector<Tri> all;
    std::size_t indices = 0;
    for (std::span<const int> list : lists) indices += list.size();
    all.reserve(indices / 3);  // growing it piece by piece took more than the sorting
    for (std::span<const int> list : lists) {
        // One or two indices left over at the end of a list are ignored.
        for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
            Tri t;
            bool valid = true;  // the mesh checks its indices; this guards a shape built by hand
            for (int k = 0; k < 3 && valid; ++k) {
                const int vi = list[i + static_cast<std::size_t>(k)];
                valid = vi >= 0 && static_cast<std::size_t>(vi) < vertices.size();
                if (!valid) break;
                const glm::vec3 p = vertices[static_cast<std::size_t>(vi)] * scale;
                t.v[k].setValue(p.x, p.y, p.z);
            }
            if (!valid) continue;
            // Counted within its own list, so triangles of different lists can share an index, and
            // a skipped triangle does not shift the numbers after it.
            t.index = static_cast<int>(i / 3);
            all.push_back(t);
        }
    }
    triangleCount_ = static_cast<int>(all.size());
    // The grid stays unbuilt here; the queries test triangleCount_ before they touch any cell.
    if (all.empty()) return;
    // A single triangle off the axes turns this off for the whole mesh. Scaling does not disturb
    // the exact test, since equal coordinates are multiplied by the same factor.
    blockFaces_ = std::all_of(all.begin(), all.end(), [](const Tri& t) { return SquareToAxes(t.v[0], t.v[1], t.v[2]); });

    min_ = max_ = all[0].v[0];
    for (const Tri& t : all)
        for (const btVector3& v : t.v) {
            min_.setMin(v);
            max_.setMax(v);
        }
    const btVector3 extent = max_ - min_;
    cell_ = std::max(extent.x(), std::max(extent.y(), extent.z())) / kCellsPerAxis;
    // Reached when all the corners practically coincide; the divisions by cell_ need it above
    // zero.
    if (!(cell_ > 1e-4f)) cell_ = 1e-4f;
    // The extra cell holds points on the upper border. Extents 16, 8 and 16 give a cell of 1 and
    // dimensions 17, 9 and 17, so a coordinate 16 above the minimum falls in cell 16.
    for (int a = 0; a < 3; ++a) dims_[a] = std::clamp(static_cast<int>(extent[a] / cell_) + 1, 1, kCellsPerAxis + 1);

    // Each triangle goes to the cell of its box centre; the widest one decides the query padding.
    std::vector<int> cellOf(all.size(), -1);
    float reach = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Tri& t = all[i];
        btVector3 lo = t.v[0], hi = t.v[0];
        lo.setMin(t.v[1]), lo.setMin(t.v[2]), hi.setMax(t.v[1]), hi.setMax(t.v[2]);
        const btVector3 half = (hi - lo) * 0.5f;
        const float h = std::max(half.x(), std::max(half.y(), half.z()));
        // Compares half the widest side: with a cell of 1, a triangle up to 4 wide is filed in the
        // grid. A wider one keeps -1 in cellOf, which the sorting below skips.
        if (h > kMaxPad * cell_) {
            large_.push_back(t);
            continue;
        }
        reach = std::max(reach, h);
        const btVector3 c = (lo + hi) * 0.5f;
        // x runs fastest, so neighbouring cells of a row are also neighbours in tris_ and a query
        // can read a span of them as one range.
        cellOf[i] = CellOf(c.x(), 0) + dims_[0] * (CellOf(c.y(), 1) + dims_[1] * CellOf(c.z(), 2));
    }
    // Cells that a filed triangle can reach beyond its own. With a cell of 1, a reach of 0.5 gives
    // 1; the small subtraction keeps a reach of exactly one cell from rounding up to 2.
    pad_ = std::min(kMaxPad, static_cast<int>(std::ceil(reach / cell_ - 1e-4f)));

    const std::size_t cells = static_cast<std::size_t>(dims_[0]) * dims_[1] * dims_[2];
    // A counting sort. Counts go one slot up, so the running sum turns them into start offsets: 2,
    // 0 and 3 triangles become 0, 2, 2, 5. The last entry closes the last cell.
    cellStart_.assign(cells + 1, 0);
    for (int c : cellOf)
        if (c >= 0) ++cellStart_[static_cast<std::size_t>(c) + 1];
    for (std::size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
    tris_.resize(cellStart_[cells]);
    // A moving copy of the offsets, so that cellStart_ itself stays intact while the triangles are
    // placed.
    std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (cellOf[i] >= 0) tris_[fill[static_cast<std::size_t>(cellOf[i])]++] = all[i];
}

int GridMeshShape::CellOf(float p, int axis) const {
    const int c = static_cast<int>(std::floor((p - min_[axis]) / cell_));
    // Points outside the grid fall into the border cells, so a query box may stick out on any
    // side.
    return std::clamp(c, 0, dims_[axis] - 1);
}

bool GridMeshShape::Overlaps(const Tri& t, const btVector3& lo, const btVector3& hi) {
    for (int a = 0; a < 3; ++a) {
        const float mn = std::min(t.v[0][a], std::min(t.v[1][a], t.v[2][a]));
        const float mx = std::max(t.v[0][a], std::max(t.v[1][a], t.v[2][a]));
        // Boxes that only touch count as overlapping; a flat block face has no thickness and
        // depends on that.
        if (mn > hi[a] || mx < lo[a]) return false;
    }
    return true;
}

void GridMeshShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
    // No margin is added here: the contact code widens its own query boxes by the grid's margin.
    btTransformAabb(min_, max_, 0, t, aabbMin, aabbMax);
}

void GridMeshShape::processAllTriangles(btTriangleCallback* callback, const btVector3& lo, const btVector3& hi) const {
    if (triangleCount_ == 0) return;
    for (int a = 0; a < 3; ++a)
        if (lo[a] > max_[a] || hi[a] < min_[a]) return;
    int from[3], to[3], cells = 1;
    for (int a = 0; a < 3; ++a) {
        // A box over cells 3 to 4 with a pad of 1 searches cells 2 to 5, cut off at the grid's
        // borders.
        from[a] = std::max(0, CellOf(lo[a], a) - pad_);
        to[a] = std::min(dims_[a] - 1, CellOf(hi[a], a) + pad_);
        cells *= to[a] - from[a] + 1;
    }
    // A long ray's box spans much of the grid; walking its path then visits far fewer cells.
    if (cells > kWalkAbove)
        if (auto* ray = dynamic_cast<btTriangleRaycastCallback*>(callback)) return WalkRay(*ray);
    // The callback takes a mutable pointer, so it gets copies and the stored triangles stay out of
    // its hands.
    btVector3 corners[3];
    auto report = [&](const Tri& t) {
        if (!Overlaps(t, lo, hi)) return;
        corners[0] = t.v[0], corners[1] = t.v[1], corners[2] = t.v[2];
        callback->processTriangle(corners, 0, t.index);
    };
    for (int z = from[2]; z <= to[2]; ++z)
        for (int y = from[1]; y <= to[1]; ++y) {
            const std::size_t row = static_cast<std::size_t>(dims_[0]) * (y + static_cast<std::size_t>(dims_[1]) * z);
            const std::uint32_t b = cellStart_[row + static_cast<std::size_t>(from[0])];
            // The start of the cell after to[0] is the end of the range; for the grid's last cell
            // this is the closing entry.
            const std::uint32_t e = cellStart_[row + static_cast<std::size_t>(to[0]) + 1];
            for (std::uint32_t i = b; i < e; ++i) report(tris_[i]);
        }
    for (const Tri& t : large_) report(t);
}

// Culls as processAllTriangles does but stops at the first hit. It compares boxes only, so true
// means that a triangle's box overlaps, not that its surface does.
bool GridMeshShape::AnyTriangleIn(const btVector3& lo, const btVector3& hi) const {
    if (triangleCount_ == 0) return false;
    for (int a = 0; a < 3; ++a)
        if (lo[a] > max_[a] || hi[a] < min_[a]) return false;
    for (const Tri& t : large_)
        if (Overlaps(t, lo, hi)) return true;
    int from[3], to[3];
    for (int a = 0; a < 3; ++a) {
        from[a] = std::max(0, CellOf(lo[a], a) - pad_);
        to[a] = std::min(dims_[a] - 1, CellOf(hi[a], a) + pad_);
    }
    for (int z = from[2]; z <= to[2]; ++z)
        for (int y = from[1]; y <= to[1]; ++y) {
            const std::size_t row = static_cast<std::size_t>(dims_[0]) * (y + static_cast<std::size_t>(dims_[1]) * z);
            const std::uint32_t b = cellStart_[row + static_cast<std::size_t>(from[0])];
            const std::uint32_t e = cellStart_[row + static_cast<std::size_t>(to[0]) + 1];
            for (std::uint32_t i = b; i < e; ++i)
                if (Overlaps(tris_[i], lo, hi)) return true;
        }
    return false;
}

// WalkRay must have sized seen_ and advanced walk_ first. Blocks around successive cells share
// most of their cells (18 of 27 for a pad of 1), and the stamps keep a triangle from being
// reported twice in one walk.
void GridMeshShape::VisitAround(btTriangleCallback& cb, const int cell[3]) const {
    btVector3 corners[3];
    const int x0 = std::max(0, cell[0] - pad_), x1 = std::min(dims_[0] - 1, cell[0] + pad_);
    for (int z = std::max(0, cell[2] - pad_); z <= std::min(dims_[2] - 1, cell[2] + pad_); ++z)
        for (int y = std::max(0, cell[1] - pad_); y <= std::min(dims_[1] - 1, cell[1] + pad_); ++y) {
            const std::size_t row = static_cast<std::size_t>(dims_[0]) * (y + static_cast<std::size_t>(dims_[1]) * z);
            const std::uint32_t b = cellStart_[row + static_cast<std::size_t>(x0)];
            const std::uint32_t e = cellStart_[row + static_cast<std::size_t>(x1) + 1];
            for (std::uint32_t i = b; i < e; ++i) {
                if (seen_[i] == walk_) continue;
                seen_[i] = walk_;
                const Tri& t = tris_[i];
                corners[0] = t.v[0], corners[1] = t.v[1], corners[2] = t.v[2];
                cb.processTriangle(corners, 0, t.index);
            }
        }
}

void GridMeshShape::WalkRay(btTriangleRaycastCallback& ray) const {
    btVector3 corners[3];
    // The large triangles go first because they belong to no cell; a hit on one also lowers
    // m_hitFraction, which can end the walk sooner.
    for (const Tri& t : large_) {
        corners[0] = t.v[0], corners[1] = t.v[1], corners[2] = t.v[2];
        ray.processTriangle(corners, 0, t.index);
    }
    if (tris_.empty()) return;
    const btVector3 from = ray.m_from, d = ray.m_to - ray.m_from;
    // The part of the segment inside the grid's box, as fractions of the segment.
    float t0 = 0, t1 = 1;
    for (int a = 0; a < 3; ++a) {
        // The segment runs along this slab, so it is either inside for its whole length or misses
        // the grid.
        if (std::abs(d[a]) < 1e-12f) {
            if (from[a] < min_[a] || from[a] > max_[a]) return;
            continue;
        }
        float ta = (min_[a] - from[a]) / d[a], tb = (max_[a] - from[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (t0 > t1) return;
    // Allocated at the first walk. Stamp 0 means never visited, which is why walk_ skips 0 when it
    // wraps.
    if (seen_.size() != tris_.size()) seen_.assign(tris_.size(), 0);
    if (++walk_ == 0) {  // wrapped: forget every stamp
        std::fill(seen_.begin(), seen_.end(), 0);
        walk_ = 1;
    }

    const btVector3 start = from + d * t0;
    int cell[3], step[3];
    float next[3], delta[3];
    for (int a = 0; a < 3; ++a) {
        cell[a] = CellOf(start[a], a);
        step[a] = d[a] > 0 ? 1 : -1;
        if (std::abs(d[a]) < 1e-12f) {
            // Fractions on the segment end at 1, so 2 lies past any t1.
            next[a] = delta[a] = 2;  // never crosses a boundary on this axis
            continue;
        }
        delta[a] = cell_ / std::abs(d[a]);
        const float boundary = min_[a] + (cell[a] + (d[a] > 0 ? 1 : 0)) * cell_;
        // Fractions count from the ray's own start, as m_hitFraction does. With min_ 0, a cell of
        // 1, from 2.5 and d 10, the boundary at 3 is crossed at 0.05, then every 0.1.
        next[a] = (boundary - from[a]) / d[a];
    }
    // A triangle filed under a cell reaches at most pad_ cells out of it.
    const float slack = (pad_ + 1) * cell_ * 1.7321f / std::max(d.length(), 1e-12f);
    float entered = t0;
    for (;;) {
        // Triangles not yet visited can reach back by the slack. For a pad of 1, a cell of 1 and a
        // ray 20 long it is about 0.173, so a hit at 0.3 ends the walk once `entered` passes
        // 0.473.
        if (ray.m_hitFraction < entered - slack) return;  // nothing further on can be nearer
        VisitAround(ray, cell);
        // The axis whose boundary comes first is the one to step along.
        const int a = next[0] < next[1] ? (next[0] < next[2] ? 0 : 2) : (next[1] < next[2] ? 1 : 2);
        entered = next[a];
        if (entered > t1) return;
        cell[a] += step[a];
        if (cell[a] < 0 || cell[a] >= dims_[a]) return;
        next[a] += delta[a];
    }
}

}  // namespace kv
