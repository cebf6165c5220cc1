#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/MainLoop.h"
#include "engine/core/Ref.h"
#include "engine/nav/GridGraph.h"

namespace engine {

class NavGridArea;
class PathAgent;

/// The path-finding graph of the running scene and the queue through which agents get their paths.
/// Obtained with MainLoop::Current().GetSystem<NavGrid>().
class NavGrid final : public EngineSystem {
public:
    explicit NavGrid(MainLoop& loop);

    static NavGrid& Get() { return MainLoop::Current().GetSystem<NavGrid>(); }

    /// Rebuilds the graph from the scene's first active NavGridArea; without one there is no graph.
    void Rescan();
    /// Rebuilds the graph from this area.
    void Scan(const NavGridArea& area);
    /// Drops the graph: agents then walk straight to their destinations.
    void Clear();

    bool hasGraph() const { return hasGraph_; }
    GridGraph& graph() { return graph_; }
    const GridGraph& graph() const { return graph_; }
    /// Bumped by every scan; agents repath when it changes.
    uint32_t revision() const { return revision_; }

    /// See GridGraph::FindPath. Without a graph the path is the straight line to `to`.
    PathStatus FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners, bool smooth = true);

    /// Paths computed per frame at most; further requests wait in order for the next frames.
    int maxPathsPerFrame = 32;
    /// Queues the agent for a path (once) and serves the queue as far as this frame's budget allows.
    void RequestPath(PathAgent& agent);
    /// Serves queued requests within this frame's budget.
    void ServeRequests();
    size_t pendingRequests() const { return queue_.size() - queueHead_; }
    /// Paths computed since the loop started.
    int64_t pathsComputed() const { return pathsComputed_; }

    void BeforeSceneUnload() override;

private:
    MainLoop& loop_;
    GridGraph graph_;
    bool hasGraph_ = false;
    uint32_t revision_ = 0;
    std::vector<Ref<PathAgent>> queue_;
    size_t queueHead_ = 0;
    int64_t budgetFrame_ = -1;
    int budgetLeft_ = 0;
    int64_t pathsComputed_ = 0;
};

}  // namespace engine
