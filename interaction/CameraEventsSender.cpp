/*
 * Casts rays from the main camera into the voxel world and raises events on the type of the block
 * they hit. Each frame the two engine switches decide whether the ray along the camera's forward,
 * the one through the pointer, or both run. The place and remove operations reuse the forward ray
 * and send a look and a mouse press, along with an attack and the animator's swing flag. A ray
 * that misses turns the highlight's renderer off; the block's look event can turn it on again.
 */
#include "interaction/CameraEventsSender.h"

#include <optional>

#include "core/Engine.h"
#include "interaction/RaiseVoxelEvent.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace kv {
namespace {

std::optional<VoxelInfo> LookRay(float range) {
    const Camera* cam = Camera::main;
    if (!cam) return std::nullopt;
    return Engine::VoxelRaycast(cam->transform().position(), cam->transform().forward(), range, false);
}

}  // namespace

void CameraEventsSender::RegisterOperations(Operations<CameraEventsSender>& ops) {
    ops.Add("AddBlock", &CameraEventsSender::AddBlock);
    ops.Add("DeleteBlock", &CameraEventsSender::DeleteBlock);
    ops.Add("AddBlockFalse", &CameraEventsSender::AddBlockFalse);
    ops.Add("DeleteBlockFalse", &CameraEventsSender::DeleteBlockFalse);
    ops.Add("FalseYap", &CameraEventsSender::FalseYap);
}

void CameraEventsSender::OnCreate() {
    if (!(Range > 0)) {  // also catches a NaN
        Log::Warning("Kavelt: CameraEventSender.Range must be greater than 0. Setting Range to 5.");
        Range = 5;
    }
    SelectedBlockGraphics = Find("selected block graphics");
    hasar = Object().GetComponent<MeleeSwing>();
}

void CameraEventsSender::OnFrame() {
    if (Engine::SendCameraLookEvents) LookEvents();
    if (Engine::SendCursorEvents) CursorEvents();
}

void CameraEventsSender::LookEvents() {
    if (std::optional<VoxelInfo> info = LookRay(Range))
        RaiseVoxelEvent(info->GetVoxel(), [&](VoxelEvents& e) { e.OnLook(*info); });
    else
        HideHighlight();
}

void CameraEventsSender::CursorEvents() {
    const Camera* cam = Camera::main;
    if (!cam) return;
    std::optional<VoxelInfo> info =
        Engine::VoxelRaycast(cam->RayThroughScreenPoint(Input::PointerPosition()), kCursorRange, false);
    if (!info) return HideHighlight();
    RaiseVoxelEvent(info->GetVoxel(), [&](VoxelEvents& e) {
        e.OnLook(*info);
        // Down, up and hold all carry the one hit taken above, even when an earlier handler has
        // already changed that block.
        for (int button = 0; button < 3; ++button) {
            if (Input::PointerDown(button)) e.OnMouseDown(button, *info);
            if (Input::PointerUp(button)) e.OnMouseUp(button, *info);
            if (Input::PointerHeld(button)) e.OnMouseHold(button, *info);
        }
    });
}

void CameraEventsSender::AddBlock() { ButtonAction(1, false); }
void CameraEventsSender::DeleteBlock() { ButtonAction(0, true); }

// Button 0 removes and 1 places, the numbers DefaultVoxelEvents::OnMouseDown tests. With
// swingFirst the ray is cast after Dal, so it sees the world as the attack left it; when placing,
// the target is fixed before the attack.
void CameraEventsSender::ButtonAction(int mouseButton, bool swingFirst) {
    if (joystick) joystick->SetActive(false);
    SetSwing(true);
    // Every press is also an attack; removing swings before it looks, placing after.
    if (swingFirst && hasar) hasar->Dal();
    std::optional<VoxelInfo> info = LookRay(Range);
    if (!swingFirst && hasar) hasar->Dal();
    if (info) {
        RaiseVoxelEvent(info->GetVoxel(), [&](VoxelEvents& e) {
            e.OnLook(*info);
            e.OnMouseDown(mouseButton, *info);
        });
    } else {
        HideHighlight();
    }
    // FalseYap is called by name, so this string must match the one in RegisterOperations.
    CallLater("FalseYap", kSwingSeconds);
}

void CameraEventsSender::FalseYap() { SetSwing(false); }
// ButtonAction hides the joystick and FalseYap only ends the swing, so it takes one of these two
// calls to bring it back.
void CameraEventsSender::AddBlockFalse() {
    if (joystick) joystick->SetActive(true);
}
void CameraEventsSender::DeleteBlockFalse() {
    if (joystick) joystick->SetActive(true);
}

void CameraEventsSender::HideHighlight() {
    if (!SelectedBlockGraphics) return;
    if (auto* r = SelectedBlockGraphics->GetComponent<Renderer>()) r->enabled = false;
}

void CameraEventsSender::SetSwing(bool on) {
    if (!elde) return;
    if (auto* animator = elde->GetComponent<Animator>()) animator->SetBool(kSwingParameter, on);
}

}  // namespace kv
