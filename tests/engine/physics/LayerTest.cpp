/*
 * Checks the layer name table and the bit masks built from it, then the forms in which a mask may
 * be written in scene JSON. The first test works straight on the static LayerMask calls. The
 * second gives a small registered component one mask field, loads scenes holding it through a
 * TestWorld and compares the stored bits. Both need names such as "Enermy" and "Beast" to be in
 * the table already.
 */
#include <gtest/gtest.h>

#include "engine/core/TypeRegistry.h"
#include "engine/physics/LayerMask.h"
#include "support/TestWorld.h"

namespace engine::test {
namespace {

class MaskHolder : public Component {
    ENGINE_COMPONENT(MaskHolder, Component)
public:
    LayerMask targets;
};
ENGINE_REGISTER_COMPONENT(MaskHolder) { b.Field("targets", &MaskHolder::targets); }

TEST(LayerMaskTest, NamesAndMasks) {
    const int player = LayerMask::NameToLayer("Player");
    const int enermy = LayerMask::NameToLayer("Enermy");
    const int tower = LayerMask::NameToLayer("Tower");
    for (const char* name : {"Default", "Player", "Enermy", "Tower", "Terrain", "Obstacle", "Item", "Beast", "UI"}) {
        const int layer = LayerMask::NameToLayer(name);
        ASSERT_GE(layer, 0) << name;
        EXPECT_EQ(LayerMask::LayerToName(layer), name);
    }
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::GetMask({"Enermy", "Tower"}), (1u << enermy) | (1u << tower));
    // An unknown name adds no bit and does not spoil the rest of the mask, although NameToLayer
    // answers -1 for it.
    EXPECT_EQ(LayerMask::GetMask(std::vector<std::string>{"Player", "Nope"}), 1u << player);
    EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
    EXPECT_EQ(LayerMask::LayerToName(40), "");

    // The game may rename layers; masks follow the table.
    LayerMask::SetLayerName(30, "Nets");
    EXPECT_EQ(LayerMask::GetMask({"Nets"}), 1u << 30);
    LayerMask::SetLayerName(30, "");
    EXPECT_EQ(LayerMask::NameToLayer("Nets"), -1);
}

TEST(LayerMaskTest, LoadsFromNumbersNamesAndLists) {
    TestWorld world;
    const uint32_t enermy = 1u << LayerMask::NameToLayer("Enermy");
    const uint32_t beast = 1u << LayerMask::NameToLayer("Beast");
    // A number is taken as the bits themselves, so 5 means layers 0 and 2, while names give one
    // bit each; a list mixing both is refused.
    struct Case {
        const char* json;
        uint32_t want;
        bool ok;
    } cases[] = {
        {"5", 5, true},
        {"\"Enermy\"", enermy, true},
        {"[\"Enermy\", \"Beast\"]", enermy | beast, true},
        {"[]", 0, true},
        {"\"Ghost\"", 0, false},
        {"[\"Enermy\", 3]", 0, false},
        {"true", 0, false},
    };
    for (const Case& c : cases) {
        const std::string scene = std::string(R"({"objects":[{"name":"m","components":[{"type":"MaskHolder","targets":)") +
                                  c.json + "}]}]}";
        Result<void> r = world.LoadJson(scene);
        EXPECT_EQ(r.ok(), c.ok) << c.json << ": " << r.Message();
        if (!c.ok) continue;
        SceneObject* o = world.loop().Find("m");
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetComponent<MaskHolder>()->targets.value, c.want) << c.json;
        // Each accepted case loads an object called "m", so this one must be gone before the next
        // Find.
        engine::Destroy(o);
        world.Frame();
    }
}

}  // namespace
}  // namespace engine::test
