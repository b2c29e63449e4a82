/*
 * Runs an AudioManager on a headless engine with a fake audio device and in-memory preferences,
 * then checks what the device would play. Make builds the manager and steps one frame so that its
 * music sources exist; preferences a test wants loaded must be stored before that call. Afterwards
 * time moves only when the test steps the backend, so fades, delays and clip endings are checked
 * at known moments. Music is judged by the volume of four permanent voices, effects by the SEs
 * list and by the child objects named "SE".
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/GameMode.h"
#include "engine/audio/AudioDevice.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "services/AudioManager.h"

using namespace jamgrid;

namespace {

constexpr float EPS = 1e-4f;

// Ten frames a second keeps the fade arithmetic readable: music moves 0.025 per frame.
struct AudioManagerTest : ::testing::Test {
  engine::HeadlessBackend h{1080, 1920, 0.1};
  engine::NullAudioDevice device;
  engine::MemoryPreferenceStore prefs;
  // Result of the pick callback handed to the manager. The callback reads this field when it is
  // called, so a test can change it after Make.
  int nextPick = 0;
  AudioManager* audio = nullptr;

  // Made on demand, so a test can store settings first.
  AudioManager& Make(std::string folder = AudioManager::DefaultSoundsFolder()) {
    engine::SceneObject* object = h.GetScene().CreateObject("AudioManager");
    audio = object->AddComponent<AudioManager>(device, prefs, folder, [this](int) { return nextPick; });
    h.Step();  // Start: the music sources
    return *audio;
  }
  // Asks the device, not the component, so the tests compare the volume that reaches the voice.
  // The source must still exist.
  float Vol(const AudioSource* s) const { return device.Volume(s->Voice()); }
  // Counts effect objects by name because the music objects are children of the same parent.
  // Objects already marked destroyed are skipped, as they can still be listed as children.
  size_t SeObjects() const {
    size_t n = 0;
    for (size_t i = 0; i < audio->Object().ChildCount(); ++i)
      if (audio->Object().Child(i)->Name() == "SE" && !audio->Object().Child(i)->IsDestroyed()) ++n;
    return n;
  }
  // Builds a clip of known length in memory, so tests on fades and endings do not depend on the
  // length of a sound file.
  engine::AudioClipId Tone(float seconds) {
    return device.LoadClipFromMemory("tone", engine::MakeToneWav(seconds, 440));
  }
};

}  // namespace

TEST_F(AudioManagerTest, FourLoopingTracksStartSilentInOrder) {
  Make();
  const char* names[] = {"BGM_music_basic_game", "BGM_music_basic_ui", "BGM_music_daily_game", "BGM_music_daily_ui"};
  AudioSource* sources[] = {audio->BasicGameBGMSource, audio->BasicUIBGMSource, audio->DailyGameBGMSource,
                            audio->DailyUIBGMSource};
  ASSERT_EQ(audio->Object().ChildCount(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(audio->Object().Child(static_cast<size_t>(i))->Name(), names[i]);
    ASSERT_NE(sources[i], nullptr);
    // The tracks run from the start at volume 0 rather than waiting to be played; a later change
    // of music then only has to move volumes.
    EXPECT_TRUE(sources[i]->IsPlaying());
    EXPECT_TRUE(sources[i]->Loop());
    EXPECT_FLOAT_EQ(Vol(sources[i]), 0.0f);
  }
  EXPECT_EQ(AudioManager::Instance(), audio);
}

TEST_F(AudioManagerTest, MenuToGameCrossfadesAtAQuarterPerSecond) {
  Make();
  audio->PlayUIBGM(GameMode::Basic);
  // A full rise to 0.6 at 0.25 per second takes 2.4 s, so 2.6 s leaves two spare frames.
  h.StepSeconds(2.6);
  ASSERT_NEAR(Vol(audio->BasicUIBGMSource), AudioManager::BGMVolume, EPS);

  audio->PlayGameBGM(GameMode::Basic);
  h.StepSeconds(1.2);  // halfway: both at 0.3
  EXPECT_NEAR(Vol(audio->BasicUIBGMSource), 0.3f, 0.01f);
  EXPECT_NEAR(Vol(audio->BasicGameBGMSource), 0.3f, 0.01f);
  EXPECT_NEAR(Vol(audio->BasicUIBGMSource) + Vol(audio->BasicGameBGMSource), 0.6f, 0.01f);
  h.StepSeconds(1.1);  // 2.3 s: not quite there
  // After 2.3 s each volume has moved 0.575 of the 0.6, so about 0.025, one frame's step, is still
  // to go on both tracks.
  EXPECT_GT(Vol(audio->BasicUIBGMSource), 0.0f);
  EXPECT_LT(Vol(audio->BasicGameBGMSource), AudioManager::BGMVolume);
  h.StepSeconds(0.2);  // 2.5 s: done, and held exactly at the targets
  // Exact comparison is meant here: 25 steps of 0.025 would make 0.625, so this fails if a fade
  // overshoots its target instead of stopping on it.
  EXPECT_FLOAT_EQ(Vol(audio->BasicUIBGMSource), 0.0f);
  EXPECT_FLOAT_EQ(Vol(audio->BasicGameBGMSource), AudioManager::BGMVolume);
  EXPECT_FLOAT_EQ(Vol(audio->DailyGameBGMSource), 0.0f);
  EXPECT_FLOAT_EQ(Vol(audio->DailyUIBGMSource), 0.0f);
  // The menu track keeps looping silently, ready to come back.
  EXPECT_TRUE(audio->BasicUIBGMSource->IsPlaying());
}

// The cases share one manager and run in sequence, so each starts from the volumes the previous
// one left. Tutorial, Basic and Challenge share the basic tracks; Daily has its own pair.
TEST_F(AudioManagerTest, EachModeRaisesItsOwnTrack) {
  Make();
  struct Case {
    bool game;
    GameMode mode;
    // Pointer to member, so the table can name the track expected at full volume and the loop can
    // compare all four sources against it.
    AudioSource* AudioManager::*wanted;
  };
  const Case cases[] = {
      {true, GameMode::Tutorial, &AudioManager::BasicGameBGMSource},
      {true, GameMode::Basic, &AudioManager::BasicGameBGMSource},
      {true, GameMode::Challenge, &AudioManager::BasicGameBGMSource},
      {true, GameMode::Daily, &AudioManager::DailyGameBGMSource},
      {false, GameMode::Challenge, &AudioManager::BasicUIBGMSource},
      {false, GameMode::Daily, &AudioManager::DailyUIBGMSource},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.game ? "game " : "menu ") + GameModeName(c.mode));
    if (c.game)
      audio->PlayGameBGM(c.mode);
    else
      audio->PlayUIBGM(c.mode);
    // Longer than the 2.4 s of a full crossfade, so the track of the previous case has reached
    // zero before the check.
    h.StepSeconds(3);
    for (AudioSource* s : {audio->BasicGameBGMSource, audio->BasicUIBGMSource, audio->DailyGameBGMSource,
                           audio->DailyUIBGMSource})
      EXPECT_FLOAT_EQ(Vol(s), s == audio->*c.wanted ? AudioManager::BGMVolume : 0.0f);
  }
  // The last case left the daily menu track at full volume, so this shows that stopping fades down
  // a track that is really sounding.
  audio->StopBGM();
  h.StepSeconds(3);
  EXPECT_FLOAT_EQ(Vol(audio->DailyUIBGMSource), 0.0f);
}

TEST_F(AudioManagerTest, DelayedChangeGivesWayToALaterOne) {
  Make();
  audio->PlayBGMAfter(false, GameMode::Daily, 1.5f);
  h.StepSeconds(0.5);
  audio->PlayGameBGM(GameMode::Basic);
  h.StepSeconds(3);
  // The target is checked as well as the volume, since a late change would show in the target
  // before the fade had moved far.
  EXPECT_FLOAT_EQ(audio->TargetDailyUIVolume(), 0.0f);
  EXPECT_FLOAT_EQ(Vol(audio->DailyUIBGMSource), 0.0f);
  EXPECT_FLOAT_EQ(Vol(audio->BasicGameBGMSource), AudioManager::BGMVolume);

  // Not overtaken: it happens after the delay, not before.
  audio->StopBGM();
  audio->PlayBGMAfter(true, GameMode::Daily, 1.5f);
  // Stops 0.15 s short of the delay, and the next step ends 0.15 s past it. Both gaps are wider
  // than one 0.1 s frame, so rounding to whole frames cannot decide the result.
  h.StepSeconds(1.35);
  EXPECT_FLOAT_EQ(audio->TargetDailyGameVolume(), 0.0f);
  h.StepSeconds(0.3);
  EXPECT_FLOAT_EQ(audio->TargetDailyGameVolume(), AudioManager::BGMVolume);
}

// Off takes effect within one frame, while on starts a normal fade from zero. The wanted track is
// remembered in between: no new play request is made before the music returns.
TEST_F(AudioManagerTest, MusicSwitchSilencesAtOnceAndFadesBackIn) {
  Make();
  EXPECT_TRUE(audio->IsBGMOn());
  audio->PlayUIBGM(GameMode::Basic);
  h.StepSeconds(3);

  audio->SetBGMOn(false);
  // The default of -1 tells a stored 0 apart from a key that was never written.
  EXPECT_EQ(prefs.GetInt("BGM_ON", -1), 0);
  h.Step();
  EXPECT_FLOAT_EQ(Vol(audio->BasicUIBGMSource), 0.0f);

  audio->SetBGMOn(true);
  EXPECT_EQ(prefs.GetInt("BGM_ON", -1), 1);
  h.StepSeconds(1.0);
  EXPECT_NEAR(Vol(audio->BasicUIBGMSource), 0.25f, 0.01f);
  // 2.5 s in all since switching on: 0.25 per second would give 0.625, held at the 0.6 target.
  h.StepSeconds(1.5);
  EXPECT_FLOAT_EQ(Vol(audio->BasicUIBGMSource), AudioManager::BGMVolume);

  // An advert pauses the music the same way; effects are not touched.
  audio->Pause();
  h.Step();
  EXPECT_FLOAT_EQ(Vol(audio->BasicUIBGMSource), 0.0f);
  audio->Resume();
  // Four frames of 0.025 give 0.1, so after a pause the music climbs from zero and does not jump
  // back to its old volume.
  h.StepSeconds(0.4);
  EXPECT_NEAR(Vol(audio->BasicUIBGMSource), 0.1f, 0.01f);
}

TEST_F(AudioManagerTest, StoredSwitchesAreReadAtStart) {
  prefs.SetInt("BGM_ON", 0);
  prefs.SetInt("SFX_ON", 0);
  Make();
  EXPECT_FALSE(audio->IsBGMOn());
  EXPECT_FALSE(audio->IsSFXOn());
  audio->PlayUIBGM(GameMode::Basic);
  h.StepSeconds(1);
  // With music on, one second would have brought this track to 0.25.
  EXPECT_FLOAT_EQ(Vol(audio->BasicUIBGMSource), 0.0f);

  // Effects off: nothing is made, not even for a valid clip.
  audio->PlayGameClear();
  audio->PlayButtonSound(ButtonSound::OK);
  audio->PlaySE({Tone(1), "tone"}, glm::vec3(1, 2, 3), 1.0f);
  EXPECT_EQ(SeObjects(), 0u);
  EXPECT_TRUE(audio->SEs.empty());

  audio->SetSFXOn(true);
  EXPECT_EQ(prefs.GetInt("SFX_ON", -1), 1);
  // The switch acts at the moment of playing. Exactly one object appears, so the effects requested
  // while it was off were dropped, not queued.
  audio->PlayGameClear();
  EXPECT_EQ(SeObjects(), 1u);
}

// Two copies of a 3 s clip differ only in the fade flag. The fading one follows its volume times
// the square root of the seconds left, once less than a second remains; the other stays level to
// its end.
TEST_F(AudioManagerTest, EffectFadesOutOverItsLastSecondAndIsRemoved) {
  Make();
  const SoundClip clip{Tone(3), "tone"};
  audio->PlaySE(clip, glm::vec3(1, 2, 3), 0.8f, 1.0f, true);
  audio->PlaySE(clip, glm::vec3(0), 0.8f, 1.0f, false);
  ASSERT_EQ(audio->SEs.size(), 2u);
  // These pointers are good only while the effects play. Once the clips end their objects are
  // destroyed, so neither may be read after the last volume check.
  AudioSource* fading = audio->SEs[0].source;
  AudioSource* plain = audio->SEs[1].source;
  EXPECT_EQ(fading->Object().Name(), "SE");
  EXPECT_EQ(fading->Object().Parent(), &audio->Object());
  EXPECT_FLOAT_EQ(fading->Object().GetTransform().Position().y, 2.0f);

  // 1.1 s are left, just before the fade begins, so the volume must still be the full 0.8.
  h.StepSeconds(1.9);
  EXPECT_FLOAT_EQ(Vol(fading), 0.8f);
  h.StepSeconds(0.6);  // 2.5 s in: half a second left
  EXPECT_NEAR(Vol(fading), 0.8f * std::sqrt(fading->TimeLeft()), 1e-3f);
  // Half a second left gives 0.8 × 0.707, about 0.57. The wider tolerance allows for the clip's
  // position being off by a fraction of a frame.
  EXPECT_NEAR(Vol(fading), 0.8f * std::sqrt(0.5f), 0.02f);
  EXPECT_FLOAT_EQ(Vol(plain), 0.8f);
  h.StepSeconds(0.3);
  EXPECT_LT(Vol(fading), 0.8f * std::sqrt(0.25f));

  // 3.1 s in, past the end of the clip. The list is empty at once, but the objects are counted
  // after one more step.
  h.StepSeconds(0.3);
  EXPECT_TRUE(audio->SEs.empty());
  h.Step();
  EXPECT_EQ(SeObjects(), 0u);
  EXPECT_EQ(device.PlayingCount(), 4);  // only the music is left
}

TEST_F(AudioManagerTest, EffectVolumesAndWhichClipPlays) {
  Make();
  audio->PlayButtonSound(ButtonSound::OK);
  audio->PlayButtonSound(ButtonSound::Cancel);
  audio->PlayButtonSound(static_cast<ButtonSound>(7));  // plays nothing
  audio->PlayGameClear();
  audio->PlaySE({Tone(1), "tone"}, glm::vec3(0), 3.0f);  // clamped
  // Five requests make four entries because the unknown button value adds none. The entries keep
  // the order of the calls, which the index into the table below relies on.
  ASSERT_EQ(audio->SEs.size(), 4u);
  struct Expect {
    const SoundClip& clip;
    float volume;
  };
  const Expect expected[] = {{audio->ButtonOK, AudioManager::ButtonVolume},
                             {audio->ButtonCancel, AudioManager::ButtonVolume},
                             {audio->GameClear, AudioManager::SEVolume}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].clip.Name);
    EXPECT_EQ(audio->SEs[i].source->Clip().Id, expected[i].clip.Id);
    EXPECT_FLOAT_EQ(Vol(audio->SEs[i].source), expected[i].volume);
    EXPECT_FALSE(audio->SEs[i].fadeout);
  }
  EXPECT_FLOAT_EQ(Vol(audio->SEs[3].source), 1.0f);
}

TEST_F(AudioManagerTest, BlockHitsPickFromTheSkinSounds) {
  Make();
  audio->SetBlockSounds({"block_wood_1", "block_wood_2", "block_wood_3"});
  ASSERT_EQ(audio->BlockBlockSFXs.size(), 3u);
  // Index 2 selects the third name, block_wood_3.
  nextPick = 2;
  audio->PlayBlockBlockSound(glm::vec3(0, 1, 0), 0.4f);
  ASSERT_EQ(audio->SEs.size(), 1u);
  EXPECT_EQ(audio->SEs[0].source->Clip().Name, "block_wood_3");
  EXPECT_FLOAT_EQ(Vol(audio->SEs[0].source), 0.4f);

  // nextPick is still 2, which has no entry in an empty list, so the manager must return without
  // using it. The one effect counted is the earlier hit.
  audio->BlockBlockSFXs.clear();
  audio->PlayBlockBlockSound(glm::vec3(0), 1.0f);
  EXPECT_EQ(audio->SEs.size(), 1u);
}

// Without its sound files the manager must still start and accept every call. The log capture is
// created before Make because the load errors are written while the manager starts.
TEST_F(AudioManagerTest, MissingSoundsAreLoggedOnceAndPlayNothing) {
  engine::LogCapture log;
  Make((std::filesystem::temp_directory_path() / "jamgrid-no-such-sounds").string());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "sound \"button_ok\" not loaded"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "jamgrid-no-such-sounds"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "sound \"music_daily_ui\" not loaded"));
  // Baseline taken after start-up, so the next check counts only what the block sounds add: two
  // requests for the same name, one new error.
  const size_t errors = log.Count(engine::LogLevel::Error);

  EXPECT_FALSE(audio->ButtonOK.Valid());
  EXPECT_TRUE(audio->BlockBlockSFXs.empty());
  audio->SetBlockSounds({"block_wood_1"});
  audio->SetBlockSounds({"block_wood_1"});
  EXPECT_EQ(log.Count(engine::LogLevel::Error), errors + 1);  // once per name

  audio->PlayButtonSound(ButtonSound::OK);
  audio->PlayBlockBlockSound(glm::vec3(0), 1);
  audio->PlayCubeMakeSound(glm::vec3(0), 1);
  audio->PlayUIBGM(GameMode::Basic);
  h.StepSeconds(1);
  EXPECT_TRUE(audio->SEs.empty());
  EXPECT_EQ(device.PlayingCount(), 0);
  EXPECT_EQ(audio->Object().ChildCount(), 4u);  // the music objects exist, silent

  // A name that would reach outside the sounds folder is refused, not looked up.
  EXPECT_FALSE(audio->LoadSound("../skins/skins").Valid());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "not a plain clip name"));
}

TEST_F(AudioManagerTest, InstanceIsClearedWhenTheManagerGoes) {
  Make();
  ASSERT_EQ(AudioManager::Instance(), audio);
  audio->PlayGameClear();
  // Destruction is completed by the following step. By then the static instance must be null and
  // the voices of both music and effects stopped, or later users would reach a manager that is
  // gone.
  h.GetScene().Destroy(&audio->Object());
  h.Step();
  EXPECT_EQ(AudioManager::Instance(), nullptr);
  EXPECT_EQ(device.PlayingCount(), 0);
}
