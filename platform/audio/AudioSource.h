#pragma once
// AudioSource: plays a clip from its object's position (or flat, for music and interface
// sounds). Play, Stop, loop and volume; a source with playOnEnable starts whenever it becomes
// enabled on an active object. Disabling a playing source stops it.
#include <vector>

#include "platform/Component.h"
#include "platform/audio/AudioClip.h"

namespace kv {

class Runtime;

class AudioSource : public Behaviour<AudioSource> {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& o);  // the settings, not the playback
    ~AudioSource() override;

    ClipPtr clip;
    float volume = 1;
    bool loop = false;
    bool playOnEnable = false;
    bool spatial = true;     // false: heard the same everywhere (music)
    float minDistance = 1;   // full volume up to here
    float maxDistance = 30;  // silent beyond

    void OnCreate() override;
    void OnDestroyed() override;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    double time() const;  // seconds into the clip

    // The live sources of a runtime, for the mixer.
    static std::vector<AudioSource*> LiveSources(const Runtime& runtime);

private:
    friend class AudioSystem;
    void Unregister();
    double cursor_ = 0;  // in clip samples
    bool playing_ = false;
    bool wasLive_ = false;
    bool registered_ = false;
};

// Where the sound is heard from: the mixer uses the first live listener, else the main camera.
class AudioListener : public Behaviour<AudioListener> {
public:
    AudioListener() = default;
    AudioListener(const AudioListener& o) : Behaviour(o) {}
    ~AudioListener() override;
    void OnCreate() override;
    void OnDestroyed() override;
    static AudioListener* Current(const Runtime& runtime);

private:
    bool registered_ = false;
};

}  // namespace kv
