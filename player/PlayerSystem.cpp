/*
 * This code runs the player's survival as countdowns and thresholds. OnStart loads the stats and
 * must come before the first OnFrame, because the experience needed begins at 0 and would grant a
 * level at once. OnFrame then advances hunger, starvation and level, refreshes the HUD and calls
 * Die while health is 0 or less. Damage, food and experience arrive through separate methods that
 * change the same fields, and the next frame acts on them. On fixed steps the creature count may
 * start newfun, which asks the player's movement component for more.
 */
#include "player/PlayerSystem.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/Adverts.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/ui/Widgets.h"
#include "player/MobilePlayerMovement.h"
#include "player/WholeNumber.h"

namespace kv {
namespace {

void SetShown(SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

// CallLater finds its target by name, so "DisableEt" and "LevelKapat" here must match the strings
// used further down.
void PlayerSystem::RegisterOperations(Operations<PlayerSystem>& ops) {
    ops.Add("HasarAlZipla", &PlayerSystem::HasarAlZipla);
    ops.Add("DisableEt", &PlayerSystem::DisableEt);
    ops.Add("EtYe", &PlayerSystem::EtYe);
    ops.Add("EtYeBirak", &PlayerSystem::EtYeBirak);
    ops.Add("SeviyeSistemi", &PlayerSystem::SeviyeSistemi);
    ops.Add("InfoPanelKapat", &PlayerSystem::InfoPanelKapat);
    ops.Add("LevelKapat", &PlayerSystem::LevelKapat);
    ops.Add("Respawn", &PlayerSystem::Respawn);
}

void PlayerSystem::OnCreate() {
    // A copy of the player template still points at the template.
    if (mpm && mpm->IsTemplate()) mpm = nullptr;
    // The component's own object comes first, but only if it can move as a player; otherwise mpm
    // stays null and OnStart searches by tag.
    if (!mpm && Object().GetComponent<MobilePlayerMovement>()) mpm = &Object();
}

MobilePlayerMovement* PlayerSystem::Movement() const {
    // Checked at each call because the player object can be destroyed after mpm was set; the tag
    // search then takes over. The result may be null, and callers test for it.
    SceneObject* player = mpm && !mpm->IsDestroyed() ? mpm : FindWithTag("Player");
    return player ? player->GetComponent<MobilePlayerMovement>() : nullptr;
}

Text* PlayerSystem::MeatText() const {
    if (!etSayisiButton || etSayisiButton->transform().ChildCount() == 0) return nullptr;
    return etSayisiButton->transform().Child(0)->Object().GetComponent<Text>();
}

void PlayerSystem::SetMeatText(int value) {
    if (Text* t = MeatText()) t->text = std::to_string(value);
}

void PlayerSystem::OnStart() {
    if (!mpm) mpm = FindWithTag("Player");
    SetShown(hasarpanel, false);
    // Stored stats are taken only as play can leave them. A level without a row in the level table
    // would climb one level a frame for ever (the experience needed stays 0), and the meat count
    // must leave room for the start's gift without going below none.
    seviye = std::clamp(Prefs::GetInt("Seviye"), 1, kMaxLevel);  // a missing level (0) is level 1
    tecrübe = Prefs::GetInt("Tecrübe");
    // The clamp comes before the gift is added so that the sum cannot overflow: a stored 5 becomes
    // 7, a stored -9 is raised to -2 and ends as 0.
    etsayisi = std::clamp(Prefs::GetInt("EtSayisi"), -kMeatPerStart, INT_MAX - kMeatPerStart) + kMeatPerStart;
    // "Giris" is set to 1 by a death or a quit, so the panel shows only on starts before either
    // has been stored.
    if (Prefs::GetInt("Giris") == 0) SetShown(infopanel, true);
    // Needs seviye loaded, and must run before the experience is clamped, since it sets the limit
    // used there.
    SeviyeSistemi();
    // Below the top level the experience may already reach the next one (a kill in the frame
    // the game quit): that level-up comes with the first frame. The top level never levels up.
    tecrübe = std::clamp(tecrübe, 0, seviye < kMaxLevel ? gereklitecrübe : gereklitecrübe - 1);
    if (etsayisi != 0)
        SetMeatText(etsayisi);
    else
        SetShown(etSayisiButton, false);
    // candusursure is itself counted down, so its full length is kept here for OnFrame to reload.
    gecicicandusursure = candusursure;
}

void PlayerSystem::SeviyeSistemi() {
    // A level outside the range leaves the previous requirement and interval in place. Inside it,
    // level 3 needs 300 experience and starves in steps of 15 seconds, level 4 needs 400 with
    // steps of 20.
    if (seviye < 1 || seviye > kMaxLevel) return;
    gereklitecrübe = 100 * seviye;
    if (seviye == 1)
        candusursure = 10;
    else if (seviye <= 3)
        candusursure = 15;
    else
        candusursure = 5.0f * static_cast<float>(seviye);
}

void PlayerSystem::OnFrame() {
    const float dt = static_cast<float>(Time::frameTime);
    acliksure -= dt;
    if (can > 0) sagkaldinsure += dt;

    // Experience beyond the requirement is dropped, not carried over: 130 points at level 1 lead
    // to level 2 with 0 of 200. At most one level is gained per frame.
    if (tecrübe >= gereklitecrübe) {
        tecrübe = 0;
        seviye += 1;
        SeviyeSistemi();
        if (levelupText) levelupText->Object().SetActive(true);
        CallLater("LevelKapat", kLevelTextTime);
    }

    // From the default hunger of 50 without food, the steps give 70, 90 and 110, so starvation
    // begins after about 150 seconds.
    if (acliksure < 0) {
        aclik += kHungerGrowth;
        acliksure = kHungerInterval;
    }

    if (aclik < kStarving) {
        if (aclikuyaritext) aclikuyaritext->Object().SetActive(false);
    } else {
        // This countdown runs only while starving. Eating below the threshold pauses it, and the
        // time left carries over to the next starvation.
        candusursure -= dt;
        if (candusursure < 0) {
            candusursure = gecicicandusursure;
            can -= kStarvationDamage;
        }
        if (aclikuyaritext) {
            aclikuyaritext->Object().SetActive(true);
            aclikuyaritext->text = kHungerWarning;
        }
    }

    // The four texts are written together or not at all; one missing text leaves the others
    // unchanged.
    if (canText && expText && aclikText && seviyeText) {
        canText->text = "Health : " + std::to_string(can);
        expText->text = "Curr Exp: " + std::to_string(tecrübe) + " / " + std::to_string(gereklitecrübe);
        aclikText->text = "Hungry: " + std::to_string(aclik);
        seviyeText->text = "Level: " + std::to_string(seviye);
    }

    if (can <= 0) Die();
}

void PlayerSystem::Die() {
    if (ölümui) {
        ölümui->SetActive(true);
        if (sagsuretext)
            sagsuretext->text = "Total Survive Time: " + std::to_string(static_cast<int>(sagkaldinsure)) + " Seconds";
        // Repeated each frame while dead, so meat gained after death is lost again and OnQuit
        // stores 0 too.
        etsayisi = 0;
        // The same two values every frame while dead: one synced write is enough.
        if (!deathStored_) {
            Prefs::SetInt("EtSayisi", 0);
            Prefs::SetInt("Giris", 1);
            deathStored_ = true;
        }
    }
    SetShown(etSayisiButton, etsayisi > 0);
}

void PlayerSystem::OnFixedStep() {
    evcil = FindAllWithTag("Evcil");
    saldirgan = FindAllWithTag("Saldirgan");
    // newflag admits one cycle at a time; without it every fixed step would start another routine
    // while creatures are scarce. Either kind falling to 29 is enough.
    if (newflag && (evcil.size() < kScarce || saldirgan.size() < kScarce)) {
        newflag = false;
        Log::Info("Creatures are scarce (" + std::to_string(evcil.size()) + " tame, " +
                  std::to_string(saldirgan.size()) + " hostile); asking for more");
        StartRoutine(newfun());
    }
}

Routine PlayerSystem::newfun() {
    co_await RealSeconds{1};
    // The player is looked up after the wait, since it may have changed or gone during that
    // second.
    if (MobilePlayerMovement* m = Movement()) m->YaratikDogma(MobilePlayerMovement::kCreaturesPerSpawn);
    // newflag stays false through this wait as well, which keeps two requests about five seconds
    // apart.
    co_await RealSeconds{4};
    newflag = true;
}

void PlayerSystem::OnQuit() {
    Prefs::SetInt("Tecrübe", tecrübe);
    Prefs::SetInt("Seviye", seviye);
    Prefs::SetInt("EtSayisi", etsayisi);
    Prefs::SetInt("Giris", 1);
}

void PlayerSystem::HasarAl(int hasar) {
    // Health may drop below 0 here; death follows in OnFrame, not in this call.
    can -= hasar;
    SetShown(hasarpanel, true);
    HasarAlZipla();
}

void PlayerSystem::HasarAlZipla() {
    if (MobilePlayerMovement* m = Movement()) m->Jump();
    CallLater("DisableEt", kDamagePanelTime);
}

void PlayerSystem::DisableEt() { SetShown(hasarpanel, false); }

void PlayerSystem::TecrübeKazan(int miktar) {
    // With no gain at the top level, the level-up test in OnFrame cannot pass, and seviye stays
    // within the range SeviyeSistemi accepts.
    if (seviye != kMaxLevel) tecrübe += miktar;
}

void PlayerSystem::EtEnvanteri(int sayi) {
    etsayisi += sayi;
    SetMeatText(etsayisi);
    // The button is hidden while there is no meat, so the first piece gained has to bring it back.
    if (etSayisiButton && !etSayisiButton->activeSelf()) {
        etSayisiButton->SetActive(true);
        SetMeatText(etsayisi);
    }
}

void PlayerSystem::EtYe() {
    const Text* t = MeatText();
    const std::optional<int> a = t ? ParseWholeNumber(t->text) : std::nullopt;
    if (!a) {
        Log::Error("PlayerSystem.EtYe: the meat count text \"" + (t ? t->text : std::string()) +
                   "\" is not a whole number");
        return;
    }
    // Both the shown count and the stored one must be positive. With 3 shown and hunger at 50, one
    // meal leaves 2 shown, hunger at 40 and 5 more health.
    if (*a <= 0 || etsayisi <= 0) return;
    // The joystick stays hidden until EtYeBirak shows it again, so the two calls belong together.
    SetShown(joystick, false);
    etsayisi -= 1;
    if (aclik != 0) aclik -= kMeatFood;
    can += kMeatHealth;
    SetMeatText(*a - 1);
}

void PlayerSystem::EtYeBirak() { SetShown(joystick, true); }

void PlayerSystem::AclikGider(int ac) {
    if (aclik != 0) aclik -= ac;
}

void PlayerSystem::CanKazan(int amount) { can += amount; }

void PlayerSystem::SusuzlukGider(int susuzluk) { (void)susuzluk; }  // thirst is not part of the game yet

void PlayerSystem::InfoPanelKapat() { SetShown(infopanel, false); }

void PlayerSystem::LevelKapat() {
    if (levelupText) levelupText->Object().SetActive(false);
}

void PlayerSystem::Respawn() {
    Adverts::RequestVideoAdvert();
    SetShown(loadingScreen, true);
    LoadScene(kGameScene);
}

}  // namespace kv
