#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "game/flow/GameTypes.h"

namespace engine {
class SceneObject;
}

namespace game {

class EnermyBase;
class LevelControl;
class MonsterIndicator;
class PlayerControl;

/// The kinds of one group's enemies, in release order.
struct EnermyGroup {
    std::vector<EnermyType> enermyGroup;
    template <typename B>
    static void DescribeFields(B& b) {
        b.Field("enermyGroup", &EnermyGroup::enermyGroup);
    }
};

/// Template name of an enemy kind ("" for a value that names none).
const char* EnermyTypeName(EnermyType t);

/// A spawn point: after its start delay it releases its groups one enemy at a time, each later group
/// after the level reports the previous wave cleared and the group delay has passed.
class EnermySpawner : public engine::Component {
    ENGINE_COMPONENT(EnermySpawner, engine::Component)
public:
    std::vector<EnermyGroup> enermyGroupList;
    float startDelay = 10;
    /// Counted from the wave signal.
    float enermyGroupDelay = 5;
    /// Enemies per second within a group.
    float enermySpawnerSpeed = 1;
    /// Health and attack of this spawner's enemies against their templates: later levels send stronger ones.
    float strength = 1;
    float delayTimer = 0;
    int allEnermys = 0;
    engine::Ref<PlayerControl> bufferPlayer;
    std::shared_ptr<std::vector<engine::Ref<engine::SceneObject>>> bufferTowerList =
        std::make_shared<std::vector<engine::Ref<engine::SceneObject>>>();
    engine::Ref<LevelControl> level;
    /// The off-screen indicator on the same object, found at creation.
    engine::Ref<MonsterIndicator> indicator;
    /// A wave signal is waiting to be used.
    bool isNextGroup = false;
    int currentGruop = 0;
    /// Wave signals received and not yet used: several may arrive before the routine waits for one.
    int pendingGroupSignals = 0;

    void OnCreate() override;
    void OnStart() override;

    void SpawnerStart();
    int GetSpawnerCount() const { return static_cast<int>(enermyGroupList.size()); }
    int GetWaveCount(int index) const;
    void StartNextGroup();
    void EnermyDie();
    void Over();
    /// One enemy of `current` under the spawner, with its first target; none when its template is missing.
    EnermyBase* CreateEnermy(EnermyType current);
    /// The earliest-built tower still standing.
    engine::SceneObject* RecentDistanceTower() const;
    void SetPlayerMessege(PlayerControl* player) { bufferPlayer = player; }
    void UpdateTowerMessage(std::shared_ptr<std::vector<engine::Ref<engine::SceneObject>>> list) {
        bufferTowerList = std::move(list);
    }
    /// Enemies released and not yet dead.
    int AliveCount() const;

private:
    engine::Routine StartSpawner();
    void ApplyStrength(EnermyBase& enemy);
    /// Makes every enemy of the groups ahead of time, held inactive, so a release builds nothing mid-fight.
    void PrepareEnermys();
    bool started_ = false;
    bool strengthReported_ = false;
    bool prepared_ = false;
    std::vector<engine::Ref<EnermyBase>> spawned_;
    engine::Ref<engine::SceneObject> readyHolder_;
    std::vector<std::pair<EnermyType, engine::Ref<EnermyBase>>> ready_;
    /// Kinds whose template did not load, reported once.
    std::vector<EnermyType> missing_;
};

}  // namespace game
