/*
 * Parses a WAV file in memory into interleaved 16-bit samples. It first walks the chunks to find
 * the format and the data, then checks the format fields, and last converts sample by sample.
 * Checking after the walk lets the two chunks come in either order, and the conversion relies on
 * those checks for a known sample width and a block size above zero.
 */
#include "engine/audio/WavReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

namespace engine {

namespace {

// Put together byte by byte, so alignment and host byte order do not matter. The casts to unsigned
// char keep bytes above 127 from turning negative. Callers make sure that four bytes are there.
uint32_t U32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
// Low byte first: 44 AC in hex gives 0xAC44, or 44100.
uint16_t U16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Clamping keeps loud samples from wrapping around: 1.0 gives 32767, -1.0 gives -32767. With the
// arguments of max in this order NaN becomes -1.0 and never reaches lround.
int16_t FromFloat(double v) {
    v = std::min(1.0, std::max(-1.0, v));
    return static_cast<int16_t>(std::lround(v * 32767.0));
}

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

}  // namespace

Result<PcmData> WavReader::Read(std::string_view b, const std::string& file) {
    // In a file whose format body starts at byte 20, a bad channel count is reported as "byte 22:
    // channels".
    auto fail = [&](size_t offset, const char* field, const std::string& what) {
        return LoadError{.file = file, .field = fmt::format("byte {}: {}", offset, field), .message = what};
    };
    if (b.size() < 12) return fail(0, "header", "too short for a RIFF header");
    if (b.substr(0, 4) != "RIFF") return fail(0, "header", "not a RIFF file");
    if (b.substr(8, 4) != "WAVE") return fail(8, "form type", "not WAVE");

    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    size_t formatAt = 0, dataAt = 0, dataSize = 0;
    bool haveData = false;
    size_t at = 12;
    // A chunk header takes 8 bytes; a shorter rest at the end is ignored.
    while (at + 8 <= b.size()) {
        std::string_view id = b.substr(at, 4);
        size_t size = U32(b, at + 4);
        size_t body = at + 8;
        // Recorders that stream often leave the size too large: take what the file holds.
        size_t available = std::min(size, b.size() - body);
        if (id == "fmt ") {
            // The fields read below reach up to byte 15 of the body.
            if (available < 16) return fail(at, "fmt", fmt::format("chunk of {} bytes, needs 16", size));
            format = U16(b, body);
            channels = U16(b, body + 2);
            rate = U32(b, body + 4);
            blockAlign = U16(b, body + 12);
            bits = U16(b, body + 14);
            if (format == kExtensible) {
                if (available < 40) return fail(at, "fmt", "extensible format without its sub-format");
                // The sub-format begins at byte 24, and its first two bytes hold the actual format
                // number.
                format = U16(b, body + 24);
            }
            formatAt = body;
            haveFormat = true;
        } else if (id == "data") {
            dataAt = body;
            dataSize = available;
            haveData = true;
        }
        // Steps by the declared size, not the available one, so an oversized chunk ends the walk.
        // A chunk of 5 bytes with its body at 20 puts the next one at 26.
        at = body + size + (size & 1);  // chunks are padded to even sizes
        if (haveFormat && haveData) break;
    }
    if (!haveFormat) return fail(12, "fmt", "no format chunk");
    if (!haveData) return fail(12, "data", "no data chunk");
    if (format != kPcm && format != kFloat)
        return fail(formatAt, "format", fmt::format("{} (only PCM 1 and float 3 are read)", format));
    if (channels != 1 && channels != 2) return fail(formatAt + 2, "channels", fmt::format("{} (only 1 or 2)", channels));
    if (rate == 0 || rate > 384000) return fail(formatAt + 4, "sample rate", fmt::format("{}", rate));
    bool bitsOk = format == kPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32) : (bits == 32 || bits == 64);
    if (!bitsOk) return fail(formatAt + 14, "bits per sample", fmt::format("{} for format {}", bits, format));
    size_t bytesPerSample = bits / 8u;
    // Block align is the bytes of one frame, 4 for 16-bit stereo. Any other value would mean
    // padding that the conversion loop does not skip.
    if (blockAlign != bytesPerSample * channels)
        return fail(formatAt + 12, "block align", fmt::format("{}, expected {}", blockAlign, bytesPerSample * channels));

    // The division drops an incomplete last frame: 1003 bytes of 16-bit stereo give 250 frames, or
    // 500 samples.
    size_t count = dataSize / blockAlign * channels;
    PcmData out;
    out.channels = channels;
    out.sampleRate = static_cast<int>(rate);
    out.samples.resize(count);
    const char* p = b.data() + dataAt;
    for (size_t i = 0; i < count; ++i, p += bytesPerSample) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        int16_t s = 0;
        if (format == kPcm) {
            switch (bits) {
                // 8-bit samples are unsigned around 128: 0 becomes -32768 and 255 becomes 32512.
                case 8: s = static_cast<int16_t>((u[0] - 128) * 256); break;
                case 16: s = static_cast<int16_t>(u[0] | (u[1] << 8)); break;
                // For 24 and 32 bits only the two highest bytes are kept; the lower ones are cut
                // off without rounding.
                case 24: s = static_cast<int16_t>(u[1] | (u[2] << 8)); break;
                case 32: s = static_cast<int16_t>(u[2] | (u[3] << 8)); break;
            }
        } else if (bits == 32) {
            float f;
            // Copied because the sample may not be aligned for a float.
            std::memcpy(&f, p, 4);
            s = FromFloat(f);
        } else {
            double d;
            std::memcpy(&d, p, 8);
            s = FromFloat(d);
        }
        out.samples[i] = s;
    }
    return out;
}

}  // namespace engine
