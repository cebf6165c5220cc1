#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/MainLoop.h"

namespace engine {

class AudioSource;

/// A sound that started playing, as tests and the host read it back.
struct AudioPlayRecord {
    double time = 0;         ///< unscaled seconds of the loop when it became audible (after any delay)
    std::string clip;
    std::string source;      ///< name of the source's object
    float volume = 1;        ///< gain at the start (0 when muted)
    bool oneShot = false;
    bool delayed = false;
    bool loop = false;
    float pitch = 1;
};

/// Keeps track of every playing sound and advances it with unscaled time (phase 10). Silent by default
/// (headless: the same bookkeeping, nothing is output); UseOpenAl switches to the real device.
class AudioSystem final : public EngineSystem {
public:
    explicit AudioSystem(MainLoop& loop);
    ~AudioSystem() override;

    /// Opens the OpenAL output. When none opens, warns once and stays silent; returns whether it opened.
    bool UseOpenAl();
    bool silent() const { return device_ == nullptr; }
    const AudioDevice* device() const { return device_.get(); }

    void Draw() override;
    /// Advances every sound by `seconds` (the frame does this with the unscaled frame time).
    void Advance(float seconds);

    // ---- used by AudioSource ----
    void Play(AudioSource& source, float delay);
    void PlayOneShot(AudioSource& source, const AudioClipPtr& clip, float volumeScale, float pitch = 1);
    void SetPaused(AudioSource& source, bool paused);
    void Stop(AudioSource& source);
    bool IsPlaying(const AudioSource& source) const;

    // ---- reading back ----
    const std::vector<AudioPlayRecord>& played() const { return played_; }
    void ClearPlayed() { played_.clear(); }
    /// Sounds currently playing or waiting to start.
    int activeVoices() const { return static_cast<int>(voices_.size()); }
    int activeVoicesOf(const AudioSource& source) const;
    /// Voices of one clip on a source, playing or waiting.
    int activeVoicesOf(const AudioSource& source, const AudioClip& clip) const;

private:
    struct Voice {
        Ref<AudioSource> source;
        const AudioSource* owner = nullptr;  // identity only, never dereferenced
        AudioClipPtr clip;
        float volumeScale = 1;
        float pitch = 1;      // playback rate: the clip lasts length / pitch
        bool oneShot = false;
        bool delayed = false;
        double wait = 0;      // seconds left before it starts
        double position = 0;  // seconds played
        bool started = false;
        bool paused = false;
        uint32_t handle = 0;  // device voice
        float gain = -1;      // last gain given to the device
        bool loop = false;    // last loop flag given to the device
    };
    void StartVoice(Voice& v, AudioSource& source, double overshoot);
    void EndVoice(Voice& v);
    float GainOf(const Voice& v, const AudioSource& source) const;
    void KeepDeviceClip(const AudioClipPtr& clip);

    std::unique_ptr<AudioDevice> device_;
    std::vector<AudioClipPtr> deviceClips_;  ///< clips whose buffers the device holds, each once
    std::vector<Voice> voices_;
    std::vector<AudioPlayRecord> played_;
    bool warned_ = false;
};

}  // namespace engine
