#pragma once
// YaratikHasar: the hand tool the player holds, its damage, and the melee swing. Every frame the
// tool in hand (`elde`) picks the damage and the model shown; the place and remove buttons of
// CameraEventsSender call Dal, which hurts the creature under the screen centre.
#include <string>

#include "interaction/CameraEventsSender.h"
#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace kv {

class YaratikHasar : public Behaviour<YaratikHasar>, public MeleeSwing {
public:
    // Scoped, since the model fields share the tool names: YaratikHasar::Silah::kazma.
    enum class Silah { kilic = 0, kazma = 1, cekic = 2 };

    static constexpr float kReach = 5;             // units of the swing's ray
    static constexpr float kFleeSeconds = 6;       // a hit tame creature runs this long
    static inline const std::string kTameTag = "Evcil";
    static inline const std::string kHostileTag = "Saldirgan";

    ObjectRef hedef;               // the creature hit by the last successful swing
    int atakgücü = 30;             // damage of one swing; follows elde every frame
    Silah elde = Silah::kilic;     // the tool in hand; the hotbar writes it directly
    SceneObject* kazma = nullptr;  // the held models, one shown at a time
    SceneObject* cekic = nullptr;
    SceneObject* kilic = nullptr;

    // What the last swing's ray met: null and "" when it met nothing (reports and tests read it).
    ObjectRef sonVurulan;
    std::string sonVurulanEtiket;
    int vurusSayisi = 0;  // swings since start

    // Damage and model of a tool; false for a value outside the tool table.
    static bool ToolDamage(Silah silah, int& damage);

    void OnStart() override;
    void OnFrame() override;

    void Dal() override;
    void AtakYe();
    void SilahDegistir(int silah);

    // The tool in hand applied now: damage and which model shows (also done every frame).
    void Upkeep();

    static void RegisterOperations(Operations<YaratikHasar>& ops);

private:
    void Kilic() { SilahDegistir(static_cast<int>(Silah::kilic)); }
    void Kazma() { SilahDegistir(static_cast<int>(Silah::kazma)); }
    void Cekic() { SilahDegistir(static_cast<int>(Silah::cekic)); }
};

}  // namespace kv
