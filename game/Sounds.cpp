/*
 * Computes the game's sounds from formulas instead of loading them, and connects them to the audio
 * layer. Each generator hands Synth a function of time, built from an envelope, an oscillator and
 * noise, and gets back a finished clip. Clips are kept in statics, so each is computed once and
 * then shared. The mute state lives in Audio and is saved in Prefs; the stored value is applied at
 * start and again when a toggle is built.
 */
#include "game/Sounds.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <random>

#include "menus/SesCal.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;

// Builds a clip sample by sample from f(t) over `seconds`.
ClipPtr Synth(const std::string& name, float seconds, const std::function<float(float)>& f) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = Sounds::kRate;
    // The fraction of a sample is cut off, so a clip is never longer than asked.
    const int n = static_cast<int>(seconds * Sounds::kRate);
    clip->samples.resize(static_cast<std::size_t>(n));
    // Samples are computed strictly in order by one function object. The generators rely on this,
    // because their oscillator and noise carry state from one call to the next.
    for (int i = 0; i < n; ++i) clip->samples[static_cast<std::size_t>(i)] = f(static_cast<float>(i) / Sounds::kRate);
    return clip;
}

// Attack, hold and release of a sound `len` long: no clicks at either end.
float Envelope(float t, float len, float attack = 0.02f, float release = 0.1f) {
    // Silence outside the range lets a caller add several shifted envelopes to get separate
    // bursts.
    if (t < 0 || t > len) return 0;
    // The smallest of the three wins. With the defaults and a length of 1, the level is 0.5 at t =
    // 0.01, 1 in the middle and 0.5 again at t = 0.95.
    return std::min({1.0f, t / attack, (len - t) / release});
}

// A phase-accumulating oscillator whose pitch may change over time.
struct Osc {
    float phase = 0;
    float Next(float hz) {
        // The pitch changes only the size of the step, so a glide or a jump in pitch leaves no
        // break in the wave.
        phase += kTau * hz / Sounds::kRate;
        // One subtraction is enough as long as the pitch stays below the sample rate.
        if (phase > kTau) phase -= kTau;
        return phase;
    }
};

// Maps a phase from 0 to 2 pi onto -1 to 1, so it needs the wrapped phase that Osc returns.
float Saw(float phase) { return phase / std::numbers::pi_v<float> - 1; }

struct Noise {
    // The fixed seed gives the same noise on each run with the same library.
    std::minstd_rand rng{7};
    std::uniform_real_distribution<float> d{-1, 1};
    float low = 0;
    float White() { return d(rng); }
    // Each call draws a new random value. A smaller k follows it more slowly and sounds duller.
    float Low(float k) { return low += (White() - low) * k; }  // one-pole low-pass
};

ClipPtr Moo() {
    Osc o;
    return Synth("Cow", 1.1f, [o](float t) mutable {
        // The pitch sinks from 105 Hz to 83 at the end, with a wobble of 3 Hz five times a second.
        const float hz = 105 - 20 * t + 3 * std::sin(kTau * 5 * t);
        const float p = o.Next(hz);
        return 0.45f * Envelope(t, 1.1f, 0.12f, 0.3f) * (0.6f * Saw(p) + 0.4f * std::sin(2 * p));
    });
}

ClipPtr Baa(const std::string& name, float pitch, float len) {
    Osc o;
    return Synth(name, len, [o, pitch, len](float t) mutable {
        const float p = o.Next(pitch * (1 + 0.04f * std::sin(kTau * 6 * t)));
        // The loudness swings between 0.2 and 1 at 28 times a second, which makes the bleat. The
        // pitch moves by only 4 percent: for 290 Hz, from about 278 to 302.
        const float tremolo = 0.6f + 0.4f * std::sin(kTau * 28 * t);
        return 0.4f * Envelope(t, len, 0.03f, 0.15f) * tremolo * (0.5f * Saw(p) + 0.5f * std::sin(p));
    });
}

ClipPtr Oink() {
    Osc o;
    Noise n;
    return Synth("Pig", 0.45f, [o, n](float t) mutable {
        // Two grunts, from 0 to 0.16 s and from 0.24 to 0.42 s, with silence between them.
        const float a = Envelope(t, 0.16f, 0.01f, 0.06f) + Envelope(t - 0.24f, 0.18f, 0.01f, 0.07f);
        const float p = o.Next(150 + 60 * std::sin(kTau * 3 * t));
        return 0.5f * a * (0.6f * Saw(p) + 0.4f * n.Low(0.3f));
    });
}

ClipPtr Cluck() {
    Osc o;
    return Synth("Chicken", 0.55f, [o](float t) mutable {
        float a = 0;
        // Three bursts of 0.07 s; they do not overlap, so the sum stays within 1.
        for (float at : {0.0f, 0.14f, 0.3f}) a += Envelope(t - at, 0.07f, 0.005f, 0.04f);
        // The pitch climbs from 900 towards 1400 Hz and falls back seven times a second.
        const float p = o.Next(900 + 500 * std::fmod(t * 7, 1.0f));
        return 0.35f * a * std::sin(p);
    });
}

