#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/WavReader.h"
#include "engine/core/JsonFwd.h"

namespace engine {

/// A decoded sound, loaded by resource path ("Sounds/tap" finds assets/resources/Sounds/tap.wav or .ogg).
class AudioClip {
public:
    /// Cached by path; a sound that cannot be read is logged once, naming the file, and fails again
    /// from the cache after that.
    static Result<std::shared_ptr<AudioClip>> Load(std::string_view path);
    /// Load, or a short silent clip when that fails: a lost sound should not stop the game.
    static std::shared_ptr<AudioClip> LoadOrSilence(std::string_view path);
    /// Decodes a WAV or OGG file in memory; the extension of `fileName` picks the decoder.
    static Result<std::shared_ptr<AudioClip>> Decode(std::string_view bytes, const std::string& fileName);
    /// A clip from samples already in memory (generated sounds, tests).
    static std::shared_ptr<AudioClip> FromPcm(std::string name, PcmData pcm);
    static void ClearCache();

    const std::string& name() const { return name_; }
    int channels() const { return pcm_.channels; }
    int frequency() const { return pcm_.sampleRate; }
    size_t samples() const { return pcm_.frames(); }
    /// Seconds.
    float length() const;
    const PcmData& pcm() const { return pcm_; }

private:
    std::string name_;
    PcmData pcm_;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

/// Clip fields load from a resource path string (silence when it cannot be loaded); null leaves no clip.
template <>
struct FieldCodec<std::shared_ptr<AudioClip>> {
    static const char* Name() { return "audio clip"; }
    static Result<void> Read(std::shared_ptr<AudioClip>& v, const Json& j, LoadContext&);
};

}  // namespace engine
