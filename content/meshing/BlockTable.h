#pragma once
// The mesher's flat table of block properties for the current Engine.Blocks, built again
// whenever the block table changes.
#include <memory>

#include "content/meshing/BlockPropsTable.h"

namespace kv {

const BlockPropsTable& CurrentBlockProps();
// The same table, for work that reads it elsewhere while the block table may change.
std::shared_ptr<const BlockPropsTable> SharedBlockProps();

}  // namespace kv
