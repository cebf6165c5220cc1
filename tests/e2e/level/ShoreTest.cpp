// The character never leaves the walkable ground of the first level: walks along every shore wall,
// into every corner, and random walks of long drags, at a steady frame rate and at a very slow one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LevelRun.h"
#include "SourceDir.h"

using namespace level_e2e;

namespace {

/// The inner face of one shore wall: points on the island have Inside() >= 0.
struct Face {
    std::string name;
    double nx = 0, nz = 0, offset = 0;  ///< inward unit normal and the face's distance along it
    double Inside(double x, double z) const { return x * nx + z * nz - offset; }
};

/// The inner faces of the walls under "Shore" in the level's file, so the test follows the level.
std::vector<Face> ShoreFaces() {
    const nlohmann::json level =
        nlohmann::json::parse(ReadFile(std::string(TIMBERHOLD_SOURCE_DIR) + "/assets/resources/Levels/Level1.json"));
    struct Wall {
        Face face;
        double half;
    };
    std::vector<Wall> walls;
    double cx = 0, cz = 0;
    for (const auto& child : level["children"]) {
        if (child.value("name", "") != "Shore") continue;
        for (const auto& wall : child["children"]) {
            const auto& t = wall["transform"];
            const double px = t["position"][0], pz = t["position"][2];
            const double yaw = t.contains("rotation") ? t["rotation"][1].get<double>() * M_PI / 180 : 0.0;
            const auto& size = wall["components"][0]["size"];
            // The thin side is the wall's thickness; its axis in the ground plane is the face normal.
            const bool thinAlongZ = size[2].get<double>() < size[0].get<double>();
            Wall w;
            w.half = (thinAlongZ ? size[2].get<double>() : size[0].get<double>()) / 2;
            w.face.name = wall.value("name", "");
            w.face.nx = thinAlongZ ? std::sin(yaw) : std::cos(yaw);
            w.face.nz = thinAlongZ ? std::cos(yaw) : -std::sin(yaw);
            w.face.offset = px * w.face.nx + pz * w.face.nz;
            walls.push_back(w);
            cx += px;
            cz += pz;
        }
    }
    std::vector<Face> faces;
    if (walls.empty()) return faces;
    cx /= static_cast<double>(walls.size());
    cz /= static_cast<double>(walls.size());
    for (Wall& w : walls) {
        // Normals point at the island's middle; the walkable side starts at the wall's inner face.
        if (cx * w.face.nx + cz * w.face.nz < w.face.offset) {
            w.face.nx = -w.face.nx;
            w.face.nz = -w.face.nz;
            w.face.offset = -w.face.offset;
        }
        w.face.offset += w.half;
        faces.push_back(w.face);
    }
    return faces;
}

struct Walk {
    const char* name;
    std::string script;
    int fps = 60;
    double seconds = 60;
    bool bare = false;  ///< on the island without its forests, rocks and beasts, which stand in the way round
};

/// A copy of the assets whose first level keeps its ground, shore and ship but nothing standing on it.
std::string BareAssets(const Scratch& dir) {
    namespace fs = std::filesystem;
    const fs::path assets = dir / "assets";
    fs::copy(fs::path(TIMBERHOLD_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    const fs::path file = assets / "resources/Levels/Level1.json";
    nlohmann::json level = nlohmann::json::parse(ReadFile(file.string()));
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& child : level["children"]) {
        const std::string name = child.value("name", "");
        if (name.rfind("Forest", 0) == 0 || name.rfind("Rocks", 0) == 0 || name == "Beasts" || name == "Traps" ||
            name == "Crows")
            continue;
        kept.push_back(child);
    }
    level["children"] = kept;
    std::ofstream(file) << level.dump(1);
    return assets.string();
}

void PrintTo(const Walk& w, std::ostream* os) { *os << w.name; }

std::string Drag(double t, double dx, double dz, double seconds) {
    std::ostringstream s;
    s << "{\"t\":" << t << ",\"drag\":[" << std::lround(dx) << "," << std::lround(dz) << "],\"for\":" << seconds << "}\n";
    return s.str();
}

const char* kStart = "{\"t\":0.5,\"press\":\"GameManager.GameStart\"}\n";

/// From the middle to the south wall, then round the island pressing into each wall while sliding along
/// it, once each way. Each press is held past the wall's end, so the character also pushes into every
/// corner before the next wall's press takes it on.
std::string ShoreScript(std::vector<Face> faces, double& end) {
    // Round the island by the direction each wall faces out to.
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        return std::atan2(-a.nz, -a.nx) < std::atan2(-b.nz, -b.nx);
    });
    std::string s = kStart;
    double t = 1.5;
    s += Drag(t, 0, -200, 4);
    t += 4.2;
    const size_t n = faces.size();
    size_t first = 0;
    for (size_t i = 0; i < n; ++i)
        if (faces[i].nz > faces[first].nz) first = i;  // the south wall faces most to -z
    for (int side : {1, -1}) {
        for (size_t k = 0; k <= n; ++k) {
            const Face& f = faces[(first + n + side * static_cast<int>(k)) % n];
            const double ox = -f.nx, oz = -f.nz;            // out to sea
            const double ax = -oz * side, az = ox * side;  // along the wall, round the island
            s += Drag(t, (ax + 0.6 * ox) * 200, (az + 0.6 * oz) * 200, 5);
            t += 5.2;
        }
    }
    end = t + 1;
    return s;
}

