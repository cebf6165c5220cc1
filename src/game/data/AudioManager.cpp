#include "game/data/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/StoredSettings.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(AudioManager) {
    b.Field("tap", &AudioManager::tap);
    b.Field("pick", &AudioManager::pick);
    b.Field("tab", &AudioManager::tab);
    b.Field("ticking", &AudioManager::ticking);
    b.Field("chop", &AudioManager::chop);
    b.Field("treeFall", &AudioManager::treeFall);
    b.Field("mine", &AudioManager::mine);
    b.Field("rockBreak", &AudioManager::rockBreak);
    b.Field("step", &AudioManager::step);
    b.Field("coin", &AudioManager::coin);
    b.Field("hit", &AudioManager::hit);
    b.Field("musicFade", &AudioManager::musicFade);
    b.Field("voicesPerKind", &AudioManager::voicesPerKind);
    b.Method("Tap", &AudioManager::Tap);
    b.Method("Pick", &AudioManager::Pick);
    b.Method("Tick", &AudioManager::Tick);
    b.Method("PlayBgm", &AudioManager::PlayBgm);
    b.Method("PauseBgm", &AudioManager::PauseBgm);
    b.Method("WaveStarted", &AudioManager::WaveStarted);
    b.Method("WaveCleared", &AudioManager::WaveCleared);
}

namespace {
// A quick series of pieces landing on the stack climbs in pitch, half a semitone a piece up to four.
constexpr double kPickSeriesGap = 0.4;
constexpr int kPickSeriesTop = 8;
// Hits of one kind landing together (a sweep through three trees) are heard as one: stacked copies
// of the same clip only add up toward clipping.
constexpr double kSameMoment = 0.045;
}  // namespace

void AudioManager::OnCreate() {
    if (!instance) instance = this;
    else if (instance.Get() != this) engine::Destroy(&gameObject());
}

void AudioManager::OnStart() {
    std::vector<engine::AudioSource*> sources;
    gameObject().GetComponents(sources);
    if (sources.size() > 0) srcBgm = sources[0];
    if (sources.size() > 1) srcSfx = sources[1];
    if (sources.size() > 2) srcBgmWave = sources[2];
    if (srcBgm) musicVolume_ = srcBgm->volume;
    ApplyMusicMix();
    gameObject().SetPersistent(true);
    // The music starts with the first scene, as the stored sound switch says.
    PlayBgm();
}

void AudioManager::OnFrame() {
    // After the end of a level the fight is over, whatever is still standing on the field.
    const GameManager* gm = GameManager::instance.Get();
    const bool over = gm && gm->gp == GamePhase::GameOver;
    const float target = waveTarget_ && !over ? 1.0f : 0.0f;
    if (waveMix_ == target) return;
    // Unscaled: the music keeps fading while the game is slowed or paused.
    const float stepBy = musicFade > 0 ? engine::Time::unscaledDeltaTime / musicFade : 1.0f;
    waveMix_ = target > waveMix_ ? std::min(target, waveMix_ + stepBy) : std::max(target, waveMix_ - stepBy);
    ApplyMusicMix();
}

void AudioManager::ApplyMusicMix() {
    // Equal power, so the cross-fade does not dip in the middle.
    const float a = waveMix_ * 1.57079633f;
    if (srcBgm) srcBgm->volume = musicVolume_ * std::cos(a);
    if (srcBgmWave) srcBgmWave->volume = musicVolume_ * std::sin(a);
}

void AudioManager::WaveStarted() {
    if (!waveTarget_) engine::Log::Debug("music turns to the wave loop at {:.3f}", engine::Time::time);
    waveTarget_ = true;
}

void AudioManager::WaveCleared() {
    if (waveTarget_) engine::Log::Debug("music turns back to the calm loop at {:.3f}", engine::Time::time);
    waveTarget_ = false;
}

void AudioManager::Tap() { PlaySfx(tap, 0, 1); }

void AudioManager::Pick() {
    const double now = engine::Time::unscaledTime;
    pickSeries_ = now - lastPickAt_ <= kPickSeriesGap ? std::min(pickSeries_ + 1, kPickSeriesTop) : 0;
    lastPickAt_ = now;
    PlaySfx(pick, 0, 1, std::pow(2.0f, static_cast<float>(pickSeries_) / 24.0f));
}

void AudioManager::Tick() { PlaySfx(ticking, 0, 1); }

void AudioManager::Chop() { PlayVaried(chop, 0.9f, 0.06f, 0.1f); }
void AudioManager::TreeFall() { PlayVaried(treeFall, 1.0f, 0.05f, 0.05f); }
void AudioManager::Mine() { PlayVaried(mine, 0.8f, 0.06f, 0.1f); }
void AudioManager::RockBreak() { PlayVaried(rockBreak, 1.0f, 0.05f, 0.05f); }
void AudioManager::Step() { PlayVaried(step, 0.3f, 0.1f, 0.25f); }
void AudioManager::Coin() { PlayVaried(coin, 0.55f, 0.03f, 0.1f); }
// Under the axe and the explosions: in a fight it is heard every few tenths of a second.
void AudioManager::Hit() { PlayVaried(hit, 0.65f, 0.08f, 0.12f); }

void AudioManager::PlayVaried(const engine::AudioClipPtr& clip, float volume, float pitchSpread, float volumeSpread) {
    // Drawn even when nothing plays, so the variation does not depend on the switch either.
    const float pitch = 1.0f + variation_.RangeFloat(-pitchSpread, pitchSpread);
    const float level = volume * (1.0f - variation_.RangeFloat(0.0f, volumeSpread));
    PlaySfx(clip, 0, level, pitch);
}

void AudioManager::PlaySfx(const engine::AudioClipPtr& clip, float delay, float volumn, float pitch) {
    if (engine::StoredSettings::Get().GetInt(G::AUDIO, 1) == 0) return;
    if (!srcSfx || !clip) return;
    srcSfx->clip = clip;
    if (delay > 0) {
        srcSfx->volume = volumn;
        srcSfx->PlayDelayed(delay);
        return;
    }
    // Forty hits in a second would pile up into noise: a few of one kind at a time is plenty.
    engine::AudioSystem& audio = engine::MainLoop::Current().GetSystem<engine::AudioSystem>();
    const int sounding = audio.activeVoicesOf(*srcSfx, *clip);
    if (voicesPerKind > 0 && sounding >= voicesPerKind) return;
    const double now = engine::Time::unscaledTime;
    if (auto it = lastStart_.find(clip.get());
        sounding > 0 && it != lastStart_.end() && now >= it->second && now - it->second < kSameMoment)
        return;
    lastStart_[clip.get()] = now;
    // A one-shot carries its own volume: a quiet step must not turn down the tail of a loud hit.
    srcSfx->volume = 1;
    srcSfx->PlayOneShot(clip, volumn, pitch);
}

void AudioManager::PlayBgm() {
    if (!srcBgm) return;
    if (engine::StoredSettings::Get().GetInt(G::AUDIO, 1) != 0) {
        srcBgm->Play();
        // Both loops run in step from the start, so a cross-fade lands on the same beat.
        if (srcBgmWave) srcBgmWave->Play();
    } else {
        srcBgm->Pause();
        if (srcBgmWave) srcBgmWave->Pause();
    }
}

void AudioManager::PauseBgm() {
    if (srcBgm) srcBgm->Pause();
    if (srcBgmWave) srcBgmWave->Pause();
}

}  // namespace game
