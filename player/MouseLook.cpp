/*
 * Each frame this code puts the camera at the player's head, turns it by the look axes and brings
 * the settings panel in line with the opsett flag. FlyMode and OpenSettings only flip that flag,
 * so the panel follows at the end of the next OnFrame. The slider, when there is one, rules both
 * sensitivities. Saving runs on request through SaveValues or at shutdown through OnQuit, and both
 * write the preferences before the world.
 */
#include "player/MouseLook.h"

#include <algorithm>
#include <string>

#include "content/storage/ChunkDataFiles.h"
#include "core/Engine.h"
#include "platform/Adverts.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/ui/Widgets.h"
#include "player/MobilePlayerMovement.h"

namespace kv {

void MouseLook::RegisterOperations(Operations<MouseLook>& ops) {
    ops.Add("SaveValues", &MouseLook::SaveValues);
    ops.Add("Exit", &MouseLook::Exit);
    ops.Add("FlyMode", &MouseLook::FlyMode);
    ops.Add("OpenSettings", &MouseLook::OpenSettings);
    ops.Add("ClearText", &MouseLook::ClearText);
    ops.Add("Cikma", &MouseLook::Cikma);
}

// The three values change together because SettingsShown counts the panel as shown only when all
// of them agree. Without a panel or its CanvasGroup nothing happens.
void MouseLook::ShowSettings(bool shown) {
    CanvasGroup* g = settingspanel ? settingspanel->GetComponent<CanvasGroup>() : nullptr;
    if (!g) return;
    g->alpha = shown ? 1.0f : 0.0f;
    g->interactable = shown;
    g->blocksRaycasts = shown;
}

bool MouseLook::SettingsShown() const {
    const CanvasGroup* g = settingspanel ? settingspanel->GetComponent<CanvasGroup>() : nullptr;
    return g && g->alpha > 0 && g->interactable && g->blocksRaycasts;
}

void MouseLook::OnStart() {
    motor = FindWithTag("Engine");
    ShowSettings(false);
    // A stored 0 counts as no choice and leaves the slider at its own value.
    const float stored = Prefs::GetFloat("X");
    if (stored != 0 && usersensx) usersensx->SetValue(stored);
    // No rigid bodies here: nothing can turn the camera but this component.
}

void MouseLook::OnFrame() {
    if (usersensx) {
        // The slider overwrites both fields every frame, so a value set elsewhere lasts only until
        // the next one.
        sensitivityX = sensitivityY = usersensx->value;
        if (xdeger) xdeger->text = std::to_string(static_cast<int>(usersensx->value));
    }
    if (pl) {
        // After a step up the view follows the body a moment later.
        const auto* movement = pl->GetComponent<MobilePlayerMovement>();
        // With a lag of 0.5 the camera sits 0.35 above the player's position instead of 0.85.
        const float lag = movement ? movement->ViewLag() : 0.0f;
        transform().SetPosition(pl->transform().position() + glm::vec3(0, kHeadHeight - lag, 0));
    }

    const float mouseX = Input::Axis("Mouse X");
    switch (axes) {
        case RotationAxes::MouseX:
            transform().Rotate({0, mouseX * sensitivityX, 0});
            break;
        case RotationAxes::MouseXAndY: {
            const float yaw = transform().localEulerAngles().y + mouseX * sensitivityX;
            // Pitch is accumulated in rotationY, not read back from the transform, so the clamp
            // works on a plain signed angle: at 55, an axis value of 1 with sensitivity 15 gives
            // 70, cut to 60.
            rotationY = std::clamp(rotationY + Input::Axis("Mouse Y") * sensitivityY, minimumY, maximumY);
            transform().SetLocalEulerAngles({-rotationY, yaw, 0});
            break;
        }
        case RotationAxes::MouseY:
            // The horizontal swipe tilts the view in this mode.
            rotationY = std::clamp(rotationY + mouseX * sensitivityY, minimumY, maximumY);
            transform().SetLocalEulerAngles({-rotationY, transform().localEulerAngles().y, 0});
            break;
    }
    ShowSettings(opsett);
}

void MouseLook::SaveValues() {
    bool stored = Prefs::SetFloat("X", usersensx ? usersensx->value : sensitivityX);
    if (pl) {
        const glm::vec3 p = pl->transform().position();
        // The call stands left of && so that it runs even when an earlier write failed; the other
        // way round, one failure would skip the remaining writes.
        stored = Prefs::SetFloat("PX", p.x) && stored;
        stored = Prefs::SetFloat("PY", p.y) && stored;
        stored = Prefs::SetFloat("PZ", p.z) && stored;
    }
    Engine::SaveWorld();
    const bool saved = ChunkDataFiles::SaveAllChunksInstant();
    // Success is only claimed for what was written.
    if (worldsaved) worldsaved->text = !saved ? kWorldNotSavedText : !stored ? kSettingsNotSavedText : kSavedText;
    CallLater("ClearText", kClearAfterSave);
}

void MouseLook::Exit() { Runtime::Current().Quit(); }

void MouseLook::FlyMode() {
    // Both flags flip together, so switching the mode from an open panel also closes it.
    flymode = !flymode;
    opsett = !opsett;
    CallLater("ClearText", kClearAfterFlyMode);
}

void MouseLook::OpenSettings() {
    Adverts::RequestVideoAdvert();
    opsett = !opsett;
}

void MouseLook::ClearText() {
    if (worldsaved) worldsaved->text.clear();
    ShowSettings(false);
}

void MouseLook::OnQuit() {
    const glm::vec3 p = transform().position();
    Prefs::SetFloat("PX", p.x);
    Prefs::SetFloat("PY", p.y);
    Prefs::SetFloat("PZ", p.z);
    // The engine object found in OnStart gives the world name; without it the static name is
    // stored.
    const Engine* engine = motor ? motor->GetComponent<Engine>() : nullptr;
    Prefs::SetString("WorldName", engine ? engine->lWorldName : Engine::WorldName);
    // A quitting application rarely lives the two seconds the delayed save waits for, so the
    // world is written now; the delayed save stays for a host that keeps running.
    if (Engine::Initialized && !Engine::SaveWorldInstant()) QuitSaveFailed = true;
    Cikma();
}

void MouseLook::Cikma() { StartRoutine(CikmaBekle()); }

Routine MouseLook::CikmaBekle() {
    // Cikma returns without waiting for this, so the saves below happen only if routines still run
    // two seconds later.
    co_await Seconds{kQuitSaveDelay};
    Engine::SaveWorld();
    ChunkDataFiles::SaveAllChunksInstant();
}

}  // namespace kv
