#pragma once
// Animator: named bool parameters that the game's procedural animations read.
#include <string>
#include <unordered_map>

#include "platform/Component.h"

namespace kv {

class Animator : public Behaviour<Animator> {
public:
    void SetBool(const std::string& name, bool value) { bools_[name] = value; }
    bool GetBool(const std::string& name) const {  // false for a parameter never set
        auto it = bools_.find(name);
        return it != bools_.end() && it->second;
    }

private:
    std::unordered_map<std::string, bool> bools_;
};

}  // namespace kv
