/*
 * Checks voice playback on two devices: a null device whose clock moves only through Update, which
 * makes times and volumes exact, and an SDL device run on SDL's dummy driver. Clips are loaded
 * first, from generated tones or a music file, and the returned ids start voices. Later calls
 * address a voice by its own id, so two voices can share a clip and still fade or stop separately.
 * A failed load or play returns -1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/platform/AssetsDirectory.h"

#include <SDL2/SDL.h>

using namespace engine;

TEST(AudioVoiceTest, LoopingTracksKeepTheirOwnVolumesAndCrossfade) {
  NullAudioDevice audio;
  const AudioClipId music = audio.LoadClipFromMemory("music", MakeToneWav(2.0f, 220));
  const AudioClipId ambience = audio.LoadClipFromMemory("ambience", MakeToneWav(1.0f, 330));
  ASSERT_GE(music, 0);
  EXPECT_NEAR(audio.ClipLength(music), 2.0f, 1e-3f);
  const VoiceId a = audio.Play(music, 0.8f, true);
  const VoiceId b = audio.Play(ambience, 0.0f, true);
  // The last argument of FadeTo is a speed in volume per second, not a duration: 0.8 / 2.0 takes
  // 0.4 s.
  audio.FadeTo(a, 0.0f, 2.0f);  // out in 0.4 s
  audio.FadeTo(b, 0.5f, 1.0f);  // in over 0.5 s
  for (int i = 0; i < 3; ++i) audio.Update(0.1f);
  // After 0.3 s the voices stand at 0.8 − 0.6 = 0.2 and 0 + 0.3 = 0.3, both still short of their
  // targets.
  EXPECT_NEAR(audio.Volume(a), 0.2f, 1e-5f);
  EXPECT_NEAR(audio.Volume(b), 0.3f, 1e-5f);
  for (int i = 0; i < 30; ++i) audio.Update(0.1f);
  EXPECT_FLOAT_EQ(audio.Volume(a), 0.0f);
  EXPECT_FLOAT_EQ(audio.Volume(b), 0.5f);
  EXPECT_TRUE(audio.IsPlaying(a)) << "a silent loop keeps its place";
  // 3.3 s have passed in total, so the 1 s loop is 0.3 s into its fourth round with 0.7 s left.
  EXPECT_NEAR(audio.TimeLeft(b), 1.0f - std::fmod(3.3f, 1.0f), 1e-3f);
  audio.SetMuted(true);
  EXPECT_FLOAT_EQ(audio.Volume(b), 0.5f) << "muting keeps the volume to come back to";
  audio.StopAll();
  EXPECT_EQ(audio.PlayingCount(), 0);
}

TEST(AudioVoiceTest, OneShotsEndByThemselvesAndFadeOverTheirLastMoments) {
  NullAudioDevice audio;
  const AudioClipId hit = audio.LoadClipFromMemory("hit", MakeToneWav(0.5f, 880));
  const VoiceId v = audio.PlayOneShot(hit, 1.0f, 0.2f);
  ASSERT_GE(v, 0);
  audio.Update(0.4f);
  EXPECT_TRUE(audio.IsPlaying(v));
  EXPECT_NEAR(audio.TimeLeft(v), 0.1f, 1e-4f);
  // Slightly more than the 0.1 s left, so rounding cannot keep the voice alive.
  audio.Update(0.11f);
  EXPECT_FALSE(audio.IsPlaying(v));
  EXPECT_EQ(audio.Play(99, 1, false), -1) << "an unknown clip plays nothing";
  // Three bytes cannot hold a WAV header, so the load fails and the error names the clip.
  EXPECT_EQ(audio.LoadClipFromMemory("junk", {1, 2, 3}), -1);
  EXPECT_NE(audio.LastError().find("cannot read sound junk"), std::string::npos);
}

TEST(AudioVoiceTest, SdlMixerPlaysOnTheDummyDriver) {
  // Has to come before Open, because SDL reads the variable when it starts its audio. The dummy
  // driver needs no sound hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudioDevice audio;
  if (!audio.Open()) GTEST_SKIP() << "SDL2_mixer would not open: " << audio.LastError();
  const AudioClipId tone = audio.LoadClipFromMemory("tone", MakeToneWav(0.3f, 440));
  ASSERT_GE(tone, 0) << audio.LastError();
  const VoiceId music = audio.Play(tone, 0.6f, true);
  const VoiceId effect = audio.PlayOneShot(tone, 1.0f);
  ASSERT_GE(music, 0);
  ASSERT_GE(effect, 0);
  EXPECT_EQ(audio.PlayingCount(), 2);
  audio.SetVolume(music, 0.25f);
  EXPECT_FLOAT_EQ(audio.Volume(music), 0.25f);
  EXPECT_FLOAT_EQ(audio.Volume(effect), 1.0f) << "each voice has its own volume";
  audio.Stop(music);
  EXPECT_FALSE(audio.IsPlaying(music));

  // Music is streamed through SDL2_mixer's music stream, each track with its own volume, and the
  // same loop may play twice.
  const std::string ogg = (AssetsDirectory() / "sounds" / "music_daily_ui.ogg").string();
  const AudioClipId loop = audio.LoadClip(ogg);
  ASSERT_GE(loop, 0) << audio.LastError();
  EXPECT_GT(audio.ClipLength(loop), 30.0f);
  NullAudioDevice null;
  EXPECT_FLOAT_EQ(null.ClipLength(null.LoadClip(ogg)), audio.ClipLength(loop)) << "both devices see the same length";
  const VoiceId first = audio.Play(loop, 0.0f, true);
  const VoiceId second = audio.Play(loop, 0.5f, true);
  ASSERT_GE(first, 0) << audio.LastError();
  ASSERT_GE(second, 0) << audio.LastError();
  audio.FadeTo(first, 1.0f, 10.0f);
  SDL_Delay(50);  // the audio thread mixes meanwhile
  audio.Update(0.05f);
  // The fade follows the time given to Update, not the real delay: 10 · 0.05 = 0.5. Counting both
  // would already have reached 1.
  EXPECT_NEAR(audio.Volume(first), 0.5f, 1e-5f);
  EXPECT_TRUE(audio.IsPlaying(first));
  EXPECT_TRUE(audio.IsPlaying(second));
  audio.Stop(first);
  EXPECT_FALSE(audio.IsPlaying(first));
  // Both voices play the same clip, so stopping one must not stop the other.
  EXPECT_TRUE(audio.IsPlaying(second));
  EXPECT_EQ(audio.LoadClip("/nonexistent/music.ogg"), -1);
  EXPECT_NE(audio.LastError().find("cannot read sound /nonexistent/music.ogg"), std::string::npos) << audio.LastError();
}
