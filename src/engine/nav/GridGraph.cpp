#include "engine/nav/GridGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr float kDiagonal = 1.41421356f;

// Octile distance: exact on an empty 8-connected grid, so A* stays optimal.
float Octile(int ax, int az, int bx, int bz) {
    const int dx = std::abs(ax - bx);
    const int dz = std::abs(az - bz);
    return static_cast<float>(std::max(dx, dz)) + (kDiagonal - 1.0f) * static_cast<float>(std::min(dx, dz));
}

float GroundDistanceSq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

}  // namespace

void GridGraph::Resize(const Vec3& minCorner, int width, int depth, float cellSize) {
    minCorner_ = minCorner;
    width_ = std::max(0, width);
    depth_ = std::max(0, depth);
    cellSize_ = cellSize > 0 ? cellSize : 1.0f;
    const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(depth_);
    walkable_.assign(n, 1);
    region_.assign(n, -1);
    nodes_.assign(n, Node{});
    heap_.clear();
    heap_.reserve(n);
    stack_.clear();
    stack_.reserve(n);
    cellPath_.clear();
    cellPath_.reserve(n);
    points_.clear();
    points_.reserve(n);
    searchId_ = 0;
    regionsDirty_ = true;
}

void GridGraph::SetWalkable(GridCell c, bool walkable) {
    if (!Contains(c)) return;
    uint8_t& w = walkable_[Index(c)];
    const uint8_t v = walkable ? 1 : 0;
    if (w != v) {
        w = v;
        regionsDirty_ = true;
    }
}

void GridGraph::SetAllWalkable(bool walkable) {
    std::fill(walkable_.begin(), walkable_.end(), walkable ? 1 : 0);
    regionsDirty_ = true;
}

int GridGraph::walkableCount() const {
    return static_cast<int>(std::count(walkable_.begin(), walkable_.end(), 1));
}

Vec3 GridGraph::CellCenter(GridCell c) const {
    return {minCorner_.x + (static_cast<float>(c.x) + 0.5f) * cellSize_, minCorner_.y,
            minCorner_.z + (static_cast<float>(c.z) + 0.5f) * cellSize_};
}

GridCell GridGraph::CellAt(const Vec3& p) const {
    const int x = static_cast<int>(std::floor((p.x - minCorner_.x) / cellSize_));
    const int z = static_cast<int>(std::floor((p.z - minCorner_.z) / cellSize_));
    return {std::clamp(x, 0, std::max(0, width_ - 1)), std::clamp(z, 0, std::max(0, depth_ - 1))};
}

bool GridGraph::IsOnGrid(const Vec3& p) const {
    const float u = (p.x - minCorner_.x) / cellSize_;
    const float v = (p.z - minCorner_.z) / cellSize_;
    return u >= 0 && v >= 0 && u < static_cast<float>(width_) && v < static_cast<float>(depth_);
}

void GridGraph::BuildRegions() {
    std::fill(region_.begin(), region_.end(), -1);
    // Diagonal moves need both orthogonal cells beside them, so 4-connected flood fill gives exactly the
    // cells A* can reach from each other.
    int next = 0;
    const int n = cellCount();
    for (int seed = 0; seed < n; ++seed) {
        if (!walkable_[seed] || region_[seed] >= 0) continue;
        stack_.clear();
        stack_.push_back(seed);
        region_[seed] = next;
        while (!stack_.empty()) {
            const int i = stack_.back();
            stack_.pop_back();
            const int x = i % width_;
            const int z = i / width_;
            const int around[4][2] = {{x - 1, z}, {x + 1, z}, {x, z - 1}, {x, z + 1}};
            for (const auto& a : around) {
                if (!WalkableAt(a[0], a[1])) continue;
                const int j = a[1] * width_ + a[0];
                if (region_[j] >= 0) continue;
                region_[j] = next;
                stack_.push_back(j);
            }
        }
        ++next;
    }
    regionsDirty_ = false;
}

int GridGraph::RegionOf(GridCell c) {
    if (!Contains(c)) return -1;
    if (regionsDirty_) BuildRegions();
    return region_[Index(c)];
}

