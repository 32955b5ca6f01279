#pragma once
// The game's sounds, made in code: each creature's call, hit, bite, pickup, a creature's death,
// block place and break, and a quiet music loop for the "SesCal" object. Also the sound switch:
// a preference and the settings panel's toggle.
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"

namespace kv {

class AudioSystem;
class Button;
class Runtime;
class SceneObject;

struct Sounds {
    static constexpr int kRate = 22050;
    static inline const std::string kMutedKey = "SesKapali";  // int preference: 1 = sound off
    static inline const std::string kMusicObject = "SesCal";
    static inline const std::string kSoundOn = "Sound: On";
    static inline const std::string kSoundOff = "Sound: Off";
    // Cue names the game plays (creatures and block actions name them).
    static inline const std::string kHit = "Hit";
    static inline const std::string kBite = "Bite";
    static inline const std::string kPickup = "Pickup";
    static inline const std::string kDeath = "CreatureDeath";
    static inline const std::string kBlockPlace = "BlockPlace";
    static inline const std::string kBlockBreak = "BlockBreak";
};

// A creature's call by kind: "Sheep", "Wolf", "Zombie", "Cow", "Spider", "Pig", "Goat",
// "Chicken", "Skeleton"; null (logged) for another kind.
ClipPtr CreatureCall(const std::string& kind);
ClipPtr MusicLoop();

// Registers the game's cues with Audio (once per process is enough; again is harmless).
void RegisterGameSounds();

// Starts the mixer on the runtime: SDL's device in a window, the silent one headless or when
// none opens. Also registers the cues and applies the stored sound switch.
std::unique_ptr<AudioSystem> StartGameAudio(Runtime& rt, bool headless);

// The music object: a flat, looping, quiet source with SesCal, kept across scenes. A second call
// finds the existing one instead of starting the music twice.
SceneObject* CreateMusicObject(Runtime& rt);

// The sound switch: read from and stored in the preferences.
bool StoredMuted();
void SetMutedAndStore(bool muted);
void ApplyStoredMute();

// Builds the toggle under `panel` (a child "Sound" with a Button whose label shows the state);
// pressing it switches the sound and stores the choice.
Button* BuildMuteToggle(SceneObject& panel);

}  // namespace kv