ClipPtr Howl() {
    Osc o;
    return Synth("Wolf", 1.4f, [o](float t) mutable {
        const float x = t / 1.4f;
        // Half a sine wave over the clip's length: from 380 Hz up to 700 in the middle and back
        // down.
        const float hz = 380 + 320 * std::sin(std::numbers::pi_v<float> * x) + 6 * std::sin(kTau * 5 * t);
        const float p = o.Next(hz);
        return 0.3f * Envelope(t, 1.4f, 0.15f, 0.4f) * (std::sin(p) + 0.2f * std::sin(2 * p));
    });
}

ClipPtr Groan() {
    Osc o;
    Noise n;
    return Synth("Zombie", 1.3f, [o, n](float t) mutable {
        const float p = o.Next(80 + 12 * std::sin(kTau * 1.5f * t));
        return 0.45f * Envelope(t, 1.3f, 0.2f, 0.4f) * (0.7f * Saw(p) + 0.3f * n.Low(0.05f));
    });
}

ClipPtr Rattle() {
    Noise n;
    return Synth("Skeleton", 0.6f, [n](float t) mutable {
        // The gate is open for the first quarter of each period of 1/17 s, about 15 ms of noise
        // and then 44 ms of silence.
        const float click = std::fmod(t * 17, 1.0f) < 0.25f ? 1.0f : 0.0f;
        return 0.4f * Envelope(t, 0.6f, 0.01f, 0.1f) * click * n.White();
    });
}

ClipPtr Hiss() {
    Noise n;
    return Synth("Spider", 0.7f, [n](float t) mutable {
        const float w = n.White();
        return 0.25f * Envelope(t, 0.7f, 0.05f, 0.3f) * (w - n.Low(0.5f));  // high-passed noise
    });
}

ClipPtr Thud(const std::string& name, float hz, float len, float noise) {
    Osc o;
    Noise n;
    return Synth(name, len, [o, n, hz, len, noise](float t) mutable {
        const float decay = std::exp(-t * 18);
        // The pitch starts at 2.5 times hz and drops quickly, which gives the knock: a thud of 140
        // Hz begins at 350.
        const float p = o.Next(hz * (1 + 1.5f * std::exp(-t * 40)));
        // noise is a share from 0 to 1; at 0.35 the sine keeps 0.65 of the mix.
        return 0.7f * Envelope(t, len, 0.002f, 0.03f) * decay * ((1 - noise) * std::sin(p) + noise * n.Low(0.4f));
    });
}

ClipPtr Crunch(const std::string& name, float len) {
    Noise n;
    return Synth(name, len, [n, len](float t) mutable {
        float a = 0;
        // Three bites that fade separately. The last factor is needed because the clamped exponent
        // alone would hold a bite at full level before its start.
        for (float at : {0.0f, 0.07f, 0.15f}) a += std::exp(-std::max(0.0f, t - at) * 30) * (t >= at ? 1.0f : 0.0f);
        return 0.5f * Envelope(t, len, 0.002f, 0.05f) * a * n.Low(0.6f);
    });
}

ClipPtr Blip() {
    Osc o;
    return Synth("Pickup", 0.22f, [o](float t) mutable {
        // The pitch steps up by a fifth at 0.09 s, while the oscillator's phase runs on.
        const float hz = t < 0.09f ? 660.0f : 990.0f;
        return 0.3f * Envelope(t, 0.22f, 0.005f, 0.08f) * std::sin(o.Next(hz));
    });
}

ClipPtr Music() {
    // Eight bars of a slow pentatonic figure over a soft drone, 16 s, ending where it begins.
    constexpr float kLen = 16;
    // 32 notes of half a second fill exactly the 16 s of kLen; these three have to change
    // together.
    constexpr float kBeat = 0.5f;
    // Semitones above middle C: 0 is 261.63 Hz, 9 is 440 Hz and 12 is the octave.
    static constexpr float notes[] = {0, 4, 7, 9, 7, 4, 2, 4, 0, 2, 4, 7, 9, 12, 9, 7,
                                      5, 9, 12, 14, 12, 9, 7, 9, 4, 7, 9, 12, 9, 7, 4, 2};
    return Synth("Music", kLen, [](float t) {
        const int beat = static_cast<int>(t / kBeat) % 32;
        const float local = std::fmod(t, kBeat);
        const float hz = 261.63f * std::pow(2.0f, notes[beat] / 12.0f);
        // Each note rises from zero within 10 ms and then fades to about 0.14 by the end of its
        // beat.
        const float pluck = std::exp(-local * 4) * std::min(1.0f, local / 0.01f);
        // The phase comes straight from t, which works without Osc because the pitch is constant
        // within a beat and the pluck is zero when it changes.
        const float tone = std::sin(kTau * hz * t) + 0.25f * std::sin(kTau * 2 * hz * t);
        const float drone = std::sin(kTau * 130.81f * t) + 0.5f * std::sin(kTau * 196.0f * t);
        const float edge = std::min(1.0f, std::min(t, kLen - t) / 0.05f);  // no click at the seam
        return 0.12f * pluck * tone + 0.03f * drone * edge;
    });
}

