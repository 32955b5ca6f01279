/*
 * Takes a snapshot of the player as JSON at the moment it is called. The player is found by tag
 * and its components are read one by one, each of them optional, so a partly built player still
 * gives a section with the same keys.
 */
#include "game/PlayerReport.h"

#include "game/ReportSections.h"
#include "interaction/ExampleInventory.h"
#include "platform/Runtime.h"
#include "platform/physics/CharacterController.h"
#include "player/MobilePlayerMovement.h"
#include "player/PlayerSystem.h"
#include "player/YaratikHasar.h"

namespace kv {
namespace {

const char* ToolName(YaratikHasar::Silah s) {
    switch (s) {
        case YaratikHasar::Silah::kilic: return "sword";
        case YaratikHasar::Silah::kazma: return "pickaxe";
        case YaratikHasar::Silah::cekic: return "hammer";
    }
    // Reached when the value is none of the three tools.
    return "none";
}

}  // namespace

nlohmann::json PlayerReport() {
    Runtime* rt = Runtime::CurrentOrNull();
    SceneObject* player = rt ? rt->FindWithTag("Player") : nullptr;
    // Covers a missing runtime as well as a missing player; the null pointer becomes a JSON null.
    if (!player) return nullptr;
    const glm::vec3 p = player->transform().position();
    const auto* movement = player->GetComponent<MobilePlayerMovement>();
    const auto* body = player->GetComponent<CharacterController>();
    const auto* stats = player->GetComponent<PlayerSystem>();
    const auto* tools = player->GetComponent<YaratikHasar>();
    // A missing component reads as false for flyMode and grounded but as null for tool, which
    // differs from "none", a player with empty hands. The controller is asked for ground contact
    // only while it is enabled.
    nlohmann::json j = {
        {"position", {p.x, p.y, p.z}},
        {"flyMode", movement && movement->FlyMode()},
        {"grounded", body && body->enabled && body->isGrounded()},
        {"heldBlock", ExampleInventory::HeldBlock},
        {"tool", tools ? nlohmann::json(ToolName(tools->elde)) : nlohmann::json()},
    };
    if (stats) {
        j["health"] = stats->can;
        j["hunger"] = stats->aclik;
        j["experience"] = stats->tecrübe;
        j["level"] = stats->seviye;
        j["meat"] = stats->etsayisi;
        j["dead"] = stats->Dead();
    } else {
        // The keys stay present with null values, so a reader need not test for them.
        for (const char* k : {"health", "hunger", "experience", "level", "meat", "dead"}) j[k] = nullptr;
    }
    return j;
}

// Passes the function and not its result, so the values are those of the time of the report.
void RegisterPlayerReport() { ReportSections::Register("player", PlayerReport); }

}  // namespace kv
