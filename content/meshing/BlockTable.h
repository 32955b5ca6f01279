#pragma once
// The mesher's flat table of block properties for the current Engine.Blocks, built again
// whenever the block table changes.
#include "content/meshing/BlockPropsTable.h"

namespace kv {

const BlockPropsTable& CurrentBlockProps();

}  // namespace kv
