/*
 * Gives each requested beast a starting place by drawing without replacement: OnStart calls
 * Spawner startBeast times, and each call takes a random entry out of birthPointList. The created
 * beast is set on that point's startPos and receives its pathList, so the BirthPoint must have
 * filled both beforehand.
 */
#include "game/beasts/BeastSpawner.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/SceneLoader.h"
#include "game/beasts/BeastBase.h"
#include "game/beasts/BirthPoint.h"

namespace game {

ENGINE_REGISTER_COMPONENT(BeastSpawner) {
    b.Field("birthPointList", &BeastSpawner::birthPointList);
    b.Field("startBeast", &BeastSpawner::startBeast);
}

void BeastSpawner::OnStart() {
    for (int i = 0; i < startBeast; ++i) Spawner();
}

void BeastSpawner::Spawner() {
    if (birthPointList.empty()) {
        if (!reportedEmpty_)
            engine::Log::Warning("BeastSpawner '{}' has no birth point left for a beast: add one to birthPointList",
                                 gameObject().name());
        reportedEmpty_ = true;
        return;
    }
    const int count = static_cast<int>(birthPointList.size());
    const int i = engine::Random::Range(0, count);
    engine::SceneObject* pointObject = birthPointList[static_cast<size_t>(i)].Get();
    BirthPoint* point = pointObject ? pointObject->GetComponent<BirthPoint>() : nullptr;
    // Taken out before the checks below, so an entry that is gone or has no BirthPoint is used up
    // too: with startBeast 3 and one such entry drawn, two beasts appear.
    birthPointList.erase(birthPointList.begin() + i);
    if (!point) return;
    engine::SceneObject* beast = engine::Instantiate("Beasts/beast01", &transform());
    if (!beast) return;
    beast->SetActive(true);
    beast->transform().SetPosition(point->startPos);
    if (BeastBase* b = beast->GetComponent<BeastBase>()) b->SetTargetList(point->pathList);
}

}  // namespace game
