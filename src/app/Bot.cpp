#include "app/Bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/MainLoop.h"

namespace app {

using engine::TouchPhase;
using engine::Vec2;

namespace {

constexpr double kThinkEvery = 0.1;  // a person's glance, not every frame
constexpr float kStickPixels = 150;  // well past the dead zone, inside the joystick's reach
constexpr int kPhasePrepare = 0;
constexpr int kPhaseGameOver = 3;
constexpr int kPhaseDoNothing = 4;
constexpr int kItemStone = 1;
constexpr int kItemHeath = 2;

float Dist(Vec2 a, Vec2 b) { return glm::length(a - b); }

template <typename T>
const T* Nearest(const std::vector<T>& list, Vec2 from, float maxDist = 1e9f) {
    const T* best = nullptr;
    float bestD = maxDist;
    for (const T& t : list) {
        const float d = Dist(t.pos, from);
        if (d < bestD) {
            bestD = d;
            best = &t;
        }
    }
    return best;
}

template <typename T>
const T* ById(const std::vector<T>& list, uintptr_t id) {
    for (const T& t : list)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace

Bot::Bot(BotMode mode, Vec2 screen, ButtonFinder finder, TouchSink sink)
    : mode_(mode), screen_(screen), finder_(std::move(finder)), sink_(std::move(sink)) {
    trace_ = std::getenv("TIMBERHOLD_BOT_TRACE") != nullptr;
}

Vec2 Bot::JoystickOrigin() const {
    // Where a thumb rests: low on the screen, clear of the HUD's corners.
    return {screen_.x * 0.5f, screen_.y * 0.32f};
}

void Bot::Inject(TouchPhase phase, Vec2 p) {
    if (sink_) sink_(finger_, phase, p);
    else engine::Input::InjectTouch(finger_, phase, p);
}

bool Bot::FindButton(const std::string& handler, bool hasArg, int arg, Vec2& centre) const {
    return finder_ && finder_(handler, hasArg, arg, centre);
}

void Bot::Tap(Vec2 point) {
    if (pendingTap_ || tapping_) return;
    pendingTap_ = true;
    pendingTapPoint_ = point;
    wantDown_ = false;
}

void Bot::Stand() {
    wantDown_ = false;
    stick_ = Vec2(0, 0);
}

void Bot::Before(double now) {
    // One event per frame, as a finger goes down, moves and lifts.
    if (tapping_) {
        Inject(TouchPhase::Ended, tapPoint_);
        tapping_ = false;
        ++finger_;
        return;
    }
    if (pendingTap_) {
        if (down_) {
            Inject(TouchPhase::Ended, JoystickOrigin() + lastStick_);
            down_ = false;
            ++finger_;
            return;
        }
        tapPoint_ = pendingTapPoint_;
        Inject(TouchPhase::Began, tapPoint_);
        tapping_ = true;
        pendingTap_ = false;
        lastPress_ = now;
        return;
    }
    if (!stopped_ && havePicture_ && now + 1e-9 >= nextThink_) {
        nextThink_ = now + kThinkEvery;
        Think(now);
        if (pendingTap_ || tapping_) return;
    }
    if (wantDown_) {
        if (!down_) {
            Inject(TouchPhase::Began, JoystickOrigin());
            down_ = true;
            lastStick_ = Vec2(0, 0);
        } else if (stick_ != lastStick_) {
            Inject(TouchPhase::Moved, JoystickOrigin() + stick_);
            lastStick_ = stick_;
        }
    } else if (down_) {
        Inject(TouchPhase::Ended, JoystickOrigin() + lastStick_);
        down_ = false;
        ++finger_;
    }
}

void Bot::After(engine::MainLoop& loop, double now) {
    ++frame_;
    const bool newScene = loop.sceneLoadCount() != sceneLoads_;
    // The ground is looked at with each decision; the HUD figures every frame, so no piece goes uncounted.
    sampler_.SampleScene(loop, pic_, newScene || frame_ % 6 == 0 || now + 1e-9 >= nextThink_);
    havePicture_ = true;
    if (newScene) {
        sceneLoads_ = loop.sceneLoadCount();
        StartLevel(now);
    }
    if (!started_ && pic_.phase > kPhasePrepare && pic_.phase < kPhaseGameOver) {
        started_ = true;
        levelStart_ = now;
    }
    if (pic_.hasPlayer) {
        if (pic_.wood > lastWood_) game_.woodGathered += pic_.wood - lastWood_;
        if (pic_.stone > lastStone_) game_.stoneGathered += pic_.stone - lastStone_;
        lastWood_ = pic_.wood;
        lastStone_ = pic_.stone;
        game_.hpLeft = std::max(0, pic_.hp);
        if (started_ && !decided_) game_.hpLowest = std::min(game_.hpLowest, game_.hpLeft);
    }
    game_.kills = pic_.kills;
    game_.level = pic_.level;
    if (pic_.towersStanding > standing_) game_.towersBuilt += pic_.towersStanding - standing_;
    if (pic_.towersStanding < standing_) game_.towersLost += standing_ - pic_.towersStanding;
    standing_ = pic_.towersStanding;
    if (pic_.escaped) escapedSeen_ = true;
    if (!decided_ && (pic_.won || pic_.lost)) Finish(pic_.won, now);
}

void Bot::StartLevel(double now) {
    game_ = BotGame{};
    game_.level = pic_.level;
    game_.hpLowest = 1 << 30;
    levelStart_ = now;
    started_ = false;
    decided_ = false;
    resultSeen_ = -1;
    lastWood_ = pic_.wood;
    lastStone_ = pic_.stone;
    standing_ = 0;
    escapedSeen_ = false;
    task_ = Task::None;
    targetId_ = 0;
    blocked_.clear();
    lureBeast_ = 0;
    lureGiveUpUntil_ = -1;
    hpBefore_ = pic_.hp;
    hurtAt_ = -10;
    // A finger held over the reload is gone with the old scene's input.
    if (down_) {
        Inject(TouchPhase::Ended, JoystickOrigin() + lastStick_);
        down_ = false;
        ++finger_;
    }
    wantDown_ = false;
}

BotGame Bot::Current(double now) const {
    BotGame g = game_;
    g.hpLowest = std::min(g.hpLowest, g.hpLeft);
    if (!decided_) {
        g.result = "unfinished";
        g.gameTime = started_ ? now - levelStart_ : 0;
    }
    return g;
}

void Bot::Finish(bool won, double now) {
    decided_ = true;
    resultSeen_ = now;
    game_.result = won ? "win" : "loss";
    game_.gameTime = started_ ? now - levelStart_ : 0;
    game_.ending = won ? (escapedSeen_ ? "escape" : "kills") : "";
    if (!won) game_.hpLeft = pic_.playerDead ? 0 : game_.hpLeft;
    game_.hpLowest = std::min(game_.hpLowest, game_.hpLeft);
    games_.push_back(game_);
    if (onGame_) onGame_(game_);
}

// ---- moving ----

Vec2 Bot::Avoid(Vec2 dir, Vec2 target) const {
    // Trees, rocks and towers stand in the way: slide past the ones ahead instead of pushing into them.
    Vec2 push(0, 0);
    auto around = [&](Vec2 obstacle, float radius) {
        const Vec2 to = obstacle - pic_.player;
        const float d = glm::length(to);
        if (d < 1e-4f || d > radius + 1.0f || Dist(obstacle, target) < 0.6f) return;
        if (glm::dot(to, dir) <= 0) return;
        // Which side of the way the obstacle lies decides the way round it.
        const Vec2 side(-dir.y, dir.x);
        const float s = glm::dot(to, side) > 0 ? -1.0f : 1.0f;
        const float w = (radius + 1.0f - d) / (radius + 1.0f);
        push += side * (s * w * 1.6f);
    };
    for (const auto& t : pic_.trees) around(t.pos, 0.5f);
    for (const auto& r : pic_.rocks) around(r.pos, 0.7f);
    for (const auto& t : pic_.towers) around(t.pos, 0.8f);
    // A player who builds nothing keeps clear of the ship, or it would take the wood in passing.
    if (mode_ == BotMode::Passive && pic_.hasShip) around(pic_.ship, 1.8f);
    const Vec2 out = dir + push;
    const float l = glm::length(out);
    return l > 1e-4f ? out / l : dir;
}

void Bot::MoveTo(Vec2 target, float reach, double now) {
    if (NearShip(target)) {
        const Vec2 off = target - pic_.ship;
        target = pic_.ship + (glm::length(off) > 1e-3f ? glm::normalize(off) : Vec2(0, -1)) * 2.8f;
    }
    target_ = target;
    const Vec2 to = target - pic_.player;
    const float d = glm::length(to);
    if (d <= reach) {
        Stand();
        progressAt_ = now;
        progressFrom_ = pic_.player;
        return;
    }
    Vec2 dir = to / d;
    if (now < detourUntil_) {
        // Sidestep whatever holds the character, then try the straight way again.
        const float a = 1.3f * detourSide_;
        dir = Vec2(dir.x * std::cos(a) - dir.y * std::sin(a), dir.x * std::sin(a) + dir.y * std::cos(a));
    } else {
        dir = Avoid(dir, target);
        if (!wantDown_) {
            progressAt_ = now;
            progressFrom_ = pic_.player;
        } else if (now - progressAt_ > 0.6) {
            if (Dist(pic_.player, progressFrom_) < 0.3f) {
                detourUntil_ = now + 0.6;
                detourSide_ = -detourSide_;
            }
            progressAt_ = now;
            progressFrom_ = pic_.player;
        }
    }
    // A player who builds nothing never brushes the ship: any pull toward it is turned along its side.
    if (mode_ == BotMode::Passive && pic_.hasShip) {
        const Vec2 out = pic_.player - pic_.ship;
        const float od = glm::length(out);
        if (od > 1e-3f && od < 3.2f && glm::dot(dir, out) < 0) {
            const Vec2 n = out / od;
            dir = dir - n * glm::dot(dir, n) + n * 0.3f;
            dir = glm::length(dir) > 1e-4f ? glm::normalize(dir) : n;
        }
    }
    wantDown_ = true;
    stick_ = Vec2(std::round(dir.x * kStickPixels), std::round(dir.y * kStickPixels));
}

// ---- deciding ----

void Bot::Think(double now) {
    if (pic_.won || pic_.lost) {
        Stand();
        if (stopAtResult_) {
            stopped_ = true;
            return;
        }
        // Read the result a moment, then go on as a player would.
        if (resultSeen_ >= 0 && now - resultSeen_ < 1.0) return;
        if (now - lastPress_ < 3.0) return;
        Vec2 c;
        if (FindButton(pic_.won ? "ResultUI.Next" : "ResultUI.Retry", false, 0, c)) Tap(c);
        return;
    }
    if (pic_.phase == kPhasePrepare) {
        Stand();
        Vec2 c;
        if (now - lastPress_ > 2.0 && FindButton("GameManager.GameStart", false, 0, c)) Tap(c);
        return;
    }
    if (pic_.phase < 0 || pic_.phase == kPhaseGameOver || pic_.phase == kPhaseDoNothing || !pic_.hasPlayer ||
        pic_.playerDead) {
        Stand();
        return;
    }
    if (pic_.hp < hpBefore_) hurtAt_ = now;
    hpBefore_ = pic_.hp;
    // Things lost to a stuck target come back after a while.
    blocked_.erase(std::remove_if(blocked_.begin(), blocked_.end(),
                                  [now](const std::pair<uintptr_t, double>& b) { return b.second <= now; }),
                   blocked_.end());
    const Task before = task_;
    const uintptr_t beforeId = targetId_;
    if (!PlanBeasts(now) && !PlanFight(now) && !(mode_ == BotMode::Full && PlanBuild(now)) && !PlanGather(now)) {
        task_ = Task::None;
        Stand();
    }
    if (task_ != before || targetId_ != beforeId) {
        taskSince_ = now;
        if (trace_)
            std::fprintf(stderr, "bot %.1f: task %d at (%.1f, %.1f) from (%.1f, %.1f), hp %d, wood %d, stone %d\n", now,
                         static_cast<int>(task_), target_.x, target_.y, pic_.player.x, pic_.player.y, pic_.hp,
                         pic_.wood, pic_.stone);
    }
    // A target worked on for long without an end is out of reach: leave it for a while.
    // Work that yields nothing for a while (a rock whose pieces roll out of reach) is given up.
    if (pic_.wood + pic_.stone > carriedBefore_) gainAt_ = now;
    carriedBefore_ = pic_.wood + pic_.stone;
    const double patience = task_ == Task::Collect ? 3.0 : 6.0;
    if (targetId_ != 0 && (task_ == Task::Gather || task_ == Task::Collect) &&
        now - std::max(taskSince_, gainAt_) > patience) {
        blocked_.emplace_back(targetId_, now + 20.0);
        targetId_ = 0;
        task_ = Task::None;
    }
}

bool Bot::NearShip(Vec2 p) const {
    return mode_ == BotMode::Passive && pic_.hasShip && Dist(p, pic_.ship) < 2.8f;
}

bool Bot::Blocked(uintptr_t id) const {
    for (const auto& b : blocked_)
        if (b.first == id) return true;
    return false;
}

bool Bot::InSight(Vec2 p, float margin) const {
    for (const auto& b : pic_.beasts) {
        if (b.held || b.viewRadius <= 0) continue;
        const Vec2 to = p - b.eye;
        const float d = glm::length(to);
        if (d > b.viewRadius + margin) continue;
        if (d < 1.0f + margin * 0.5f) return true;
        const float cosHalf = std::cos(glm::radians(std::min(179.0f, b.viewAngle * 0.5f + 12.0f * margin)));
        if (glm::dot(to / d, b.facing) >= cosHalf) return true;
    }
    return false;
}

bool Bot::PlanBeasts(double now) {
    const Vec2 me = pic_.player;
    const ScenePicture::Beast* hunter = nullptr;
    for (const auto& b : pic_.beasts)
        if (b.chasing && !b.held && (!hunter || Dist(b.pos, me) < Dist(hunter->pos, me))) hunter = &b;
    if (hunter) {
        // A beast on the character's heels: step on a net and keep it between the two, so the beast
        // runs into it; with no net near, outrun it.
        const float hd = Dist(hunter->pos, me);
        if (hunter->id != lureBeast_) {
            lureBeast_ = hunter->id;
            lureSince_ = now;
        }
        // A beast that will not walk into the net is not worth the whole level: give the net up a while.
        if (now >= lureGiveUpUntil_ && now - lureSince_ > 12.0) {
            lureGiveUpUntil_ = now + 25.0;
            lureSince_ = lureGiveUpUntil_;
        }
        // Blows from monkeys at hand come first; the beast is slow and can wait a few steps back.
        bool mobbed = false;
        for (const auto& e : pic_.enemyList)
            if (e.targetsPlayer && Dist(e.pos, me) < (e.kind == 2 ? 6.0f : 2.5f)) mobbed = true;
        if (mobbed && now - hurtAt_ < 1.5 && hd > 2.5f) return false;
        const ScenePicture::Net* net = now >= lureGiveUpUntil_ ? Nearest(pic_.nets, me, 14.0f) : nullptr;
        // Without a net the beast only matters once it closes in: it is slower than the character.
        if (!net && hd > 4.0f) return false;
        task_ = Task::Dodge;
        targetId_ = hunter->id;
        if (net && !net->armed) {
            MoveTo(net->pos, 0.2f, now);
            return true;
        }
        if (net) {
            Vec2 from = net->pos - hunter->pos;
            from = glm::length(from) > 1e-3f ? glm::normalize(from) : Vec2(0, -1);
            MoveTo(net->pos + from * 2.2f, 0.3f, now);
            return true;
        }
        Vec2 away = me - hunter->pos;
        away = glm::length(away) > 1e-3f ? glm::normalize(away) : Vec2(0, -1);
        // Run inland, toward the forests, not into a corner of the shore where the beast pins the character.
        Vec2 inland(0, 0);
        for (const auto& t : pic_.trees) inland += t.pos;
        if (!pic_.trees.empty()) {
            inland = inland / static_cast<float>(pic_.trees.size()) - me;
            if (glm::length(inland) > 2.0f) away = glm::normalize(away + glm::normalize(inland) * 0.8f);
        }
        MoveTo(me + away * 3.0f, 0.1f, now);
        return true;
    }
    // Out of a watching beast's cone before it notices: sideways, away from where it looks.
    for (const auto& b : pic_.beasts) {
        if (b.held || !InSight(me, 0.6f)) continue;
        const Vec2 to = me - b.eye;
        Vec2 side(-b.facing.y, b.facing.x);
        if (glm::dot(side, to) < 0) side = -side;
        task_ = Task::Dodge;
        targetId_ = b.id;
        MoveTo(me + glm::normalize(side * 2.0f - b.facing * 0.5f) * 2.5f, 0.1f, now);
        return true;
    }
    return false;
}

bool Bot::PlanFight(double now) {
    const float hpShare = pic_.maxHp > 0 ? static_cast<float>(pic_.hp) / static_cast<float>(pic_.maxHp) : 1.0f;
    const Vec2 me = pic_.player;
    // Step back from melee when the blows start to tell, toward a tower that shoots the followers.
    Vec2 away(0, 0);
    int close = 0;
    for (const auto& e : pic_.enemyList) {
        const float d = Dist(e.pos, me);
        if (d < 3.0f && e.kind != 2) {
            away += (me - e.pos) / std::max(d, 0.3f);
            ++close;
        }
    }
    if (close > 0 && (hpShare < 0.3f || (hpShare < 0.5f && close >= 3))) {
        task_ = Task::Retreat;
        targetId_ = 0;
        Vec2 dir = glm::length(away) > 1e-4f ? glm::normalize(away) : Vec2(0, -1);
        const ScenePicture::Tower* cover = nullptr;
        float coverD = 12.0f;
        for (const auto& t : pic_.towers)
            if (t.built && Dist(t.pos, me) < coverD) {
                coverD = Dist(t.pos, me);
                cover = &t;
            }
        if (cover && coverD > 1.5f) dir = glm::normalize(dir + glm::normalize(cover->pos - me) * 1.5f);
        MoveTo(me + dir * 3.0f, 0.1f, now);
        return true;
    }
    // Health lying about is worth a detour once hurt.
    if (hpShare < 0.75f) {
        const ScenePicture::Drop* best = nullptr;
        float bestD = 9.0f;
        for (const auto& d : pic_.drops)
            if (d.kind == kItemHeath && Dist(d.pos, me) < bestD) {
                bestD = Dist(d.pos, me);
                best = &d;
            }
        if (best) {
            task_ = Task::Heal;
            targetId_ = best->id;
            MoveTo(best->pos, 0.8f, now);
            return true;
        }
    }
    // Enemies that come for the character, or beat on a tower close by, are met.
    const ScenePicture::Enemy* foe = nullptr;
    float foeScore = 1e9f;
    for (const auto& e : pic_.enemyList) {
        const float d = Dist(e.pos, me);
        // Stone throwers stop at their own reach, farther out than a monkey that comes to blows.
        const bool coming = e.targetsPlayer && d < (e.kind == 2 ? 6.5f : 4.5f);
        const bool onTower = !e.targetsPlayer && d < 8.0f;
        if (!coming && !onTower) continue;
        const float score = d + (e.targetsPlayer ? 0.0f : 2.0f);
        if (score < foeScore) {
            foeScore = score;
            foe = &e;
        }
    }
    if (!foe) return false;
    task_ = Task::Fight;
    targetId_ = foe->id;
    MoveTo(foe->pos, 1.0f, now);
    return true;
}

bool Bot::PlanBuild(double now) {
    const Vec2 me = pic_.player;
    // A placed tower still growing takes what is carried.
    for (const auto& t : pic_.towers) {
        if (t.built) continue;
        if ((t.needWood > 0 && pic_.wood > 0) || (t.needStone > 0 && pic_.stone > 0)) {
            task_ = Task::Build;
            targetId_ = t.id;
            MoveTo(t.pos, 1.0f, now);
            return true;
        }
    }
    // Repairs: a hurt tower, while the pieces for one repair are carried.
    for (const auto& t : pic_.towers) {
        if (!t.built || t.maxHp <= 0) continue;
        // With pieces to spare a tower is kept topped up, not left until it is half gone.
        const bool plenty = pic_.wood >= t.fixWood * 4 && pic_.stone >= t.fixStone * 4;
        const int share = plenty ? 9 : 7;
        const bool hurt =
            t.hp < t.maxHp * share / 10 || (task_ == Task::Repair && targetId_ == t.id && t.hp < t.maxHp);
        if (hurt && pic_.wood >= t.fixWood && pic_.stone >= t.fixStone) {
            task_ = Task::Repair;
            targetId_ = t.id;
            MoveTo(t.pos, 1.0f, now);
            return true;
        }
    }
    // The ship wins the level at once: take it as soon as it can be stocked.
    int standingOrBuilding = static_cast<int>(pic_.towers.size());
    if (pic_.hasShip && pic_.shipNeed > 0) {
        const bool enough = pic_.wood >= pic_.shipNeed;
        const bool towersDone = pic_.foundations.empty();
        const bool topUp = towersDone && pic_.wood >= std::min(pic_.shipNeed, 12);
        if (enough || topUp || (task_ == Task::Ship && pic_.wood > 0)) {
            task_ = Task::Ship;
            targetId_ = 0;
            MoveTo(pic_.ship, 0.5f, now);
            return true;
        }
    }
    // A new tower: arrow towers first and every other one, mortars between.
    if (!pic_.foundations.empty()) {
        // Mortars when the stone for one is carried and an arrow tower already stands; else arrows.
        const int kind = standingOrBuilding > 0 && pic_.stone >= 6 && pic_.wood >= 6 ? 2 : 1;
        const bool canStart = kind == 2 || pic_.wood >= 8;
        const ScenePicture::Thing* f = ById(pic_.foundations, buildFoundation_);
        if (!f && canStart) f = Nearest(pic_.foundations, me);
        if (f && (canStart || task_ == Task::Build)) {
            task_ = Task::Build;
            targetId_ = f->id;
            buildFoundation_ = f->id;
            MoveTo(f->pos, 0.25f, now);
            Vec2 c;
            if (pic_.chooserShown && Dist(f->pos, me) < 1.0f && now - lastPress_ > 0.5 &&
                FindButton("GameManager.TowerBtnChoose", true, kind, c)) {
                Stand();
                Tap(c);
                buildFoundation_ = 0;
            }
            return true;
        }
    }
    buildFoundation_ = 0;
    return false;
}

bool Bot::PlanGather(double now) {
    const Vec2 me = pic_.player;
    // Pieces thrown beyond the pickup reach are fetched.
    {
        const ScenePicture::Drop* best = task_ == Task::Collect ? ById(pic_.drops, targetId_) : nullptr;
        float bestD = best ? -1.0f : 1e9f;
        for (const auto& d : pic_.drops) {
            const float dd = Dist(d.pos, me);
            // Stone is scarce and rolls far from its rock: worth a longer walk back than wood.
            const float reach = d.kind == kItemStone ? 10.0f : 6.0f;
            // Health is left lying until it is needed.
            if (d.kind == kItemHeath && pic_.hp * 4 >= pic_.maxHp * 3) continue;
            if (dd > 1.6f && dd < reach && dd < bestD && !Blocked(d.id) && !InSight(d.pos, 0.8f) && !NearShip(d.pos)) {
                bestD = dd;
                best = &d;
            }
        }
        if (best) {
            task_ = Task::Collect;
            targetId_ = best->id;
            MoveTo(best->pos, 0.3f, now);
            return true;
        }
    }
    // What the next plan lacks decides between wood and stone.
    int needWood = 0, needStone = 0;
    if (mode_ == BotMode::Full) {
        bool planned = false;
        for (const auto& t : pic_.towers)
            if (!t.built) {
                needWood += t.needWood;
                needStone += t.needStone;
                planned = true;
            }
        if (!planned && !pic_.foundations.empty()) {
            needWood = 10;
        } else if (!planned && pic_.hasShip) {
            needWood = pic_.shipNeed;
        }
        // Keep enough for a repair or two.
        needWood = std::max(needWood, 6);

    } else {
        needWood = pic_.stone * 2 + 1;
        needStone = pic_.wood / 2;
    }
    const bool wantStone = pic_.stone < needStone && (pic_.wood >= needWood || pic_.stone * 2 < pic_.wood);
    const std::vector<ScenePicture::Thing>& first = wantStone ? pic_.rocks : pic_.trees;
    const std::vector<ScenePicture::Thing>& second = wantStone ? pic_.trees : pic_.rocks;

    // Work under the towers' cover while enemies are about.
    std::vector<Vec2> cover;
    if (pic_.alive > 0)
        for (const auto& t : pic_.towers)
            if (t.built) cover.push_back(t.pos);
    auto score = [&](const ScenePicture::Thing& r) {
        float s = Dist(r.pos, me);
        if (!cover.empty()) {
            float c = 1e9f;
            for (Vec2 p : cover) c = std::min(c, Dist(r.pos, p));
            s += 0.6f * std::max(0.0f, c - 4.0f);
        }
        return s;
    };
    auto pick = [&](const std::vector<ScenePicture::Thing>& list) -> const ScenePicture::Thing* {
        if (task_ == Task::Gather)
            if (const ScenePicture::Thing* cur = ById(list, targetId_); cur && !InSight(cur->pos, 0.6f)) return cur;
        const ScenePicture::Thing* best = nullptr;
        float bestS = 1e9f;
        for (const auto& r : list) {
            if (Blocked(r.id) || InSight(r.pos, 1.2f) || NearShip(r.pos)) continue;
            const float s = score(r);
            if (s < bestS) {
                bestS = s;
                best = &r;
            }
        }
        return best;
    };
    const ScenePicture::Thing* r = pick(first);
    if (!r) r = pick(second);
    if (!r) return false;
    task_ = Task::Gather;
    targetId_ = r->id;
    MoveTo(r->pos, 1.05f, now);
    return true;
}

}  // namespace app
