#pragma once
#include <cstdint>

namespace engine {

class AudioClip;

/// The sound output behind the audio system. The system keeps all bookkeeping (what plays, where it
/// is, when it ends); a device only makes it heard. Handles are never 0. Clips handed to a device
/// must outlive it (the audio system keeps them).
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual uint32_t Start(const AudioClip& clip, float gain, bool loop, float offsetSeconds) = 0;
    virtual void SetGain(uint32_t voice, float gain) = 0;
    virtual void SetLoop(uint32_t voice, bool loop) = 0;
    /// Playback rate (1 = as recorded; 2 = an octave up and twice as fast).
    virtual void SetPitch(uint32_t, float) {}
    virtual void Pause(uint32_t voice) = 0;
    virtual void Resume(uint32_t voice) = 0;
    virtual void Stop(uint32_t voice) = 0;
};

}  // namespace engine