bool GridGraph::NearestWalkable(const Vec3& p, GridCell& out, int region) {
    if (empty()) return false;
    if (regionsDirty_) BuildRegions();
    const GridCell c0 = CellAt(p);
    const float d0 = std::sqrt(GroundDistanceSq(p, CellCenter(c0)));
    float best = std::numeric_limits<float>::max();
    bool found = false;
    auto consider = [&](int x, int z) {
        if (x < 0 || z < 0 || x >= width_ || z >= depth_) return;
        const int i = z * width_ + x;
        if (!walkable_[i] || (region >= 0 && region_[i] != region)) return;
        const float d = GroundDistanceSq(p, CellCenter({x, z}));
        if (d < best) {
            best = d;
            out = {x, z};
            found = true;
        }
    };
    const int maxRing = std::max(width_, depth_);
    for (int r = 0; r <= maxRing; ++r) {
        // Every cell of ring r lies at least r cells from c0's centre, and p is d0 from that centre.
        if (found) {
            const float bound = static_cast<float>(r) * cellSize_ - d0;
            if (bound > 0 && bound * bound > best) break;
        }
        if (r == 0) {
            consider(c0.x, c0.z);
            continue;
        }
        for (int x = c0.x - r; x <= c0.x + r; ++x) {
            consider(x, c0.z - r);
            consider(x, c0.z + r);
        }
        for (int z = c0.z - r + 1; z <= c0.z + r - 1; ++z) {
            consider(c0.x - r, z);
            consider(c0.x + r, z);
        }
    }
    return found;
}

bool GridGraph::LineOfSight(const Vec3& a, const Vec3& b) const {
    if (empty() || !IsOnGrid(a) || !IsOnGrid(b)) return false;
    const double u0 = (a.x - minCorner_.x) / cellSize_;
    const double v0 = (a.z - minCorner_.z) / cellSize_;
    const double u1 = (b.x - minCorner_.x) / cellSize_;
    const double v1 = (b.z - minCorner_.z) / cellSize_;
    int cx = static_cast<int>(std::floor(u0));
    int cz = static_cast<int>(std::floor(v0));
    if (!WalkableAt(cx, cz)) return false;
    const double du = u1 - u0;
    const double dv = v1 - v0;
    const double inf = std::numeric_limits<double>::infinity();
    const int sx = du > 0 ? 1 : (du < 0 ? -1 : 0);
    const int sz = dv > 0 ? 1 : (dv < 0 ? -1 : 0);
    const double tDeltaX = sx != 0 ? std::abs(1.0 / du) : inf;
    const double tDeltaZ = sz != 0 ? std::abs(1.0 / dv) : inf;
    double tMaxX = sx > 0 ? (cx + 1 - u0) / du : (sx < 0 ? (u0 - cx) / -du : inf);
    double tMaxZ = sz > 0 ? (cz + 1 - v0) / dv : (sz < 0 ? (v0 - cz) / -dv : inf);
    // Two crossings closer than this (in cells along the segment) count as one pass through a corner.
    const double cornerTolerance = 1e-4 / std::max(std::abs(du), std::abs(dv));
    const int maxSteps = width_ + depth_ + 2;
    for (int step = 0; step < maxSteps; ++step) {
        if (std::min(tMaxX, tMaxZ) >= 1.0) return true;
        if (std::abs(tMaxX - tMaxZ) <= cornerTolerance) {
            if (!WalkableAt(cx + sx, cz) || !WalkableAt(cx, cz + sz)) return false;
            cx += sx;
            cz += sz;
            tMaxX += tDeltaX;
            tMaxZ += tDeltaZ;
        } else if (tMaxX < tMaxZ) {
            cx += sx;
            tMaxX += tDeltaX;
        } else {
            cz += sz;
            tMaxZ += tDeltaZ;
        }
        if (!WalkableAt(cx, cz)) return false;
    }
    return true;
}

void GridGraph::SiftUp(int pos) {
    const int32_t item = heap_[pos];
    while (pos > 0) {
        const int parent = (pos - 1) / 2;
        if (!HeapLess(item, heap_[parent])) break;
        heap_[pos] = heap_[parent];
        nodes_[heap_[pos]].heapPos = pos;
        pos = parent;
    }
    heap_[pos] = item;
    nodes_[item].heapPos = pos;
}

void GridGraph::SiftDown(int pos) {
    const int n = static_cast<int>(heap_.size());
    const int32_t item = heap_[pos];
    for (;;) {
        int child = 2 * pos + 1;
        if (child >= n) break;
        if (child + 1 < n && HeapLess(heap_[child + 1], heap_[child])) ++child;
        if (!HeapLess(heap_[child], item)) break;
        heap_[pos] = heap_[child];
        nodes_[heap_[pos]].heapPos = pos;
        pos = child;
    }
    heap_[pos] = item;
    nodes_[item].heapPos = pos;
}

