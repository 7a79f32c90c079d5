#pragma once
// The PC speaker through SDL audio: a square wave of the asked frequency from
// a tone until silence, faded in and out over a few milliseconds so that
// starts and stops do not click. The bell is a beep of 800 Hz for 100 ms.
// The audio device is opened at the first sound and closed again after a few
// seconds of silence, so a waiting program is not woken by the audio stream.

#include <cstdint>
#include <vector>

#include "platform/machine/speaker.h"

namespace platform {

// Makes the speaker sound through SDL. SDL is loaded and its audio started at
// the first sound; where SDL is not installed or no device opens, the sound
// goes to fallback (a terminal's bell) or nowhere. Either way the delays keep
// their time. Back-ends call it when they take over the screen.
void InstallSdlSpeaker(AudioOutput* fallback = nullptr);
// Silences and removes the SDL speaker; back-ends call it before they give the
// screen back (and before SDL_Quit). Nothing happens when none is installed.
void RemoveSdlSpeaker();

// The speaker's samples: changes of frequency stamped with the time they were
// asked for, played at the same distances from each other, so a tone of 100 ms
// lasts 100 ms of samples whatever the size of the audio buffers (at the
// price of one buffer's delay before the first).
class SquareWave {
 public:
  static constexpr int kAmplitude = 6000;  // of 32767: loud, not harsh
  static constexpr int kFadeMilliseconds = 3;

  explicit SquareWave(int sample_rate);

  // From microsecond at (a steady clock) on, the wave has this frequency; 0 and
  // frequencies beyond hearing at this rate are silence. A change replaces the
  // changes scheduled for after it.
  void Schedule(int64_t at_microseconds, int hertz);
  // Writes the next count samples.
  void Fill(int16_t* out, int count);
  // Silent, fade included, with no change waiting.
  bool Idle() const;

 private:
  struct Change {
    int64_t at_microseconds;
    int hertz;
  };
  int64_t SampleOf(int64_t at_microseconds) const;
  void Apply(int hertz);
  int16_t NextSample();

  int rate_;
  int fade_samples_;
  std::vector<Change> pending_;  // in time order
  // The first change after silence plays one buffer after the fill that
  // first sees it; the ones after it keep their distances from it.
  bool anchored_ = false;
  int64_t anchor_microseconds_ = 0;
  int64_t anchor_sample_ = 0;
  int64_t written_ = 0;
  bool sounding_ = false;  // false while fading out or silent
  int level_ = 0;          // the fade, 0 to fade_samples_
  uint32_t phase_ = 0;     // the top bit is the wave's half
  uint32_t step_ = 0;      // phase per sample
};

}  // namespace platform
