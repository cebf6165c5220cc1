/*
 * Feeds in-memory WAV files to WavReader::Read, first well-formed ones whose samples must come out
 * as 16-bit values, then broken ones whose error text must start with the file, byte offset and
 * field. The last test goes through AudioClip instead, covering loading by resource path, the clip
 * cache and the choice of decoder. Both reader tests are tables, so a new format or failure needs
 * only another row.
 */
#include <gtest/gtest.h>

#include "WavBuilder.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/WavReader.h"
#include "engine/io/Resources.h"

using namespace engine;
using engine::test::MakeWav;
using engine::test::WavFormat;

namespace {

// Takes ints so that byte values above 127 can be listed without a narrowing error.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s += static_cast<char>(v);
    return s;
}

TEST(WavReaderTest, DecodesEverySampleFormatToSixteenBits) {
    float half = 0.5f, minusOne = -1.0f;
    double quarter = 0.25;
    std::string f32(8, '\0'), f64(8, '\0');
    std::memcpy(&f32[0], &half, 4);
    std::memcpy(&f32[4], &minusOne, 4);
    std::memcpy(&f64[0], &quarter, 8);
    struct Case {
        const char* what;
        WavFormat wav;
        std::vector<int16_t> expected;
    };
    // The rate stays at the WavFormat default, which is why one expected rate of 22050 serves all
    // the cases.
    auto wav = [](uint16_t format, uint16_t bits, uint16_t channels, std::string data) {
        WavFormat w;
        w.format = format;
        w.bits = bits;
        w.channels = channels;
        w.data = std::move(data);
        return w;
    };
    // Samples are little-endian. The 24-bit bytes 99 34 12 form 0x123499, whose top 16 bits are
    // 0x1234. Unsigned 8-bit is centred on 128, so 255 becomes 127 * 256. Floats scale by 32767
    // and round: 0.5 gives 16383.5, hence 16384, and -1 gives -32767, not -32768. The partial case
    // has 5 bytes for 4-byte stereo frames, so one frame remains.
    std::vector<Case> cases = {
        {"8-bit unsigned", wav(1, 8, 1, Bytes({128, 255, 0})), {0, 127 * 256, -32768}},
        {"16-bit", wav(1, 16, 1, Bytes({0x34, 0x12, 0xff, 0xff})), {0x1234, -1}},
        {"24-bit keeps the top bits", wav(1, 24, 1, Bytes({0x99, 0x34, 0x12, 0x00, 0x00, 0x80})), {0x1234, -32768}},
        {"32-bit", wav(1, 32, 1, Bytes({0, 0, 0x34, 0x12})), {0x1234}},
        {"float 32 stereo", wav(3, 32, 2, f32), {16384, -32767}},
        {"float 64", wav(3, 64, 1, f64), {8192}},
        {"partial last frame dropped", wav(1, 16, 2, Bytes({1, 0, 2, 0, 3})), {1, 2}},
    };
    // The real format, 1, now sits only in the extension, and the reader must step over the LIST
    // chunk and its pad byte to reach it.
    WavFormat ext = wav(1, 16, 1, Bytes({5, 0}));
    ext.extensible = true;
    ext.oddChunkFirst = true;
    cases.push_back({"extensible after an odd-sized chunk", ext, {5}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<PcmData> read = WavReader::Read(MakeWav(c.wav), "t.wav");
        ASSERT_TRUE(read) << read.Message();
        const PcmData& pcm = *read;
        EXPECT_EQ(pcm.channels, c.wav.channels);
        EXPECT_EQ(pcm.sampleRate, 22050);
        EXPECT_EQ(pcm.samples, c.expected);
    }
}

TEST(WavReaderTest, ProblemsNameTheFileTheOffsetAndTheField) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;
    };
    WavFormat six;
    six.channels = 6;
    six.data = std::string(12, '\0');
    WavFormat twelveBits;
    twelveBits.bits = 12;
    WavFormat badAlign;
    badAlign.blockAlign = 3;
    WavFormat adpcm;
    adpcm.format = 2;
    std::string noData = MakeWav(WavFormat{});
    // The RIFF size field still counts the 8 bytes cut off here.
    noData = noData.substr(0, noData.size() - 8);  // drop the (empty) data chunk
    // The first chunk starts at byte 12 and its fields at byte 20: format 20, channels 22, block
    // align 32, bits 34. The expected offsets follow from that layout and would shift if MakeWav
    // put another chunk first.
    const Case cases[] = {
        {"short", "RIFF", "s.wav: byte 0: header: too short"},
        {"not riff", std::string("RIFX") + std::string(8, 'x'), "s.wav: byte 0: header: not a RIFF file"},
        {"not wave", std::string("RIFF\4\0\0\0AVI ", 12), "s.wav: byte 8: form type: not WAVE"},
        {"six channels", MakeWav(six), "s.wav: byte 22: channels: 6 (only 1 or 2)"},
        {"12 bits", MakeWav(twelveBits), "s.wav: byte 34: bits per sample: 12"},
        {"block align", MakeWav(badAlign), "s.wav: byte 32: block align: 3, expected 2"},
        {"adpcm", MakeWav(adpcm), "s.wav: byte 20: format: 2"},
        {"no data", noData, "s.wav: byte 12: data: no data chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<PcmData> read = WavReader::Read(c.bytes, "s.wav");
        EXPECT_FALSE(read);
        const std::string error = read.Message();
        // Only the start is compared, so a message may carry more detail after the expected text.
        EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << error;
    }
}

TEST(AudioClipTest, LoadsShippedSoundsByResourcePathAndReportsMissingOnes) {
    Resources::SetRoot(Resources::DefaultRoot());
    // Empties the cache so that the first load really reads the file and only the second can be
    // served from it.
    AudioClip::ClearCache();
    const Result<AudioClipPtr> loaded = AudioClip::Load("Sounds/tap");
    ASSERT_TRUE(loaded) << loaded.Message();
    const AudioClipPtr& tap = *loaded;
    EXPECT_EQ(tap->name(), "Sounds/tap");
    EXPECT_GT(tap->length(), 0.01f);
    EXPECT_LT(tap->length(), 2.0f);
    EXPECT_EQ(*AudioClip::Load("Sounds/tap"), tap);  // cached

    const Result<AudioClipPtr> none = AudioClip::Load("Sounds/none");
    EXPECT_FALSE(none);
    EXPECT_NE(none.Message().find("Sounds/none"), std::string::npos);

    // The extension picks the decoder: what is not Ogg Vorbis is reported as such.
    const Result<AudioClipPtr> notVorbis = AudioClip::Decode("definitely not vorbis", "bad.ogg");
    EXPECT_FALSE(notVorbis);
    EXPECT_EQ(notVorbis.Message(), "bad.ogg: not a readable Ogg Vorbis stream");
}

}  // namespace
