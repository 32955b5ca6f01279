/*
 * Assembles the in-game interface as a tree of objects under one canvas and returns a Hud with
 * pointers to the parts other code needs to reach. BuildHud makes the canvas and the look area,
 * then each helper adds its own group; later groups lie over earlier ones, so the order of the
 * calls matters. Button actions hold a tag and an operation name instead of a pointer, which lets
 * the HUD exist before the player does. Panels and messages that appear later are built here too
 * and switched inactive.
 */
#include "game/Hud.h"

#include <array>

#include "game/HudLoadingProgress.h"
#include "game/HudWidgets.h"
#include "interaction/CameraEventsSender.h"
#include "player/MobilePlayerMovement.h"
#include "player/MouseLook.h"
#include "player/PlayerSystem.h"

namespace kv {
namespace {

// Anchors are fractions of the parent with y up, and offsets count from them, so parts at the top
// or right need negative offsets. The settings button, {-152, -62} to {-16, -16} from the top
// right, is 136 by 46 and ends 16 short of both edges.
const glm::vec2 kTopLeft{0, 1}, kTopRight{1, 1}, kBottomLeft{0, 0}, kBottomRight{1, 0}, kCentre{0.5f, 0.5f},
    kTop{0.5f, 1};

// The operation is found by its string when the action runs, so the compiler does not catch a
// misspelt name. A press before the player exists only logs a warning.
template <class T>
auto OnPlayer(const char* op) {
    return CallOnTagged<T>("Player", op);
}

// Touch buttons that act while held: press and release each call an operation.
void Hold(Button& b, std::function<void()> press, std::function<void()> release) {
    b.onPress = std::move(press);
    b.onRelease = std::move(release);
}

void BuildCrosshair(SceneObject& canvas) {
    // Two bars of 22 by 3 cross at the centre. Neither takes the pointer, so a drag that starts on
    // the cross still reaches the look area.
    const glm::vec4 c{1, 1, 1, 0.85f};
    AddImage(canvas, "Crosshair", UiRect::At(kCentre, {-11, -1.5f}, {11, 1.5f}), c);
    AddImage(canvas, "Crosshair (upright)", UiRect::At(kCentre, {-1.5f, -11}, {1.5f, 11}), c);
}

void BuildStats(Hud& h) {
    SceneObject& canvas = *h.canvas;
    AddImage(canvas, "Stats", UiRect::At(kTopLeft, {12, -140}, {272, -12}), {0, 0, 0, 0.35f});
    auto line = [&](const char* name, int row, const char* text) {
        // Row 0 spans -18 to -46 and row 3 spans -108 to -136, just inside the backdrop's lower
        // edge at -140. A fifth row needs a taller backdrop, and the meat button below it must
        // move down.
        const float top = -18 - 30 * static_cast<float>(row);
        return AddText(canvas, name, UiRect::At(kTopLeft, {24, top - 28}, {266, top}), text, 20);
    };
    h.health = line("Health", 0, "Health : 100");
    h.hunger = line("Hunger", 1, "Hungry: 50");
    h.level = line("Level", 2, "Level: 1");
    h.experience = line("Experience", 3, "Curr Exp: 0 / 100");

    Button* meat = AddButton(canvas, "Meat", UiRect::At(kTopLeft, {12, -212}, {142, -152}), "Eat");
    h.meatButton = &meat->Object();
    // The count is the button's first child: PlayerSystem reads and writes it there.
    AddText(*h.meatButton, "Meat count", UiRect::Fill(10), "0", 22, TextAnchor::MiddleRight, hud::kGold);
    Hold(*meat, OnPlayer<PlayerSystem>("EtYe"), OnPlayer<PlayerSystem>("EtYeBirak"));
}

void BuildButtons(Hud& h) {
    SceneObject& canvas = *h.canvas;
    h.settingsButton = AddButton(canvas, "Settings button", UiRect::At(kTopRight, {-152, -62}, {-16, -16}), "Settings");
    // MouseLook sits on the camera, so this goes by the camera's tag. The settings panel's Resume
    // button runs the same operation.
    h.settingsButton->onClick = CallOnTagged<MouseLook>("MainCamera", "OpenSettings");
    h.save = AddButton(canvas, "Save", UiRect::At(kTopRight, {-300, -62}, {-164, -16}), "Save");
    h.save->onClick = OnPlayer<MobilePlayerMovement>("SaveIt");

    h.jump = AddButton(canvas, "Jump", UiRect::At(kBottomRight, {-196, 36}, {-36, 196}), "Jump");
    h.jump->Object().tag = "Jump";
    // Held, it keeps jumping at every landing.
    Hold(*h.jump, OnPlayer<MobilePlayerMovement>("JumpHold"), OnPlayer<MobilePlayerMovement>("JumpRelease"));
    // Fly mode shows these two where the jump button was.
    h.flyUp = AddButton(canvas, "Fly up", UiRect::At(kBottomRight, {-196, 120}, {-36, 196}), "Fly up");
    h.flyUp->Object().tag = "Yukari";
    Hold(*h.flyUp, OnPlayer<MobilePlayerMovement>("Yukari"), OnPlayer<MobilePlayerMovement>("YukariFalse"));
    // The fly buttons split the jump button's 160-high square: down takes 36 to 112 and up takes
    // 120 to 196, with a gap of 8.
    h.flyDown = AddButton(canvas, "Fly down", UiRect::At(kBottomRight, {-196, 36}, {-36, 112}), "Fly down");
    h.flyDown->Object().tag = "Asagi";
    Hold(*h.flyDown, OnPlayer<MobilePlayerMovement>("Asagi"), OnPlayer<MobilePlayerMovement>("AsagiFalse"));

    h.place = AddButton(canvas, "Place", UiRect::At(kBottomRight, {-356, 120}, {-212, 196}), "Place");
    // CameraEventsSender is looked up on the player object, not on the camera.
    Hold(*h.place, OnPlayer<CameraEventsSender>("AddBlock"), OnPlayer<CameraEventsSender>("AddBlockFalse"));
    h.remove = AddButton(canvas, "Remove", UiRect::At(kBottomRight, {-356, 36}, {-212, 112}), "Remove");
    Hold(*h.remove, OnPlayer<CameraEventsSender>("DeleteBlock"), OnPlayer<CameraEventsSender>("DeleteBlockFalse"));

    // Right of the keyboard help box at the lower left.
    Joystick* stick = UiObject(canvas, "Joystick")->AddComponent<Joystick>();
    Place(*stick, UiRect::At(kBottomLeft, {230, 30}, {430, 230}));
    h.joystick = &stick->Object();
    h.joystick->tag = "Joystick";
}

void BuildMessages(Hud& h) {
    SceneObject& canvas = *h.canvas;
    h.hungerWarning = AddText(canvas, "Hunger warning", UiRect::At(kTop, {-260, -118}, {260, -84}),
                              PlayerSystem::kHungerWarning, 24, TextAnchor::MiddleCenter, hud::kWarning);
    h.hungerWarning->Object().SetActive(false);
    // Placed 8 below the hunger warning, whose lower edge is at -118, so both can show at once.
    h.saveMessage = AddText(canvas, "Save message", UiRect::At(kTop, {-260, -160}, {260, -126}),
                            MobilePlayerMovement::kSavedText, 24, TextAnchor::MiddleCenter, hud::kGold);
    h.saveMessage->Object().SetActive(false);
    h.levelUp = AddText(canvas, "Level up", UiRect::At(kCentre, {-260, 90}, {260, 150}), "Level up!", 36,
                        TextAnchor::MiddleCenter, hud::kGold);
    h.levelUp->Object().SetActive(false);
}

void BuildInfoPanel(Hud& h) {
    // Keep the array size equal to the number of lines: a spare entry would be a null pointer,
    // which must not be turned into a std::string.
    static constexpr std::array<const char*, 6> kLines = {
        "Walk with the stick at the lower left, or W A S D.",
        "Drag to look around. Click the world to look with the mouse; Esc lets go.",
        "Place and Remove build and break the block at the cross.",
        "The arrow at the right edge opens the hotbar: blocks and tools.",
        "Hunger grows with time: eat meat before it reaches 100.",
        "Save keeps the world. Settings has fly mode and Exit.",
    };
    // Takes the pointer, so a press on the panel does not fall through to the controls or the look
    // area under it.
    Image* panel = AddImage(*h.canvas, "Info panel", UiRect::At(kCentre, {-380, -170}, {380, 170}), hud::kPanel, true);
    h.infoPanel = &panel->Object();
    AddText(*h.infoPanel, "Info title", {{0, 1}, {1, 1}, {0, -56}, {0, -16}}, "Welcome to Kavelt", 28,
            TextAnchor::MiddleCenter, hud::kGold);
    for (std::size_t i = 0; i < kLines.size(); ++i) {
        // The sixth line ends at -248 and the close button's top is at -276 from the panel's top.
        // A seventh line would end at -278 and run into the button, so the panel would have to
        // grow.
        const float top = -70 - 30 * static_cast<float>(i);
        AddText(*h.infoPanel, "Info line " + std::to_string(i + 1), {{0, 1}, {1, 1}, {30, top - 28}, {-30, top}}, kLines[i], 18);
    }
    Button* close = AddButton(*h.infoPanel, "Info close", {{0.5f, 0}, {0.5f, 0}, {-90, 16}, {90, 64}}, "Got it");
    close->onClick = OnPlayer<PlayerSystem>("InfoPanelKapat");
    h.infoPanel->SetActive(false);
}

void BuildOverlays(Hud& h) {
    SceneObject& canvas = *h.canvas;
    // Shown by PlayerSystem for a second after each hit; hidden at its start.
    h.damagePanel = &AddImage(canvas, "Damage panel", UiRect::Fill(), {0.85f, 0.05f, 0.05f, 0.3f})->Object();

    // Unlike the damage panel, this takes the pointer, so the controls it covers cannot be pressed
    // while it shows.
    Image* death = AddImage(canvas, "Death screen", UiRect::Fill(), {0.05f, 0, 0, 0.8f}, true);
    h.deathScreen = &death->Object();
    AddText(*h.deathScreen, "Death title", UiRect::At(kCentre, {-300, 60}, {300, 130}), "You died", 48,
            TextAnchor::MiddleCenter, hud::kWarning);
    h.survivalTime = AddText(*h.deathScreen, "Survival time", UiRect::At(kCentre, {-300, 0}, {300, 40}),
                             "Total Survive Time: 0 Seconds", 24, TextAnchor::MiddleCenter);
    AddButton(*h.deathScreen, "Respawn", UiRect::At(kCentre, {-110, -110}, {110, -50}), "Respawn")->onClick =
        OnPlayer<PlayerSystem>("Respawn");
    h.deathScreen->SetActive(false);

    // Until the player stands on the ground: the movement hides it on the first grounded frame.
    Image* loading = AddImage(canvas, "Loading screen", UiRect::Fill(), {0.09f, 0.11f, 0.15f, 1}, true);
    h.loading = &loading->Object();
    h.loading->tag = "Loading";
    AddText(*h.loading, "Loading title", UiRect::At(kCentre, {-300, 60}, {300, 130}), "Kavelt", 56,
            TextAnchor::MiddleCenter);
    // The back and the bar share one rect, and the bar is added second so that it lies on top. The
    // progress component takes the bar's full width from these offsets, so change both rects
    // together.
    AddImage(*h.loading, "Loading bar back", UiRect::At(kCentre, {-300, -14}, {300, 14}), {1, 1, 1, 0.15f});
    Image* bar = AddImage(*h.loading, "Loading bar", UiRect::At(kCentre, {-300, -14}, {300, 14}), {0.45f, 0.8f, 0.4f, 1});
    Text* label = AddText(*h.loading, "Loading text", UiRect::At(kCentre, {-300, -60}, {300, -28}),
                          HudLoadingProgress::Label(0, 0), 20, TextAnchor::MiddleCenter);
    h.loadingProgress = h.loading->AddComponent<HudLoadingProgress>();
    h.loadingProgress->bar = bar;
    h.loadingProgress->label = label;
}

}  // namespace

Hud BuildHud(Runtime& rt, const BlockContent& content) {
    Hud h;
    h.canvas = rt.CreateObject("HUD");
    h.canvas->AddComponent<Canvas>();
    // Under everything: a drag anywhere else turns the view.
    h.lookArea = UiObject(*h.canvas, "Look area");
    Place(*h.lookArea->AddComponent<LookArea>(), UiRect::Fill());
    BuildCrosshair(*h.canvas);
    BuildStats(h);
    BuildButtons(h);
    h.hotbar = BuildHotbar(*h.canvas, content);
    BuildMessages(h);
    BuildInfoPanel(h);
    h.settings = BuildSettingsPanel(*h.canvas);
    // Last, so that the full-screen overlays cover the hotbar and the settings panel; among them
    // the loading screen is added last and covers the rest.
    BuildOverlays(h);
    return h;
}

}  // namespace kv
