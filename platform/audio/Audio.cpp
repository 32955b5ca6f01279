/*
 * Maps cue names to clips and hands the sounds to the current AudioSystem. Both cue calls look up
 * clip and volume in Play and then join PlayClipAt; with no current system the request is dropped.
 * The muted flag and master volume are only stored and read back here, not applied to the volume
 * passed on.
 */
#include "platform/audio/Audio.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "platform/Log.h"
#include "platform/audio/AudioSystem.h"

namespace kv {
namespace {

struct Cue {
    ClipPtr clip;
    float volume = 1;
};

struct State {
    bool muted = false;
    float master = 1;
    std::unordered_map<std::string, Cue> cues;
    std::set<std::string> reportedMissing;
};

State& S() {
    // Built on the first call, so cues can be registered even during static initialisation.
    static State s;
    return s;
}

void Play(const std::string& name, glm::vec3 position, bool spatial) {
    if (!AudioSystem::Current()) return;  // nothing to hear it with
    auto it = S().cues.find(name);
    if (it == S().cues.end()) {
        // insert reports true only for a new name, so a missing cue requested every frame is
        // logged once.
        if (S().reportedMissing.insert(name).second) Log::Warning("Sound: no clip for the cue \"" + name + "\"");
        return;
    }
    Audio::PlayClipAt(it->second.clip, position, it->second.volume, spatial);
}

}  // namespace

void Audio::SetMuted(bool muted) { S().muted = muted; }
bool Audio::Muted() { return S().muted; }
void Audio::SetMasterVolume(float volume) { S().master = std::clamp(volume, 0.0f, 1.0f); }
float Audio::MasterVolume() { return S().master; }

void Audio::RegisterCue(const std::string& name, ClipPtr clip, float volume) {
    S().cues[name] = Cue{std::move(clip), volume};
    S().reportedMissing.erase(name);
}

bool Audio::HasCue(const std::string& name) { return S().cues.count(name) != 0; }

ClipPtr Audio::CueClip(const std::string& name) {
    auto it = S().cues.find(name);
    // Null also comes back for a cue registered with a null clip; HasCue tells the two apart.
    return it == S().cues.end() ? nullptr : it->second.clip;
}

void Audio::ClearCues() {
    S().cues.clear();
    S().reportedMissing.clear();
}

void Audio::PlayCue(const std::string& name, glm::vec3 position) { Play(name, position, true); }
void Audio::PlayCueFlat(const std::string& name) { Play(name, glm::vec3(0), false); }

void Audio::PlayClipAt(ClipPtr clip, glm::vec3 position, float volume, bool spatial) {
    if (AudioSystem* system = AudioSystem::Current()) system->PlayOneShot(std::move(clip), position, volume, spatial);
}

}  // namespace kv
