#include "platform/window/sdl_audio.h"

#include <SDL.h>
#include <pthread.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/dos/program.h"
#include "platform/machine/speaker.h"
#include "platform/window/quiet_standard_error.h"
#include "platform/window/sdl_library.h"

namespace platform {

SquareWave::SquareWave(int sample_rate)
    : rate_(sample_rate), fade_samples_(std::max(1, sample_rate * kFadeMilliseconds / 1000)) {
  pending_.reserve(16);
}

void SquareWave::Schedule(int64_t at_microseconds, int hertz) {
  while (!pending_.empty() && pending_.back().at_microseconds > at_microseconds) pending_.pop_back();
  pending_.push_back({at_microseconds, hertz});
}

int64_t SquareWave::SampleOf(int64_t at_microseconds) const {
  return anchor_sample_ + (at_microseconds - anchor_microseconds_) * rate_ / 1'000'000;
}

void SquareWave::Apply(int hertz) {
  if (hertz <= 0 || hertz >= rate_ / 2) {
    sounding_ = false;  // fades out at the frequency it had
    return;
  }
  if (level_ == 0) phase_ = 0;  // a tone out of silence starts at the beginning of a half
  step_ = static_cast<uint32_t>((static_cast<uint64_t>(hertz) << 32) / static_cast<uint64_t>(rate_));
  sounding_ = true;
}

int16_t SquareWave::NextSample() {
  if (sounding_ && level_ < fade_samples_) ++level_;
  if (!sounding_ && level_ > 0) --level_;
  if (level_ == 0) return 0;
  const int half = (phase_ & 0x80000000u) != 0 ? -1 : 1;
  phase_ += step_;
  return static_cast<int16_t>(half * kAmplitude * level_ / fade_samples_);
}

void SquareWave::Fill(int16_t* out, int count) {
  if (!anchored_ && !pending_.empty()) {
    // The first change plays a buffer later than it could: the changes after
    // it reach the next fills up to a buffer late, and then still find their
    // places ahead.
    anchored_ = true;
    anchor_microseconds_ = pending_.front().at_microseconds;
    anchor_sample_ = written_ + count;
  }
  size_t applied = 0;
  for (int i = 0; i < count; ++i) {
    while (applied < pending_.size() && SampleOf(pending_[applied].at_microseconds) <= written_ + i) {
      Apply(pending_[applied++].hertz);
    }
    out[i] = NextSample();
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(applied));
  written_ += count;
  // After silence the next tone anchors afresh, so the audio clock and the
  // steady clock never drift far apart.
  if (Idle()) anchored_ = false;
}

bool SquareWave::Idle() const { return !sounding_ && level_ == 0 && pending_.empty(); }

namespace {

constexpr int kBeepHertz = 800;
constexpr int64_t kBeepMicroseconds = 100'000;
constexpr Uint32 kCloseAfterMilliseconds = 3000;

int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Blocks, while it lives, the signals that are breaks, resizes and
// suspensions, so the threads started meanwhile inherit the mask and leave
// them to the thread that waits for them.
class KeptSignals {
 public:
  KeptSignals() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT, SIGQUIT}) sigaddset(&blocked, s);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
  }
  ~KeptSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  KeptSignals(const KeptSignals&) = delete;
  KeptSignals& operator=(const KeptSignals&) = delete;

 private:
  sigset_t previous_;
};

// The speaker on an SDL audio device. The wave is shared with SDL's audio
// thread under the device lock; the device itself with SDL's timer thread,
// which closes it after a spell of silence, under mutex_.
class SdlSpeaker final : public AudioOutput {
 public:
  void Tone(int hertz) override {
    current_ = hertz;
    if (!Schedule({{0, hertz}}) && fallback_ != nullptr) fallback_->Tone(hertz);
  }

  void Off() override {
    current_ = 0;
    std::lock_guard lock(mutex_);
    if (device_ != 0) {
      ScheduleLocked({{0, 0}});
    } else if (failed_ && fallback_ != nullptr) {
      fallback_->Off();
    }
  }

  void Beep() override {
    if (!Schedule({{0, kBeepHertz}, {kBeepMicroseconds, current_}}) && fallback_ != nullptr) {
      fallback_->Beep();
    }
  }

  // Where sound goes when no audio device opens.
  void SetFallback(AudioOutput* fallback) { fallback_ = fallback; }

  // Loads SDL and starts its audio on a thread of its own, so that neither
  // the back-end's start nor the first sound waits for it (a sound that comes
  // sooner waits for it to end). The thread, and the threads SDL starts from
  // it, keep breaks and resizes for the thread that waits for them.
  void WarmUp() {
    const KeptSignals kept;
    warm_up_ = std::thread([this] {
      std::lock_guard lock(mutex_);
      if (!StartAudioLocked()) failed_ = true;
      // SDL keeps this thread's error text in storage of its own, which a
      // thread SDL did not start must give back itself.
      if (LoadSdl() != nullptr) Sdl().TLSCleanup();
    });
  }

