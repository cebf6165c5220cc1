/*
 * Checks the sight's list every frame and offers its first entry to the beast. If the beast
 * accepts, the cone takes the find material and detection stops; if it declines, detection runs
 * on. Show returns to the first state, with the normal material and detection started again.
 */
#include "game/beasts/Patrol.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/beasts/BeastBase.h"
#include "game/beasts/FieldOfView.h"
#include "game/player/PlayerControl.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Patrol) {
    b.Field("showArea", &Patrol::showArea);
    b.Field("normal", &Patrol::normal);
    b.Field("find", &Patrol::find);
}

void Patrol::OnCreate() {
    fieldOfView = GetComponent<FieldOfView>();
    beast = GetComponentInParent<BeastBase>();
}

void Patrol::OnStart() { SetMaterial(normal); }

void Patrol::SetMaterial(const std::shared_ptr<engine::Material>& m) {
    // A material that was not assigned leaves the present one in place.
    if (engine::MeshRenderer* r = showArea.Get())
        if (m) r->SetSharedMaterial(m);
}

bool Patrol::IsFindPlayer() const {
    const FieldOfView* fov = fieldOfView.Get();
    return fov && !fov->visibleTargets.empty();
}

void Patrol::OnFrame() {
    if (IsFindPlayer()) FindPlayerStatus();
}

void Patrol::FindPlayerStatus() {
    FieldOfView* fov = fieldOfView.Get();
    if (!fov) return;
    engine::Transform* first = fov->visibleTargets.empty() ? nullptr : fov->visibleTargets.front().Get();
    PlayerControl* who = first ? first->gameObject().GetComponentInParent<PlayerControl>() : nullptr;
    // Emptied before the beast answers, so the result of one scan is offered once; after a refusal
    // the next offer waits for a new scan, not just for the next frame.
    fov->visibleTargets.clear();
    BeastBase* owner = beast.Get();
    // A sighting the beast cannot take up (Prepare, held, finished) must not blind it for the level.
    if (!owner || !owner->FindPlayer(who)) return;
    SetMaterial(find);
    fov->StopDetection();
}

void Patrol::Hide() { gameObject().SetActive(false); }

void Patrol::Show() {
    SetMaterial(normal);
    gameObject().SetActive(true);
    if (FieldOfView* fov = fieldOfView.Get()) fov->StartDetection();
}

}  // namespace game
