#pragma once
// OyuncuTakipEt: the chase of a provoked hostile creature. Switched off until the creature is
// hit or touched; then every frame it heads straight at the player at half the distance per
// second, climbs what stands in its way, shows its model and bites when it is close.
#include <string>

#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace kv {

class Animator;
class CharacterController;
class YaratikYonetimi;

class OyuncuTakipEt : public Behaviour<OyuncuTakipEt> {
public:
    static constexpr float kStopDistance = 2;
    static constexpr float kSpeedFactor = 0.5f;  // of the offset, per second
    static constexpr float kClimbRay = 3;
    static constexpr float kClimbLift = 1;
    static constexpr int kBiteDamage = 5;
    static constexpr float kBiteCooldown = 1;
    static inline const std::string kBiteCue = "Bite";

    ObjectRef player;
    float saldirisure = kBiteCooldown;
    CharacterController* cont = nullptr;
    Animator* _anim = nullptr;

    int isirmaSayisi = 0;  // bites so far (reports and tests read it)

    void OnStart() override;
    void OnFrame() override;

private:
    void Climb();
    void ShowChaser();
    YaratikYonetimi* creature_ = nullptr;
};

}  // namespace kv
