/*
 * Builds the walkability grid from an area's settings and the scene's colliders, and rations path
 * searches over frames. A scan sizes the graph, blocks the cells that obstacles touch, prepares
 * the search tables and then bumps the revision. Agents wait in a first-come queue that is served
 * within a per-frame budget, both when a request arrives and when ServeRequests is called.
 */
#include "engine/nav/NavGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/nav/NavGridArea.h"
#include "engine/nav/ObstacleShape.h"
#include "engine/nav/PathAgent.h"
#include "engine/physics/Collider.h"

namespace engine {

NavGrid::NavGrid(MainLoop& loop) : loop_(loop) {}

void NavGrid::Rescan() {
    if (NavGridArea* area = loop_.FindObjectOfType<NavGridArea>()) {
        Scan(*area);
    } else {
        Clear();
    }
}

void NavGrid::Scan(const NavGridArea& area) {
    if (area.width <= 0 || area.depth <= 0 || area.cellSize <= 0) {
        Log::Warning("NavGridArea on \"{}\": width, depth and cellSize must be positive", area.gameObject().name());
        Clear();
        return;
    }
    const Vec3 corner = area.minCorner();
    graph_.Resize(corner, area.width, area.depth, area.cellSize);
    const float cs = area.cellSize;
    // Half a cell plus the agent's radius: with 1-unit cells and radius 0.25 each cell is tested
    // as a box 1.5 wide around its centre. The widening is sideways only; the slab's height stays
    // as it is.
    const float margin = cs * 0.5f + std::max(0.0f, area.agentRadius);
    const float bottom = corner.y;
    const float top = corner.y + std::max(0.0f, area.scanHeight);

    std::vector<Collider*> colliders;
    loop_.FindObjectsOfType<Collider>(colliders);
    for (const Collider* c : colliders) {
        if (!c->isActiveAndEnabled() || c->isTrigger) continue;
        const int layer = c->gameObject().layer();
        // The range test comes first because shifting a 32-bit value by 32 or more, or by a
        // negative count, is undefined.
        if (layer < 0 || layer > 31 || !(area.obstacleLayers.value & (1u << layer))) continue;
        const ObstacleShape shape = ObstacleShape::FromCollider(*c);
        Vec3 lo, hi;
        if (!shape.Bounds(lo, hi) || hi.y < bottom || lo.y > top) continue;
        // Only cells whose widened footprint can meet the bounds need the exact test.
        const int x0 = std::max(0, static_cast<int>(std::floor((lo.x - margin - corner.x) / cs - 0.5f)));
        // Centres lie half a cell in, hence the -0.5; rounding outward may add a cell but loses
        // none. With corner 0, cell 1, margin 0.75 and hi.x 3.2, 3.45 rounds up to 4. An obstacle
        // beside the grid gives an empty range.
        const int x1 = std::min(area.width - 1, static_cast<int>(std::ceil((hi.x + margin - corner.x) / cs - 0.5f)));
        const int z0 = std::max(0, static_cast<int>(std::floor((lo.z - margin - corner.z) / cs - 0.5f)));
        const int z1 = std::min(area.depth - 1, static_cast<int>(std::ceil((hi.z + margin - corner.z) / cs - 0.5f)));
        for (int z = z0; z <= z1; ++z) {
            for (int x = x0; x <= x1; ++x) {
                if (!graph_.IsWalkable({x, z})) continue;
                const Vec3 centre = graph_.CellCenter({x, z});
                const Vec3 boxLo{centre.x - margin, bottom, centre.z - margin};
                const Vec3 boxHi{centre.x + margin, top, centre.z + margin};
                if (shape.Overlaps(boxLo, boxHi)) graph_.SetWalkable({x, z}, false);
            }
        }
    }
    graph_.Prepare();  // now, at load, not in the first agent's frame
    hasGraph_ = true;
    ++revision_;
}

void NavGrid::Clear() {
    // Clearing twice bumps the revision once, as nothing changed the second time.
    if (hasGraph_) ++revision_;
    hasGraph_ = false;
    graph_.Resize({0, 0, 0}, 0, 0, 1);
}

PathStatus NavGrid::FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners, bool smooth) {
    if (!hasGraph_) {
        corners.clear();
        corners.push_back(to);
        return PathStatus::Complete;
    }
    return graph_.FindPath(from, to, corners, smooth);
}

void NavGrid::RequestPath(PathAgent& agent) {
    if (agent.MarkQueued()) queue_.push_back(&agent);
    ServeRequests();
}

void NavGrid::ServeRequests() {
    if (budgetFrame_ != Time::frameCount) {
        budgetFrame_ = Time::frameCount;
        // A limit of zero or less means practically no limit. A changed limit takes effect when
        // the next frame refills the budget.
        budgetLeft_ = maxPathsPerFrame > 0 ? maxPathsPerFrame : 1 << 30;
    }
    while (budgetLeft_ > 0 && queueHead_ < queue_.size()) {
        PathAgent* agent = queue_[queueHead_++].Get();
        if (!agent) continue;
        agent->OnDequeued();
        // OnDequeued has already run, so an inactive agent also learns that it left the queue; it
        // spends no budget.
        if (!agent->isActiveAndEnabled()) continue;
        agent->ComputePathNow();
        --budgetLeft_;
        ++pathsComputed_;
    }
    if (queueHead_ == queue_.size()) {
        queue_.clear();
        queueHead_ = 0;
    } else if (queueHead_ > 32 && queueHead_ * 2 > queue_.size()) {
        // Served entries are erased in bulk once they outnumber the waiting ones: at head 40 of
        // 70, 40 go and 30 move.
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queueHead_));
        queueHead_ = 0;
    }
}

void NavGrid::BeforeSceneUnload() {
    // Entries before queueHead_ were told when they were served.
    for (size_t i = queueHead_; i < queue_.size(); ++i)
        if (PathAgent* a = queue_[i].Get()) a->OnDequeued();
    queue_.clear();
    queueHead_ = 0;
    Clear();
}

}  // namespace engine
