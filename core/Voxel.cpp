/*
 * Keeps a block type's id in its object's name, with no field of its own, so renaming the object
 * changes the id.
 */
#include "core/Voxel.h"

#include <charconv>
#include <string>

#include "platform/SceneObject.h"

namespace kv {

std::uint16_t Voxel::GetID() const {
    // The second piece of the name split at "_".
    std::string_view name = Object().name;
    std::size_t us = name.find('_');
    if (us == std::string_view::npos) return 0;
    std::string_view piece = name.substr(us + 1);
    piece = piece.substr(0, piece.find('_'));
    std::uint16_t id = 0;
    // "block_12" and "block_12_x" both give 12. from_chars leaves id at 0 when the piece has no
    // leading number or exceeds 65535.
    std::from_chars(piece.data(), piece.data() + piece.size(), id);
    return id;
}

void Voxel::SetID(std::uint16_t id) { Object().name = "block_" + std::to_string(id); }

}  // namespace kv
