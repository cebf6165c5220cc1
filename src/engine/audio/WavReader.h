#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace engine {

/// Decoded sound: interleaved signed 16-bit samples.
struct PcmData {
    int channels = 0;
    int sampleRate = 0;
    std::vector<int16_t> samples;
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

/// RIFF/WAVE files: PCM 8, 16, 24 and 32 bit, IEEE float 32 and 64 bit (also in the extensible
/// form), mono or stereo. Other chunks are skipped.
class WavReader {
public:
    /// The samples, or an error naming the file and, as its field, the byte offset and the header
    /// field that was wrong ("byte 22: channels").
    static Result<PcmData> Read(std::string_view bytes, const std::string& fileName);
};

}  // namespace engine
