#include "game/data/AudioManager.h"

#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/StoredSettings.h"
#include "game/flow/G.h"

namespace game {

ENGINE_REGISTER_COMPONENT(AudioManager) {
    b.Field("tap", &AudioManager::tap);
    b.Field("pick", &AudioManager::pick);
    b.Field("tab", &AudioManager::tab);
    b.Field("ticking", &AudioManager::ticking);
    b.Method("Tap", &AudioManager::Tap);
    b.Method("Pick", &AudioManager::Pick);
    b.Method("Tick", &AudioManager::Tick);
    b.Method("PlayBgm", &AudioManager::PlayBgm);
    b.Method("PauseBgm", &AudioManager::PauseBgm);
}

void AudioManager::OnCreate() {
    if (!instance) instance = this;
    else if (instance.Get() != this) engine::Destroy(&gameObject());
}

void AudioManager::OnStart() {
    std::vector<engine::AudioSource*> sources;
    gameObject().GetComponents(sources);
    if (sources.size() > 0) srcBgm = sources[0];
    if (sources.size() > 1) srcSfx = sources[1];
    gameObject().SetPersistent(true);
    // The music starts with the first scene, as the stored sound switch says.
    PlayBgm();
}

void AudioManager::Tap() { PlaySfx(tap, 0, 1); }
void AudioManager::Pick() { PlaySfx(pick, 0, 1); }
void AudioManager::Tick() { PlaySfx(ticking, 0, 1); }

void AudioManager::PlaySfx(const engine::AudioClipPtr& clip, float delay, float volumn) {
    if (engine::StoredSettings::Get().GetInt(G::AUDIO, 1) == 0) return;
    if (!srcSfx || !clip) return;
    srcSfx->clip = clip;
    srcSfx->volume = volumn;
    if (delay > 0) srcSfx->PlayDelayed(delay);
    else srcSfx->PlayOneShot(clip);
}

void AudioManager::PlayBgm() {
    if (!srcBgm) return;
    if (engine::StoredSettings::Get().GetInt(G::AUDIO, 1) != 0) srcBgm->Play();
    else srcBgm->Pause();
}

void AudioManager::PauseBgm() {
    if (srcBgm) srcBgm->Pause();
}

}  // namespace game
