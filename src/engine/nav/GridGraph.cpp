#include "engine/nav/GridGraph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
    // Jump lengths and cell coordinates are stored in 16 bits.
    constexpr int kMaxSide = 32000;
    width_ = std::clamp(width, 0, kMaxSide);
    depth_ = std::clamp(depth, 0, kMaxSide);
    cellSize_ = cellSize > 0 ? cellSize : 1.0f;
    const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(depth_);
    walkable_.assign(static_cast<size_t>(width_ + 2) * static_cast<size_t>(depth_ + 2), 0);
    jumps_.assign(kJumpSlots * walkable_.size(), 0);
    SetAllWalkable(true);
    region_.assign(n, -1);
    nodes_.assign(n, Node{});
    landmarkDistances_.assign(static_cast<size_t>(kLandmarks) * n, 0.0f);
    distanceScratch_.assign(n, 0.0);
    landmarkCount_ = 0;
    heap_.clear();
    // Each of a cell's eight neighbours can improve it once: the open list never outgrows this.
    heap_.reserve(8 * n + 1);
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
    uint8_t& w = walkable_[Padded(c.x, c.z)];
    const uint8_t v = walkable ? 1 : 0;
    if (w != v) {
        w = v;
        regionsDirty_ = true;
        jumpsDirty_ = true;
    }
}

