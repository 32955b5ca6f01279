#pragma once
// Keeps its object (the sound player) alive across scene loads. Every load of its scene makes
// one more such object; nothing guards against that.
#include "platform/Component.h"

namespace kv {

class SesCal : public Behaviour<SesCal> {
public:
    void OnStart() override;
};

}  // namespace kv
