/*
 * Turns numbers into short display text and supplies ground-plane geometry, pool names and a few
 * scene helpers. Money text is scaled by size, rounded on its decimal digits, then given the
 * locale's separator and a unit letter. That separator is the one piece of mutable state here: it
 * is read on first need or set from outside, and later formatting reuses it. The scene helpers
 * work through the object pool, the main camera and a container's children.
 */
#include "game/flow/G.h"

#include <cmath>
#include <cstdlib>
#include <locale>

#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "game/hud/NumberText.h"
#include "game/pools/ObjectPoolManager.h"

namespace game {
namespace {

// Zero means not chosen yet, so setting it back to 0 makes the next read consult the locale again.
char g_separator = 0;

/// `value` (>= 0) with one decimal, rounded half away from zero on its shortest decimal spelling, so
/// 1.05f reads 1.1 as a person would expect rather than 1.0 from its binary value.
std::string OneDecimal(float value) {
    std::string s = fmt::format("{}", value);
    // Exponent notation has no plain digits to cut, so such values are spelled out in fixed form
    // first.
    if (s.find_first_of("eE") != std::string::npos) s = fmt::format("{:.6f}", value);
    size_t dot = s.find('.');
    if (dot == std::string::npos) return s + "." + "0";
    // Digits are joined without the point so a carry can run through the whole number: 9.96 gives
    // "99", rounds to "00", gains a leading 1 and ends as "10.0".
    std::string digits = s.substr(0, dot) + s.substr(dot + 1, 1);
    const bool up = s.size() > dot + 2 && s[dot + 2] >= '5';
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
        }
        if (i < 0) digits.insert(digits.begin(), '1');
    }
    return digits.substr(0, digits.size() - 1) + "." + digits.back();
}

std::string WithSuffix(float value, char suffix) {
    std::string s = OneDecimal(value);
    const char sep = G::DecimalSeparator();
    // OneDecimal puts a point in its result on each path, so the find here succeeds.
    if (sep != '.') s[s.find('.')] = sep;
    return s + suffix;
}

std::string TwoDigits(int v) {
    // The sign stays outside the padding, so -5 gives "-05"; widening first keeps the negation of
    // the lowest int from overflowing.
    return v < 0 ? fmt::format("-{:02}", -static_cast<long long>(v)) : fmt::format("{:02}", v);
}

}  // namespace

char G::DecimalSeparator() {
    if (g_separator == 0) {
        // Set before the locale is tried, so a throw leaves the point in place and the lookup is
        // not repeated.
        g_separator = '.';
        try {
            g_separator = std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
        } catch (const std::exception&) {
            // An unknown locale in the environment: keep the point.
        }
    }
    return g_separator;
}

void G::SetDecimalSeparator(char c) { g_separator = c; }

std::string G::FormatNum(int num) {
    // Units change just above the round number: 1000000 still reads "1000.0K", while 1000001 reads
    // "1.0M".
    if (num >= 1000000001) return WithSuffix(static_cast<float>(num) / 1e9f, 'B');
    if (num >= 1000001) return WithSuffix(static_cast<float>(num) / 1e6f, 'M');
    if (num > 1000) return WithSuffix(static_cast<float>(num) / 1000.0f, 'K');
    return std::to_string(num);
}

std::string G::FormatTime(int num) { return TwoDigits(num / 60) + ":" + TwoDigits(num % 60); }

bool G::Guess(float probability) { return engine::Random::Value() > 1.0f - probability; }

float G::PointToAngle(engine::Vec2 p1, engine::Vec2 p2) {
    float a = std::atan2(p2.y - p1.y, p2.x - p1.x) * 180.0f / static_cast<float>(M_PI);
    // atan2 gives -180 for a -0 height; the range is (-180, 180].
    return a <= -180.0f ? a + 360.0f : a;
}

float G::PointToAngle(engine::Vec3 p31, engine::Vec3 p32) {
    return PointToAngle(engine::Vec2(p31.x, p31.z), engine::Vec2(p32.x, p32.z));
}

float G::PointXZDistance(engine::Vec3 a, engine::Vec3 b) {
    return glm::length(engine::Vec2(a.x - b.x, a.z - b.z));
}

std::string G::WoodPoolName(std::string_view treeKind) {
    std::string name = WOODPOOL;
    name.append("_").append(treeKind).append("Wood");
    return name;
}

const std::string& G::WoodPoolName(TreeType treeKind) {
    static const std::string kNames[] = {WoodPoolName(TreeTypeName(TreeType::TreeHeight)),
                                         WoodPoolName(TreeTypeName(TreeType::TreeMid)),
                                         WoodPoolName(TreeTypeName(TreeType::TreeShort))};
    switch (treeKind) {
        case TreeType::TreeHeight: return kNames[0];
        case TreeType::TreeMid: return kNames[1];
        case TreeType::TreeShort: return kNames[2];
    }
    // A value outside the three kinds gets a reference to an empty name; like the table, it is
    // static so the reference outlives the call.
    static const std::string kNone;
    return kNone;
}

void G::ShowNumber(const std::string& v, engine::Color colour, engine::Vec3 pos) {
    engine::SceneObject* obj = ObjectPoolManager::instance().GetGameObject(NUMBER_POOL_NAME, pos, engine::Vec3(0), 0);
    if (!obj) return;
    if (NumberText* number = obj->GetComponent<NumberText>()) {
        number->SetText(v);
        number->SetColor(colour);
        number->Fly();
    }
}

bool G::ScreenUpTouchBan(engine::Vec2 touchPos, float screenTop) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return false;
    return cam->ViewportToScreenPoint(engine::Vec3(touchPos, 0)).y > 1.0f - screenTop;
}

void G::CleanContentContainer(engine::Transform& container) {
    // The loop runs over a local list, since destroying a child may change the container's own.
    const engine::Transform::ChildList children = container.children();
    for (engine::Transform* child : children) engine::Destroy(&child->gameObject());
}

}  // namespace game
