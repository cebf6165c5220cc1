/*
 * Finds where two screen segments meet. The constructor derives the line coefficients from the end
 * points; Intersection first asks checkCross whether the segments touch at all, and then solves
 * the two line equations. The end points and coefficients are used together, so calcCoefficient
 * must run again after a point is changed.
 */
#include "game/hud/Line2D.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
float Cross(engine::Vec2 u, engine::Vec2 v) { return u.x * v.y - u.y * v.x; }
}  // namespace

Line2D::Line2D(engine::Vec2 p1, engine::Vec2 p2) : point1(p1), point2(p2) { calcCoefficient(); }

void Line2D::calcCoefficient() {
    A = point2.y - point1.y;
    B = point1.x - point2.x;
    C = point1.y * point2.x - point1.x * point2.y;
}

bool Line2D::isDoubleEqualZero(float data) const { return std::fabs(static_cast<double>(data)) <= EPS; }

bool Line2D::checkCross(engine::Vec2 sp1, engine::Vec2 ep1, engine::Vec2 sp2, engine::Vec2 ep2) {
    // Segments whose bounding boxes are apart cannot meet. The test is needed for segments on one
    // line, where the cross products below are all zero and would pass.
    if (std::max(sp1.x, ep1.x) < std::min(sp2.x, ep2.x) || std::min(sp1.x, ep1.x) > std::max(sp2.x, ep2.x) ||
        std::max(sp1.y, ep1.y) < std::min(sp2.y, ep2.y) || std::min(sp1.y, ep1.y) > std::max(sp2.y, ep2.y))
        return false;
    // Each segment's ends must lie on opposite sides of the other segment, or on it; a mere touch
    // counts as crossing.
    return Cross(sp1 - sp2, ep2 - sp2) * Cross(ep2 - sp2, ep1 - sp2) >= 0 &&
           Cross(sp2 - sp1, ep1 - sp1) * Cross(ep1 - sp1, ep2 - sp1) >= 0;
}

int Line2D::Intersection(const Line2D& other, engine::Vec2& point) const {
    // Reset first, so any result but CROSS leaves (0, 0) here.
    point = engine::Vec2(0, 0);
    if (!checkCross(point1, point2, other.point1, other.point2)) return NOT_CROSS;
    if (isDoubleEqualZero(A * other.B - B * other.A))
        return isDoubleEqualZero((A + B) * other.C - (other.A + other.B) * C) ? COLINE : PARALLEL;
    // For (0,0)-(4,4) the coefficients are 4, -4, 0 and for (0,4)-(4,0) they are -4, -4, 16. That
    // gives x = 64 / 32 = 2 and y = 64 / 32 = 2.
    point.x = (other.B * C - B * other.C) / (B * other.A - A * other.B);
    point.y = (A * other.C - other.A * C) / (other.A * B - A * other.B);
    return CROSS;
}

}  // namespace game