  // Closes the device and SDL's audio, and forgets a failed opening: the
  // next run of a back-end tries again.
  void Shut() {
    if (warm_up_.joinable()) warm_up_.join();
    std::lock_guard lock(mutex_);
    CloseLocked();
    if (audio_started_) Sdl().QuitSubSystem(SDL_INIT_TIMER | SDL_INIT_AUDIO);
    audio_started_ = false;
    failed_ = false;
    current_ = 0;
    fallback_ = nullptr;
  }

 private:
  // A frequency from this many microseconds after the steps are scheduled
  // on an open device (an opening's time does not lengthen the first tone).
  struct Step {
    int64_t after;
    int hertz;
  };

  // False when no device is open or opens.
  bool Schedule(std::initializer_list<Step> steps) {
    std::lock_guard lock(mutex_);
    if (device_ == 0 && !OpenLocked()) return false;
    ScheduleLocked(steps);
    return true;
  }

  void ScheduleLocked(std::initializer_list<Step> steps) {
    const int64_t now = NowMicroseconds();
    Sdl().LockAudioDevice(device_);
    for (const Step& step : steps) wave_->Schedule(now + step.after, step.hertz);
    Sdl().UnlockAudioDevice(device_);
    last_change_ = now;
  }

  // No SDL or no device: the tones go to the fallback for the rest of the run.
  bool OpenLocked() {
    if (failed_) return false;
    // The threads the device starts inherit this mask (see WarmUp).
    const KeptSignals kept;
    failed_ = !StartAudioLocked() || !OpenDeviceLocked();
    return !failed_;
  }

  // Loads SDL and starts its audio, at the first sound of a run.
  bool StartAudioLocked() {
    if (audio_started_) return true;
    if (LoadSdl() == nullptr) return false;
    // The program's own handlers turn SIGINT and SIGTERM into a break.
    Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const std::string name = std::filesystem::path(ProgramPath()).filename().string();
    Sdl().SetHint(SDL_HINT_APP_NAME, name.c_str());
    const QuietStandardError quiet;
    audio_started_ = Sdl().InitSubSystem(SDL_INIT_TIMER | SDL_INIT_AUDIO) == 0;
    return audio_started_;
  }

  bool OpenDeviceLocked() {
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = FillAudio;
    wanted.userdata = this;
    SDL_AudioSpec got{};
    {
      const QuietStandardError quiet;
      device_ = Sdl().OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    }
    if (device_ == 0) return false;
    wave_.emplace(got.freq);
    Sdl().PauseAudioDevice(device_, 0);
    close_timer_ = Sdl().AddTimer(kCloseAfterMilliseconds, CloseWhenSilent, this);
    return true;
  }

  void CloseLocked() {
    if (device_ == 0) return;
    Sdl().RemoveTimer(close_timer_);
    close_timer_ = 0;
    Sdl().CloseAudioDevice(device_);
    device_ = 0;
    wave_.reset();
  }

  static void SDLCALL FillAudio(void* userdata, Uint8* stream, int length) {
    auto* self = static_cast<SdlSpeaker*>(userdata);
    self->wave_->Fill(reinterpret_cast<int16_t*>(stream), length / static_cast<int>(sizeof(int16_t)));
  }

  // On SDL's timer thread, every interval while the device is open: closes it
  // once the wave has been silent for a whole interval. A call that comes
  // after the device was closed (its timer removed meanwhile) does nothing.
  static Uint32 SDLCALL CloseWhenSilent(Uint32 interval, void* userdata) {
    auto* self = static_cast<SdlSpeaker*>(userdata);
    std::lock_guard lock(self->mutex_);
    if (self->device_ == 0) return 0;
    Sdl().LockAudioDevice(self->device_);
    const bool idle = self->wave_->Idle();
    Sdl().UnlockAudioDevice(self->device_);
    const bool quiet_long = NowMicroseconds() - self->last_change_ >= int64_t{interval} * 1000;
    if (!idle || !quiet_long) return interval;
    self->CloseLocked();
    return 0;
  }

  std::mutex mutex_;
  SDL_AudioDeviceID device_ = 0;
  std::optional<SquareWave> wave_;
  bool failed_ = false;
  bool audio_started_ = false;
  std::thread warm_up_;
  SDL_TimerID close_timer_ = 0;
  int64_t last_change_ = 0;
  int current_ = 0;  // the tone that a beep returns to
  AudioOutput* fallback_ = nullptr;
};

// Never destroyed: SDL's threads may still call it while the process ends.
SdlSpeaker& TheSpeaker() {
  static SdlSpeaker* const speaker = new SdlSpeaker;
  return *speaker;
}

bool installed = false;

}  // namespace

void InstallSdlSpeaker(AudioOutput* fallback) {
  if (installed) return;
  installed = true;
  TheSpeaker().SetFallback(fallback);
  TheSpeaker().WarmUp();
  SetAudioOutput(&TheSpeaker());
}

void RemoveSdlSpeaker() {
  if (!installed) return;
  SetAudioOutput(nullptr);
  TheSpeaker().Shut();
  installed = false;
}

}  // namespace platform