/// Long drags in random directions, often diagonal, held for seconds: what slid the character off.
std::string RandomScript(unsigned seed, double seconds) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI), hold(1.5, 7), length(120, 300);
    std::string s = kStart;
    for (double t = 1.5; t < seconds - 1;) {
        const double a = angle(rng), d = hold(rng), l = length(rng);
        s += Drag(t, std::cos(a) * l, std::sin(a) * l, d);
        t += d + 0.2;
    }
    return s;
}

std::vector<Walk> Walks() {
    const std::vector<Face> faces = ShoreFaces();
    std::vector<Walk> walks;
    double end = 0;
    const std::string shore = ShoreScript(faces, end);
    walks.push_back({"AlongEveryWall", shore, 60, end, true});
    walks.push_back({"AlongEveryWallAtFiveFps", shore, 5, end, true});
    const char* names[] = {"RandomSeed1", "RandomSeed2", "RandomSeed3", "RandomSeed4"};
    for (unsigned seed = 1; seed <= 4; ++seed) walks.push_back({names[seed - 1], RandomScript(seed, 90), 60, 90});
    walks.push_back({"RandomSeed5AtFourFps", RandomScript(5, 90), 4, 90});
    return walks;
}

class ShoreWalk : public ::testing::TestWithParam<Walk> {};

}  // namespace

TEST_P(ShoreWalk, NeverLeavesTheWalkableGround) {
    const Walk& w = GetParam();
    const std::vector<Face> faces = ShoreFaces();
    ASSERT_GE(faces.size(), 4u) << "no shore walls found in the level";
    Scratch dir(std::string("shore_") + w.name);
    dir.Write("walk.jsonl", w.script);
    const std::string assets = w.bare ? " --assets " + BareAssets(dir) : std::string();
    const HostRun r = Host(PlayArgs(dir / "settings.json", (dir / "walk.jsonl").string(), dir / "state.jsonl", w.seconds) + assets +
                           " --fps " + std::to_string(w.fps));
    ASSERT_EQ(r.code, 0) << r.output;
    const auto samples = ReadStream(dir / "state.jsonl");
    // Positions are streamed in 0.1 steps.
    const double tolerance = 0.1;
    std::vector<double> closest(faces.size(), 1e9);
    int positions = 0;
    for (const Sample& s : samples) {
        // A won level rows the character away to the ship: the walk is over there.
        if (s.state.value("phase", 0) > 2) break;
        if (!s.changed.contains("x") && !s.changed.contains("z")) continue;
        if (!s.state.contains("x") || !s.state.contains("z")) continue;
        ++positions;
        const double x = s.state["x"].get<double>(), z = s.state["z"].get<double>();
        for (size_t i = 0; i < faces.size(); ++i) {
            const double inside = faces[i].Inside(x, z);
            closest[i] = std::min(closest[i], inside);
            ASSERT_GE(inside, -tolerance) << "past the " << faces[i].name << " wall at (" << x << ", " << z << "), t=" << s.t;
        }
    }
    ASSERT_GT(positions, 50) << "the character hardly moved";
    // The steady walk shows the script still reaches every wall (big steps stop short of some).
    if (std::string(w.name) == "AlongEveryWall") {
        for (size_t i = 0; i < faces.size(); ++i)
            EXPECT_LT(closest[i], 0.6) << "the walk never reached the " << faces[i].name << " wall";
    }
}

INSTANTIATE_TEST_SUITE_P(Level1, ShoreWalk, ::testing::ValuesIn(Walks()),
                         [](const ::testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });
