#pragma once
// AudioSystem: the frame service that mixes every playing source and one-shot into the device,
// once per frame in the render step, on the main thread. Distance from the listener (the
// AudioListener, else the main camera) lowers a spatial sound as minDistance / distance and
// silences it beyond maxDistance; its side pans it between the speakers.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Runtime.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"

namespace kv {

class AudioSource;

class AudioSystem final : public FrameService {
public:
    static constexpr int kMaxOneShots = 32;  // more at once are dropped, oldest first

    // Adds itself to the runtime's services; it must go before the runtime does.
    AudioSystem(Runtime& runtime, std::unique_ptr<AudioDevice> device);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem* Current();  // of the current runtime

    void Render() override;  // mixes this frame's share
    // Mixes `frames` stereo frames into `out` (tests call it directly).
    void Mix(int frames, std::vector<float>& out);

    void PlayOneShot(ClipPtr clip, glm::vec3 position, float volume, bool spatial);
    int OneShotsPlaying() const { return static_cast<int>(oneShots_.size()); }

    // Gain of a spatial sound at distance d.
    static float DistanceGain(float d, float minDistance, float maxDistance);
    // Left and right gains for a sound at `position`.
    static glm::vec2 SpatialGains(glm::vec3 listener, glm::vec3 listenerRight, glm::vec3 position,
                                  float minDistance, float maxDistance);

private:
    struct OneShot {
        ClipPtr clip;
        glm::vec3 position;
        float volume;
        bool spatial;
        double cursor = 0;
    };
    // Adds a clip from `cursor` on; false once it has run out.
    bool AddVoice(const AudioClip& clip, double& cursor, bool loop, glm::vec2 gains, int frames,
                  std::vector<float>& out) const;

    Runtime* runtime_;
    std::unique_ptr<AudioDevice> device_;
    std::vector<OneShot> oneShots_;
    std::vector<float> buffer_;
};

}  // namespace kv