void GridGraph::SetAllWalkable(bool walkable) {
    const uint8_t v = walkable ? 1 : 0;
    for (int z = 0; z < depth_; ++z) std::fill_n(walkable_.begin() + Padded(0, z), width_, v);
    regionsDirty_ = true;
    jumpsDirty_ = true;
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
        if (!walkable_[Padded(seed % width_, seed / width_)] || region_[seed] >= 0) continue;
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
        if (!walkable_[Padded(x, z)] || (region >= 0 && region_[i] != region)) return;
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

uint64_t GridGraph::Key(float f, float h) {
    uint32_t fb, hb;
    std::memcpy(&fb, &f, sizeof fb);
    std::memcpy(&hb, &h, sizeof hb);
    return (static_cast<uint64_t>(fb) << 32) | hb;
}

void GridGraph::BuildJumps() {
    // A straight run stops at a cell with a side cell that is open while the side cell of the cell before
    // it is blocked: paths may turn there, so it is a jump point. A diagonal run stops at a cell from
    // which a straight run along either of its axes finds one. Each direction is filled from its far end.
    const int pw = width_ + 2;
    const uint8_t* w = walkable_.data();
    int16_t* jumps = jumps_.data();
    auto at = [&](int p, int slot) -> int16_t& { return jumps[kJumpSlots * static_cast<size_t>(p) + static_cast<size_t>(slot)]; };
    auto onward = [](int16_t next) { return static_cast<int16_t>(next > 0 ? next + 1 : next - 1); };
    auto straight = [&](int p, int step, int side, int slot) {
        const int q = p + step;
        if (!w[p] || !w[q]) at(p, slot) = 0;
        else if ((w[q + side] && !w[p + side]) || (w[q - side] && !w[p - side])) at(p, slot) = 1;
        else at(p, slot) = onward(at(q, slot));
    };
    for (int z = 0; z < depth_; ++z) {
        for (int x = width_ - 1; x >= 0; --x) straight(Padded(x, z), 1, pw, 0);
        for (int x = 0; x < width_; ++x) straight(Padded(x, z), -1, pw, 1);
    }
    for (int x = 0; x < width_; ++x) {
        for (int z = depth_ - 1; z >= 0; --z) straight(Padded(x, z), pw, 1, 2);
        for (int z = 0; z < depth_; ++z) straight(Padded(x, z), -pw, 1, 3);
    }
    for (int dz = -1; dz <= 1; dz += 2)
        for (int dx = -1; dx <= 1; dx += 2) {
            const int slot = JumpSlot(dx, dz), alongX = JumpSlot(dx, 0), alongZ = JumpSlot(0, dz);
            // Rows in the order that fills the row a diagonal step leads to first.
            for (int i = 0; i < depth_; ++i) {
                const int z = dz > 0 ? depth_ - 1 - i : i;
                for (int x = 0; x < width_; ++x) {
                    const int p = Padded(x, z), q = Padded(x + dx, z + dz);
                    if (!w[p] || !w[q] || !w[Padded(x + dx, z)] || !w[Padded(x, z + dz)]) at(p, slot) = 0;
                    else if (at(q, alongX) > 0 || at(q, alongZ) > 0) at(p, slot) = 1;
                    else at(p, slot) = onward(at(q, slot));
                }
            }
        }
    jumpsDirty_ = false;
}

int GridGraph::JumpStraight(int x, int z, int dx, int dz, int gx, int gz) const {
    const int k = JumpAt(x, z, JumpSlot(dx, dz));
    const int reach = k > 0 ? k : -k;
    const int toGoal = dx != 0 ? (gz == z ? (gx - x) * dx : -1) : (gx == x ? (gz - z) * dz : -1);
    if (toGoal >= 1 && toGoal <= reach) return toGoal;
    return k > 0 ? k : 0;
}

int GridGraph::JumpDiagonal(int x, int z, int dx, int dz, int gx, int gz) const {
    const int k = JumpAt(x, z, JumpSlot(dx, dz));
    const int reach = k > 0 ? k : -k;
    // The run can meet the goal only where it crosses the goal's row or column, before any jump point.
    const int tx = (gx - x) * dx, tz = (gz - z) * dz;
    if (tx > 0 && tz > 0) {
        const int t = std::min(tx, tz);
        if (t <= reach && (k <= 0 || t < k)) {
            const int cx = x + t * dx, cz = z + t * dz;
            if (tx == tz) return t;
            const bool meets = tx < tz ? JumpStraight(cx, cz, 0, dz, gx, gz) > 0 : JumpStraight(cx, cz, dx, 0, gx, gz) > 0;
            if (meets) return t;
        }
    }
    return k > 0 ? k : 0;
}

void GridGraph::Distances(int from, int slot) {
    // Dijkstra over the same moves as the search. Sums are kept in double, so the bounds drawn from
    // them stay below true path lengths as summed by the search.
    double* d = distanceScratch_.data();
    const int n = cellCount();
    std::fill_n(d, n, std::numeric_limits<double>::infinity());
    static constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int kDz[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    static constexpr double kCost[8] = {1, 1, 1, 1, 1.4142135623730951, 1.4142135623730951, 1.4142135623730951,
                                        1.4142135623730951};
    const uint8_t* w = walkable_.data();
    heap_.clear();
    d[from] = 0;
    heap_.push_back({Key(0, 0), from, static_cast<int16_t>(from % width_), static_cast<int16_t>(from / width_)});
    while (!heap_.empty()) {
        std::pop_heap(heap_.begin(), heap_.end(), After{});
        const OpenEntry top = heap_.back();
        heap_.pop_back();
        const double dc = d[top.index];
        // An entry pushed before a later improvement is stale; one that still matches (even after a
        // rounding tie) only repeats relaxations that change nothing.
        if (Key(static_cast<float>(dc), 0) != top.key) continue;
        const int x = top.x, z = top.z;
        for (int k = 0; k < 8; ++k) {
            const int nx = x + kDx[k], nz = z + kDz[k];
            if (!w[Padded(nx, nz)]) continue;
            if (k >= 4 && (!w[Padded(nx, z)] || !w[Padded(x, nz)])) continue;
            const int j = nz * width_ + nx;
            const double nd = dc + kCost[k];
            if (nd >= d[j]) continue;
            d[j] = nd;
            heap_.push_back({Key(static_cast<float>(nd), 0), j, static_cast<int16_t>(nx), static_cast<int16_t>(nz)});
            std::push_heap(heap_.begin(), heap_.end(), After{});
        }
    }
    float* out = landmarkDistances_.data() + slot;
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i) * kLandmarks] = static_cast<float>(d[i]);
}

