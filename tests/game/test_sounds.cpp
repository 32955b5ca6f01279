// The game's generated sounds, its cues, the music object and the stored sound switch.
#include <gtest/gtest.h>

#include <cmath>

#include "game/Sounds.h"
#include "platform/Files.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/ui/Widgets.h"
#include "tests/support/TempFolder.h"

namespace kv {
namespace {

// Checks generated clips by their samples and the sound switch by its effects. Peak, the largest
// absolute sample of a clip or 0 for an empty one, serves the loudness limits. The switch tests
// follow one choice through three places: the static mute state of Audio, the stored pref and the
// button's label. Because the first two outlast a test, the fixture resets them around each one.
float Peak(const AudioClip& c) {
    float p = 0;
    for (float s : c.samples) p = std::max(p, std::abs(s));
    return p;
}

// The clips must be registered before a cue can be looked up. A peak above 0.1 rules out silence
// and one above 1 would clip; first and last samples under 0.05 keep the sound from clicking as it
// starts or stops.
TEST(Sounds, EveryCallAndCueIsAShortAudibleClipThatStartsAndEndsQuietly) {
    RegisterGameSounds();
    std::vector<ClipPtr> clips;
    for (const char* k : {"Sheep", "Wolf", "Zombie", "Cow", "Spider", "Pig", "Goat", "Chicken", "Skeleton"})
        clips.push_back(CreatureCall(k));
    for (const std::string& cue : {Sounds::kHit, Sounds::kBite, Sounds::kPickup, Sounds::kDeath, Sounds::kBlockPlace,
                                   Sounds::kBlockBreak})
        clips.push_back(Audio::CueClip(cue));
    for (const ClipPtr& c : clips) {
        ASSERT_TRUE(c);
        EXPECT_GT(c->Length(), 0.05) << c->name;
        EXPECT_LT(c->Length(), 2.0) << c->name;
        EXPECT_GT(Peak(*c), 0.1f) << c->name;
        EXPECT_LE(Peak(*c), 1.0f) << c->name;
        EXPECT_LT(std::abs(c->samples.front()), 0.05f) << c->name;
        EXPECT_LT(std::abs(c->samples.back()), 0.05f) << c->name;
    }
    // An unknown kind gives a null clip, not a default call.
    EXPECT_EQ(CreatureCall("Dragon"), nullptr);
}

// In a loop the last sample is followed by the first, so a step of less than 0.02 between them is
// what keeps the seam from being heard.
TEST(Sounds, TheMusicIsAQuietLoopWithoutAClickAtItsSeam) {
    const ClipPtr m = MusicLoop();
    EXPECT_GE(m->Length(), 8);
    EXPECT_LT(Peak(*m), 0.5f);
    EXPECT_LT(std::abs(m->samples.back() - m->samples.front()), 0.02f);
}

struct SoundSwitchTest : testing::Test {
    test::TempFolder folder;
    Runtime rt;
    void SetUp() override {
        Files::SetDataFolder(folder / "data");
        ASSERT_TRUE(Prefs::Open(folder.Path()));
        // The mute state is static, so it is reset before the test as well as after it, whatever
        // an earlier test left behind.
        Audio::SetMuted(false);
    }
    void TearDown() override {
        Prefs::Close();
        Audio::SetMuted(false);
    }
};

// The mute state and the stored number change within the click itself, while the label is read
// only after a frame has been stepped. The second click must undo all three.
TEST_F(SoundSwitchTest, TheToggleSwitchesTheSoundStoresItAndShowsTheState) {
    SceneObject* panel = rt.CreateObject("Settings");
    Button* b = BuildMuteToggle(*panel);
    EXPECT_EQ(b->Object().transform().Parent(), &panel->transform());
    EXPECT_EQ(b->label, Sounds::kSoundOn);
    b->onClick();
    EXPECT_TRUE(Audio::Muted());
    EXPECT_EQ(Prefs::GetInt(Sounds::kMutedKey), 1);
    rt.step(0.02);
    EXPECT_EQ(b->label, Sounds::kSoundOff);
    b->onClick();
    EXPECT_FALSE(Audio::Muted());
    EXPECT_EQ(Prefs::GetInt(Sounds::kMutedKey), 0);
    rt.step(0.02);
    EXPECT_EQ(b->label, Sounds::kSoundOn);
}

// The choice is stored before the audio starts, as after an earlier run. The returned owner is
// held in a local so that the audio system is still alive when Current is compared with it.
TEST_F(SoundSwitchTest, AStoredChoiceIsAppliedWhenTheAudioStarts) {
    Prefs::SetInt(Sounds::kMutedKey, 1);
    auto audio = StartGameAudio(rt, true);
    EXPECT_TRUE(Audio::Muted());
    EXPECT_TRUE(Audio::HasCue(Sounds::kHit));
    EXPECT_EQ(AudioSystem::Current(), audio.get());
}

TEST_F(SoundSwitchTest, TheMusicObjectIsMadeOnceAndLoopsFlatFromTheStart) {
    auto audio = StartGameAudio(rt, true);
    SceneObject* music = CreateMusicObject(rt);
    // A second call hands back the object that is already there, so entering a scene again does
    // not start the music twice.
    EXPECT_EQ(CreateMusicObject(rt), music);
    auto* s = music->GetComponent<AudioSource>();
    EXPECT_TRUE(s->loop);
    EXPECT_FALSE(s->spatial);
    rt.step(0.1);
    EXPECT_TRUE(s->isPlaying());
    // Starting from 0.1 seconds in, a step of the full clip length goes past its end, so a source
    // that did not loop would have stopped by now.
    rt.step(MusicLoop()->Length());
    EXPECT_TRUE(s->isPlaying());
}

}  // namespace
}  // namespace kv
