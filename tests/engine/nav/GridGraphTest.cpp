/*
 * Checks path search and line of sight on a walkability grid, largely against slow, independent
 * calculations. Maps drawn as text become grids with a start and a goal. After a search, the tests
 * look both at the returned corner points, whose legs must stay clear of blocked squares, and at
 * lastCells(), the cell chain behind them, whose steps must be legal and whose cost must match a
 * plain Dijkstra. The global allocation operators are replaced for the whole test program, so that
 * the last test can count heap use during searches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <queue>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/nav/GridGraph.h"

// Counts heap allocations while `g_countAllocations` is set, to show that searches reuse their buffers.
static std::atomic<bool> g_countAllocations{false};
// Atomic because operator new may run on any thread. Its constant initialiser means it is ready
// before the first allocation, even one made during static initialisation.
static std::atomic<int> g_allocations{0};

// Once these are inlined, GCC takes the free for a mismatch with the library's own new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    // The library's default array form forwards to this operator, so new[] is counted as well.
    if (g_countAllocations) ++g_allocations;
    // malloc may return null for size 0, but operator new must return a usable pointer, so an
    // empty request takes one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The memory came from malloc, so it has to go back through free; replacing new without delete
// would mix two allocators.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace engine {
namespace {

// Maps are drawn with row r at z = r and column c at x = c; '#' is blocked, cells are 1 x 1 from (0, 0).
struct Map {
    // Start and goal stay at the origin when the drawing has no S or G.
    GridGraph grid;
    Vec3 start{0, 0, 0};
    Vec3 goal{0, 0, 0};
};

// The width comes from the first row, so there must be at least one row and none may be shorter
// than the first.
Map MakeMap(const std::vector<std::string>& rows) {
    Map m;
    const int depth = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    m.grid.Resize({0, 0, 0}, width, depth, 1.0f);
    for (int z = 0; z < depth; ++z) {
        for (int x = 0; x < width; ++x) {
            const char c = rows[z][x];
            m.grid.SetWalkable({x, z}, c != '#');
            // Searches start and end at cell centres: an S in row 3, column 2 gives (2.5, 0, 3.5).
            // S and G cells count as walkable.
            const Vec3 centre{x + 0.5f, 0, z + 0.5f};
            if (c == 'S') m.start = centre;
            if (c == 'G') m.goal = centre;
        }
    }
    return m;
}

// Ground distance from a segment to an axis-aligned square; 0 when they touch.
float SegmentSquareDistance(Vec2 a, Vec2 b, Vec2 lo, Vec2 hi) {
    // Clip the segment against the square (Liang-Barsky): any surviving part means contact.
    float t0 = 0, t1 = 1;
    const Vec2 d = b - a;
    bool hits = true;
    for (int axis = 0; axis < 2 && hits; ++axis) {
        const float p = d[axis];
        const float q0 = lo[axis] - a[axis];
        const float q1 = hi[axis] - a[axis];
        // The segment does not move along this axis, so dividing by p would be meaningless. It can
        // only hit if it already lies between the two sides, edges included.
        if (std::abs(p) < 1e-12f) {
            if (q0 > 0 || q1 < 0) hits = false;
        } else {
            // These are the fractions of the segment at which it crosses the two sides. From x = 0
            // to x = 4 with sides at 1 and 2 they are 0.25 and 0.5. Moving the other way swaps
            // them, hence the reordering.
            float ta = q0 / p, tb = q1 / p;
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            // Equal bounds still count as a hit, so a line through a single corner point has
            // distance 0.
            if (t0 > t1) hits = false;
        }
    }
    if (hits) return 0;
    // On each axis this is how far the point lies outside the square, or 0 when it is within. The
    // y of a Vec2 holds the world z here.
    auto pointSquare = [&](Vec2 p) {
        const float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
        const float dz = std::max({lo.y - p.y, 0.0f, p.y - hi.y});
        return std::sqrt(dx * dx + dz * dz);
    };
    auto pointSegment = [&](Vec2 p) {
        // A segment of zero length has no direction, so it is treated as the point a, which avoids
        // dividing by zero.
        const float len2 = glm::dot(d, d);
        const float t = len2 > 0 ? std::clamp(glm::dot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
        return glm::length(p - (a + t * d));
    };
    // When the two shapes are apart, the shortest link between them touches an end of the segment
    // or a corner of the square. Two ends and four corners are therefore all the candidates
    // needed.
    return std::min({pointSquare(a), pointSquare(b), pointSegment(lo), pointSegment(hi),
                     pointSegment({lo.x, hi.y}), pointSegment({hi.x, lo.y})});
}

// The smallest distance between the walked route and any blocked cell: 0 means it touches or cuts one.
float Clearance(const GridGraph& g, const Vec3& from, const std::vector<Vec3>& corners) {
    // This value is returned unchanged when there are no corners or no blocked cells, so such a
    // route passes any minimum clearance test.
    float best = std::numeric_limits<float>::max();
    Vec3 prev = from;
    for (const Vec3& c : corners) {
        for (int z = 0; z < g.depth(); ++z)
            for (int x = 0; x < g.width(); ++x)
                if (!g.IsWalkable({x, z})) {
                    const Vec3 lo = g.minCorner() + Vec3(x, 0, z) * g.cellSize();
                    const Vec3 hi = lo + Vec3(1, 0, 1) * g.cellSize();
                    best = std::min(best, SegmentSquareDistance({prev.x, prev.z}, {c.x, c.z}, {lo.x, lo.z}, {hi.x, hi.z}));
                }
        prev = c;
    }
    return best;
}

// Every step goes to a walkable neighbour, a diagonal only between two walkable side cells.
void ExpectLegalSteps(const GridGraph& g, const std::vector<GridCell>& cells) {
    // An empty list passes, so tests that need a route must also check the status or the corners.
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_TRUE(g.IsWalkable(cells[i])) << "cell " << cells[i].x << "," << cells[i].z;
        if (i == 0) continue;
        const int dx = cells[i].x - cells[i - 1].x, dz = cells[i].z - cells[i - 1].z;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(std::abs(dx) <= 1 && std::abs(dz) <= 1 && (dx || dz)) << "jump at step " << i;
        if (dx && dz) {
            // Going from (1,1) to (2,2) needs both (2,1) and (1,2) to be walkable, otherwise the
            // mover would brush a blocked corner.
            EXPECT_TRUE(g.IsWalkable({cells[i - 1].x + dx, cells[i - 1].z}) &&
                        g.IsWalkable({cells[i - 1].x, cells[i - 1].z + dz}))
                << "corner cut at step " << i;
        }
    }
}

// Counts in cells, whatever the cell size: 1 for a straight step, the square root of 2 for a
// diagonal. It trusts that the steps are legal, and a single cell costs 0.
float CellPathCost(const std::vector<GridCell>& cells) {
    float cost = 0;
    for (size_t i = 1; i < cells.size(); ++i) {
        const bool diagonal = cells[i].x != cells[i - 1].x && cells[i].z != cells[i - 1].z;
        cost += diagonal ? std::sqrt(2.0f) : 1.0f;
    }
    return cost;
}

// Plain Dijkstra over the same moves, written independently of the graph's search.
std::vector<float> BruteForceCosts(const GridGraph& g, GridCell from) {
    const int w = g.width();
    // Indexed as z * w + x. Infinity marks cells that are never reached, which tests use to tell
    // whether a complete route exists.
    std::vector<float> dist(g.cellCount(), std::numeric_limits<float>::infinity());
    using Item = std::pair<float, int>;
    // With std::greater the smallest distance is on top, not the largest.
    std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
    dist[from.z * w + from.x] = 0;
    q.push({0.0f, from.z * w + from.x});
    while (!q.empty()) {
        auto [d, i] = q.top();
        q.pop();
        // A cell is queued again whenever its distance improves; older entries are skipped here
        // instead of being removed from the queue.
        if (d > dist[i]) continue;
        const int x = i % w, z = i / w;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dz) continue;
                // Neighbours of border cells have coordinates such as -1 or w, so this relies on
                // IsWalkable being false off the grid. Otherwise the index j below would be wrong.
                if (!g.IsWalkable({x + dx, z + dz})) continue;
                if (dx && dz && (!g.IsWalkable({x + dx, z}) || !g.IsWalkable({x, z + dz}))) continue;
                const float nd = d + ((dx && dz) ? std::sqrt(2.0f) : 1.0f);
                const int j = (z + dz) * w + x + dx;
                // The small margin keeps rounding differences between equally long routes from
                // queueing a cell again and again. Results may be off by about that much, so tests
                // compare with a tolerance.
                if (nd < dist[j] - 1e-5f) {
                    dist[j] = nd;
                    q.push({nd, j});
                }
            }
    }
    return dist;
}

// Distance on the ground plane; height is ignored.
float Ground(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(GridGraph, RoutesAroundAWall) {
    Map m = MakeMap({
        "..........",
        "..........",
        "....#.....",
        "..S.#..G..",
        "....#.....",
        "....#.....",
        "....#.....",
        "....#.....",
        "....#.....",
        "....#.....",
    });
    std::vector<Vec3> corners;
    ASSERT_EQ(m.grid.FindPath(m.start, m.goal, corners), PathStatus::Complete);
    ASSERT_FALSE(corners.empty());
    EXPECT_EQ(corners.back(), m.goal);
    ExpectLegalSteps(m.grid, m.grid.lastCells());
    EXPECT_GT(Clearance(m.grid, m.start, corners), 1e-3f);
    // The wall's open end is at the low rows: the route must pass below z = 2.
    const bool passesGap = std::any_of(corners.begin(), corners.end(), [](const Vec3& c) { return c.z < 2.01f; });
    EXPECT_TRUE(passesGap);
    const auto costs = BruteForceCosts(m.grid, m.grid.CellAt(m.start));
    // The factor 10 is the map's width. Only the cost is compared, since several routes can be
    // equally short.
    EXPECT_NEAR(CellPathCost(m.grid.lastCells()), costs[m.grid.CellAt(m.goal).z * 10 + m.grid.CellAt(m.goal).x], 1e-4f);

    // Smoothing only drops corners: the walked length never exceeds the cell path's.
    float walked = 0;
    Vec3 prev = m.start;
    for (const Vec3& c : corners) walked += Ground(prev, c), prev = c;
    // Cells are 1 wide here, so world length and cell cost share a unit and can be compared
    // directly.
    EXPECT_LE(walked, CellPathCost(m.grid.lastCells()) + 1e-4f);
    EXPECT_GE(walked, Ground(m.start, m.goal));
}

TEST(GridGraph, NeverCutsACorner) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        PathStatus status;
    };
    // In the third map the blocked cells meet only at their corners, so every way across would
    // squeeze between two of them and G stays out of reach. In the last, the straight line from S
    // to G passes exactly through the pillar's corner at (4, 4), so even a smoothed route has to
    // bend.
    const Case cases[] = {
        {"one side of the diagonal blocked", {"....", ".S#.", "..G.", "...."}, PathStatus::Complete},
        {"other side blocked", {"....", ".S..", ".#G.", "...."}, PathStatus::Complete},
        {"wall of cells touching only at corners", {"S..#", "..#.", ".#..", "#..G"}, PathStatus::Partial},
        {"pillar beside a long diagonal", {"S.......", "........", "........", "....#...", "........",
                                           "........", "........", ".......G"},
         PathStatus::Complete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map m = MakeMap(c.rows);
        // Without smoothing the corners follow the search's own steps; with it, longer straight
        // legs are drawn that could clip a block. Both must keep their distance.
        for (bool smooth : {false, true}) {
            std::vector<Vec3> corners;
            EXPECT_EQ(m.grid.FindPath(m.start, m.goal, corners, smooth), c.status);
            ExpectLegalSteps(m.grid, m.grid.lastCells());
            EXPECT_GT(Clearance(m.grid, m.start, corners), 1e-3f) << "smooth " << smooth;
        }
    }
}

TEST(GridGraph, FindsShortestRoutesOnRandomMaps) {
    // Dense maps cut many destinations off; sparse wide ones give long straight and diagonal runs.
    struct Kind {
        float blocked;
        int width, depth;
    };
    // Picked by seed % 2, so the 24 seeds give 12 dense and 12 sparse maps, each searched 8 times.
    const Kind kinds[] = {{0.36f, 24, 18}, {0.08f, 48, 36}};
    int partial = 0, complete = 0;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        const Kind& kind = kinds[seed % 2];
        Random rng(seed);
        GridGraph g;
        // The shifted origin and half-unit cells expose any mix-up between cell indices and world
        // positions, which a grid at (0, 0) with cells of 1 would hide.
        g.Resize({-3, 0, 5}, kind.width, kind.depth, 0.5f);
        for (int z = 0; z < g.depth(); ++z)
            for (int x = 0; x < g.width(); ++x) g.SetWalkable({x, z}, rng.NextValue() > kind.blocked);
        for (int trial = 0; trial < 8; ++trial) {
            // A few cells change between searches, as a rescan would change them: nothing may go stale.
            for (int k = 0; k < 4; ++k)
                g.SetWalkable({rng.RangeInt(0, g.width()), rng.RangeInt(0, g.depth())}, rng.NextValue() > kind.blocked);
            GridCell s{rng.RangeInt(0, g.width()), rng.RangeInt(0, g.depth())};
            GridCell t{rng.RangeInt(0, g.width()), rng.RangeInt(0, g.depth())};
            // The start must be open for the search to begin there. The destination is left as it
            // falls, so it may be blocked.
            g.SetWalkable(s, true);
            // Computed after the last change to the grid, so that both searches see the same map.
            const auto costs = BruteForceCosts(g, s);
            std::vector<Vec3> corners;
            const Vec3 from = g.CellCenter(s);
            const Vec3 to = g.CellCenter(t);
            const PathStatus st = g.FindPath(from, to, corners);
            ASSERT_FALSE(corners.empty());
            ExpectLegalSteps(g, g.lastCells());
            EXPECT_GT(Clearance(g, from, corners), 1e-4f);
            // Infinite when the destination is blocked or cut off, in which case a partial route
            // is expected.
            const float direct = costs[t.z * g.width() + t.x];
            if (std::isfinite(direct)) {
                ++complete;
                EXPECT_EQ(st, PathStatus::Complete);
                // Both numbers count cells, so the cell size of 0.5 plays no part.
                EXPECT_NEAR(CellPathCost(g.lastCells()), direct, 1e-3f);
                EXPECT_EQ(corners.back(), to);
            } else {
                // The reachable cell nearest to the destination, by brute force.
                float nearest = std::numeric_limits<float>::max();
                for (int i = 0; i < g.cellCount(); ++i)
                    if (std::isfinite(costs[i]))
                        nearest = std::min(nearest, Ground(g.CellCenter({i % g.width(), i / g.width()}), to));
                ++partial;
                EXPECT_EQ(st, PathStatus::Partial);
                // Compares distances, not cells, because several reachable cells may be equally
                // near.
                EXPECT_NEAR(Ground(corners.back(), to), nearest, 1e-4f);
                // Being at the right distance is not enough: the end must also lie in a cell that
                // can be reached from the start.
                EXPECT_TRUE(std::isfinite(costs[g.CellAt(corners.back()).z * g.width() + g.CellAt(corners.back()).x]));
            }
        }
    }
    // Dense enough that both kinds of destination come up often.
    EXPECT_GE(partial, 15);
    // Without these minimums, a change to the random maps could leave one of the two branches
    // above hardly tested while everything still passed.
    EXPECT_GE(complete, 15);
}

TEST(GridGraph, UnreachableDestinationEndsAtTheNearestReachableCell) {
    Map m = MakeMap({
        "S.........",
        "..........",
        "......###.",
        "......#G#.",
        "......###.",
        "..........",
    });
    struct Case {
        const char* what;
        Vec3 to;
        Vec3 expectedEnd;
    };
    // For the closed box, the free cells (7,1), (5,3), (9,3) and (7,5) all lie 2 away from G; the
    // test pins the one in the lowest row. In each case the route ends at a cell centre, not at
    // the point asked for.
    const Case cases[] = {
        {"inside a closed box", m.goal, {7.5f, 0, 1.5f}},
        {"inside a blocked cell", {6.5f, 0, 3.4f}, {5.5f, 0, 3.5f}},
        {"off the grid", {20.0f, 0, 0.2f}, {9.5f, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Vec3> corners;
        ASSERT_EQ(m.grid.FindPath(m.start, c.to, corners), PathStatus::Partial);
        EXPECT_NEAR(corners.back().x, c.expectedEnd.x, 1e-5f);
        EXPECT_NEAR(corners.back().z, c.expectedEnd.z, 1e-5f);
        EXPECT_GT(Clearance(m.grid, m.start, corners), 1e-3f);
    }
}

TEST(GridGraph, StartInABlockedCellLeavesThroughTheNearestWalkableCell) {
    Map m = MakeMap({
        "......",
        ".###..",
        ".###.G",
        ".###..",
    });
    const Vec3 from{2.6f, 0, 2.5f};  // inside the block, nearest to the free column x = 4
    std::vector<Vec3> corners;
    ASSERT_EQ(m.grid.FindPath(from, m.goal, corners), PathStatus::Complete);
    ASSERT_GE(corners.size(), 2u);
    // The exit is the centre (4.5, 2.5), 1.9 away. The free cell on the left, at (0.5, 2.5), is
    // 2.1 away, and the one above, at (2.5, 0.5), is just over 2.
    EXPECT_EQ(corners.front(), m.grid.CellCenter({4, 2}));
    EXPECT_EQ(corners.back(), m.goal);

    GridGraph sealed;
    sealed.Resize({0, 0, 0}, 3, 3, 1);
    sealed.SetAllWalkable(false);
    // With no walkable cell there is nowhere to leave from, so the search fails outright instead
    // of returning a partial route. It must also clear the corners left from the search above.
    EXPECT_EQ(sealed.FindPath({0.5f, 0, 0.5f}, {2.5f, 0, 2.5f}, corners), PathStatus::Failed);
    EXPECT_TRUE(corners.empty());
}

TEST(GridGraph, LineOfSight) {
    Map m = MakeMap({
        ".....",
        "..#..",
        ".....",
        "...#.",
        ".....",
    });
    struct Case {
        const char* what;
        Vec3 a, b;
        bool sees;
    };
    // The shallow line climbs from z = 2.5 to 2.9. Beside the pillar, between x = 3 and 4, it is
    // at 2.75 to 2.85, still short of the pillar's edge at z = 3.
    const Case cases[] = {
        {"open row", {0.5f, 0, 0.5f}, {4.5f, 0, 0.5f}, true},
        {"through a blocked cell", {0.5f, 0, 1.5f}, {4.5f, 0, 1.5f}, false},
        {"diagonal past a corner with one side blocked", {1.5f, 0, 0.5f}, {2.5f, 0, 1.5f}, false},
        {"diagonal through two free corners", {0.5f, 0, 2.5f}, {2.5f, 0, 4.5f}, true},
        {"shallow line grazing past a pillar", {0.5f, 0, 2.5f}, {4.5f, 0, 2.9f}, true},
        {"same cell", {1.2f, 0, 1.2f}, {1.8f, 0, 1.8f}, true},
        {"from a blocked cell", {2.5f, 0, 1.5f}, {2.5f, 0, 4.5f}, false},
        {"end off the grid", {0.5f, 0, 0.5f}, {-1.0f, 0, 0.5f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.grid.LineOfSight(c.a, c.b), c.sees) << c.what;
        // Sight must not depend on direction, so a tie at a cell corner has to be settled the same
        // way from both ends.
        EXPECT_EQ(m.grid.LineOfSight(c.b, c.a), c.sees) << c.what << " (reversed)";
    }
}

TEST(GridGraph, SearchesAllocateNothingOnceWarm) {
    GridGraph g;
    g.Resize({0, 0, 0}, 60, 60, 1);
    // Builds six walls, at z = 5, 15 and so on to 55, each 55 cells long with a gap of 5. The gap
    // changes sides from wall to wall, which forces a long winding route through much of the grid.
    for (int z = 5; z < 60; z += 10)
        for (int x = 0; x < 55; ++x) g.SetWalkable({(z / 10) % 2 ? 59 - x : x, z}, false);
    std::vector<Vec3> corners;
    // Room for one corner per cell, so growth of the caller's own vector cannot be mistaken for an
    // allocation by the search.
    corners.reserve(60 * 60);
    // The third point lies in the first wall, in cell (30,5), so a search towards it can only be
    // partial.
    const Vec3 a{0.5f, 0, 0.5f}, b{59.5f, 0, 59.5f}, boxed{30.5f, 0, 5.5f};
    g.FindPath(a, b, corners);  // builds the regions
    g_allocations = 0;
    g_countAllocations = true;
    const PathStatus full = g.FindPath(a, b, corners);
    const PathStatus partial = g.FindPath(b, boxed, corners);
    // Opens a hole in the first wall at x = 3, near the start, so the next search has to work with
    // changed regions.
    g.SetWalkable({3, 5}, true);  // a rescan-like change rebuilds regions in place
    const PathStatus changed = g.FindPath(a, b, corners, false);
    // Counting stops before the checks, because GoogleTest may allocate while it evaluates or
    // reports them. The statuses are kept in variables for the same reason.
    g_countAllocations = false;
    EXPECT_EQ(full, PathStatus::Complete);
    EXPECT_EQ(partial, PathStatus::Partial);
    EXPECT_EQ(changed, PathStatus::Complete);
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
}  // namespace engine