void GridGraph::BuildLandmarks() {
    // Far-apart landmarks in the largest region (smaller ones keep the straight-line bound): the first
    // is the cell farthest from some cell there, each next one the cell farthest from all so far.
    landmarkCount_ = 0;
    const int n = cellCount();
    if (regionsDirty_) BuildRegions();
    int regions = 0;
    for (int i = 0; i < n; ++i) regions = std::max(regions, region_[i] + 1);
    if (regions == 0) return;
    stack_.assign(static_cast<size_t>(regions), 0);  // cells per region; within the reserved size
    for (int i = 0; i < n; ++i)
        if (region_[i] >= 0) ++stack_[static_cast<size_t>(region_[i])];
    const int largest = static_cast<int>(std::max_element(stack_.begin(), stack_.end()) - stack_.begin());
    int seed = 0;
    while (region_[seed] != largest) ++seed;
    auto column = [&](int i, int k) { return landmarkDistances_[static_cast<size_t>(i) * kLandmarks + static_cast<size_t>(k)]; };
    Distances(seed, 0);
    int next = seed;
    for (int i = 0; i < n; ++i)
        if (std::isfinite(column(i, 0)) && column(i, 0) > column(next, 0)) next = i;
    for (int k = 0; k < kLandmarks; ++k) {
        Distances(next, k);
        landmarkCount_ = k + 1;
        float best = 0;
        int far = -1;
        for (int i = 0; i < n; ++i) {
            float nearest = std::numeric_limits<float>::infinity();
            for (int j = 0; j <= k; ++j) nearest = std::min(nearest, column(i, j));
            if (std::isfinite(nearest) && nearest > best) best = nearest, far = i;
        }
        if (far < 0) break;  // every reachable cell is a landmark already
        next = far;
    }
}

float GridGraph::Heuristic(int index, int x, int z, int gx, int gz, const float* goalDistances) const {
    float h = Octile(x, z, gx, gz);
    const float* d = landmarkDistances_.data() + static_cast<size_t>(index) * kLandmarks;
    for (int k = 0; k < landmarkCount_; ++k) {
        // A landmark of another region knows nothing here.
        if (std::isfinite(goalDistances[k]) && std::isfinite(d[k])) h = std::max(h, std::abs(goalDistances[k] - d[k]));
    }
    return h;
}

void GridGraph::Prepare() {
    if (!jumpsDirty_) return;
    BuildJumps();
    BuildLandmarks();
}

