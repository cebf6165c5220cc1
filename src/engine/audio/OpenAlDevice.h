#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace engine {

/// OpenAL Soft output: one buffer per clip, a pool of sources for the voices.
class OpenAlDevice final : public AudioDevice {
public:
    /// Opens the default output; null with `error` when there is none.
    static std::unique_ptr<OpenAlDevice> Open(std::string& error);
    ~OpenAlDevice() override;

    uint32_t Start(const AudioClip& clip, float gain, bool loop, float offsetSeconds) override;
    void SetGain(uint32_t voice, float gain) override;
    void SetLoop(uint32_t voice, bool loop) override;
    void SetPitch(uint32_t voice, float pitch) override;
    void Pause(uint32_t voice) override;
    void Resume(uint32_t voice) override;
    void Stop(uint32_t voice) override;

    const std::string& deviceName() const { return name_; }
    /// Sources currently playing in OpenAL (tests).
    int PlayingSources() const;

private:
    OpenAlDevice() = default;
    struct Voice {
        uint32_t source = 0;
        bool busy = false;
    };
    uint32_t BufferFor(const AudioClip& clip);
    Voice* Find(uint32_t handle);
    void* device_ = nullptr;
    void* context_ = nullptr;
    std::string name_;
    std::map<const AudioClip*, uint32_t> buffers_;
    std::vector<Voice> voices_;  // handle = index + 1
};

}  // namespace engine
