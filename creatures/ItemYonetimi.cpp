/*
 * Gives the player a random amount of meat once and then removes the pickup. A pointer press and
 * the registered operation both end in EnvantereEkle, where taken_ stops a second award.
 */
#include "creatures/ItemYonetimi.h"

#include "creatures/PlayerLookup.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "platform/audio/Audio.h"
#include "player/PlayerSystem.h"

namespace kv {

void ItemYonetimi::RegisterOperations(Operations<ItemYonetimi>& ops) {
    ops.Add("EnvantereEkle", &ItemYonetimi::EnvantereEkle);
}

void ItemYonetimi::OnStart() { player = FindPlayerObject(); }

void ItemYonetimi::OnPointerDown(const PointerEvent&) { EnvantereEkle(); }

void ItemYonetimi::EnvantereEkle() {
    if (taken_) return;  // a second tap in the same frame, before the pickup has left
    PlayerSystem* stats = FindPlayerStats(player.Get());
    if (!stats) {
        Log::Warning("Meat pickup: there is no player to take it");
        return;
    }
    // Set only after the stats are found, so a press that found no player can be repeated.
    taken_ = true;
    // The upper bound is excluded: Range(1, 3) gives 1 or 2.
    sonEklenen = Random::Range(kLeast, kMostExcluded);
    stats->EtEnvanteri(sonEklenen);
    Audio::PlayCue(kPickupCue, transform().position());
    Destroy(&Object());
}

}  // namespace kv
