/*
 * Assembles a WAV file as a byte string from a WavFormat. MakeWav appends the chunks to a body
 * first, then puts the RIFF header in front, because that header holds the body's final length.
 * Fields are written unchecked, so a test can describe a malformed file as easily as a good one.
 */
#pragma once
// Builds WAV files in memory for the audio tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace engine::test {

inline void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

struct WavFormat {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    int blockAlign = -1;           // -1: computed
    bool extensible = false;
    bool oddChunkFirst = false;    // a 3-byte chunk (padded to 4) before "fmt "
    std::string data;              // raw sample bytes
};

inline std::string MakeWav(const WavFormat& w) {
    std::string body = "WAVE";
    if (w.oddChunkFirst) {
        body += "LIST";
        Put32(body, 3);
        body += "abc";
        // The pad byte keeps the next chunk on an even offset and is not counted in the size of 3.
        body += '\0';
    }
    uint16_t align = w.blockAlign >= 0 ? static_cast<uint16_t>(w.blockAlign) : static_cast<uint16_t>(w.channels * w.bits / 8);
    body += "fmt ";
    Put32(body, w.extensible ? 40 : 16);
    Put16(body, w.extensible ? 0xFFFE : w.format);
    Put16(body, w.channels);
    Put32(body, w.rate);
    Put32(body, w.rate * align);
    Put16(body, align);
    Put16(body, w.bits);
    if (w.extensible) {
        // The extension is 22 bytes: 2 for the bits, 4 for the mask and 16 for the sub-format.
        // With the 16 basic bytes and this 2-byte size that makes 40.
        Put16(body, 22);
        Put16(body, w.bits);
        Put32(body, 0);
        Put16(body, w.format);
        body += std::string(14, '\0');
    }
    body += "data";
    Put32(body, static_cast<uint32_t>(w.data.size()));
    body += w.data;
    std::string file = "RIFF";
    Put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

/// A 16-bit mono WAV of `seconds` of silence.
inline std::string SilenceWav(float seconds, uint32_t rate = 8000) {
    WavFormat w;
    w.rate = rate;
    // Two bytes per sample: 0.5 s at 8000 Hz is 4000 samples, 8000 bytes.
    w.data.assign(static_cast<size_t>(seconds * rate) * 2, '\0');
    return MakeWav(w);
}

}  // namespace engine::test
