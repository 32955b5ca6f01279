#pragma once
// AudioClip: mono samples in [-1, 1] at their own rate. The mixer resamples to the device.
#include <memory>
#include <string>
#include <vector>

namespace kv {

struct AudioClip {
    std::string name;
    int sampleRate = 22050;
    std::vector<float> samples;

    double Length() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0; }
    bool Empty() const { return samples.empty() || sampleRate <= 0; }
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace kv
