#pragma once
// YaratikYonetimi: one creature. Tame ("Evcil") or hostile ("Saldirgan") by its object's tag:
// health, the fall at spawn, standing still, fleeing when hit (tame), being provoked into the
// chase (hostile), stepping over obstacles once it has fled, the red hit flash, the fall rescue,
// and death with the meat drop and the player's experience. It also stands on the ground: one
// inside a solid block is lifted onto the first free cells of its column that fit it, and one
// that stands still with nothing under it (not left there by its own obstacle step) is put down
// on the ground of its column, each once that column is loaded; then it lands, and shows.
#include <limits>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Component.h"
#include "platform/SceneObject.h"
#include "player/MeleeTarget.h"

namespace kv {

class Animator;
class AudioSource;
class CharacterController;
class OyuncuTakipEt;
class PlayerSystem;
class Renderer;

class YaratikYonetimi : public Behaviour<YaratikYonetimi>, public MeleeTarget {
public:
    static constexpr int kHostileHealth = 150;
    static constexpr int kTameHealth = 100;
    static constexpr float kFleeSpeed = 0.1f;     // units per fixed step
    static constexpr float kFleeSeconds = 6;
    static constexpr float kFallPerStep = 15;     // downwards, while the flee timer runs
    static constexpr float kRescueBelow = -35;
    static constexpr float kRescueTo = 75;
    static constexpr float kObstacleRay = 0.5f;
    static constexpr float kStepUpRay = 1;
    static constexpr float kObstacleLift = 1;     // 0.2 of the way to 5 units above
    static constexpr float kStepUpLift = 3;
    static constexpr int kAttackDamage = 10;      // HasarVer, an animation event
    static constexpr int kKillExperience = 100;
    static constexpr double kFlashSeconds = 0.2;
    static constexpr float kDropHeight = 0.5f;
    static constexpr int kSupportCheckSteps = 25;  // a creature standing still looks under it this often
    static constexpr float kLandingProbe = 0.1f;   // the short fall that lands a placed creature
    static inline const std::string kTameTag = "Evcil";
    static inline const std::string kHostileTag = "Saldirgan";
    static inline const std::string kPlayerTag = "Player";
    static inline const std::string kHitCue = "Hit";
    static inline const std::string kDeathCue = "CreatureDeath";
    static inline const glm::vec4 kFlashColor{1, 0, 0, 1};

    SceneObject* düsürülecekitem = nullptr;  // the meat pickup template
    int can = 0;
    Animator* _anim = nullptr;
    bool itemdüsür = false;
    CharacterController* kontrol = nullptr;
    ObjectRef player;
    bool saldir = false;
    float kac = 0;
    OyuncuTakipEt* takipet = nullptr;
    bool kact = false;
    float kacissüresi = kFleeSeconds;
    SceneObject* raypos = nullptr;  // a child marker; a copy finds its own by name

    void OnCreate() override;
    void OnStart() override;
    void OnFixedStep() override;
    void OnTriggerEntered(Collider& other) override;

    // MeleeTarget: the swing of the held tool.
    void HasarAl(int amount) override;
    void Zipla() override;
    void KacisBaslat(float seconds) override { kacissüresi = seconds; }

    void HasarBitir();
    void HasarVer();
    void KacisSuresiSifirla() { kacissüresi = kFleeSeconds; }
    void ItemDusur();
    void KontrolEt();
    void Hareket();

    bool Tame() const { return Object().tag == kTameTag; }
    bool Hostile() const { return Object().tag == kHostileTag; }
    bool Dead() const { return dead_; }
    bool ModelShown() const { return shown_; }
    bool Grounded() const;
    // Neither settling, fleeing nor chasing: nothing moves it.
    bool StandingStill() const;
    PlayerSystem* Stats() const;
    // Shows or hides every part of its model (the chase shows a hidden chaser).
    void ShowModel(bool shown);

    static void RegisterOperations(Operations<YaratikYonetimi>& ops);

private:
    void Die();
    void StandOnGround();
    bool Supported(glm::vec3 at) const;
    void PutOn(float floor);
    void Lift(float units);
    bool RayHitsOther(glm::vec3 direction, float length) const;

    struct Part {
        Renderer* renderer;
        glm::vec4 color;  // its own colour, restored after a flash
    };
    std::vector<Part> parts_;
    AudioSource* voice_ = nullptr;
    bool shown_ = true;
    bool dead_ = false;
    glm::vec3 restingAt_{std::numeric_limits<float>::quiet_NaN()};  // where it was last seen standing
    int sinceSupportCheck_ = 0;
    bool climbed_ = false;  // its obstacle step lifted it since it last stood on something
};

}  // namespace kv
