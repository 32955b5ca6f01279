#pragma once
// ExampleInventory: HeldBlock is the block id that place actions use. A component in a scene
// cycles it with the Q key.
#include <cstdint>

#include "platform/Component.h"

namespace kv {

class ExampleInventory : public Behaviour<ExampleInventory> {
public:
    static inline std::uint16_t HeldBlock = 0;
    std::uint16_t bl = 0;

    void OnFrame() override;
};

}  // namespace kv
