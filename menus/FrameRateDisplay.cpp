#include "menus/FrameRateDisplay.h"

#include <cmath>

#include "platform/Camera.h"
#include "platform/Time.h"
#include "platform/ui/Gui.h"

namespace kv {

void FrameRateDisplay::OnFrame() {
    deltaTime += (static_cast<float>(Time::frameTime) - deltaTime) * kSmoothing;
}

std::string FrameRateDisplay::Text() const {
    // Before any time has passed there is no rate to show; say 0 rather than infinity.
    const double fps = deltaTime > 0 ? 1.0 / deltaTime : 0.0;
    return std::to_string(static_cast<long long>(std::llround(fps))) + " fps";
}

void FrameRateDisplay::OnGuiPass() {
    GuiStyle style;
    style.alignment = TextAnchor::UpperCenter;
    style.fontSize = kFontSize;
    style.textColor = {1, 1, 1, 1};
    Gui::Label({0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height / 2)}, Text(), style);
}

}  // namespace kv
