/*
 * Releases a level's enemies group by group from one spawn point. The enemies are built ahead
 * under an inactive holder, and a routine then moves them out one at a time, waiting between
 * groups for a wave signal and a delay. SpawnerStart begins the routine once and runs the
 * preparation itself, so it may come before or after the engine's own OnStart. An enemy that
 * cannot be built is reported to the level as dead, which keeps the level's count of kills in step
 * with the total read from here.
 */
#include "game/enemies/EnermySpawner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/SceneLoader.h"
#include "game/enemies/EnermyBase.h"
#include "game/flow/LevelControl.h"
#include "game/hud/MonsterIndicator.h"
#include "game/player/PlayerControl.h"
#include "game/data/AudioManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(EnermySpawner) {
    b.Field("enermyGroupList", &EnermySpawner::enermyGroupList);
    b.Field("startDelay", &EnermySpawner::startDelay);
    b.Field("enermyGroupDelay", &EnermySpawner::enermyGroupDelay);
    b.Field("enermySpawnerSpeed", &EnermySpawner::enermySpawnerSpeed);
    b.Field("strength", &EnermySpawner::strength);
    b.Method("SpawnerStart", &EnermySpawner::SpawnerStart);
    b.Method("StartNextGroup", &EnermySpawner::StartNextGroup);
    b.Method("Over", &EnermySpawner::Over);
}

// The names are the tail of the template path, so MeleeMonKey loads "Enermys/EnermyMeleeMonKey".
// Their spelling, capital K included, has to match the templates.
const char* EnermyTypeName(EnermyType t) {
    switch (t) {
        case EnermyType::MeleeMonKey: return "MeleeMonKey";
        case EnermyType::MeleeGorilla: return "MeleeGorilla";
        case EnermyType::RangeMonkey: return "RangeMonkey";
    }
    return "";
}

void EnermySpawner::OnCreate() {
    level = GetComponentInParent<LevelControl>();
    indicator = GetComponent<MonsterIndicator>();
}

// May run twice, from the engine and from SpawnerStart. The total is therefore summed again from
// zero, and PrepareEnermys ignores a second call.
void EnermySpawner::OnStart() {
    allEnermys = 0;
    for (const EnermyGroup& g : enermyGroupList) allEnermys += static_cast<int>(g.enermyGroup.size());
    PrepareEnermys();
}

void EnermySpawner::PrepareEnermys() {
    if (prepared_) return;
    prepared_ = true;
    // Under an inactive holder nothing of them runs until it is released.
    engine::SceneObject* holder = engine::CreateObject("Ready", &transform());
    holder->SetActive(false);
    readyHolder_ = holder;
    for (const EnermyGroup& g : enermyGroupList)
        for (EnermyType k : g.enermyGroup) {
            // A kind that failed once is not tried again, so its error is logged a single time
            // however many of them the groups hold.
            if (std::find(missing_.begin(), missing_.end(), k) != missing_.end()) continue;
            const std::string path = std::string("Enermys/Enermy") + EnermyTypeName(k);
            engine::SceneObject* obj = engine::Instantiate(path, &holder->transform());
            EnermyBase* enemy = obj ? obj->GetComponent<EnermyBase>() : nullptr;
            if (!enemy) {
                engine::Log::Error("enemy spawner \"{}\": no enemy from \"{}\" (kind {}); each one is counted as killed",
                                   name(), path, static_cast<int>(k));
                // The template loaded but carries no EnermyBase; without this the useless object
                // would stay under the holder.
                if (obj) engine::Destroy(obj);
                missing_.push_back(k);
                continue;
            }
            ready_.emplace_back(k, enemy);
        }
    // Each one prepared is spawned once: the list never grows during the waves.
    spawned_.reserve(spawned_.size() + ready_.size());
}

// The index counts from 0, unlike currentGruop, which is 1 while the first group is released. An
// index out of range gives 0.
int EnermySpawner::GetWaveCount(int index) const {
    if (index < 0 || index >= GetSpawnerCount()) return 0;
    return static_cast<int>(enermyGroupList[static_cast<size_t>(index)].enermyGroup.size());
}

// A repeated call refreshes the total but starts no second routine, which would share currentGruop
// and delayTimer with the first.
void EnermySpawner::SpawnerStart() {
    // The total is read right after this call, possibly before the spawner's first frame.
    OnStart();
    if (started_) return;
    started_ = true;
    // Also an indicator added after the spawner.
    if (!indicator) indicator = GetComponent<MonsterIndicator>();
    if (MonsterIndicator* i = indicator.Get()) i->InitIndicator();
    StartRoutine(StartSpawner(), "StartSpawner");
}

// The counter carries the signal and isNextGroup only mirrors it. Two signals sent while a group
// is still being released let the routine pass two waits, where a plain flag would lose one.
void EnermySpawner::StartNextGroup() {
    ++pendingGroupSignals;
    isNextGroup = true;
}

void EnermySpawner::EnermyDie() {
    if (LevelControl* l = level.Get()) l->EnermyDie();
}

void EnermySpawner::Over() {
    if (MonsterIndicator* i = indicator.Get()) i->Hide();
}

void EnermySpawner::ApplyStrength(EnermyBase& enemy) {
    // Written as a negation so that NaN fails too; the second test turns away infinity.
    if (!(strength > 0) || !std::isfinite(strength)) {
        if (!strengthReported_)
            engine::Log::Error("enemy spawner \"{}\": strength must be above 0, got {}; enemies keep their own figures",
                               name(), strength);
        strengthReported_ = true;
        return;
    }
    // Before the enemy's first frame, which takes its health from m_iHP.
    enemy.m_iHP = std::max(1, static_cast<int>(std::lround(static_cast<float>(enemy.m_iHP) * strength)));
    enemy.m_iATK = std::max(0, static_cast<int>(std::lround(static_cast<float>(enemy.m_iATK) * strength)));
}

