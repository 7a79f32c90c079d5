#include "platform/sdl_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

constexpr int kRate = 48000;
constexpr int kFade = kRate * SquareWave::kFadeMilliseconds / 1000;
constexpr int64_t kMs = 1000;  // microseconds
constexpr int64_t kStart = 7'000'000;  // any steady-clock time

// Samples of a wave, filled in chunks of the given size as an audio device would.
std::vector<int16_t> Play(SquareWave& wave, int samples, int chunk = 512) {
  std::vector<int16_t> out(static_cast<size_t>(samples));
  for (int at = 0; at < samples; at += chunk) wave.Fill(out.data() + at, std::min(chunk, samples - at));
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
  for (size_t i = kFade; i < samples.size(); ++i) ASSERT_EQ(std::abs(samples[i]), SquareWave::kAmplitude) << i;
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
    EXPECT_LE(std::abs(samples[static_cast<size_t>(i)]) - std::abs(samples[static_cast<size_t>(i - 1)]), step) << i;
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
  for (size_t i = kFade; i < samples.size(); ++i) ASSERT_EQ(std::abs(samples[i]), SquareWave::kAmplitude) << i;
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

TEST(SquareWaveTest, ToneStartsAtTheNextSampleWrittenAfterSilence) {
  SquareWave wave(kRate);
  std::vector<int16_t> before(1000);
  wave.Fill(before.data(), 1000);
  EXPECT_TRUE(SilentBetween(before, 0, 1000));
  wave.Schedule(kStart, 1000);
  const std::vector<int16_t> samples = Play(wave, 100);
  EXPECT_NE(samples[0], 0);
}

TEST(SquareWaveTest, FrequencyBeyondHearingAtTheRateIsSilence) {
  SquareWave wave(kRate);
  wave.Schedule(kStart, kRate / 2);
  const std::vector<int16_t> samples = Play(wave, 1000);
  EXPECT_TRUE(SilentBetween(samples, 0, 1000));
}

}  // namespace
}  // namespace platform
