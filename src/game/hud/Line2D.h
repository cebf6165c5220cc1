#pragma once
#include "engine/core/Math.h"

namespace game {

/// A segment on the screen with the line A·x + B·y + C = 0 through its ends.
class Line2D {
public:
    static constexpr int COLINE = 0;
    static constexpr int CROSS = 1;
    static constexpr int PARALLEL = 2;
    static constexpr int NOT_CROSS = 3;

    double EPS = 0.0001;
    engine::Vec2 point1{0, 0};
    engine::Vec2 point2{0, 0};
    float A = 0, B = 0, C = 0;

    Line2D() = default;
    Line2D(engine::Vec2 p1, engine::Vec2 p2);

    void calcCoefficient();
    /// Whether the segments sp1-ep1 and sp2-ep2 meet.
    static bool checkCross(engine::Vec2 sp1, engine::Vec2 ep1, engine::Vec2 sp2, engine::Vec2 ep2);
    bool isDoubleEqualZero(float data) const;
    /// One of the four codes; the crossing point is written only for CROSS.
    int Intersection(const Line2D& otherLine, engine::Vec2& intersectantPoint) const;
};

}  // namespace game
