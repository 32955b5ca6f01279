#pragma once
// Moves on to the next scene of the build list 2 seconds after its scene starts.
#include "platform/Component.h"

namespace kv {

class NextScene : public Behaviour<NextScene> {
public:
    static constexpr double kDelaySeconds = 2;

    void OnStart() override;
    void next();  // loads the scene with the next build index; past the last one the runtime logs it

    static void RegisterOperations(Operations<NextScene>& ops) { ops.Add("next", &NextScene::next); }
};

}  // namespace kv
