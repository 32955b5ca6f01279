// The mixer through the silent device: sources play, loop, stop and follow their enabled flag;
// distance and side from the listener; mute; cues.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"

namespace kv {
namespace {

// Drives the mixer by hand and checks what comes out. Clips hold one constant value, mostly at the
// device's own rate, so the peak of a mixed block shows the gain that was applied. A test builds a
// source, starts it and calls Mix; playback moves on by the frames mixed, so the order and sizes
// of those calls matter. Mute, master volume and cues are static state that outlives a test, so
// the fixture resets them.
ClipPtr Tone(int samples, float value = 0.5f) {
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = 22050;
    c->samples.assign(static_cast<std::size_t>(samples), value);
    return c;
}

struct AudioTest : testing::Test {
    Runtime rt;
    // Borrowed: the system owns the device, so this pointer is good only while system lives.
    SilentAudioDevice* device = nullptr;
    // Declared after rt so that it is destroyed before the runtime it was built with.
    std::unique_ptr<AudioSystem> system;
    SceneObject* ear = nullptr;

    void SetUp() override {
        Time::Reset();
        Audio::SetMuted(false);
        Audio::SetMasterVolume(1);
        Audio::ClearCues();
        auto d = std::make_unique<SilentAudioDevice>(22050);
        device = d.get();
        system = std::make_unique<AudioSystem>(rt, std::move(d));
        ear = rt.CreateObject("ear");
        ear->AddComponent<AudioListener>();
    }
    void TearDown() override {
        Audio::SetMuted(false);
        Audio::ClearCues();
    }
    AudioSource* Source(glm::vec3 at, ClipPtr clip, bool spatial = true) {
        SceneObject* o = rt.CreateObject("source");
        o->transform().SetPosition(at);
        auto* s = o->AddComponent<AudioSource>();
        s->clip = std::move(clip);
        s->spatial = spatial;
        return s;
    }
    // Peak of the left and right channels over one mix of n frames.
    glm::vec2 Mix(int n = 64) {
        // Samples are interleaved, left then right. Each call moves playback on, so two calls in a
        // row hear consecutive parts of a clip.
        std::vector<float> out;
        system->Mix(n, out);
        glm::vec2 peak(0);
        for (int i = 0; i < n; ++i) peak = glm::max(peak, glm::abs(glm::vec2(out[2 * i], out[2 * i + 1])));
        return peak;
    }
};

TEST_F(AudioTest, TheSilentDeviceTakesFramesAtThePaceOfRealTime) {
    auto* s = Source({0, 0, 0}, Tone(100000));
    s->Play();
    // 0.75 s at 22050 Hz is 16537.5 frames; the integer expression below expects 16537, the half
    // frame dropped.
    rt.step(0.5);
    rt.step(0.25);
    EXPECT_EQ(device->FramesSubmitted(), 22050 * 3 / 4);
    EXPECT_NEAR(device->Peak(), 0.5f, 1e-5f);
    EXPECT_NEAR(s->time(), 0.75, 1e-3);
}

TEST_F(AudioTest, AClipPlaysToItsEndOnceOrLoops) {
    auto* once = Source({0, 0, 0}, Tone(100));
    once->Play();
    EXPECT_GT(Mix(60).x, 0);
    EXPECT_TRUE(once->isPlaying());
    // Only 40 of the 100 samples are left, so this block runs past the end and the source stops by
    // itself.
    Mix(60);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_EQ(Mix(10).x, 0);
    once->loop = true;
    once->Play();
    // Ten full passes over the 100 samples; without the loop flag the source would have ended in
    // the first.
    Mix(1000);
    EXPECT_TRUE(once->isPlaying());
    EXPECT_GT(Mix(10).x, 0);
    once->Stop();
    EXPECT_EQ(Mix(10).x, 0);
}

TEST_F(AudioTest, VolumeScalesAndMuteSilencesEverything) {
    auto* s = Source({0, 0, 0}, Tone(10000), false);
    s->volume = 0.5f;
    s->Play();
    // Not spatial, so only volume counts: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(Mix().x, 0.25f, 1e-5f);
    Audio::SetMuted(true);
    EXPECT_EQ(Mix(), glm::vec2(0));
    EXPECT_TRUE(s->isPlaying());  // muting does not stop the music: it comes back where it is
    Audio::SetMuted(false);
    EXPECT_NEAR(Mix().y, 0.25f, 1e-5f);
}

TEST_F(AudioTest, DistanceLowersASpatialSoundAndBeyondItsRangeItIsSilent) {
    struct Case {
        float distance;
        float gain;
    };
    // Full gain up to the near distance 1, then 1 / distance up to and including the range 30, and
    // zero beyond it.
    const Case cases[] = {{0.5f, 1}, {1, 1}, {2, 0.5f}, {10, 0.1f}, {30, 1.0f / 30}, {31, 0}};
    for (const Case& k : cases) EXPECT_NEAR(AudioSystem::DistanceGain(k.distance, 1, 30), k.gain, 1e-5f) << k.distance;
    auto* near = Source({0, 0, 2}, Tone(10000));  // straight ahead: both ears alike
    near->Play();
    // At distance 2 the gain is 0.5, and 0.5 * 0.5 = 0.25 in each ear.
    const glm::vec2 g = Mix();
    EXPECT_NEAR(g.x, 0.25f, 1e-4f);
    EXPECT_NEAR(g.y, 0.25f, 1e-4f);
    near->transform().SetPosition({0, 0, 40});
    EXPECT_EQ(Mix(), glm::vec2(0));
}

TEST_F(AudioTest, ASoundOnTheRightIsLouderInTheRightSpeakerAndTurningTheListenerSwapsThem) {
    auto* s = Source({3, 0, 0}, Tone(10000));
    s->Play();
    glm::vec2 g = Mix();
    // Compares the ears by ratio, so the test does not depend on the exact panning curve.
    EXPECT_GT(g.y, g.x * 3);
    ear->transform().SetEulerAngles({0, 180, 0});  // now it is on the left
    g = Mix();
    EXPECT_GT(g.x, g.y * 3);
}

TEST_F(AudioTest, WithoutAListenerTheMainCameraHears) {
    Destroy(ear);
    // Gives the runtime a step to carry out the destroy before anything is mixed.
    rt.step(0.01);
    SceneObject* cam = rt.CreateObject("Main Camera");
    Camera::main = cam->AddComponent<Camera>();
    cam->transform().SetPosition({100, 0, 0});
    auto* s = Source({0, 0, 0}, Tone(10000));
    s->Play();
    EXPECT_EQ(Mix(), glm::vec2(0));  // 100 units away
    cam->transform().SetPosition({0, 0, -1});
    EXPECT_GT(Mix().x, 0.4f);
    // Static, so it must not keep pointing at a camera whose runtime ends with this test.
    Camera::main = nullptr;
}

TEST_F(AudioTest, PlayOnEnableStartsWhenSwitchedOnAndDisablingStops) {
    auto* s = Source({0, 0, 0}, Tone(100000));
    s->playOnEnable = true;
    s->enabled = false;
    EXPECT_EQ(Mix().x, 0);
    EXPECT_FALSE(s->isPlaying());
    s->enabled = true;
    EXPECT_GT(Mix().x, 0);
    s->enabled = false;
    // A mix stands between each change of the flag and its check, giving the system a pass in
    // which to act on it.
    Mix();
    EXPECT_FALSE(s->isPlaying());
    s->Object().SetActive(true);
    s->enabled = true;
    Mix();
    EXPECT_TRUE(s->isPlaying());  // each switch-on plays it again
}

TEST_F(AudioTest, ADestroyedSourceLeavesTheMixAndACopyDoesNotTakeThePlayback) {
    auto* s = Source({0, 0, 0}, Tone(100000));
    s->Play();
    // Moves the original well past zero, so a copied playback position would show in the clone's
    // time.
    Mix(1000);
    SceneObject* copy = rt.Clone(s->Object());
    auto* c = copy->GetComponent<AudioSource>();
    EXPECT_FALSE(c->isPlaying());
    EXPECT_EQ(c->time(), 0);
    Destroy(&s->Object());
    rt.step(0.01);
    EXPECT_EQ(Mix().x, 0);
}

TEST_F(AudioTest, CuesPlayOnceAtAPointAndAnUnknownCueIsLoggedOnce) {
    Audio::RegisterCue("Hit", Tone(200), 0.5f);
    Audio::PlayCue("Hit", {0, 0, 2});
    EXPECT_EQ(system->OneShotsPlaying(), 1);
    // Tone 0.5, cue volume 0.5 and distance gain 0.5 multiply to 0.125.
    EXPECT_NEAR(Mix(100).x, 0.125f, 1e-4f);
    Mix(200);
    EXPECT_EQ(system->OneShotsPlaying(), 0);
    LogCapture log;
    Audio::PlayCue("Nothing", {0, 0, 0});
    Audio::PlayCue("Nothing", {0, 0, 0});
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    // Nothing is mixed in this loop, so no cue can end and free a place; the five extra calls must
    // not raise the count.
    for (int i = 0; i < AudioSystem::kMaxOneShots + 5; ++i) Audio::PlayCueFlat("Hit");
    EXPECT_EQ(system->OneShotsPlaying(), AudioSystem::kMaxOneShots);
}

TEST_F(AudioTest, WithoutAnAudioSystemCuesAreDroppedQuietly) {
    Audio::RegisterCue("Hit", Tone(200));
    system.reset();
    LogCapture log;
    Audio::PlayCue("Hit", {0, 0, 0});
    Audio::PlayCue("Unknown", {0, 0, 0});
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(AudioTest, AClipAtAnotherRateIsResampled) {
    auto c = std::make_shared<AudioClip>();
    c->sampleRate = 11025;  // half the device's rate: each sample lasts two frames
    c->samples.assign(100, 0.3f);
    auto* s = Source({0, 0, 0}, c, false);
    s->Play();
    // 100 samples at half rate last 200 frames: 150 leave it playing, 60 more take it past the
    // end.
    Mix(150);
    EXPECT_TRUE(s->isPlaying());
    Mix(60);
    EXPECT_FALSE(s->isPlaying());
}

}  // namespace
}  // namespace kv
