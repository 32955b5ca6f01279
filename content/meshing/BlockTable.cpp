/*
 * Keeps one flattened property table in function statics and hands it out until
 * Engine::BlocksVersion differs from the version it was built for.
 */
#include "content/meshing/BlockTable.h"

#include <memory>
#include <vector>

#include "core/Engine.h"
#include "core/Voxel.h"
#include "platform/SceneObject.h"

namespace kv {

const BlockPropsTable& CurrentBlockProps() { return *SharedBlockProps(); }

std::shared_ptr<const BlockPropsTable> SharedBlockProps() {
    static std::shared_ptr<const BlockPropsTable> table;
    static std::uint64_t builtFor = ~0ull;
    if (!table || builtFor != Engine::BlocksVersion) {
        std::vector<const BlockTypeInfo*> types(Engine::Blocks.size(), nullptr);
        for (std::size_t i = 0; i < types.size(); ++i)
            if (SceneObject* t = Engine::Blocks[i]) types[i] = t->GetComponent<Voxel>();
        // A new table replaces the old one, which stays alive only while someone holds its shared
        // pointer.
        table = std::make_shared<const BlockPropsTable>(types);
        builtFor = Engine::BlocksVersion;
    }
    return table;
}

}  // namespace kv
