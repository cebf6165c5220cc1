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

std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> cache;
    return cache;
}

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

std::shared_ptr<AudioClip> AudioClip::Decode(std::string_view bytes, const std::string& fileName, std::string& error) {
    PcmData pcm;
    if (EndsWith(fileName, ".ogg")) {
        int channels = 0, rate = 0;
        short* data = nullptr;
        int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &channels, &rate, &data);
        if (frames < 0 || !data) {
            error = fileName + ": not a readable Ogg Vorbis stream";
            return nullptr;
        }
        if (channels != 1 && channels != 2) {
            std::free(data);
            error = fileName + ": channels: " + std::to_string(channels) + " (only 1 or 2)";
            return nullptr;
        }
        pcm.channels = channels;
        pcm.sampleRate = rate;
        pcm.samples.assign(data, data + static_cast<size_t>(frames) * static_cast<size_t>(channels));
        std::free(data);
    } else if (!WavReader::Read(bytes, fileName, pcm, error)) {
        return nullptr;
    }
    return FromPcm(fileName, std::move(pcm));
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view path, std::string* error) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) {
        if (!it->second && error) *error = std::string(path) + ": sound could not be loaded";
        return it->second;
    }
    std::string file;
    for (const char* ext : {"", ".wav", ".ogg"}) {
        if (*ext == 0 && !EndsWith(path, ".wav") && !EndsWith(path, ".ogg")) continue;
        file = Resources::Find(path, ext);
        if (!file.empty()) break;
    }
    std::string problem;
    std::shared_ptr<AudioClip> clip;
    if (file.empty()) {
        problem = "no sound \"" + std::string(path) + "\" (.wav or .ogg) under " + Resources::Root() + "/resources";
    } else if (Result<std::string> bytes = Resources::ReadFile(file); !bytes) {
        problem = bytes.error().Text();
    } else {
        clip = Decode(*bytes, file, problem);
        if (clip) clip->name_ = std::string(path);
    }
    if (!clip) Log::Error("{}", problem);
    if (error) *error = problem;
    cache.emplace(std::string(path), clip);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadOrSilence(std::string_view path) {
    // Load reports the problem once (it caches the failure); the stand-in is one for every lost sound.
    if (std::shared_ptr<AudioClip> clip = Load(path)) return clip;
    static const std::shared_ptr<AudioClip> silence = [] {
        PcmData pcm;
        pcm.channels = 1;
        pcm.sampleRate = 22050;
        pcm.samples.assign(2205, 0);
        return FromPcm("silence", std::move(pcm));
    }();
    return silence;
}

void AudioClip::ClearCache() { Cache().clear(); }

std::string FieldCodec<std::shared_ptr<AudioClip>>::Read(std::shared_ptr<AudioClip>& v, const Json& j, LoadContext&) {
    if (j.is_null()) {
        v.reset();
        return {};
    }
    if (!j.is_string()) return detail::ReadError("a sound resource path", j);
    v = AudioClip::LoadOrSilence(j.get<std::string>());
    return {};
}

}  // namespace engine