void GridGraph::HeapPush(int32_t index) {
    heap_.push_back(index);
    SiftUp(static_cast<int>(heap_.size()) - 1);
}

int32_t GridGraph::HeapPop() {
    const int32_t top = heap_.front();
    nodes_[top].heapPos = -1;
    const int32_t last = heap_.back();
    heap_.pop_back();
    if (!heap_.empty()) {
        heap_[0] = last;
        SiftDown(0);
    }
    return top;
}

bool GridGraph::Search(int start, int goal) {
    if (++searchId_ == 0) {
        // The id wrapped: old stamps could read as current.
        for (Node& n : nodes_) n.seen = n.closed = 0;
        searchId_ = 1;
    }
    const uint32_t id = searchId_;
    heap_.clear();
    lastExpanded_ = 0;
    const GridCell gc = CellOf(goal);
    const GridCell sc = CellOf(start);
    Node& s = nodes_[start];
    s.g = 0;
    s.h = Octile(sc.x, sc.z, gc.x, gc.z);
    s.f = s.h;
    s.parent = -1;
    s.seen = id;
    HeapPush(start);

    static constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int kDz[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    static constexpr float kCost[8] = {1, 1, 1, 1, kDiagonal, kDiagonal, kDiagonal, kDiagonal};

    while (!heap_.empty()) {
        const int32_t cur = HeapPop();
        Node& cn = nodes_[cur];
        cn.closed = id;
        ++lastExpanded_;
        if (cur == goal) return true;
        const int x = cur % width_;
        const int z = cur / width_;
        for (int d = 0; d < 8; ++d) {
            const int nx = x + kDx[d];
            const int nz = z + kDz[d];
            if (!WalkableAt(nx, nz)) continue;
            if (d >= 4 && (!WalkableAt(nx, z) || !WalkableAt(x, nz))) continue;
            const int32_t ni = nz * width_ + nx;
            Node& nn = nodes_[ni];
            if (nn.closed == id) continue;
            const float g = cn.g + kCost[d];
            if (nn.seen != id) {
                nn.seen = id;
                nn.g = g;
                nn.h = Octile(nx, nz, gc.x, gc.z);
                nn.f = g + nn.h;
                nn.parent = cur;
                HeapPush(ni);
            } else if (g < nn.g) {
                nn.g = g;
                nn.f = g + nn.h;
                nn.parent = cur;
                SiftUp(nn.heapPos);
            }
        }
    }
    return false;
}

PathStatus GridGraph::FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners, bool smooth) {
    corners.clear();
    cellPath_.clear();
    if (empty()) return PathStatus::Failed;

    GridCell startCell = CellAt(from);
    const bool startOnPath = IsOnGrid(from) && IsWalkable(startCell);
    if (!startOnPath && !NearestWalkable(from, startCell)) return PathStatus::Failed;
    const int region = RegionOf(startCell);

    GridCell goalCell = CellAt(to);
    const bool complete = IsOnGrid(to) && IsWalkable(goalCell) && RegionOf(goalCell) == region;
    if (!complete) NearestWalkable(to, goalCell, region);  // finds one: the start cell is in the region

    if (!Search(Index(startCell), Index(goalCell))) return PathStatus::Failed;  // regions make this unreachable
    for (int32_t i = Index(goalCell); i >= 0; i = nodes_[i].parent) cellPath_.push_back(CellOf(i));
    std::reverse(cellPath_.begin(), cellPath_.end());

    Vec3 end = complete ? to : CellCenter(goalCell);
    if (!complete) end.y = to.y;
    const Vec3 start = startOnPath ? from : CellCenter(startCell);
    if (!startOnPath) corners.push_back(start);

    const size_t n = cellPath_.size();
    points_.clear();
    points_.push_back(start);
    for (size_t i = 1; i + 1 < n; ++i) points_.push_back(CellCenter(cellPath_[i]));
    points_.push_back(end);

    if (!smooth) {
        for (size_t i = 1; i < points_.size(); ++i) corners.push_back(points_[i]);
    } else {
        // Greedy string pulling: from each kept corner, go on as far along the cells as stays in sight.
        size_t anchor = 0;
        const size_t last = points_.size() - 1;
        while (anchor < last) {
            size_t j = anchor + 1;
            while (j < last && LineOfSight(points_[anchor], points_[j + 1])) ++j;
            corners.push_back(points_[j]);
            anchor = j;
        }
    }
    return complete ? PathStatus::Complete : PathStatus::Partial;
}

}  // namespace engine
