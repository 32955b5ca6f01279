#pragma once
// YaratikSesi: a creature calls now and then. Its sound source (switched on once the creature
// has landed) plays its call every few seconds, at a random interval, while it is switched on.
#include "platform/Component.h"

namespace kv {

class AudioSource;

class YaratikSesi : public Behaviour<YaratikSesi> {
public:
    float enAz = 7;    // seconds between calls, at least
    float enCok = 18;  // and at most

    void OnStart() override;
    void OnFrame() override;

private:
    AudioSource* source_ = nullptr;
    float wait_ = 0;
};

}  // namespace kv
