/*
 * Steps the block id through 0 to 27 and publishes it each frame.
 */
#include "interaction/ExampleInventory.h"

#include "platform/Input.h"

namespace kv {

void ExampleInventory::OnFrame() {
    if (Input::KeyPressed('q')) bl = static_cast<std::uint16_t>(bl + 1 == 28 ? 0 : bl + 1);
    HeldBlock = bl;
}

}  // namespace kv
