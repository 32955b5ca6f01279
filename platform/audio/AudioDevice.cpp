#include "platform/audio/AudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Log.h"

namespace kv {
namespace {
constexpr double kLeadSeconds = 0.1;  // queued ahead of the device: enough for one slow frame
}

int SilentAudioDevice::FramesWanted(double realSeconds) {
    owed_ += std::max(0.0, realSeconds) * rate_;
    const double whole = std::floor(owed_);
    owed_ -= whole;  // the fraction carries into the next frame
    return static_cast<int>(std::min(whole, static_cast<double>(rate_)));  // at most a second
}

void SilentAudioDevice::Submit(std::span<const float> stereo) {
    last_.assign(stereo.begin(), stereo.end());
    total_ += static_cast<std::int64_t>(stereo.size() / 2);
}

float SilentAudioDevice::Peak() const {
    float peak = 0;
    for (float s : last_) peak = std::max(peak, std::abs(s));
    return peak;
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(int sampleRate) {
    if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("No sound: the audio system did not start (") + SDL_GetError() + ")");
        return nullptr;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;  // queued from the main thread
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        Log::Warning(std::string("No sound: no audio device opened (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(id, 0);
    Log::Info("Sound on " + std::to_string(have.freq) + " Hz");
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(id, have.freq));
}

SdlAudioDevice::~SdlAudioDevice() {
    SDL_CloseAudioDevice(id_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudioDevice::FramesWanted(double) {
    const int queued = static_cast<int>(SDL_GetQueuedAudioSize(id_) / (2 * sizeof(float)));
    return std::max(0, static_cast<int>(kLeadSeconds * rate_) - queued);
}

void SdlAudioDevice::Submit(std::span<const float> stereo) {
    if (stereo.empty()) return;
    if (SDL_QueueAudio(id_, stereo.data(), static_cast<Uint32>(stereo.size_bytes())) != 0)
        Log::Warning(std::string("Sound: queueing failed (") + SDL_GetError() + ")");
}

std::unique_ptr<AudioDevice> OpenAudioDevice(bool headless) {
    if (!headless)
        if (auto sdl = SdlAudioDevice::Open()) return sdl;
    return std::make_unique<SilentAudioDevice>();
}

}  // namespace kv