// The first use computes the whole table, so that call takes longer than later ones. Sheep and
// goat share one formula with different pitch and length.
std::map<std::string, ClipPtr>& Calls() {
    static std::map<std::string, ClipPtr> calls = {
        {"Cow", Moo()},          {"Sheep", Baa("Sheep", 290, 0.7f)}, {"Goat", Baa("Goat", 420, 0.5f)},
        {"Pig", Oink()},         {"Chicken", Cluck()},              {"Wolf", Howl()},
        {"Zombie", Groan()},     {"Skeleton", Rattle()},            {"Spider", Hiss()},
    };
    return calls;
}

void ShowState(Button& b) { b.label = Audio::Muted() ? Sounds::kSoundOff : Sounds::kSoundOn; }

// Keeps the toggle's label on the switch's state, also for copies of a template panel.
class SoundToggleLabel : public Behaviour<SoundToggleLabel> {
public:
    // Asks for the state each frame, so a change made elsewhere shows up too.
    void OnFrame() override {
        if (auto* b = Object().GetComponent<Button>()) ShowState(*b);
    }
};

}  // namespace

ClipPtr CreatureCall(const std::string& kind) {
    // Uses find because operator[] would add an empty entry for an unknown kind. Callers have to
    // expect null for such a kind.
    auto it = Calls().find(kind);
    if (it != Calls().end()) return it->second;
    Log::Error("No creature call for \"" + kind + "\"");
    return nullptr;
}

ClipPtr MusicLoop() {
    static const ClipPtr music = Music();
    return music;
}

void RegisterGameSounds() {
    // The statics keep one clip per cue; a further call registers the same clips again without
    // computing them.
    static const ClipPtr hit = Thud("Hit", 140, 0.18f, 0.35f);
    static const ClipPtr bite = Crunch("Bite", 0.25f);
    static const ClipPtr pickup = Blip();
    static const ClipPtr death = Thud("CreatureDeath", 70, 0.45f, 0.5f);
    static const ClipPtr place = Thud("BlockPlace", 220, 0.1f, 0.2f);
    static const ClipPtr breakClip = Crunch("BlockBreak", 0.3f);
    Audio::RegisterCue(Sounds::kHit, hit);
    Audio::RegisterCue(Sounds::kBite, bite);
    Audio::RegisterCue(Sounds::kPickup, pickup, 0.8f);
    Audio::RegisterCue(Sounds::kDeath, death);
    Audio::RegisterCue(Sounds::kBlockPlace, place, 0.7f);
    Audio::RegisterCue(Sounds::kBlockBreak, breakClip, 0.7f);
}

// The cues and the stored mute state are in place before the audio system exists. The caller owns
// the returned system.
std::unique_ptr<AudioSystem> StartGameAudio(Runtime& rt, bool headless) {
    RegisterGameSounds();
    ApplyStoredMute();
    return std::make_unique<AudioSystem>(rt, OpenAudioDevice(headless));
}

SceneObject* CreateMusicObject(Runtime& rt) {
    // Reusing the object that is found keeps a second call from starting the music twice.
    if (SceneObject* existing = rt.Find(Sounds::kMusicObject)) return existing;
    SceneObject* o = rt.CreateObject(Sounds::kMusicObject);
    o->AddComponent<SesCal>();
    auto* s = o->AddComponent<AudioSource>();
    s->clip = MusicLoop();
    s->loop = true;
    s->spatial = false;
    s->volume = 0.35f;
    s->playOnEnable = true;
    return o;
}

bool StoredMuted() { return Prefs::GetInt(Sounds::kMutedKey) != 0; }

// Changes the running state and the stored one together, so the choice is there at the next
// ApplyStoredMute.
void SetMutedAndStore(bool muted) {
    Audio::SetMuted(muted);
    Prefs::SetInt(Sounds::kMutedKey, muted ? 1 : 0);
}

void ApplyStoredMute() { Audio::SetMuted(StoredMuted()); }

Button* BuildMuteToggle(SceneObject& panel) {
    Runtime& rt = panel.Owner();
    // The child has to be of the panel's kind, a template under a template, as in menulook::Node.
    SceneObject* o = panel.IsTemplate() ? rt.CreateTemplate("Sound") : rt.CreateObject("Sound");
    o->transform().SetParent(&panel.transform(), false);
    auto* b = o->AddComponent<Button>();
    b->SetRect({0.5f, 0.5f}, {0.5f, 0.5f}, {-90, -140}, {90, -100});
    // Applied before ShowState, so the first label already matches the stored choice.
    ApplyStoredMute();
    ShowState(*b);
    // Captures nothing and does not touch the label, so it holds no pointer to this particular
    // button; SoundToggleLabel updates the text.
    b->onClick = [] { SetMutedAndStore(!Audio::Muted()); };
    o->AddComponent<SoundToggleLabel>();
    return b;
}

}  // namespace kv
