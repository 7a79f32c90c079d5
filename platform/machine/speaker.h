#pragma once
// The PC speaker: a square wave of the given frequency from a tone until the
// next tone or silence. Every tone is also logged with its length in
// milliseconds of the run's clock, which the headless dump writes out.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

void SpeakerTone(int hertz);
void SpeakerOff();
// The bell of character 7: a short beep.
void SpeakerBell();

// "HZ MS" for every finished tone, "BELL" for every bell, in order.
const std::vector<std::string>& SpeakerLog();
// Empties the log and silences the speaker (a fresh machine in tests).
void ClearSpeakerLog();

// Milliseconds since the run started: real time, or the headless virtual clock.
uint64_t ClockMilliseconds();
void AdvanceVirtualClock(int milliseconds);
void UseVirtualClock();

// Where sound really goes; none until a back-end with audio installs one.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual void Tone(int hertz) = 0;
  virtual void Off() = 0;
  virtual void Beep() = 0;
};
void SetAudioOutput(AudioOutput* output);

// A sound device the terminal back-end can use as well as the window: the
// editor installs SDL's. Start plays the speaker through the device, or
// through fallback (the terminal's bell) where no device opens. Over SSH the
// device would be the remote machine's, so it is not started there.
using SoundDeviceStart = void (*)(AudioOutput* fallback);
using SoundDeviceStop = void (*)();
void InstallSoundDevice(SoundDeviceStart start, SoundDeviceStop stop);
void StartSoundDevice(AudioOutput* fallback);
void StopSoundDevice();

}  // namespace platform
