#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// A cell of a grid graph by column (x) and row (z).
struct GridCell {
    int x = 0;
    int z = 0;
    bool operator==(const GridCell&) const = default;
};

enum class PathStatus {
    Failed,    ///< no walkable cell to start from
    Complete,  ///< the path ends at the destination
    Partial,   ///< the destination cannot be reached: the path ends at the reachable cell nearest to it
};

/// Square cells on the ground plane, each walkable or blocked, with A* over them. Moves go to the eight
/// neighbours, diagonals only where both cells beside the diagonal are walkable (no corner cutting).
/// Searches reuse their buffers: once a grid is sized, no search allocates. The first search after cells
/// change builds jump and landmark tables (see Prepare).
class GridGraph {
public:
    /// All cells walkable. `minCorner` is the corner with the smallest x and z; its y is the ground height.
    /// Sides are capped at 32,000 cells.
    void Resize(const Vec3& minCorner, int width, int depth, float cellSize);

    int width() const { return width_; }
    int depth() const { return depth_; }
    float cellSize() const { return cellSize_; }
    const Vec3& minCorner() const { return minCorner_; }
    int cellCount() const { return width_ * depth_; }
    bool empty() const { return width_ == 0 || depth_ == 0; }

    bool Contains(GridCell c) const { return c.x >= 0 && c.z >= 0 && c.x < width_ && c.z < depth_; }
    /// False outside the grid.
    bool IsWalkable(GridCell c) const { return Contains(c) && walkable_[Padded(c.x, c.z)] != 0; }
    void SetWalkable(GridCell c, bool walkable);
    void SetAllWalkable(bool walkable);
    int walkableCount() const;

    Vec3 CellCenter(GridCell c) const;
    /// The cell holding the point's x and z, clamped to the grid.
    GridCell CellAt(const Vec3& p) const;
    /// Whether the point's x and z lie on the grid.
    bool IsOnGrid(const Vec3& p) const;

    /// Cells that reach each other share a region number; blocked cells have -1.
    int RegionOf(GridCell c);
    /// The walkable cell whose centre is nearest to p on the ground, within `region` unless it is -1.
    bool NearestWalkable(const Vec3& p, GridCell& out, int region = -1);

    /// Whether the ground segment a-b crosses walkable cells only; where it passes exactly through a
    /// corner of cells, both cells beside the corner must be walkable. Points off the grid see nothing.
    bool LineOfSight(const Vec3& a, const Vec3& b) const;

    /// The corners to walk from `from` to `to`: start excluded, end included. When `to` is blocked or cut
    /// off, the path ends at the centre of the reachable cell nearest to it (Partial). A start in a
    /// blocked cell first heads for the nearest walkable cell. `smooth` drops the corners a straight
    /// line of sight can skip. Heights are ignored; corners keep the height of `to` at the end and the
    /// grid's height elsewhere.
    PathStatus FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners, bool smooth = true);

    /// Builds the search tables for the current cells now, rather than in the next search (a few
    /// milliseconds on a 120 x 120 grid): worth calling at load time after the cells are set.
    void Prepare();

    /// The cells of the last path found, start first.
    const std::vector<GridCell>& lastCells() const { return cellPath_; }
    /// Jump points the last search expanded; benchmarks and tests read it.
    int lastExpanded() const { return lastExpanded_; }

private:
    int Index(GridCell c) const { return c.z * width_ + c.x; }
    GridCell CellOf(int index) const { return {index % width_, index / width_}; }
    // Cells are stored with a blocked border one cell wide, so the neighbours of any grid cell can be
    // read without bounds checks.
    int Padded(int x, int z) const { return (z + 1) * (width_ + 2) + x + 1; }
    bool WalkableAt(int x, int z) const {
        return x >= 0 && z >= 0 && x < width_ && z < depth_ && walkable_[Padded(x, z)] != 0;
    }
    void BuildRegions();
    bool Search(int start, int goal);
    /// The jumps that leave open cell (x, z) along (dx, dz), in steps: to the next jump point, to the goal
    /// (or for a diagonal, to the cell whose straight run meets it) when the run reaches it first, or 0
    /// at a wall.
    int JumpStraight(int x, int z, int dx, int dz, int gx, int gz) const;
    int JumpDiagonal(int x, int z, int dx, int dz, int gx, int gz) const;
    static int JumpSlot(int dx, int dz) {
        return dz == 0 ? (dx > 0 ? 0 : 1) : dx == 0 ? (dz > 0 ? 2 : 3) : 4 + (dx > 0 ? 0 : 1) + (dz > 0 ? 0 : 2);
    }
    int JumpAt(int x, int z, int slot) const {
        return jumps_[kJumpSlots * static_cast<size_t>(Padded(x, z)) + static_cast<size_t>(slot)];
    }
    void BuildJumps();
    void BuildLandmarks();
    /// Shortest path lengths (in cells) from `from` to every cell: infinity where it cannot go.
    void Distances(int from, int slot);
    float Heuristic(int index, int x, int z, int gx, int gz, const float* goalDistances) const;
    // Open list: a binary min-heap of entries carrying their own keys, so comparisons stay in cache.
    // A node whose cost improves is pushed again; its stale entries are skipped when popped.
    struct OpenEntry {
        uint64_t key;  // f then h, both non-negative floats, whose bit patterns order like their values
        int32_t index;
        int16_t x, z;  // the cell again, so expanding it needs no division
    };
    static uint64_t Key(float f, float h);
    struct After {
        bool operator()(const OpenEntry& a, const OpenEntry& b) const { return a.key > b.key; }
    };

    struct Node {
        float g = 0;
        int32_t parent = -1;
        int8_t dx = 0, dz = 0;  // direction of the jump from the parent
        uint32_t seen = 0;    // search id when g and parent were last written
        uint32_t closed = 0;  // search id when the node was expanded
    };

    Vec3 minCorner_{0, 0, 0};
    int width_ = 0;
    int depth_ = 0;
    float cellSize_ = 1;
    std::vector<uint8_t> walkable_;  // padded, see Padded()
    // Jumps from each padded cell in the eight directions (slots as JumpSlot): k > 0, a jump point k
    // cells on; k <= 0, a wall (or a corner a diagonal may not cut) after -k cells. The goal is left out:
    // searches test it apart. Rebuilt before a search when cells changed.
    static constexpr size_t kJumpSlots = 8;
    std::vector<int16_t> jumps_;
    bool jumpsDirty_ = true;
    // Shortest path lengths from a few far-apart landmark cells to every cell, interleaved per cell.
    // A path from n to the goal is at least |d(L, goal) - d(L, n)| long for any landmark L: around walls
    // that bound beats the straight-line one by far. Rebuilt with the jumps.
    static constexpr int kLandmarks = 4;
    std::vector<float> landmarkDistances_;
    std::vector<double> distanceScratch_;
    int landmarkCount_ = 0;
    std::vector<int32_t> region_;
    bool regionsDirty_ = true;
    std::vector<Node> nodes_;
    std::vector<OpenEntry> heap_;
    std::vector<int32_t> stack_;
    std::vector<GridCell> cellPath_;
    std::vector<Vec3> points_;
    uint32_t searchId_ = 0;
    int lastExpanded_ = 0;
};

}  // namespace engine
