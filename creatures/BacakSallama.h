#pragma once
// BacakSallama: the creature's walk. Its legs (children whose names start with "Bacak") swing
// back and forth while the animator's "Kosu" is on, diagonal pairs together, and reach forward
// while "Zipla" is on; otherwise they settle back to hanging straight.
#include <vector>

#include "platform/Component.h"

namespace kv {

class Animator;
class Transform;

class BacakSallama : public Behaviour<BacakSallama> {
public:
    float salinim = 35;  // degrees either way
    float hiz = 9;       // radians of the swing per second

    void OnStart() override;
    void OnFrame() override;

    float Angle(std::size_t leg) const;  // the leg's current swing, degrees
    std::size_t LegCount() const { return legs_.size(); }

private:
    Animator* anim_ = nullptr;
    std::vector<Transform*> legs_;
    std::vector<float> angles_;
    float phase_ = 0;
};

}  // namespace kv
