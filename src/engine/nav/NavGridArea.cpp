/*
 * Places the grid in the world and hands the area to NavGrid for scanning, on start if asked or on
 * demand. The centre offset is added to the object's position as it is, so the object's rotation
 * and scale do not affect it.
 */
#include "engine/nav/NavGridArea.h"

#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavGrid.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(NavGridArea) {
    b.Field("center", &NavGridArea::center);
    b.Field("width", &NavGridArea::width);
    b.Field("depth", &NavGridArea::depth);
    b.Field("cellSize", &NavGridArea::cellSize);
    b.Field("obstacleLayers", &NavGridArea::obstacleLayers);
    b.Field("agentRadius", &NavGridArea::agentRadius);
    b.Field("scanHeight", &NavGridArea::scanHeight);
    b.Field("scanOnStart", &NavGridArea::scanOnStart);
    b.Method("Rescan", &NavGridArea::Rescan);
}

Vec3 NavGridArea::worldCenter() const { return transform().position() + center; }

Vec3 NavGridArea::minCorner() const {
    // Half the grid's extent back from the centre: 20 cells of 1 around x = 5 start at -5.
    const Vec3 c = worldCenter();
    return {c.x - static_cast<float>(width) * cellSize * 0.5f, c.y, c.z - static_cast<float>(depth) * cellSize * 0.5f};
}

void NavGridArea::Rescan() { NavGrid::Get().Scan(*this); }

void NavGridArea::OnStart() {
    if (scanOnStart) Rescan();
}

}  // namespace engine
