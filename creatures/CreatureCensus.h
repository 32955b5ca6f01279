#pragma once
// Counts of the creatures in a runtime for reports: by tag (tame "Evcil", hostile "Saldirgan"),
// and of those, how many stand on the ground and how many have their model hidden.
#include <cstddef>

namespace kv {

class Runtime;

struct CreatureCensus {
    std::size_t tame = 0;
    std::size_t hostile = 0;
    std::size_t grounded = 0;
    std::size_t hidden = 0;
};

CreatureCensus CountCreatures(const Runtime& runtime);

}  // namespace kv
