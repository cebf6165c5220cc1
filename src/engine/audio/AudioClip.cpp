/*
 * Turns sound files into 16-bit sample clips and shares them by resource path. Load asks the
 * cache, then finds and reads the file and passes the bytes to Decode; the outcome is cached
 * whether it worked or not. Clip fields go through LoadOrSilence, so a lost sound does not make
 * the field fail.
 */
#include "engine/audio/AudioClip.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cstdlib>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Resources.h"

namespace engine {

namespace {

// Built on first use. A null value marks a path that failed, and std::less<> lets a string_view be
// looked up without building a string.
std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> cache;
    return cache;
}

// Only `s` is folded to lower case, and only its ASCII letters, so the suffix must be given in
// lower case: "Tap.OGG" ends with ".ogg".
bool EndsWith(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char a = s[s.size() - suffix.size() + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

}  // namespace

float AudioClip::length() const {
    return pcm_.sampleRate > 0 ? static_cast<float>(pcm_.frames()) / static_cast<float>(pcm_.sampleRate) : 0.0f;
}

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, PcmData pcm) {
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->pcm_ = std::move(pcm);
    return clip;
}

Result<std::shared_ptr<AudioClip>> AudioClip::Decode(std::string_view bytes, const std::string& fileName) {
    PcmData pcm;
    if (EndsWith(fileName, ".ogg")) {
        int channels = 0, rate = 0;
        short* data = nullptr;
        int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &channels, &rate, &data);
        if (frames < 0 || !data) return LoadError{.file = fileName, .message = "not a readable Ogg Vorbis stream"};
        if (channels != 1 && channels != 2) {
            // The decoder allocates the samples with malloc, so each way out from here has to free
            // them.
            std::free(data);
            return LoadError{.file = fileName, .field = "channels", .message = std::to_string(channels) + " (only 1 or 2)"};
        }
        pcm.channels = channels;
        pcm.sampleRate = rate;
        // The frame count is per channel: 1000 stereo frames are 2000 samples.
        pcm.samples.assign(data, data + static_cast<size_t>(frames) * static_cast<size_t>(channels));
        std::free(data);
    } else {
        Result<PcmData> wav = WavReader::Read(bytes, fileName);
        if (!wav) return std::move(wav).TakeErrors();
        pcm = std::move(*wav);
    }
    return FromPcm(fileName, std::move(pcm));
}

Result<std::shared_ptr<AudioClip>> AudioClip::Load(std::string_view path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) {
        // The detailed reason was logged by the first attempt; repeats get this general message
        // without touching the disk.
        if (!it->second) return LoadError{.file = std::string(path), .message = "sound could not be loaded"};
        return it->second;
    }
    std::string file;
    for (const char* ext : {"", ".wav", ".ogg"}) {
        // The path is tried as it stands only when it already has a known extension. "Sounds/tap"
        // is tried with .wav, then .ogg, so the .wav wins when both exist.
        if (*ext == 0 && !EndsWith(path, ".wav") && !EndsWith(path, ".ogg")) continue;
        file = Resources::Find(path, ext);
        if (!file.empty()) break;
    }
    // Starts out as the "not found" error and is replaced once a file turns up.
    Result<std::shared_ptr<AudioClip>> clip =
        LoadError{.message = "no sound \"" + std::string(path) + "\" (.wav or .ogg) under " + Resources::Root() +
                             "/resources"};
    if (!file.empty()) {
        if (Result<std::string> bytes = Resources::ReadFile(file); !bytes) clip = std::move(bytes).TakeErrors();
        else clip = Decode(*bytes, file);
    }
    // Decode named the clip after the file; callers see the path they asked for instead.
    if (clip) (*clip)->name_ = std::string(path);
    else Log::Error("{}", clip.error().Text());
    cache.emplace(std::string(path), clip ? *clip : nullptr);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadOrSilence(std::string_view path) {
    // Load reports the problem once (it caches the failure); the stand-in is one for every lost sound.
    if (Result<std::shared_ptr<AudioClip>> clip = Load(path)) return *std::move(clip);
    static const std::shared_ptr<AudioClip> silence = [] {
        PcmData pcm;
        pcm.channels = 1;
        pcm.sampleRate = 22050;
        pcm.samples.assign(2205, 0);
        return FromPcm("silence", std::move(pcm));
    }();
    return silence;
}

// Clips still held elsewhere stay valid, but loading the same path again makes a separate clip.
// Failed paths get a new attempt.
void AudioClip::ClearCache() { Cache().clear(); }

// Only a value of the wrong JSON type is an error here.
Result<void> FieldCodec<std::shared_ptr<AudioClip>>::Read(std::shared_ptr<AudioClip>& v, const Json& j, LoadContext&) {
    if (j.is_null()) {
        v.reset();
        return {};
    }
    if (!j.is_string()) return detail::ReadError("a sound resource path", j);
    v = AudioClip::LoadOrSilence(j.get<std::string>());
    return {};
}

}  // namespace engine
