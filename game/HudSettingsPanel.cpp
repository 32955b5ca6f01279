#include "game/HudSettingsPanel.h"

#include "game/HudAutoStep.h"
#include "game/HudWidgets.h"
#include "game/Sounds.h"
#include "menus/MainMenuButton.h"
#include "player/MouseLook.h"

namespace kv {
namespace {

constexpr float kWidth = 440;
constexpr float kBaseRows = 4;   // fly mode, save, resume, exit; more rows make the panel taller
constexpr float kHeight = 470;
constexpr float kRowHeight = 50;
constexpr float kRowGap = 10;
constexpr float kFirstRowTop = -160;  // below the title and the slider, from the panel's top
constexpr float kSideInset = 30;

}  // namespace

namespace {

// The rect of the panel's next button row; the panel grows once its first rows are used.
UiRect NextRow(SettingsPanel& panel) {
    // Rows are 60 apart from the panel's top: with two rows used, the next spans -280 to -330.
    const float top = kFirstRowTop - static_cast<float>(panel.rows) * (kRowHeight + kRowGap);
    ++panel.rows;
    // Rows hang from the top edge, so a panel one row pitch taller keeps the same 80 units free
    // under its last row, where the status line sits. The six built-in rows bring the height from
    // 470 to 590.
    if (static_cast<float>(panel.rows) > kBaseRows)
        if (UiElement* back = panel.root->GetComponent<UiElement>()) {
            // Centred: half the new row goes on each side.
            back->offsetMin.y -= (kRowHeight + kRowGap) / 2;
            back->offsetMax.y += (kRowHeight + kRowGap) / 2;
        }
    return {{0, 1}, {1, 1}, {kSideInset, top - kRowHeight}, {-kSideInset, top}};
}

}  // namespace

Button* AddSettingsPanelButton(SettingsPanel& panel, const std::string& name, const std::string& label) {
    return AddButton(*panel.root, name, NextRow(panel), label);
}

void PlaceInNextRow(SettingsPanel& panel, UiElement& element) {
    // Takes a row on every call, so placing the same element twice leaves a gap and makes the
    // panel taller.
    const UiRect r = NextRow(panel);
    element.SetRect(r.anchorMin, r.anchorMax, r.offsetMin, r.offsetMax);
}

SettingsPanel BuildSettingsPanel(SceneObject& canvas) {
    SettingsPanel p;
    Image* back = AddImage(canvas, "Settings", UiRect::At({0.5f, 0.5f}, {-kWidth / 2, -kHeight / 2}, {kWidth / 2, kHeight / 2}),
                           hud::kPanel, true);  // presses on the panel stay on it
    p.root = &back->Object();
    p.root->AddComponent<CanvasGroup>();
    AddText(*p.root, "Settings title", {{0, 1}, {1, 1}, {0, -50}, {0, -10}}, "Settings", 26, TextAnchor::MiddleCenter);

    AddText(*p.root, "Sensitivity label", {{0, 1}, {1, 1}, {kSideInset, -90}, {-kSideInset, -60}}, "Look sensitivity", 18);
    p.sensitivity = UiObject(*p.root, "Sensitivity")->AddComponent<Slider>();
    Place(*p.sensitivity, {{0, 1}, {1, 1}, {kSideInset, -130}, {-kSideInset - 70, -96}});
    p.sensitivity->minValue = 1;
    p.sensitivity->maxValue = 30;
    p.sensitivity->value = 15;
    p.sensitivityValue = AddText(*p.root, "Sensitivity value", {{1, 1}, {1, 1}, {-kSideInset - 55, -130}, {-kSideInset, -96}},
                                 "15", 20, TextAnchor::MiddleRight);

    auto look = [](const char* op) { return CallOnTagged<MouseLook>("MainCamera", op); };
    p.flyMode = AddSettingsPanelButton(p, "Fly mode", "Fly mode");
    p.flyMode->onClick = look("FlyMode");
    p.save = AddSettingsPanelButton(p, "Save settings", "Save settings and world");
    p.resume = AddSettingsPanelButton(p, "Resume", "Resume");
    p.resume->onClick = look("OpenSettings");
    p.sound = BuildMuteToggle(*p.root);
    PlaceInNextRow(p, *p.sound);
    p.autoStep = BuildAutoStepToggle(*p.root);
    PlaceInNextRow(p, *p.autoStep);
    p.mainMenu = AddMainMenuButton(*p.root);
    PlaceInNextRow(p, *p.mainMenu);
    p.exit = AddSettingsPanelButton(p, "Exit", "Exit");
    p.exit->onClick = look("Exit");

    p.worldSaved = AddText(*p.root, "World saved", {{0, 0}, {1, 0}, {kSideInset, 10}, {-kSideInset, 40}}, "", 16,
                           TextAnchor::MiddleCenter, hud::kGold);
    p.save->onClick = look("SaveValues");  // which writes the status line with the outcome
    return p;
}

}  // namespace kv
