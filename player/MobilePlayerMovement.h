#pragma once
// MobilePlayerMovement: turns the touch controls into movement of the player's character
// controller, walking (with the first-person motor) or flying (with the fly buttons). It also
// places the player at the stored position, follows the ground height under the player, brings
// back a player who fell out of the world, saves the world from the save button and asks for
// creatures at start and whenever the player has gone far from the last place it did.
//
// Walking steps up onto a rise of one block without a jump while "Auto step" is on (stored as
// the preference "AutoStep", on unless 0), the view easing up after the body; a held jump (the
// key or the button) jumps again at every landing.
#include <string>

#include <glm/glm.hpp>

#include "platform/Component.h"

namespace kv {

class Button;
class CharacterController;
class FirstPersonMotor;
class SceneObject;
class Text;

class MobilePlayerMovement : public Behaviour<MobilePlayerMovement> {
public:
    static constexpr float kFlySpeed = 6;
    static constexpr float kFlyStep = 0.4f;         // per frame while a fly button is held
    static constexpr float kFlyCeiling = 55;
    static constexpr float kPushGrowth = 0.01f;     // × frame time, every walking frame
    static constexpr float kFallLimit = -80;
    static constexpr glm::vec3 kFirstRunOffset{55, 0, 150};
    static constexpr float kStartLift = 10;
    static constexpr float kCreatureHeight = 10;  // creatures appear this far above the player
    static constexpr float kSpawnDistance = 300;
    static constexpr int kCreaturesPerSpawn = 3;
    static constexpr double kGroundDelay = 2;
    static constexpr double kJumpHold = 1;
    static constexpr double kSaveTextTime = 3;
    static constexpr float kAutoStepHeight = 1.05f;  // one block and a little
    static constexpr float kStepEaseSeconds = 0.1f;  // the view follows a step up this long
    static constexpr float kUnseenStep = 0.05f;      // smaller steps are not eased
    static inline const std::string kAutoStepKey = "AutoStep";  // int preference: 0 = off
    static inline const std::string kDefaultWorld = "World";
    static inline const std::string kSavedText = "World Saved Succesfully!";
    static inline const std::string kNotSavedText = "The world was not saved!";  // the log says why

    float h = 0;
    float v = 0;
    CharacterController* cont = nullptr;  // the controller on this object when left unset
    float yVel = 0;
    glm::vec3 vel{0};
    FirstPersonMotor* ch = nullptr;
    Button* jump = nullptr;
    SceneObject* panel = nullptr;
    SceneObject* cam = nullptr;
    float harekethiz = 5;
    Text* savesucces = nullptr;
    Button* yukari = nullptr;
    Button* asagi = nullptr;
    glm::vec3 ilkpos{0};
    float carpmay = 0;
    bool up = false;
    bool asagibasti = false;

    // The creature templates, one copy of each per wave (örümcek is kept but not spawned).
    SceneObject* kuzu = nullptr;
    SceneObject* kurt = nullptr;
    SceneObject* zombi = nullptr;
    SceneObject* inek = nullptr;
    SceneObject* örümcek = nullptr;
    SceneObject* domuz = nullptr;
    SceneObject* keci = nullptr;
    SceneObject* tavuk = nullptr;
    SceneObject* iskelet = nullptr;

    bool autoStep = true;  // read from the preferences at start
    bool jumpHeld = false;  // the jump key or button is held

    int dogmaCagrisi = 0;    // YaratikDogma calls so far (run reports and tests read it)
    int doganYaratik = 0;    // creatures it has made so far

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnAfterFrame() override;
    void OnFixedStep() override;

    void Yukari() { up = true; }
    void YukariFalse() { up = false; }
    void Asagi() { asagibasti = true; }
    void AsagiFalse() { asagibasti = false; }
    void Jump();
    void JumpHold();     // the button or key went down: a jump now and at every landing
    void JumpRelease();  // ... and up again
    void AutoStep();     // switches "Auto step" and stores it
    void ziplatemizle();
    void Ac();
    void Basla();
    void SaveIt();
    void CloseText();
    // Runs `dogmasayi` waves of one copy of each creature template around the player, 10 units
    // up; a template left empty skips its row with one logged error.
    void YaratikDogma(int dogmasayi);

    bool FlyMode() const;  // the camera's fly-mode flag
    // How far the view is still below the head after a step up; it eases to 0.
    float ViewLag() const { return viewLag_; }

    static bool StoredAutoStep();

    // A world chosen on the command line or in the menu is kept; only a blank name falls back.
    static void UseDefaultWorldIfNoneChosen();

    static void RegisterOperations(Operations<MobilePlayerMovement>& ops);

private:
    void Walk();
    void Fly();
    void FaceCameraYaw();
    bool LiftOutOfGround();
    void UseStepHeight(bool walking);
    void EaseView(float dt, float steppedUp);

    bool landed_ = false;  // stood on ground once: no more checks for a buried start
    float ownStepOffset_ = -1;  // the controller's step height as made (< 0: not read yet)
    float viewLag_ = 0;
    float viewEaseRate_ = 0;  // units per second
};

}  // namespace kv
