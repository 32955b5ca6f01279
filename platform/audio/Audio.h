#pragma once
// Audio: the switches every sound obeys (mute, master volume) and named cues, short clips
// played once at a point. The game registers its clips under names; code that makes a sound
// only names the cue. Cues go to the current AudioSystem; without one they are dropped.
#include <string>

#include <glm/glm.hpp>

#include "platform/audio/AudioClip.h"

namespace kv {

struct Audio {
    static void SetMuted(bool muted);
    static bool Muted();
    static void SetMasterVolume(float volume);  // 0..1
    static float MasterVolume();

    static void RegisterCue(const std::string& name, ClipPtr clip, float volume = 1);
    static bool HasCue(const std::string& name);
    static ClipPtr CueClip(const std::string& name);
    static void ClearCues();
    // Plays a cue once at a world point; an unknown name is logged once and ignored.
    static void PlayCue(const std::string& name, glm::vec3 position);
    // Plays a cue once, heard the same everywhere (interface sounds).
    static void PlayCueFlat(const std::string& name);
    // A clip once at a point, through the current AudioSystem.
    static void PlayClipAt(ClipPtr clip, glm::vec3 position, float volume = 1, bool spatial = true);
};

}  // namespace kv
