#pragma once
// Pointer lock for looking around with the mouse. While captured, the window hides the cursor,
// reports the pointer at the centre of the screen and turns every mouse motion into the look
// axes, held button or not. Components ask for it; without a window only the request is kept.
namespace kv {

class MouseCapture {
public:
    static void Request(bool captured) { captured_ = captured; }
    static bool Captured() { return captured_; }

private:
    static inline bool captured_ = false;
};

}  // namespace kv
