#include "platform/window/sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/machine/speaker.h"
#include "tests/support/program_run.h"

namespace platform {
namespace {

constexpr int kRate = 48000;
constexpr int kFade = kRate * SquareWave::kFadeMilliseconds / 1000;
constexpr int64_t kMs = 1000;          // microseconds
constexpr int64_t kStart = 7'000'000;  // any steady-clock time

// Samples of a wave, filled in chunks of the given size as an audio device
// would, from where the first change plays: one chunk after the first fill.
std::vector<int16_t> Play(SquareWave& wave, int samples, int chunk = 512) {
  std::vector<int16_t> out(static_cast<size_t>(samples + chunk));
  for (int at = 0; at < samples + chunk; at += chunk)
    wave.Fill(out.data() + at, std::min(chunk, samples + chunk - at));
  for (int i = 0; i < chunk; ++i)
    EXPECT_EQ(out[static_cast<size_t>(i)], 0) << "before the first change, " << i;
  out.erase(out.begin(), out.begin() + chunk);
  return out;
}

// The lengths of the wave's halves between sample first and last: the
// distances between its changes of sign.
std::vector<int> HalfLengths(const std::vector<int16_t>& samples, int first, int last) {
  std::vector<int> lengths;
  int previous = -1;
  for (int i = first + 1; i < last; ++i) {
    if ((samples[static_cast<size_t>(i)] > 0) == (samples[static_cast<size_t>(i - 1)] > 0)) continue;
    if (previous >= 0) lengths.push_back(i - previous);
    previous = i;
  }
  return lengths;
}

bool SilentBetween(const std::vector<int16_t>& samples, int first, int last) {
  for (int i = first; i < last; ++i)
    if (samples[static_cast<size_t>(i)] != 0) return false;
  return true;
}

struct Pitch {
  int hertz;
  int shortest, longest;  // half a period in samples
};

class PitchTest : public ::testing::TestWithParam<Pitch> {};

TEST_P(PitchTest, HalvesLastHalfAPeriodAtFullLoudness) {
  SquareWave wave(kRate);
  wave.Schedule(kStart, GetParam().hertz);
  const std::vector<int16_t> samples = Play(wave, kRate / 2);
  const std::vector<int> halves = HalfLengths(samples, kFade, kRate / 2);
  ASSERT_GT(halves.size(), 10u);
  for (int length : halves) {
    EXPECT_GE(length, GetParam().shortest);
    EXPECT_LE(length, GetParam().longest);
  }
  for (size_t i = kFade; i < samples.size(); ++i)
    ASSERT_EQ(std::abs(samples[i]), SquareWave::kAmplitude) << i;
}

INSTANTIATE_TEST_SUITE_P(Frequencies, PitchTest,
                         ::testing::Values(Pitch{100, 240, 240}, Pitch{800, 30, 30}, Pitch{1000, 24, 24},
                                           Pitch{440, 54, 55}, Pitch{3000, 8, 8}));

// The save's tones: 100 Hz for 100 ms, 1000 Hz for 100 ms, silence, played
// with the distances at which they were asked for whatever the buffer size.
class ToneTimingTest : public ::testing::TestWithParam<int> {};

TEST_P(ToneTimingTest, TonesLastAsLongAsAskedInAnyBufferSize) {
  SquareWave wave(kRate);
  wave.Schedule(kStart, 100);
  wave.Schedule(kStart + 100 * kMs, 1000);
  wave.Schedule(kStart + 200 * kMs, 0);
  const std::vector<int16_t> samples = Play(wave, kRate / 2, GetParam());
  const int tone_end = kRate / 10;  // 4800
  for (int length : HalfLengths(samples, 0, tone_end)) EXPECT_EQ(length, 240);
  for (int length : HalfLengths(samples, tone_end + 24, 2 * tone_end)) EXPECT_EQ(length, 24);
  EXPECT_NE(samples[2 * tone_end - 1], 0);
  EXPECT_TRUE(SilentBetween(samples, 2 * tone_end + kFade, kRate / 2));
  EXPECT_TRUE(wave.Idle());
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, ToneTimingTest, ::testing::Values(64, 512, 2048, 37));

TEST(SquareWaveTest, ToneFadesInAndOutWithoutAJump) {
  SquareWave wave(kRate);
  wave.Schedule(kStart, 800);
  wave.Schedule(kStart + 50 * kMs, 0);
  const std::vector<int16_t> samples = Play(wave, kRate / 10);
  const int step = SquareWave::kAmplitude / kFade + 1;
  // From silence the level rises by at most one step a sample, and falls the
  // same way into silence: neither end jumps.
  EXPECT_LE(std::abs(samples[0]), step);
  for (int i = 1; i < kFade; ++i) {
    EXPECT_LE(std::abs(samples[static_cast<size_t>(i)]) - std::abs(samples[static_cast<size_t>(i - 1)]), step)
        << i;
  }
  const int stop = kRate / 20;
  for (int i = stop + 1; i < stop + kFade + 2; ++i) {
    EXPECT_LE(std::abs(samples[static_cast<size_t>(i)]), std::abs(samples[static_cast<size_t>(i - 1)])) << i;
  }
  EXPECT_LE(std::abs(samples[static_cast<size_t>(stop + kFade - 2)]), step);
  EXPECT_TRUE(SilentBetween(samples, stop + kFade, kRate / 10));
}

TEST(SquareWaveTest, ChangeOfFrequencyKeepsTheLevel) {
  SquareWave wave(kRate);
  wave.Schedule(kStart, 440);
  wave.Schedule(kStart + 30 * kMs, 880);
  const std::vector<int16_t> samples = Play(wave, kRate / 10);
  for (size_t i = kFade; i < samples.size(); ++i)
    ASSERT_EQ(std::abs(samples[i]), SquareWave::kAmplitude) << i;
}

TEST(SquareWaveTest, LaterRequestReplacesWhatWasScheduledAfterIt) {
  // A beep ends by going back to silence after 100 ms; a tone asked for
  // during the beep must outlast that.
  SquareWave wave(kRate);
  wave.Schedule(kStart, 800);
  wave.Schedule(kStart + 100 * kMs, 0);
  wave.Schedule(kStart + 50 * kMs, 500);
  const std::vector<int16_t> samples = Play(wave, kRate / 5);
  for (int length : HalfLengths(samples, kRate / 10, kRate / 5)) EXPECT_EQ(length, 48);
  EXPECT_FALSE(wave.Idle());
}

TEST(SquareWaveTest, SilenceBeforeAToneStaysSilent) {
  SquareWave wave(kRate);
  std::vector<int16_t> before(1000, 1);
  wave.Fill(before.data(), 1000);
  EXPECT_TRUE(SilentBetween(before, 0, 1000));
  wave.Schedule(kStart, 1000);
  const std::vector<int16_t> samples = Play(wave, 100);
  EXPECT_NE(samples[0], 0);
}

// A device fills a buffer a period, and sees each change only at the first
// fill after it was asked for: a tone of 100 ms still lasts 4800 samples,
// wherever its start and end fall between two fills.
class DevicePaceTest : public ::testing::TestWithParam<int64_t> {};

TEST_P(DevicePaceTest, ToneLastsAsLongAsAskedWhereverTheFillsFall) {
  constexpr int kChunk = 512;
  constexpr int64_t kPeriod = int64_t{kChunk} * 1'000'000 / kRate;  // 10.7 ms
  const int64_t tone_on = kStart + GetParam();
  const int64_t tone_off = tone_on + 100 * kMs;
  SquareWave wave(kRate);
  std::vector<int16_t> samples(static_cast<size_t>(kChunk) * 40);
  bool on_asked = false, off_asked = false;
  for (int fill = 0; fill < 40; ++fill) {
    const int64_t now = kStart + fill * kPeriod;
    if (!on_asked && now >= tone_on) {
      wave.Schedule(tone_on, 1000);
      on_asked = true;
    }
    if (!off_asked && now >= tone_off) {
      wave.Schedule(tone_off, 0);
      off_asked = true;
    }
    wave.Fill(samples.data() + fill * kChunk, kChunk);
  }
  int first = -1, last = -1;
  for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
    if (samples[static_cast<size_t>(i)] == 0) continue;
    if (first < 0) first = i;
    last = i;
  }
  ASSERT_GE(first, 0);
  EXPECT_NEAR(last + 1 - first, kRate / 10 + kFade, 2);
}

INSTANTIATE_TEST_SUITE_P(Offsets, DevicePaceTest, ::testing::Values(0, 1 * kMs, 5 * kMs, 10 * kMs, 10'600));

TEST(SquareWaveTest, FrequencyBeyondHearingAtTheRateIsSilence) {
  SquareWave wave(kRate);
  wave.Schedule(kStart, kRate / 2);
  const std::vector<int16_t> samples = Play(wave, 1000);
  EXPECT_TRUE(SilentBetween(samples, 0, 1000));
}

// The speaker through SDL's disk audio driver, which plays into a file in
// real time: what reaches the device, and what happens when none opens.
class SdlSpeakerTest : public ::testing::Test {
 protected:
  SdlSpeakerTest() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    unsetenv("SDL_DISKAUDIODELAY");  // the driver then takes the samples at the pace of real time
  }
  ~SdlSpeakerTest() override { RemoveSdlSpeaker(); }

  std::vector<int16_t> Played() const {
    const auto path = box_.Path("played.raw");
    std::vector<int16_t> samples(std::filesystem::file_size(path) / sizeof(int16_t));
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
    return samples;
  }

  // Counts what reaches it when the device does not open.
  struct Counted final : AudioOutput {
    void Tone(int) override { ++tones; }
    void Off() override { ++offs; }
    void Beep() override { ++beeps; }
    int tones = 0, offs = 0, beeps = 0;
  };

  testing_support::Sandbox box_;
};

TEST_F(SdlSpeakerTest, ToneReachesTheDeviceForAsLongAsItSounds) {
  setenv("SDL_DISKAUDIOFILE", box_.Path("played.raw").c_str(), 1);
  Counted fallback;
  InstallSdlSpeaker(&fallback);
  // The tone starts somewhere within the call that asks for it (the first
  // one opens the device) and stops within the call that stops it, so its
  // length lies between these two, however long the calls take.
  using Clock = std::chrono::steady_clock;
  const auto milliseconds = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  const Clock::time_point before_tone = Clock::now();
  SpeakerTone(1000);
  const Clock::time_point after_tone = Clock::now();
  SDL_Delay(100);
  const Clock::time_point before_off = Clock::now();
  SpeakerOff();
  const Clock::time_point after_off = Clock::now();
  SDL_Delay(100);
  RemoveSdlSpeaker();
  const std::vector<int16_t> samples = Played();
  int first = -1, last = -1;
  for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
    if (samples[static_cast<size_t>(i)] == 0) continue;
    if (first < 0) first = i;
    last = i;
  }
  ASSERT_GE(first, 0) << "nothing played";
  // As long as the tone was on, fade-out included, whatever the buffers.
  const double rate = 48000;  // what the speaker asks for; the disk driver grants it
  // Within one fill of the device (512 samples): its thread runs when the
  // machine lets it, and a late fill sees a change late. DevicePaceTest
  // holds the wave itself to the sample.
  const double fill = 512 * 1000 / rate;
  const double played = (last - first) * 1000 / rate - SquareWave::kFadeMilliseconds;
  EXPECT_GE(played, milliseconds(before_off - after_tone) - fill);
  EXPECT_LE(played, milliseconds(after_off - before_tone) + fill);
  for (int length : HalfLengths(samples, first + kFade, last - kFade)) EXPECT_EQ(length, 24);
  EXPECT_EQ(fallback.tones + fallback.offs + fallback.beeps, 0);
}

TEST_F(SdlSpeakerTest, WithoutADeviceTheSoundGoesToTheFallback) {
  setenv("SDL_DISKAUDIOFILE", (box_.Path("no such folder") / "played.raw").c_str(), 1);
  Counted fallback;
  InstallSdlSpeaker(&fallback);
  SpeakerBell();
  SpeakerTone(440);
  SpeakerOff();
  EXPECT_EQ(fallback.beeps, 1);
  EXPECT_EQ(fallback.tones, 1);
  EXPECT_EQ(fallback.offs, 1);
}

}  // namespace
}  // namespace platform
