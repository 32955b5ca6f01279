/*
 * Turns voxel and chunk addresses into text and back, and steps from an address to its neighbour.
 * ToString and FromString are a pair: text written by the first is read back by the second as the
 * same three numbers. Bad input gives an empty optional, so callers have to test the result.
 */
#include "core/Index.h"

#include <charconv>

#include "platform/Log.h"

namespace kv {

Index::Index(glm::vec3 v)
    : x(static_cast<std::int32_t>(v.x)), y(static_cast<std::int32_t>(v.y)), z(static_cast<std::int32_t>(v.z)) {}

std::string Index::ToString() const {
    return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
}

std::optional<Index> Index::GetAdjacentIndex(Direction direction) const {
    int d = static_cast<int>(direction);
    if (d < 0 || d > 5) return std::nullopt;
    const Index& s = kDirectionSteps[d];
    // Direction 3 (left) has the step {-1,0,0}, so 4,0,7 becomes 3,0,7.
    return Index(x + s.x, y + s.y, z + s.z);
}

namespace {

// A whole piece must be a decimal 32-bit integer: "12abc" is refused, not read as 12.
bool ParsePiece(std::string_view piece, std::int32_t& out) {
    if (!piece.empty() && piece.front() == '+') return false;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), out);
    // from_chars skips no spaces, so "1, 2,3" fails at its second piece; a number too big for 32
    // bits fails through ec.
    return ec == std::errc() && end == piece.data() + piece.size() && !piece.empty();
}

}  // namespace

std::optional<Index> Index::FromString(const std::string& indexString) {
    std::int32_t v[3];
    std::string_view rest = indexString;
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        std::size_t comma = rest.find(',');
        // Only the third piece may go without a comma after it: "4,5" stops here at i = 1.
        if (comma == std::string_view::npos && i < 2) {
            ok = false;
            break;
        }
        std::string_view piece = rest.substr(0, comma);
        ok = ParsePiece(piece, v[i]);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    if (!ok) {
        Log::Error("Kavelt: Index.FromString: Invalid format. String must be in \"x,y,z\" format.");
        return std::nullopt;
    }
    return Index(v[0], v[1], v[2]);
}

}  // namespace kv
