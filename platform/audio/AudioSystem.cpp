/*
 * Turns the playing sources and one-shots of one runtime into interleaved stereo floats, left
 * sample first. Render asks the device how many frames it wants, Mix fills buffer_ with them and
 * the device takes the result. Mix finds the listening point once, starts or stops sources whose
 * object changed state, and then has AddVoice add each voice on top of the buffer. AddVoice moves
 * the voice's cursor and returns false at the end of the clip, which is the caller's signal to
 * stop or drop it. A table shared by all systems maps each runtime to its system for Current.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Camera.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"

namespace kv {
namespace {

// The table is built on first use, so it exists even when a system is constructed during static
// initialisation.
std::vector<std::pair<const Runtime*, AudioSystem*>>& Systems() {
    static std::vector<std::pair<const Runtime*, AudioSystem*>> systems;
    return systems;
}

struct Ear {
    glm::vec3 position{0};
    glm::vec3 right{1, 0, 0};
    bool present = false;
};

Ear FindEar(const Runtime& rt) {
    Ear ear;
    const Transform* t = nullptr;
    // A live listener wins over the camera, and the main camera counts only if its object belongs
    // to this runtime. With neither, present stays false and Mix plays spatial sounds flat.
    if (AudioListener* l = AudioListener::Current(rt))
        t = &l->transform();
    else if (Camera::main && &Camera::main->Object().Owner() == &rt)
        t = &Camera::main->transform();
    if (t) {
        ear.position = t->position();
        ear.right = t->right();
        ear.present = true;
    }
    return ear;
}

}  // namespace

AudioSystem::AudioSystem(Runtime& runtime, std::unique_ptr<AudioDevice> device)
    : runtime_(&runtime), device_(device ? std::move(device) : std::make_unique<SilentAudioDevice>()) {
    Systems().emplace_back(runtime_, this);
    runtime_->AddService(this);
}

AudioSystem::~AudioSystem() {
    runtime_->RemoveService(this);
    auto& s = Systems();
    s.erase(std::remove(s.begin(), s.end(), std::make_pair(static_cast<const Runtime*>(runtime_), this)), s.end());
}

AudioSystem* AudioSystem::Current() {
    const Runtime* rt = Runtime::CurrentOrNull();
    for (auto& [owner, system] : Systems())
        if (owner == rt) return system;
    return nullptr;
}

float AudioSystem::DistanceGain(float d, float minDistance, float maxDistance) {
    // Written as a negation so that a NaN distance also ends in silence.
    if (!(d >= 0)) return 0;
    // The floor keeps the division below away from zero. With limits 1 and 30, a distance of 4
    // gives 0.25 and 30 gives about 0.033; anything farther drops straight to 0.
    const float minD = std::max(minDistance, 1e-3f);
    if (d > maxDistance) return 0;
    if (d <= minD) return 1;
    return minD / d;
}

glm::vec2 AudioSystem::SpatialGains(glm::vec3 listener, glm::vec3 listenerRight, glm::vec3 position,
                                    float minDistance, float maxDistance) {
    const glm::vec3 offset = position - listener;
    const float d = glm::length(offset);
    const float g = DistanceGain(d, minDistance, maxDistance);
    float pan = 0;  // -1 left, +1 right
    // Pan is the cosine of the angle between the sound and the right-hand direction. Fully right
    // gives gains of 0.3 left and 1 right, straight ahead gives 1 and 1. A sound at the listener
    // itself has no direction and stays centred.
    if (d > 1e-4f && glm::length(listenerRight) > 1e-6f)
        pan = std::clamp(glm::dot(offset / d, glm::normalize(listenerRight)), -1.0f, 1.0f);
    // Never quite silent on the far side: a sound behind one ear still reaches the other a little.
    return g * glm::vec2(std::min(1.0f, 1.0f - 0.7f * pan), std::min(1.0f, 1.0f + 0.7f * pan));
}

void AudioSystem::PlayOneShot(ClipPtr clip, glm::vec3 position, float volume, bool spatial) {
    // Mix dereferences the clip of each one-shot without a check, so null clips must be turned
    // away here.
    if (!clip || clip->Empty()) return;
    if (static_cast<int>(oneShots_.size()) >= kMaxOneShots) oneShots_.erase(oneShots_.begin());
    oneShots_.push_back(OneShot{std::move(clip), position, volume, spatial});
}

bool AudioSystem::AddVoice(const AudioClip& clip, double& cursor, bool loop, glm::vec2 gains, int frames,
                           std::vector<float>& out) const {
    // Clip samples per output frame: a 22050 Hz clip on a 44100 Hz device advances by 0.5, so the
    // cursor needs its fraction.
    const double step = static_cast<double>(clip.sampleRate) / device_->SampleRate();
    const auto n = static_cast<double>(clip.samples.size());
    if (n <= 0) return false;
    if (gains.x <= 0 && gains.y <= 0) {  // out of hearing: only time passes
        cursor += step * frames;
        if (cursor < n) return true;
        if (!loop) return false;
        cursor = std::fmod(cursor, n);
        return true;
    }
    for (int i = 0; i < frames; ++i) {
        // Wrapping before the read keeps the index inside the clip. The remainder keeps the
        // overshoot: with 100 samples, a cursor of 100.5 continues at 0.5.
        if (cursor >= n) {
            if (!loop) return false;
            cursor = std::fmod(cursor, n);
        }
        const auto at = static_cast<std::size_t>(cursor);
        const float frac = static_cast<float>(cursor - static_cast<double>(at));
        const float a = clip.samples[at];
        // The last sample blends into the first one when looping, which avoids a click at the
        // seam, and into silence otherwise.
        const float b = at + 1 < clip.samples.size() ? clip.samples[at + 1] : (loop ? clip.samples[0] : 0.0f);
        const float s = a + (b - a) * frac;
        out[2 * i] += s * gains.x;
        out[2 * i + 1] += s * gains.y;
        cursor += step;
    }
    // Reports the end in the same mix that reaches it. A looping cursor may stay past the end and
    // is wrapped by the next call.
    if (cursor >= n && !loop) return false;
    return true;
}

void AudioSystem::Mix(int frames, std::vector<float>& out) {
    out.assign(static_cast<std::size_t>(std::max(frames, 0)) * 2, 0.0f);
    const Ear ear = FindEar(*runtime_);
    const float master = Audio::Muted() ? 0.0f : Audio::MasterVolume();
    auto gainsFor = [&](bool spatial, glm::vec3 at, float volume, float minD, float maxD) {
        if (!spatial || !ear.present) return glm::vec2(volume * master);
        return SpatialGains(ear.position, ear.right, at, minD, maxD) * (volume * master);
    };

    // The list is returned by value, so a Stop in the loop cannot disturb the iteration.
    for (AudioSource* s : AudioSource::LiveSources(*runtime_)) {
        // Compares with the state at the previous mix, so playOnEnable fires on the change to live
        // and not on each frame.
        const bool live = s->enabled && s->Object().activeInHierarchy();
        if (live && !s->wasLive_ && s->playOnEnable) s->Play();
        if (!live && s->wasLive_) s->Stop();
        s->wasLive_ = live;
        if (!live || !s->playing_ || !s->clip || s->clip->Empty()) continue;
        const glm::vec2 g = gainsFor(s->spatial, s->transform().position(), s->volume, s->minDistance, s->maxDistance);
        if (!AddVoice(*s->clip, s->cursor_, s->loop, g, frames, out)) s->Stop();
    }
    // The index advances only when the voice stays, because erasing moves the next one-shot into
    // this slot.
    for (std::size_t i = 0; i < oneShots_.size();) {
        OneShot& o = oneShots_[i];
        const glm::vec2 g = gainsFor(o.spatial, o.position, o.volume, 1.0f, 40.0f);
        if (AddVoice(*o.clip, o.cursor, false, g, frames, out))
            ++i;
        else
            oneShots_.erase(oneShots_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Clamped only after the last voice, since the sum can leave the range: 0.8 + 0.7 becomes 1.
    for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
}

void AudioSystem::Render() {
    const int frames = device_->FramesWanted(Time::realFrameTime);
    Mix(frames, buffer_);
    device_->Submit(buffer_);
}

}  // namespace kv
