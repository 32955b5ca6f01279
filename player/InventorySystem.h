#pragma once
// InventorySystem: one hotbar slot. The slot object's name is its code: 27 pickaxe, 28 sword,
// 0 hammer, any other number the block id it selects for building. A press selects and moves
// the shared highlight to the slot; a block press hides the movement stick until release.
#include <optional>

#include "platform/Component.h"

namespace kv {

class Image;
class SceneObject;
class YaratikHasar;

class InventorySystem : public Behaviour<InventorySystem> {
public:
    static constexpr int kPickaxe = 27;
    static constexpr int kSword = 28;
    static constexpr int kHammer = 0;

    Image* _selected = nullptr;
    SceneObject* joy = nullptr;
    YaratikHasar* hasar = nullptr;

    void OnStart() override;
    void OnPointerDown(const PointerEvent& data) override;
    void OnPointerUp(const PointerEvent& data) override;

    // The slot's code, logged and none when the name is not a block id or tool code.
    std::optional<int> Code() const;

private:
    void MoveHighlightHere();
    void FindPlayerParts();
};

}  // namespace kv
