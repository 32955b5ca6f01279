#pragma once
// YaratikHasar: the hand tool the player holds, its damage, and the melee swing.
#include "interaction/CameraEventsSender.h"
#include "platform/Component.h"

namespace kv {

class SceneObject;

class YaratikHasar : public Behaviour<YaratikHasar>, public MeleeSwing {
public:
    // Scoped, since the model fields share the tool names: YaratikHasar::Silah::kazma.
    enum class Silah { kilic = 0, kazma = 1, cekic = 2 };

    SceneObject* hedef = nullptr;  // the creature hit by the last successful swing
    int atakgücü = 30;             // damage of one swing; follows elde every frame
    Silah elde = Silah::kilic;           // the tool in hand; the hotbar writes it directly
    SceneObject* kazma = nullptr;  // held models
    SceneObject* cekic = nullptr;
    SceneObject* kilic = nullptr;

    void Dal() override {}
    void AtakYe() {}
    void SilahDegistir(int silah) { elde = static_cast<Silah>(silah); }
};

}  // namespace kv
