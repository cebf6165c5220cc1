#include <gtest/gtest.h>

#include <vector>

#include "app/StateSampler.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "game/towers/TowerFoundation.h"
#include "support/TestWorld.h"

namespace {

using engine::SceneObject;

std::vector<uintptr_t> Foundations(app::StateSampler& sampler, engine::MainLoop& loop) {
    app::ScenePicture pic;
    sampler.SampleScene(loop, pic, true);
    std::vector<uintptr_t> ids;
    for (const auto& f : pic.foundations) ids.push_back(f.id);
    return ids;
}

uintptr_t Id(const SceneObject* o) { return reinterpret_cast<uintptr_t>(o); }

TEST(StateSamplerTest, GroundFollowsObjectsMadeRemovedAndMovedBetweenLayers) {
    // The sampler keeps its list of ground objects between samples; it must still see the scene as a
    // fresh walk would, in scene order.
    engine::test::TestWorld w;
    const int trigger = engine::Layers::NameToLayer("Trigger");
    auto foundation = [&](const char* name, int layer) {
        SceneObject* o = w.Create(name);
        o->SetLayer(layer);
        o->AddComponent<game::TowerFoundation>();
        return o;
    };
    app::StateSampler sampler;
    SceneObject* a = foundation("a", trigger);
    SceneObject* b = foundation("b", trigger);
    SceneObject* hidden = foundation("hidden", 0);
    w.Frame();
    EXPECT_EQ(Foundations(sampler, w.loop()), (std::vector<uintptr_t>{Id(a), Id(b)}));

    // Made and removed between two samples: the removed one's memory may be reused by the new one.
    w.loop().Destroy(a);
    w.Frame();
    SceneObject* c = foundation("c", trigger);
    w.Frame();
    EXPECT_EQ(Foundations(sampler, w.loop()), (std::vector<uintptr_t>{Id(b), Id(c)}));

    // An older object going to a ground layer takes its place in the scene order.
    hidden->SetLayer(trigger);
    SceneObject* d = foundation("d", trigger);
    EXPECT_EQ(Foundations(sampler, w.loop()), (std::vector<uintptr_t>{Id(b), Id(hidden), Id(c), Id(d)}));

    // Destroyed this frame: gone at once, before the end of the frame removes it.
    w.loop().Destroy(c);
    EXPECT_EQ(Foundations(sampler, w.loop()), (std::vector<uintptr_t>{Id(b), Id(hidden), Id(d)}));
    w.Frame();
    SceneObject* e = foundation("e", trigger);
    EXPECT_EQ(Foundations(sampler, w.loop()), (std::vector<uintptr_t>{Id(b), Id(hidden), Id(d), Id(e)}));

    // What an object is follows its components: one losing its foundation, one on the layer gaining one.
    SceneObject* bare = w.Create("bare");
    bare->SetLayer(trigger);
    w.Frame();
    EXPECT_EQ(Foundations(sampler, w.loop()), (std::vector<uintptr_t>{Id(b), Id(hidden), Id(d), Id(e)}));
    b->DestroyComponent(b->GetComponent<game::TowerFoundation>());
    bare->AddComponent<game::TowerFoundation>();
    EXPECT_EQ(Foundations(sampler, w.loop()), (std::vector<uintptr_t>{Id(hidden), Id(d), Id(e), Id(bare)}));
}

}  // namespace
