#pragma once
// AudioDevice: where mixed stereo frames go. The mixer runs on the main thread once per frame
// and pushes what the device asks for, so nothing is shared with an audio thread.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace kv {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual int SampleRate() const = 0;
    // Frames to mix now, given the real time the last frame took.
    virtual int FramesWanted(double realSeconds) = 0;
    // Interleaved left/right frames.
    virtual void Submit(std::span<const float> stereo) = 0;
};

// For headless runs and tests: consumes frames at the pace of real time and keeps the last block.
class SilentAudioDevice final : public AudioDevice {
public:
    explicit SilentAudioDevice(int sampleRate = 22050) : rate_(sampleRate) {}

    int SampleRate() const override { return rate_; }
    int FramesWanted(double realSeconds) override;
    void Submit(std::span<const float> stereo) override;

    float Peak() const;  // of the last block
    std::int64_t FramesSubmitted() const { return total_; }

private:
    int rate_;
    double owed_ = 0;
    std::vector<float> last_;
    std::int64_t total_ = 0;
};

// SDL2's audio device, fed through its queue; null (one info line) when no device opens. ALSA's
// own messages are silenced, so a machine without a sound card says so once.
class SdlAudioDevice final : public AudioDevice {
public:
    static std::unique_ptr<SdlAudioDevice> Open(int sampleRate = 44100);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    int SampleRate() const override { return rate_; }
    int FramesWanted(double realSeconds) override;
    void Submit(std::span<const float> stereo) override;

private:
    SdlAudioDevice(std::uint32_t id, int rate) : id_(id), rate_(rate) {}
    std::uint32_t id_;
    int rate_;
};

// The SDL device, or the silent one when there is none (a server, a test, no sound card).
std::unique_ptr<AudioDevice> OpenAudioDevice(bool headless);

}  // namespace kv
