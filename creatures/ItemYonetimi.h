#pragma once
// ItemYonetimi: the meat a tame creature leaves. A pointer press on its collider adds one or
// two pieces to the player's meat and removes it; it can be taken once.
#include <string>

#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace kv {

class ItemYonetimi : public Behaviour<ItemYonetimi> {
public:
    static constexpr int kLeast = 1;
    static constexpr int kMostExcluded = 3;
    static inline const std::string kPickupCue = "Pickup";

    ObjectRef player;
    int sonEklenen = 0;  // what the pickup added, 0 until it was taken

    void OnStart() override;
    void OnPointerDown(const PointerEvent& e) override;
    void EnvantereEkle();

    static void RegisterOperations(Operations<ItemYonetimi>& ops);

private:
    bool taken_ = false;
};

}  // namespace kv