// No distance is measured: the first entry of the shared list that still refers to an object wins.
// The result is null when there is no list or none of its towers is left.
engine::SceneObject* EnermySpawner::RecentDistanceTower() const {
    if (!bufferTowerList) return nullptr;
    for (const auto& t : *bufferTowerList)
        if (t) return t.Get();
    return nullptr;
}

// Entries stay in spawned_ after death, so both a reference that has gone and the isDie mark count
// as not alive. Enemies still waiting in ready_ are not included.
int EnermySpawner::AliveCount() const {
    int n = 0;
    for (const auto& e : spawned_) n += e && !e->isDie;
    return n;
}

engine::Routine EnermySpawner::StartSpawner() {
    delayTimer += engine::Time::deltaTime;
    if (MonsterIndicator* i = indicator.Get()) i->Show();
    // With no groups the start delay is skipped. The indicator runs down from 1: at 4 of 10
    // seconds it shows 0.6.
    while (delayTimer < startDelay && currentGruop < GetSpawnerCount()) {
        delayTimer += engine::Time::deltaTime;
        if (MonsterIndicator* i = indicator.Get(); i && startDelay > 0) i->UpdataProgress(1 - delayTimer / startDelay);
        co_await engine::WaitEndOfFrame();
    }
    engine::Log::Debug("开始孵化敌人");
    while (currentGruop < GetSpawnerCount()) {
        // Reset here and left alone during the release and the wait for the signal, so the group
        // delay further down starts from 0 at the signal.
        delayTimer = 0;
        if (MonsterIndicator* i = indicator.Get()) i->Hide();
        ++currentGruop;
        // Copied: the list is level data and may be edited while the group is released.
        const std::vector<EnermyType> kinds = enermyGroupList[static_cast<size_t>(currentGruop - 1)].enermyGroup;
        for (EnermyType k : kinds) {
            CreateEnermy(k);
            // A speed of 2 waits half a second between enemies; zero or less avoids the division
            // and waits 0 seconds. The pause also follows the last enemy of the group.
            co_await engine::WaitSeconds(enermySpawnerSpeed > 0 ? 1.0f / enermySpawnerSpeed : 0.0f);
        }
        while (pendingGroupSignals == 0) co_await engine::WaitEndOfFrame();
        // Uses up exactly one signal and leaves the others for later groups. The last group waits
        // for its signal as well, but has no delay after it.
        --pendingGroupSignals;
        isNextGroup = pendingGroupSignals > 0;
        if (currentGruop < GetSpawnerCount()) {
            if (MonsterIndicator* i = indicator.Get()) {
                i->Show();
                i->UpdataProgress(1);
            }
            while (delayTimer < enermyGroupDelay) {
                delayTimer += engine::Time::deltaTime;
                if (MonsterIndicator* i = indicator.Get(); i && enermyGroupDelay > 0)
                    i->UpdataProgress(1 - delayTimer / enermyGroupDelay);
                co_await engine::WaitEndOfFrame();
            }
        }
    }
}

// Takes a prepared enemy of the kind if one is left, otherwise builds one now unless the kind is
// known to be missing. Callers must accept null.
EnermyBase* EnermySpawner::CreateEnermy(EnermyType current) {
    EnermyBase* enemy = nullptr;
    for (auto it = ready_.begin(); it != ready_.end(); ++it)
        if (it->first == current && it->second) {
            enemy = it->second.Get();
            // Erasing invalidates the iterator, so the loop has to end right here.
            ready_.erase(it);
            break;
        }
    if (enemy) {
        // Leaving the inactive holder is what sets a prepared enemy going.
        enemy->transform().SetParent(&transform(), false);
    } else if (std::find(missing_.begin(), missing_.end(), current) == missing_.end()) {
        const std::string path = std::string("Enermys/Enermy") + EnermyTypeName(current);
        engine::SceneObject* obj = engine::Instantiate(path, &transform());
        enemy = obj ? obj->GetComponent<EnermyBase>() : nullptr;
        if (!enemy) {
            engine::Log::Error("enemy spawner \"{}\": no enemy from \"{}\" (kind {}); counted as killed", name(), path,
                               static_cast<int>(current));
            if (obj) engine::Destroy(obj);
            missing_.push_back(current);
        }
    }
    if (!enemy) {
        // Counted as dead so its wave can still be cleared.
        EnermyDie();
        return nullptr;
    }
    spawned_.emplace_back(enemy);
    ApplyStrength(*enemy);
    if (AudioManager* a = AudioManager::instance.Get()) a->WaveStarted();
    PlayerControl* player = bufferPlayer.Get();
    // Melee kinds go for the player. A ranged one prefers a standing tower and keeps the player in
    // bufferPlayerTarget, falling back to the player when no tower stands. With neither, no target
    // is set.
    switch (current) {
        case EnermyType::MeleeMonKey:
        case EnermyType::MeleeGorilla:
            if (player) enemy->SetCurrentTarget(&player->transform(), TargetType::Player);
            break;
        case EnermyType::RangeMonkey:
            if (engine::SceneObject* tower = RecentDistanceTower()) {
                enemy->SetCurrentTarget(&tower->transform(), TargetType::Tower);
                enemy->bufferPlayerTarget = player;
            } else if (player) {
                enemy->SetCurrentTarget(&player->transform(), TargetType::Player);
            }
            break;
    }
    return enemy;
}

}  // namespace game
