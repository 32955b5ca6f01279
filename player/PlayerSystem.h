#pragma once
// PlayerSystem: the player's health, hunger, experience, level, meat and survival time; the
// timers that make hunger grow and starvation hurt, eating, damage, the HUD texts, the level-up
// message, the first-run panel, the death screen, the stored stats, and the watcher that asks for
// more creatures while either kind is scarce.
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Routine.h"

namespace kv {

class MobilePlayerMovement;
class SceneObject;
class Text;

class PlayerSystem : public Behaviour<PlayerSystem> {
public:
    static constexpr int kMaxLevel = 30;
    static constexpr int kMeatPerStart = 2;
    static constexpr float kHungerInterval = 50;
    static constexpr int kHungerGrowth = 20;
    static constexpr int kStarving = 100;
    static constexpr int kStarvationDamage = 15;
    static constexpr int kMeatFood = 10;
    static constexpr int kMeatHealth = 5;
    static constexpr double kDamagePanelTime = 1;
    static constexpr double kLevelTextTime = 2;
    static constexpr int kScarce = 30;  // fewer creatures of a kind than this starts a spawn cycle
    static constexpr int kGameScene = 2;
    static inline const std::string kHungerWarning = "You must feed yourself!";

    int can = 100;
    int aclik = 50;
    SceneObject* ölümui = nullptr;
    int tecrübe = 0;
    int seviye = 1;
    int gereklitecrübe = 0;
    Text* levelupText = nullptr;
    SceneObject* loadingScreen = nullptr;
    float acliksure = 50;
    float candusursure = 20;
    SceneObject* hasarpanel = nullptr;
    SceneObject* infopanel = nullptr;
    SceneObject* mpm = nullptr;  // the player object; this object or the one tagged "Player" when unset
    std::vector<SceneObject*> evcil;
    std::vector<SceneObject*> saldirgan;
    SceneObject* etSayisiButton = nullptr;  // its first child shows the count
    Text* sagsuretext = nullptr;
    float gecicicandusursure = 0;
    float sagkaldinsure = 0;
    Text* aclikText = nullptr;
    Text* canText = nullptr;
    Text* expText = nullptr;
    Text* seviyeText = nullptr;
    Text* aclikuyaritext = nullptr;
    SceneObject* joystick = nullptr;
    int etsayisi = 4;
    bool newflag = true;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnFixedStep() override;
    void OnQuit() override;

    void HasarAl(int hasar);
    void HasarAlZipla();
    void DisableEt();
    void TecrübeKazan(int miktar);
    void EtEnvanteri(int sayi);
    void EtYe();
    void EtYeBirak();
    void AclikGider(int ac);
    void CanKazan(int amount);
    void SusuzlukGider(int susuzluk);
    void SeviyeSistemi();
    void InfoPanelKapat();
    void LevelKapat();
    void Respawn();

    bool Dead() const { return can <= 0; }
    MobilePlayerMovement* Movement() const;
    Text* MeatText() const;

    static void RegisterOperations(Operations<PlayerSystem>& ops);

private:
    void SetMeatText(int value);
    void Die();
    Routine newfun();

    bool deathStored_ = false;
};

}  // namespace kv
