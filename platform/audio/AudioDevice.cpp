#include "platform/audio/AudioDevice.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Log.h"

namespace kv {
namespace {
constexpr double kLeadSeconds = 0.1;  // queued ahead of the device: enough for one slow frame

void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card ALSA prints its configuration errors to stderr itself, line after line.
// SDL loads ALSA when it tries it; the same library, loaded here first and kept, gets a handler
// that drops them, and SDL's own error text still says why no device opened.
void SilenceAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;  // no ALSA: nothing to silence
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&DropAlsaMessage);
}

// SDL's own choice of driver (the first that starts, or SDL_AUDIODRIVER's), then its default
// device; 0 with the reason in `why`. Drivers after the one that started are not tried: some
// print to stderr themselves when there is nothing to play on.
SDL_AudioDeviceID OpenDefaultDevice(const SDL_AudioSpec& want, SDL_AudioSpec& have, std::string& why) {
    SilenceAlsa();
    if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no sound driver started: ") + SDL_GetError();
        return 0;
    }
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (id == 0) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return id;
}

}  // namespace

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
    SDL_AudioSpec want{}, have{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;  // queued from the main thread
    std::string why;
    const SDL_AudioDeviceID id = OpenDefaultDevice(want, have, why);
    if (id == 0) {
        // No sound card is an ordinary machine (a server, a container, a remote desktop).
        Log::Info("No sound device, so the game plays silently (" + why + ")");
        return nullptr;
    }
    SDL_PauseAudioDevice(id, 0);
    const char* driver = SDL_GetCurrentAudioDriver();
    Log::Info("Sound on " + std::to_string(have.freq) + " Hz through " + (driver ? driver : "SDL"));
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
