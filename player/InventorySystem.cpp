/*
 * A press reads the slot's code from its name, fills in the stick and the player's tool component
 * if they are still unset, and then takes one of two paths. A block code goes to
 * ExampleInventory::HeldBlock; a tool code sets elde on the player's YaratikHasar. Both paths end
 * with the highlight on this slot, and a release shows the stick again whichever path the press
 * took.
 */
#include "player/InventorySystem.h"

#include <limits>
#include <string>

#include "player/YaratikHasar.h"
#include "interaction/ExampleInventory.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/ui/Widgets.h"
#include "player/WholeNumber.h"

namespace kv {

void InventorySystem::FindPlayerParts() {
    if (!joy) joy = FindWithTag("Joystick");
    if (!hasar)
        if (SceneObject* player = FindWithTag("Player")) hasar = player->GetComponent<YaratikHasar>();
}

void InventorySystem::OnStart() {
    MoveHighlightHere();
    // FindPlayerParts fills only empty pointers, so clearing both makes the start look them up by
    // tag whatever was set before.
    joy = nullptr;
    hasar = nullptr;
    FindPlayerParts();
}

// Centres the highlight on this slot, keeping its size.
void InventorySystem::MoveHighlightHere() {
    if (!_selected) return;
    const UiElement* slot = Object().GetComponent<UiElement>();
    if (!slot) {
        _selected->transform().SetPosition(transform().position());
        return;
    }
    const Canvas* canvas = _selected->Object().GetComponentInParent<Canvas>();
    const float scale = canvas && canvas->Scale() > 0 ? canvas->Scale() : 1.0f;
    // Centre distances are divided by the canvas scale before they go into the offsets: 120 apart
    // at scale 2 moves both offsets by 60.
    const glm::vec2 shift = (slot->Rect().Center() - _selected->Rect().Center()) / scale;
    _selected->offsetMin += shift;
    _selected->offsetMax += shift;
}

std::optional<int> InventorySystem::Code() const {
    const std::optional<int> code = ParseWholeNumber(Object().name);
    // The upper bound keeps the cast to HeldBlock lossless: 65535 passes, 65536 is refused.
    if (!code || *code < 0 || *code > std::numeric_limits<std::uint16_t>::max()) {
        Log::Error("InventorySystem: the hotbar slot \"" + Object().name + "\" is not named with a block id or tool code");
        return std::nullopt;
    }
    return code;
}

void InventorySystem::OnPointerDown(const PointerEvent&) {
    const std::optional<int> code = Code();
    if (!code) return;
    FindPlayerParts();
    // Tools are tested first, so code 0 means the hammer and cannot select block id 0.
    const bool tool = *code == kPickaxe || *code == kSword || *code == kHammer;
    if (!tool) {
        if (!_selected) return;
        if (joy) joy->SetActive(false);
        MoveHighlightHere();
        ExampleInventory::HeldBlock = static_cast<std::uint16_t>(*code);
        return;
    }
    if (hasar) {
        hasar->elde = *code == kPickaxe ? YaratikHasar::Silah::kazma
                      : *code == kSword ? YaratikHasar::Silah::kilic
                                        : YaratikHasar::Silah::cekic;
    } else {
        Log::Warning("InventorySystem: no player tool to change");
    }
    MoveHighlightHere();
}

void InventorySystem::OnPointerUp(const PointerEvent&) {
    FindPlayerParts();
    if (joy) joy->SetActive(true);
}

}  // namespace kv
