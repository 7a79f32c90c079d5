#include "platform/machine/speaker.h"

#include <chrono>
#include <cstdlib>

namespace platform {
namespace {

AudioOutput* audio = nullptr;
SoundDeviceStart device_start = nullptr;
SoundDeviceStop device_stop = nullptr;
std::vector<std::string> log;
int sounding_hertz = 0;
uint64_t sounding_since = 0;
bool virtual_clock = false;
uint64_t virtual_now = 0;
const auto real_start = std::chrono::steady_clock::now();

void FinishTone() {
  if (sounding_hertz == 0) return;
  log.push_back(std::to_string(sounding_hertz) + " " + std::to_string(ClockMilliseconds() - sounding_since));
  sounding_hertz = 0;
}

}  // namespace

void SpeakerTone(int hertz) {
  FinishTone();
  if (hertz <= 0) {
    SpeakerOff();
    return;
  }
  sounding_hertz = hertz;
  sounding_since = ClockMilliseconds();
  if (audio != nullptr) audio->Tone(hertz);
}

void SpeakerOff() {
  FinishTone();
  if (audio != nullptr) audio->Off();
}

void SpeakerBell() {
  log.emplace_back("BELL");
  if (audio != nullptr) audio->Beep();
}

const std::vector<std::string>& SpeakerLog() { return log; }

void ClearSpeakerLog() {
  sounding_hertz = 0;
  log.clear();
}

uint64_t ClockMilliseconds() {
  if (virtual_clock) return virtual_now;
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - real_start)
          .count());
}

void AdvanceVirtualClock(int milliseconds) {
  if (milliseconds > 0) virtual_now += static_cast<uint64_t>(milliseconds);
}

void UseVirtualClock() { virtual_clock = true; }

void SetAudioOutput(AudioOutput* output) { audio = output; }

void InstallSoundDevice(SoundDeviceStart start, SoundDeviceStop stop) {
  device_start = start;
  device_stop = stop;
}

void StartSoundDevice(AudioOutput* fallback) {
  const bool remote = std::getenv("SSH_CONNECTION") != nullptr || std::getenv("SSH_TTY") != nullptr;
  if (device_start == nullptr || remote) return;
  device_start(fallback);
}

void StopSoundDevice() {
  if (device_stop != nullptr) device_stop();
}

}  // namespace platform
