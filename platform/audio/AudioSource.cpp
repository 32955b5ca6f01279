/*
 * Keeps process-wide lists of sources and listeners, which join in OnCreate and leave on
 * destruction, and answers per-runtime queries by filtering them. Play and Stop just set a
 * source's state; no sound is mixed here.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/Runtime.h"
#include "platform/SceneObject.h"

namespace kv {
namespace {
std::vector<AudioSource*>& Registry() {
    static std::vector<AudioSource*> sources;
    return sources;
}
}  // namespace

// Playback and registration state are left out: with registered_ copied as true, OnCreate would
// return early and the copy would never be listed.
AudioSource::AudioSource(const AudioSource& o)
    : Behaviour(o),
      clip(o.clip),
      volume(o.volume),
      loop(o.loop),
      playOnEnable(o.playOnEnable),
      spatial(o.spatial),
      minDistance(o.minDistance),
      maxDistance(o.maxDistance) {}

// The list holds raw pointers, so the entry must go before the object does; after OnDestroyed this
// does nothing.
AudioSource::~AudioSource() { Unregister(); }

void AudioSource::OnCreate() {
    if (registered_) return;
    Registry().push_back(this);
    registered_ = true;
}

void AudioSource::OnDestroyed() {
    Stop();
    Unregister();
}

void AudioSource::Unregister() {
    if (!registered_) return;
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    registered_ = false;
}

void AudioSource::Play() {
    cursor_ = 0;
    playing_ = clip && !clip->Empty();
}

void AudioSource::Stop() {
    playing_ = false;
    cursor_ = 0;
}

// The cursor counts clip samples: 44100 at a rate of 22050 is 2 seconds.
double AudioSource::time() const { return clip && clip->sampleRate > 0 ? cursor_ / clip->sampleRate : 0; }

// Stopped sources are included; the caller gets its own list, unaffected by later registrations.
std::vector<AudioSource*> AudioSource::LiveSources(const Runtime& runtime) {
    std::vector<AudioSource*> out;
    for (AudioSource* s : Registry())
        if (&s->Object().Owner() == &runtime && !s->Object().IsDestroyed()) out.push_back(s);
    return out;
}

namespace {
std::vector<AudioListener*>& Listeners() {
    static std::vector<AudioListener*> listeners;
    return listeners;
}
}  // namespace

AudioListener::~AudioListener() { OnDestroyed(); }

void AudioListener::OnCreate() {
    if (registered_) return;
    Listeners().push_back(this);
    registered_ = true;
}

void AudioListener::OnDestroyed() {
    if (!registered_) return;
    auto& l = Listeners();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    registered_ = false;
}

// The earliest registered listener that qualifies wins, and removal keeps the order of the rest;
// null when none does.
AudioListener* AudioListener::Current(const Runtime& runtime) {
    for (AudioListener* l : Listeners())
        if (&l->Object().Owner() == &runtime && l->enabled && !l->Object().IsDestroyed() &&
            l->Object().activeInHierarchy())
            return l;
    return nullptr;
}

}  // namespace kv
