/*
 * Plays a parsed input script into Input as the run reaches its frames. SampleInput walks the
 * sorted events with a cursor that only moves forward, and Play turns one event into calls on
 * Input, the text field, the screenshot callback or the runtime. A press or release without a
 * target stores a failure, which stops further playing and asks the run to quit.
 */
#include "app/ScriptPlayer.h"

#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/ui/TextEntry.h"
#include "platform/ui/UiLookup.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

// Script pixels count from the top left, Input's from the bottom left.
glm::vec2 InputPoint(const std::optional<glm::vec2>& at) {
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    if (!at) return {w * 0.5f, h * 0.5f};
    // Flips y: on a screen 720 high, script y 100 becomes 620.
    return {at->x, h - at->y};
}

}  // namespace

void ScriptPlayer::SampleInput() {
    // Without a window the axes are set back to 0 here, so a look lasts one frame.
    if (lookFed_ && !windowed) {
        Input::FeedAxis("Mouse X", 0);
        Input::FeedAxis("Mouse Y", 0);
    }
    // Cleared before the events play, because a look among them sets it again for the next call.
    lookFed_ = false;
    // Events whose frame has already passed are played too, not skipped.
    while (!Failed() && next_ < script_.events.size() && script_.events[next_].frame <= Time::frameCount)
        Play(script_.events[next_++]);
}

void ScriptPlayer::Play(const ScriptEvent& e) {
    using Kind = ScriptEvent::Kind;
    switch (e.kind) {
        case Kind::KeyDown: Input::FeedKeyDown(e.key); break;
        case Kind::KeyUp: Input::FeedKeyUp(e.key); break;
        case Kind::Press:
        case Kind::Release: {
            // Looked up when the event plays, so the element must be visible by that frame.
            UiElement* target = FindVisibleUiElement(e.text);
            if (!target) {
                failure_ = Where(e) + ": no visible UI element has the label, name or tag \"" + e.text +
                           "\" at frame " + std::to_string(Time::frameCount);
                Log::Error(failure_);
                if (Runtime* rt = Runtime::CurrentOrNull()) rt->Quit();
                return;
            }
            // Passed on as it is, without InputPoint's flip, which is for script pixels only.
            const glm::vec2 at = target->Rect().Center();
            if (e.kind == Kind::Press)
                Input::FeedPointerDown(0, at);
            else
                Input::FeedPointerUp(0, at);
            break;
        }
        case Kind::MouseDown: Input::FeedPointerDown(e.button, InputPoint(e.at)); break;
        case Kind::MouseUp: Input::FeedPointerUp(e.button, InputPoint(e.at)); break;
        case Kind::Tap:
            Input::FeedPointerDown(0, InputPoint(e.at));
            Input::FeedPointerUp(0, InputPoint(e.at));
            break;
        case Kind::Look:
            // Added to what a mouse moved this frame.
            Input::FeedAxis("Mouse X", Input::Axis("Mouse X") + e.delta.x);
            Input::FeedAxis("Mouse Y", Input::Axis("Mouse Y") + e.delta.y);
            lookFed_ = true;
            break;
        case Kind::Type: TextEntry::Feed(e.text); break;
        case Kind::Screenshot:
            if (screenshot)
                screenshot(e.text);
            else
                Log::Info(Where(e) + ": no picture is taken without a window (screenshot " + e.text + ")");
            break;
        case Kind::Quit:
            // This does not end the loop in SampleInput, so later events due on the same frame
            // still play.
            if (Runtime* rt = Runtime::CurrentOrNull()) rt->Quit();
            break;
    }
}

}  // namespace kv
