#pragma once
// MeleeTarget: what a swing of the held tool can hurt. The creature component implements it;
// the swing finds it on the object its ray hits.
namespace kv {

class MeleeTarget {
public:
    virtual ~MeleeTarget() = default;
    virtual void HasarAl(int damage) = 0;          // take one hit
    virtual void Zipla() = 0;                      // the hit feedback (a flash, a hop)
    virtual void KacisBaslat(float seconds) = 0;   // (re)start fleeing for this long
};

}  // namespace kv