bool GridGraph::Search(int start, int goal) {
    if (++searchId_ == 0) {
        // The id wrapped: old stamps could read as current.
        for (Node& n : nodes_) n.seen = n.closed = 0;
        searchId_ = 1;
    }
    const uint32_t id = searchId_;
    Prepare();
    heap_.clear();
    lastExpanded_ = 0;
    const GridCell gc = CellOf(goal);
    const GridCell sc = CellOf(start);
    float goalDistances[kLandmarks];
    for (int k = 0; k < landmarkCount_; ++k)
        goalDistances[k] = landmarkDistances_[static_cast<size_t>(goal) * kLandmarks + static_cast<size_t>(k)];
    Node& s = nodes_[start];
    s.g = 0;
    s.parent = -1;
    s.seen = id;
    const float h0 = Heuristic(start, sc.x, sc.z, gc.x, gc.z, goalDistances);
    heap_.push_back({Key(h0, h0), start, static_cast<int16_t>(sc.x), static_cast<int16_t>(sc.z)});

    // A* over jump points: from each expanded cell only the directions an optimal path can continue
    // in are followed, each as far as nothing new can happen. Same paths as plain A*, far fewer
    // open-list operations.
    int dirs[8][2];
    while (!heap_.empty()) {
        std::pop_heap(heap_.begin(), heap_.end(), After{});
        const OpenEntry top = heap_.back();
        heap_.pop_back();
        const int32_t cur = top.index;
        Node& cn = nodes_[cur];
        if (cn.closed == id) continue;  // a stale entry of a cell already expanded at a lower cost
        cn.closed = id;
        ++lastExpanded_;
        if (cur == goal) return true;
        const int x = top.x, z = top.z;
        int n = 0;
        if (cn.parent < 0) {
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dz) dirs[n][0] = dx, dirs[n][1] = dz, ++n;
        } else {
            const int dx = cn.dx, dz = cn.dz;
            if (dx && dz) {
                dirs[n][0] = dx, dirs[n][1] = 0, ++n;
                dirs[n][0] = 0, dirs[n][1] = dz, ++n;
                dirs[n][0] = dx, dirs[n][1] = dz, ++n;
            } else if (dx) {
                dirs[n][0] = dx, dirs[n][1] = 0, ++n;
                dirs[n][0] = 0, dirs[n][1] = 1, ++n;
                dirs[n][0] = 0, dirs[n][1] = -1, ++n;
                dirs[n][0] = dx, dirs[n][1] = 1, ++n;
                dirs[n][0] = dx, dirs[n][1] = -1, ++n;
            } else {
                dirs[n][0] = 0, dirs[n][1] = dz, ++n;
                dirs[n][0] = 1, dirs[n][1] = 0, ++n;
                dirs[n][0] = -1, dirs[n][1] = 0, ++n;
                dirs[n][0] = 1, dirs[n][1] = dz, ++n;
                dirs[n][0] = -1, dirs[n][1] = dz, ++n;
            }
        }
        for (int d = 0; d < n; ++d) {
            const int dx = dirs[d][0], dz = dirs[d][1];
            // The jump tables know walls and corners: a diagonal never cuts one.
            const int steps = dx && dz ? JumpDiagonal(x, z, dx, dz, gc.x, gc.z) : JumpStraight(x, z, dx, dz, gc.x, gc.z);
            if (steps == 0) continue;
            const int jx = x + steps * dx, jz = z + steps * dz;
            const int32_t jump = jz * width_ + jx;
            Node& jn = nodes_[jump];
            if (jn.closed == id) continue;
            const float g = cn.g + static_cast<float>(steps) * (dx && dz ? kDiagonal : 1.0f);
            if (jn.seen == id && g >= jn.g) continue;
            jn.seen = id;
            jn.g = g;
            jn.parent = cur;
            jn.dx = static_cast<int8_t>(dx);
            jn.dz = static_cast<int8_t>(dz);
            const float h = Heuristic(jump, jx, jz, gc.x, gc.z, goalDistances);
            heap_.push_back({Key(g + h, h), jump, static_cast<int16_t>(jx), static_cast<int16_t>(jz)});
            std::push_heap(heap_.begin(), heap_.end(), After{});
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
    // Fill in the cells of each straight or diagonal run between jump points.
    for (int32_t i = Index(goalCell); i >= 0; i = nodes_[i].parent) {
        GridCell c = CellOf(i);
        cellPath_.push_back(c);
        if (nodes_[i].parent < 0) break;
        const GridCell p = CellOf(nodes_[i].parent);
        const int dx = (p.x > c.x) - (p.x < c.x), dz = (p.z > c.z) - (p.z < c.z);
        for (c = {c.x + dx, c.z + dz}; !(c == p); c = {c.x + dx, c.z + dz}) cellPath_.push_back(c);
    }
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
        // String pulling: from each kept corner, on to a far cell still in sight. The step along the cells
        // doubles while the view holds, then halves back, so a long straight run costs a few sight tests
        // instead of one per cell.
        size_t anchor = 0;
        const size_t last = points_.size() - 1;
        while (anchor < last) {
            size_t good = anchor + 1;  // a neighbouring cell is always in sight
            size_t bad = last + 1;
            for (size_t step = 1; good < last; step *= 2) {
                const size_t probe = std::min(good + step, last);
                if (!LineOfSight(points_[anchor], points_[probe])) {
                    bad = probe;
                    break;
                }
                good = probe;
            }
            while (bad - good > 1) {
                const size_t mid = good + (bad - good) / 2;
                if (LineOfSight(points_[anchor], points_[mid])) good = mid;
                else bad = mid;
            }
            corners.push_back(points_[good]);
            anchor = good;
        }
    }
    return complete ? PathStatus::Complete : PathStatus::Partial;
}

}  // namespace engine
