/*
 * Plays clips through OpenAL. Start uploads the clip's samples on first use, takes a free source
 * from the pool and returns its index plus one as the handle. A slot stays busy until Stop, even
 * when its sound has run out, so the caller must stop each voice it started. Start returns 0 when
 * it cannot play, and the other calls ignore a handle without a busy slot.
 */
#include "engine/audio/OpenAlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "engine/audio/AudioClip.h"

namespace engine {

namespace {
constexpr size_t kMaxVoices = 48;  // well below OpenAL Soft's 256 mono sources
}

std::unique_ptr<OpenAlDevice> OpenAlDevice::Open(std::string& error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no OpenAL output device could be opened";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    // On failure things are undone in reverse: the context belongs to the device and has to go
    // first.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        error = "OpenAL device opened but no context could be made current";
        return nullptr;
    }
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<OpenAlDevice> d(new OpenAlDevice());
    d->device_ = device;
    d->context_ = context;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    d->name_ = name ? name : "";
    return d;
}

// The order matters: OpenAL does not delete a buffer still attached to a source, so sources go
// first. The context is then released before it is destroyed, and the device closes last.
OpenAlDevice::~OpenAlDevice() {
    for (Voice& v : voices_) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
    }
    for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

// Buffers are found by the clip's address, so a clip must stay alive and keep its samples
// unchanged once it has been played. A failed upload is not remembered, and the next start tries
// again.
uint32_t OpenAlDevice::BufferFor(const AudioClip& clip) {
    auto it = buffers_.find(&clip);
    if (it != buffers_.end()) return it->second;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const PcmData& pcm = clip.pcm();
    // The size is in bytes: 1000 stereo frames are 2000 samples, or 4000 bytes.
    alBufferData(buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
                 static_cast<ALsizei>(pcm.samples.size() * sizeof(int16_t)), pcm.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    buffers_[&clip] = buffer;
    return buffer;
}

// Handle 3 is slot 2. Slots are reused, so a handle kept after Stop may later reach another voice.
OpenAlDevice::Voice* OpenAlDevice::Find(uint32_t handle) {
    if (handle == 0 || handle > voices_.size()) return nullptr;
    Voice& v = voices_[handle - 1];
    return v.busy ? &v : nullptr;
}

uint32_t OpenAlDevice::Start(const AudioClip& clip, float gain, bool loop, float offsetSeconds) {
    if (clip.samples() == 0) return 0;
    ALuint buffer = BufferFor(clip);
    if (!buffer) return 0;
    size_t slot = 0;
    while (slot < voices_.size() && voices_[slot].busy) ++slot;
    if (slot == voices_.size()) {
        // With all slots busy the new sound is dropped and those already playing go on.
        if (voices_.size() >= kMaxVoices) return 0;
        Voice v;
        alGenSources(1, &v.source);
        if (alGetError() != AL_NO_ERROR) return 0;
        // Relative to the listener and at distance zero, so the sound is neither panned nor
        // weakened by position.
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(v.source, AL_POSITION, 0, 0, 0);
        voices_.push_back(v);
    }
    Voice& v = voices_[slot];
    v.busy = true;
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(v.source, AL_GAIN, gain);
    alSourcef(v.source, AL_PITCH, 1.0f);  // a reused source may carry the last voice's pitch
    alSourcei(v.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // Set before playing, so the first sample heard is already the one at the offset.
    alSourcef(v.source, AL_SEC_OFFSET, offsetSeconds);
    alSourcePlay(v.source);
    return static_cast<uint32_t>(slot + 1);
}

void OpenAlDevice::SetGain(uint32_t h, float gain) {
    if (Voice* v = Find(h)) alSourcef(v->source, AL_GAIN, gain);
}
void OpenAlDevice::SetLoop(uint32_t h, bool loop) {
    if (Voice* v = Find(h)) alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenAlDevice::SetPitch(uint32_t h, float pitch) {
    if (Voice* v = Find(h)) alSourcef(v->source, AL_PITCH, pitch);
}
void OpenAlDevice::Pause(uint32_t h) {
    if (Voice* v = Find(h)) alSourcePause(v->source);
}
// alSourcePlay continues a paused source but restarts one that is playing. The audio system calls
// this only for voices it had marked as paused.
void OpenAlDevice::Resume(uint32_t h) {
    if (Voice* v = Find(h)) alSourcePlay(v->source);
}
void OpenAlDevice::Stop(uint32_t h) {
    if (Voice* v = Find(h)) {
        alSourceStop(v->source);
        // Detaches the buffer, so an idle source holds on to no clip's data.
        alSourcei(v->source, AL_BUFFER, 0);
        v->busy = false;
    }
}

// Asks OpenAL itself, so paused voices and busy slots whose sound has run out are not counted.
int OpenAlDevice::PlayingSources() const {
    int n = 0;
    for (const Voice& v : voices_) {
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        n += state == AL_PLAYING;
    }
    return n;
}

}  // namespace engine
